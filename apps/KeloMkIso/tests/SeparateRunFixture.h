// The compilation that the tests of separate generations write twice: in the test's own
// process, behind other generations, and in a process of its own (IsoFreshImage).
#pragma once

#include "platform/win32/Clock.h"
#include "testing/TestCompilation.h"

namespace isotest {

// Joliet names and a volume identifier, and nothing else of the volume records: every other
// field of the primary and the Joliet descriptor is the generator's own.
inline void BuildSeparateRunCompilation(CTestCompilation& compilation) {
    compilation.joliet = true;
    compilation.volumeId = "SECOND";
    auto* docs = compilation.AddFolder("docs");
    CTestFile* files[] = {
        compilation.AddFile("README.TXT", "the second compilation\n", docs, "Read me.txt"),
        compilation.AddFile("DATA.BIN", std::string(5000, 'd'))};
    // Items are stamped with the time they are made; both processes give them one time.
    const FILETIME time = FileTimeFromUnixTime(981173106);
    compilation.Root()->SetTime(time);
    docs->SetTime(time);
    for (CTestFile* file : files)
        file->SetTime(time);
}

} // namespace isotest
