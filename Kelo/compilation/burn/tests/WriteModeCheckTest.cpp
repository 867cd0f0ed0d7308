// The write-mode check against a recorder double: which chains of tracks a recorder takes in
// each write method, the raw forms of a disc-at-once session that mixes block sizes, and the
// pregaps of track-at-once tracks from the driver's limits or the table.
#include "Kelo/compilation/burn/WriteModeCheck.h"
#include "Kelo/compilation/burn/tests/FakeDriver.h"
#include "interfaces/CompilationInterfaces.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

class CFakeTrack : public CTrack {
public:
    CFakeTrack(int mode, int pregap) : m_mode(mode), m_pregap(pregap) {}
    int IsKind(int kind) override { return kind == kTrackImage; }
    const char* GetName() override { return "track"; }
    int Open() override { return 0; }
    int Read(void*, unsigned, unsigned* got) override {
        *got = 0;
        return 0;
    }
    int Close() override { return 0; }
    int GetTrackInfo(TRACKINFO* info) override {
        ++reads;
        info->sourceMode = m_mode;
        info->writeMode = writeMode;
        info->indexLength[0] = m_pregap;
        return 0;
    }
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override { return next; }
    void SetTrackInfo(const TRACKINFO* info) override { writeMode = info->writeMode; }
    int SetPregap(int blocks) override {
        pregaps.push_back(blocks);
        if (!accepts)
            return 0;
        m_pregap = blocks;
        return 1;
    }

    CTrack* next = nullptr;
    int writeMode = TRM_ILLEGAL_MODE;
    int reads = 0;
    bool accepts = true;
    std::vector<int> pregaps;

private:
    int m_mode;
    int m_pregap;
};

// A chain of tracks of those source modes, each with that pregap.
struct Chain {
    std::vector<std::unique_ptr<CFakeTrack>> tracks;
    Chain(std::initializer_list<int> modes, int pregap = 0) {
        for (int mode : modes) {
            tracks.push_back(std::make_unique<CFakeTrack>(mode, pregap));
            if (tracks.size() > 1)
                tracks[tracks.size() - 2]->next = tracks.back().get();
        }
    }
    CTrack* First() { return tracks.empty() ? nullptr : tracks.front().get(); }
    std::vector<int> WriteModes() const {
        std::vector<int> modes;
        for (const auto& t : tracks)
            modes.push_back(t->writeMode);
        return modes;
    }
    int Reads() const {
        int n = 0;
        for (const auto& t : tracks)
            n += t->reads;
        return n;
    }
};

// A recorder whose mode tables map every mode to itself unless told otherwise.
class CModeDriver : public CFakeDriver {
public:
    std::map<int, int> tao, dao;
    std::map<int, int> blockSizes = {{0, 2048}, {1, 2048}, {2, 2048}, {3, 2336},
                                     {5, 2352}, {6, 2352}, {7, 2352}, {8, 2352}};
    std::map<int, std::pair<int, int>> pauses; // key -> {min, max}
    std::vector<CAPVALUE> pauseKeys;

    CModeDriver() {
        caps[CDRCAP_DAOMODES] = 1;
        caps[CDRCAP_TAOFEATURES] = 1;
        caps[CDRCAP_MIXEDBLOCKSIZES] = 0;
        capFunction = [this](int id, CAPVALUE* value) {
            const int in = static_cast<int>(*value);
            auto mapped = [&](const std::map<int, int>& table) {
                auto it = table.find(in);
                *value = it == table.end() ? in : it->second;
                return 0;
            };
            switch (id) {
            case CDRCAP_TAOWRITEMODE:
                return mapped(tao);
            case CDRCAP_DAOWRITEMODE:
                return mapped(dao);
            case CDRCAP_BLOCKSIZE:
                *value = blockSizes.count(in) ? blockSizes[in] : 0;
                return 0;
            case CDRCAP_MINPAUSE:
            case CDRCAP_MAXPAUSE: {
                pauseKeys.push_back(*value);
                auto it = pauses.find(in);
                if (it == pauses.end())
                    return -15;
                *value = id == CDRCAP_MINPAUSE ? it->second.first : it->second.second;
                return 0;
            }
            default:
                return -15;
            }
        };
    }
};

