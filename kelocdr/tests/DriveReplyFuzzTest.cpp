// Replays the drive-reply corpus and a run of generated replies through the fuzz entry point;
// under the sanitizers any read beyond a reply fails the test.
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"

#include <filesystem>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const BYTE* data, size_t size);

namespace {

TEST(DriveReplyFuzz, CorpusAndGeneratedRepliesAreRead) {
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KELO_TEST_DATA) + "/drive-replies")) {
        std::vector<BYTE> bytes = kelotest::ReadFileBytes(entry.path());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
    std::mt19937 random(20261214);
    for (int run = 0; run < 3000; ++run) {
        std::vector<BYTE> bytes(random() % 300);
        for (BYTE& b : bytes)
            b = BYTE(random() % 4 == 0 ? random() % 8 : random());
        if (!bytes.empty())
            bytes[0] = BYTE(run);
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}

} // namespace
