// Writes the separate-run tests' compilation into a plain image, as the only generation of its
// process:
//
//   IsoFreshImage <image>   exit code 0 when the image was written, 1 when not, 2 on misuse.
#include "apps/KeloMkIso/tests/SeparateRunFixture.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: IsoFreshImage <image>\n", stderr);
        return 2;
    }
    isotest::CTestCompilation compilation;
    isotest::BuildSeparateRunCompilation(compilation);
    const isotest::RunResult r = isotest::GenerateImage(compilation, argv[1]);
    return r.sizeResult == 0 && r.prepare == 0 && r.generate == 0 ? 0 : 1;
}
