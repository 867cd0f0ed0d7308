// A plug-in that lacks LoaderTestClose; the helper library it links defines one.
extern "C" int LoaderTestHelperClose(int value);

extern "C" int LoaderTestOpen(int value) {
    return LoaderTestHelperClose(value) + 2;
}
