// Builds the ISO document from one folder once, as IsoDocBench's BuildFromFolder does (the scan,
// the ISO names and the folder sizes), prints the number of entries and ends: run-bench.sh times
// the whole process against the floors of listing and reading the tree. The process ends as soon
// as the document is built, without taking it apart (the benchmark leaves that out of its timing
// too); the system takes its memory back.
//
//   IsoDocBuildOnce FOLDER
#include "Kelo/compilations/iso/bench/IsoDocBenchTree.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: IsoDocBuildOnce FOLDER\n");
        return 2;
    }
    int added = 0;
    std::unique_ptr<CIsoDoc> doc = isobench::Build(argv[1], &added);
    if (added != 1) {
        std::fprintf(stderr, "IsoDocBuildOnce: could not read all of %s\n", argv[1]);
        return 1;
    }
    std::printf("%d entries\n", doc->CountEntries());
    std::fflush(stdout);
    std::_Exit(0);
}
