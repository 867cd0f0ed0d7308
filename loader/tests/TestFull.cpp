// A plug-in with both entry points the loader tests ask for.
extern "C" int LoaderTestOpen(int value) {
    return value + 1;
}

extern "C" int LoaderTestClose(int value) {
    return value - 1;
}
