// The ISO document with whole trees dropped into it: building the document from a folder (the
// scan, the ISO names and the folder sizes), saving it as a compilation file and loading it
// again, for 20,000 files in 200 folders and 200,000 files in 2,000 folders. The trees are made
// once under $KELO_BENCH_DIR (a folder in the temporary folder without it) and kept
// (IsoDocBenchTree.h).
#include "Kelo/compilations/iso/bench/IsoDocBenchTree.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

using isobench::BenchFolder;
using isobench::Build;
using isobench::Tree;

void Save(CIsoDoc& doc, const fs::path& file) {
    CFile out(file.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&out, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
}

void BuildFromFolder(benchmark::State& state) {
    const fs::path tree = Tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int entries = 0;
    for (auto _ : state) {
        std::unique_ptr<CIsoDoc> doc = Build(tree);
        entries = doc->CountEntries();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
}

void SaveCompilation(benchmark::State& state) {
    const fs::path tree = Tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::unique_ptr<CIsoDoc> doc = Build(tree);
    const fs::path file = BenchFolder() / "saved.kdi";
    for (auto _ : state)
        Save(*doc, file);
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}

void LoadCompilation(benchmark::State& state) {
    const fs::path tree = Tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const fs::path file = BenchFolder() / "loaded.kdi";
    Save(*Build(tree), file);
    int entries = 0;
    for (auto _ : state) {
        auto doc = std::make_unique<CIsoDoc>();
        CFile in(file.c_str(), CFile::modeRead);
        CArchive ar(&in, CArchive::load);
        doc->Serialize(ar);
        ar.Close();
        entries = doc->CountEntries();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
}

} // namespace

BENCHMARK(BuildFromFolder)
    ->Args({20000, 200})
    ->Args({200000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(SaveCompilation)
    ->Args({20000, 200})
    ->Args({200000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(LoadCompilation)
    ->Args({20000, 200})
    ->Args({200000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