TEST(WriteModeCheck, AWriteMethodTheRecorderLacksRefusesWithoutReadingTracks) {
    struct Case {
        const char* name;
        CAPVALUE daoModes;
        CAPVALUE taoFeatures;
        int discAtOnce;
    };
    const Case cases[] = {
        {"disc-at-once without bit 0", 2, 1, 1},
        {"track-at-once without features", 1, 0, 0},
    };
    for (const Case& c : cases) {
        CModeDriver driver;
        driver.caps[CDRCAP_DAOMODES] = c.daoModes;
        driver.caps[CDRCAP_TAOFEATURES] = c.taoFeatures;
        Chain chain({TRM_DATA_MODE1});
        EXPECT_EQ(CheckTrackWriteModes(chain.First(), &driver, c.discAtOnce, 1), 0) << c.name;
        EXPECT_EQ(chain.Reads(), 0) << c.name;
    }
    Chain chain({TRM_DATA_MODE1});
    EXPECT_EQ(CheckTrackWriteModes(chain.First(), nullptr, 1, 1), 0);
}

TEST(WriteModeCheck, DiscAtOnceWritesDataRawWhenBlockSizesMix) {
    struct Case {
        const char* name;
        CAPVALUE mixable;
        std::map<int, int> dao;
        int answer;
        std::vector<int> modes; // after apply
    };
    const Case cases[] = {
        {"sizes differ, no mixing: raw Mode 1", 0, {}, 1, {TRM_DATA_RAW_MODE1, TRM_AUDIO_NOPRE}},
        {"the recorder mixes sizes", 1, {}, 1, {TRM_DATA_MODE1, TRM_AUDIO_NOPRE}},
        {"raw Mode 1 is not written as itself",
         0,
         {{TRM_DATA_RAW_MODE1, TRM_ILLEGAL_MODE}},
         0,
         {TRM_ILLEGAL_MODE, TRM_ILLEGAL_MODE}},
        {"the audio track cannot be written",
         0,
         {{TRM_AUDIO_NOPRE, TRM_ILLEGAL_MODE}},
         0,
         {TRM_ILLEGAL_MODE, TRM_ILLEGAL_MODE}},
    };
    for (const Case& c : cases) {
        CModeDriver driver;
        driver.caps[CDRCAP_MIXEDBLOCKSIZES] = c.mixable;
        driver.dao = c.dao;
        Chain chain({TRM_DATA_MODE1, TRM_AUDIO_NOPRE}, 150);
        EXPECT_EQ(CheckTrackWriteModes(chain.First(), &driver, 1, 1), c.answer) << c.name;
        EXPECT_EQ(chain.WriteModes(), c.modes) << c.name;
        for (const auto& t : chain.tracks)
            EXPECT_TRUE(t->pregaps.empty()) << c.name; // disc-at-once keeps the pregaps
    }
    // Mode 2 tracks become raw Mode 2 the same way; without apply nothing changes.
    CModeDriver driver;
    Chain chain({TRM_DATA_MODE2_2336, TRM_AUDIO_NOPRE});
    EXPECT_EQ(CheckTrackWriteModes(chain.First(), &driver, 1, 1), 1);
    EXPECT_EQ(chain.WriteModes(), (std::vector<int>{TRM_DATA_RAW_MODE2, TRM_AUDIO_NOPRE}));
    Chain untouched({TRM_DATA_MODE1, TRM_AUDIO_NOPRE});
    EXPECT_EQ(CheckTrackWriteModes(untouched.First(), &driver, 1, 0), 1);
    EXPECT_EQ(untouched.WriteModes(), (std::vector<int>{TRM_ILLEGAL_MODE, TRM_ILLEGAL_MODE}));
}

TEST(WriteModeCheck, TrackAtOnceModesMustMapToThemselves) {
    struct Case {
        const char* name;
        std::map<int, int> tao;
        int answer;
    };
    const Case cases[] = {
        {"every mode as itself", {}, 1},
        {"Mode 2 written as raw Mode 2", {{TRM_DATA_MODE2_2336, TRM_DATA_RAW_MODE2}}, 1},
        {"a mode it cannot write", {{TRM_AUDIO_NOPRE, TRM_ILLEGAL_MODE}}, 0},
        {"a written mode that maps on",
         {{TRM_DATA_MODE2_2336, TRM_DATA_RAW_MODE2}, {TRM_DATA_RAW_MODE2, TRM_DATA_RAW_MODE1}},
         0},
    };
    for (const Case& c : cases) {
        CModeDriver driver;
        driver.tao = c.tao;
        Chain chain({TRM_DATA_MODE1, TRM_AUDIO_NOPRE, TRM_DATA_MODE2_2336}, 150);
        EXPECT_EQ(CheckTrackWriteModes(chain.First(), &driver, 0, 0), c.answer) << c.name;
    }
}

