// The plain test of a fuzz entry point (kelo_fuzz_entry): every input of its corpus goes through
// LLVMFuzzerTestOneInput, and then a run of variants made from them on the spot (bytes flipped
// or overwritten with edge values, cut, spliced with another input). Built with the sanitizers,
// so an overrun, overflow or leak fails the test; the entry point itself aborts on a wrong
// answer. The random run is seeded, so a failure repeats.
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using SeedBytes = std::vector<unsigned char>;

TEST(FuzzCorpus, EveryInputAndItsVariantsAreAnswered) {
    std::vector<SeedBytes> seeds;
    for (const auto& path : kelotest::FolderEntries(KELO_FUZZ_CORPUS)) {
        if (path.filename() == "README.md")
            continue;
        SCOPED_TRACE(path.string());
        SeedBytes bytes = kelotest::ReadFileBytes(path);
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        seeds.push_back(std::move(bytes));
    }
    ASSERT_FALSE(seeds.empty()) << "no corpus in " << KELO_FUZZ_CORPUS;

    std::mt19937 random(20261214);
    const unsigned char edges[] = {0, 1, 0x7F, 0x80, 0xFF, '\n', '[', ']', '=', '%'};
    for (int run = 0; run < 600; ++run) {
        SeedBytes bytes = seeds[random() % seeds.size()];
        if (!bytes.empty()) {
            switch (run % 4) {
            case 0:
                for (int n = 0; n < 3; ++n)
                    bytes[random() % bytes.size()] ^=
                        static_cast<unsigned char>(1 << (random() % 8));
                break;
            case 1:
                for (int n = 0; n < 3; ++n)
                    bytes[random() % bytes.size()] = edges[random() % sizeof(edges)];
                break;
            case 2:
                bytes.resize(random() % bytes.size());
                break;
            default: {
                const SeedBytes& other = seeds[random() % seeds.size()];
                bytes.resize(random() % bytes.size());
                bytes.insert(bytes.end(),
                             other.begin() + std::ptrdiff_t(random() % (other.size() + 1)),
                             other.end());
                break;
            }
            }
        }
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}

} // namespace
