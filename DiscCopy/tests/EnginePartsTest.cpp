// The engine's pieces on their own: the glitch test and the overlap matching (a run that jumps a
// few samples is a glitch where the sample that follows is not; a block is found again only at
// its own place, silence matching silence), the block map, and the defaults of each job.
#include "DiscCopy/AudioMatch.h"
#include "DiscCopy/BlockMap.h"
#include "DiscCopy/CopyEngine.h"
#include "DiscCopy/CopyError.h"
#include "testing/SourceDisc.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AudioMatchTest, AJumpOfAFewSamplesIsAGlitchAndTheNextSampleIsNot) {
    auto pcm = kelotest::TestAudio(40, 5);
    int glitches = 0, falseAlarms = 0;
    for (int block = 1; block < 39; ++block) {
        const unsigned char* previous = pcm.data() + size_t(block - 1) * 2352;
        size_t next = size_t(block) * 2352;
        falseAlarms += IsContinuous(previous, SampleAt(pcm.data(), next),
                                    SampleAt(pcm.data(), next + 2), 25, 100, 4096) == 0;
        glitches += IsContinuous(previous, SampleAt(pcm.data(), next + 20),
                                 SampleAt(pcm.data(), next + 22), 25, 100, 4096) == 0;
    }
    EXPECT_EQ(falseAlarms, 0);
    EXPECT_GE(glitches, 30);
}

// The byte order of a run: audio in its own order, and nothing said where the run cannot tell.
TEST(AudioMatchTest, TheByteOrderIsTheOneInWhichAudioRunsSmoothly) {
    auto music = kelotest::TestAudio(16, 4);
    auto swapped = music;
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    std::vector<unsigned char> silence(music.size(), 0);
    // 8-bit audio made wide: its low bytes are all zero, and swapped it reads as quiet audio.
    auto wide = music;
    for (size_t i = 0; i < wide.size(); i += 2)
        wide[i] = 0;
    const struct {
        const char* what;
        const std::vector<unsigned char>& run;
        AudioByteOrder order;
    } cases[] = {
        {"as read", music, AudioByteOrder::kAsRead},
        {"swapped", swapped, AudioByteOrder::kSwapped},
        {"silence", silence, AudioByteOrder::kUnknown},
        {"low bytes all zero", wide, AudioByteOrder::kUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectAudioByteOrder(c.run.data(), c.run.size()), c.order) << c.what;
    EXPECT_EQ(DetectAudioByteOrder(music.data(), 3), AudioByteOrder::kUnknown) << "too short";
}

TEST(AudioMatchTest, ABlockMatchesOnlyItselfAndSilenceMatchesSilence) {
    auto pcm = kelotest::TestAudio(4, 3);
    const unsigned char* block = pcm.data() + 2352;
    EXPECT_TRUE(BlocksMatch(block, block, 588, 0.95));
    for (int shift : {-3, -1, 1, 2, 5, 200}) {
        SCOPED_TRACE(shift);
        EXPECT_LT(BlocksCorrelation(block, block + shift * 4, 588), 1.0);
    }
    std::vector<unsigned char> silence(2352, 0), other(2352, 0);
    EXPECT_TRUE(BlocksMatch(silence.data(), silence.data(), 588, 0.95));
    other[100] = 1;
    EXPECT_FALSE(BlocksMatch(silence.data(), other.data(), 588, 1.0));
}

TEST(BlockMapTest, BitsAreSetFoundAndBoundedByTheDisc) {
    CBlockMap map(1000);
    EXPECT_EQ(map.Set(1000, true), 0);
    EXPECT_EQ(map.Set(-1, true), 0);
    for (long b : {3L, 64L, 999L})
        EXPECT_EQ(map.Set(b, true), 1);
    long at = 0;
    std::vector<long> found;
    while (map.FindNext(at))
        found.push_back(at++);
    EXPECT_EQ(found, (std::vector<long>{3, 64, 999}));
    map.Set(64, false);
    at = 4;
    ASSERT_EQ(map.FindNext(at), 1);
    EXPECT_EQ(at, 999);
}

} // namespace

namespace {

// The defaults of each job, and the time a record about a block shows.
TEST(CopyEngineSettingsTest, EachJobStartsFromItsOwnDefaults) {
    struct Case {
        COPYOPTION option;
        int retries, ignoreData, mode2, subchannel, ignoreAudio, jitter, recovery;
    };
    const Case cases[] = {
        {COPY_IMAGE, 2, 0, 1, 1, 0, 1, 0},
        {COPY_ON_THE_FLY, 1, 1, 0, 0, 1, 0, 2},
        {COPY_WAVE, 2, 0, 1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.option));
        std::unique_ptr<CDiscCopy> engine(CreateCopyEngine(c.option, nullptr));
        ASSERT_TRUE(engine);
        COPYSETTINGS s{};
        engine->GetCopySettings(s);
        EXPECT_EQ(s.retries, c.retries);
        EXPECT_EQ(s.ignoreDataErrors, c.ignoreData);
        EXPECT_EQ(s.mode1ReadOption, 0);
        EXPECT_EQ(s.mode2ReadOption, c.mode2);
        EXPECT_EQ(s.readSubchannel, c.subchannel);
        EXPECT_EQ(s.ignoreAudioErrors, c.ignoreAudio);
        EXPECT_EQ(s.jitterCorrection, c.jitter);
        EXPECT_EQ(s.jitterRecovery, c.recovery);
        EXPECT_EQ(s.predictionOrder, 25);
        EXPECT_EQ(s.glitchSamples, 100);
        EXPECT_EQ(s.largestStep, 4096);
        EXPECT_FLOAT_EQ(s.correlation, 0.95f);
    }
    EXPECT_EQ(CreateCopyEngine(COPYOPTION(7), nullptr), nullptr);
    EXPECT_EQ(CopyBlockTime(0), "00:02.00");
    EXPECT_EQ(CopyBlockTime(4500 * 61 + 74 - 150), "61:00.74");
}

} // namespace