TEST(WriteModeCheck, TrackAtOncePregapsFollowTheModeTable) {
    struct Case {
        const char* name;
        std::initializer_list<int> modes;
        std::vector<int> pregaps; // SetPregap calls of each track from pregap 0
    };
    const Case cases[] = {
        {"audio after Mode 1", {TRM_DATA_MODE1, TRM_AUDIO_NOPRE}, {150, 150}},
        {"Mode 2 after audio", {TRM_AUDIO_NOPRE, TRM_DATA_MODE2_2336}, {150, 225}},
        {"Mode 1 after Mode 2", {TRM_DATA_RAW_MODE2, TRM_DATA_MODE1}, {150, 225}},
        {"Mode 2 after Mode 1", {TRM_DATA_MODE1, TRM_DATA_RAW_MODE2}, {150, 225}},
        // Mode 2 Form 1 is not in the table: the limits of the track before stay.
        {"a pair outside the table",
         {TRM_AUDIO_NOPRE, TRM_DATA_MODE2_2336, TRM_DATA_MODE2_FORM1_SUB},
         {150, 225, 225}},
    };
    for (const Case& c : cases) {
        CModeDriver driver;
        Chain chain(c.modes, 0);
        ASSERT_EQ(CheckTrackWriteModes(chain.First(), &driver, 0, 1), 1) << c.name;
        std::vector<int> pregaps;
        for (const auto& t : chain.tracks)
            pregaps.push_back(t->pregaps.empty() ? -1 : t->pregaps.back());
        EXPECT_EQ(pregaps, c.pregaps) << c.name;
    }
    // A pregap inside the limits is left alone.
    CModeDriver driver;
    Chain chain({TRM_DATA_MODE1, TRM_AUDIO_NOPRE}, 150);
    ASSERT_EQ(CheckTrackWriteModes(chain.First(), &driver, 0, 1), 1);
    EXPECT_TRUE(chain.tracks[0]->pregaps.empty() && chain.tracks[1]->pregaps.empty());
}

TEST(WriteModeCheck, TrackAtOnceTakesTheDriversLimitsWhenItGivesThem) {
    CModeDriver driver;
    driver.caps[CDRCAP_TAOFEATURES] = 1 | 4;
    const int first = (TRM_ILLEGAL_MODE << 16) | TRM_DATA_MODE1;
    const int second = (TRM_DATA_MODE1 << 16) | TRM_AUDIO_NOPRE;
    driver.pauses[first] = {100, 300};
    driver.pauses[second] = {0, 75};
    Chain chain({TRM_DATA_MODE1, TRM_AUDIO_NOPRE}, 400);
    ASSERT_EQ(CheckTrackWriteModes(chain.First(), &driver, 0, 1), 1);
    EXPECT_EQ(chain.tracks[0]->pregaps, std::vector<int>{300}); // above the largest
    EXPECT_EQ(chain.tracks[1]->pregaps, std::vector<int>{75});
    EXPECT_EQ(driver.pauseKeys, (std::vector<CAPVALUE>{first, first, second, second}));
}

TEST(WriteModeCheck, ATrackThatRefusesItsPregapRefusesTheChain) {
    CModeDriver driver;
    Chain chain({TRM_DATA_MODE1, TRM_AUDIO_NOPRE}, 0);
    chain.tracks[1]->accepts = false;
    EXPECT_EQ(CheckTrackWriteModes(chain.First(), &driver, 0, 1), 0);
}

// A chain beyond the 99 places of the mode list once ran past its end.
TEST(WriteModeCheck, AChainLongerThanACompilationIsRefused) {
    CModeDriver driver;
    std::vector<int> modes(kMaxCheckedTracks + 1, TRM_AUDIO_NOPRE);
    std::vector<std::unique_ptr<CFakeTrack>> tracks;
    for (int mode : modes) {
        tracks.push_back(std::make_unique<CFakeTrack>(mode, 150));
        if (tracks.size() > 1)
            tracks[tracks.size() - 2]->next = tracks.back().get();
    }
    for (int dao : {0, 1})
        EXPECT_EQ(CheckTrackWriteModes(tracks.front().get(), &driver, dao, 1), 0);
    tracks[kMaxCheckedTracks - 1]->next = nullptr; // 99 tracks are fine
    EXPECT_EQ(CheckTrackWriteModes(tracks.front().get(), &driver, 0, 1), 1);
}

} // namespace
