// What the ISO document's benchmarks share: the trees they build the document from, made once
// under $KELO_BENCH_DIR (a folder in the temporary folder without it) and kept, and the build
// itself (the scan, the ISO names and the folder sizes). IsoDocBench times it with the saving and
// loading; IsoDocBuildOnce runs it once in a process of its own for run-bench.sh's side-by-side
// rows.
#pragma once

#include "Kelo/compilations/iso/IsoDoc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace isobench {

inline std::filesystem::path BenchFolder() {
    const char* dir = std::getenv("KELO_BENCH_DIR");
    return dir && *dir ? std::filesystem::path(dir)
                       : std::filesystem::temp_directory_path() / "kelo-iso-bench";
}

// files files of 1 to 8 KB spread over folders folders, made once.
inline std::filesystem::path Tree(int files, int folders) {
    namespace fs = std::filesystem;
    const fs::path root =
        BenchFolder() / ("tree-" + std::to_string(files) + "-" + std::to_string(folders));
    const fs::path done = root / ".complete";
    if (fs::exists(done))
        return root;
    fs::remove_all(root);
    std::string data(8192, 'k');
    for (int f = 0; f < folders; ++f) {
        const fs::path folder = root / ("folder " + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < files / folders; ++i) {
            std::ofstream out(folder / ("a file of the benchmark " + std::to_string(i) + ".dat"),
                              std::ios::binary);
            out.write(data.data(), 1024 + (i * 977) % 7168);
        }
    }
    std::ofstream(done).close();
    return root;
}

// The document of a tree; result gets AddFolderContentsOf's result where given (1 when the
// whole tree was read).
inline std::unique_ptr<CIsoDoc> Build(const std::filesystem::path& tree, int* result = nullptr) {
    auto doc = std::make_unique<CIsoDoc>();
    const int added = doc->AddFolderContentsOf(tree.c_str());
    if (result)
        *result = added;
    doc->GenerateIsoNames(nullptr);
    doc->GetRootList()->UpdateFolderSizes();
    return doc;
}

} // namespace isobench
