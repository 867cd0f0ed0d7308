// A library that the partial plug-in links: its exports are not the plug-in's.
extern "C" int LoaderTestHelperClose(int value) {
    return value - 1;
}

extern "C" int LoaderTestClose(int value) {
    return value - 100;
}
