// The Mitsumi CR-2201CS library: its mode codes and data forms, its capability answers and
// sense cases, and writing to the emulated drive: a data track track-at-once reads back, a
// simulation sends no fixation, and the commands of a run match a golden log byte for byte. Its
// own disc, session and track information read a multisession disc the driver wrote, with the
// commands of the reads in a golden log.
#include "drivers/MitsumiRec/MitsumiCue.h"
#include "drivers/MitsumiRec/MitsumiDriver.h"
#include "drivers/MitsumiRec/MitsumiInfo.h"
#include "emulated/VendorRecorder.h"
#include "kelocdr/CdrError.h"
#include "testing/TestSupport.h"
#include "testing/VendorRunSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

using namespace cdrtest;
using namespace vendorrun;

namespace {

TEST(MitsumiCodes, ModeCodesAndDataForms) {
    struct Case {
        int mode, control, startCode, writableCode, form, block;
    };
    const Case cases[] = {
        {TRM_DATA_MODE1, 0x06, 1, 1, 1, 2048},
        {TRM_DATA_MODE2_FORM1_SUB, 0x06, 2, 2, 2, 2056},
        {TRM_DATA_MODE2_2336, 0x06, 2, 2, 2, 2336},
        {TRM_DATA_RAW_MODE1, 0x06, 2, 1, 10, 2352},
        {TRM_AUDIO_NOPRE, 0x02, 4, 4, 4, 2352},
        {TRM_AUDIO_NOPRE, 0x00, 12, 4, 4, 2352}, // copying not permitted
        {TRM_AUDIO_PRE, 0x02, 5, 4, 4, 2352},
        {4, 0x02, -103, -103, 0, 0},
        {9, 0x02, -103, -103, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CMitsumiDriver::StartTrackCode(c.mode, c.control), c.startCode);
        EXPECT_EQ(CMitsumiDriver::WritableCode(c.mode), c.writableCode);
        int form = 0, block = 0;
        EXPECT_EQ(CMitsumiDriver::TrackForm(c.mode, &form, &block), c.block != 0);
        EXPECT_EQ(form, c.form);
        EXPECT_EQ(block, c.block);
    }
}

TEST(MitsumiCue, DataFormLookups) {
    struct Case {
        int mode, block, raw1, raw2, code;
    };
    const Case cases[] = {
        {7, 2352, 0, 0, 1},  {8, 0, 0, 0, 0},      {0, 0, 0, 0, 16},    {0, 2048, 0, 0, 17},
        {0, 2352, 1, 1, 20}, {0, 2056, 0, 0, 255}, {1, 2336, 1, 0, 36}, {3, 2352, 1, 1, 39},
        {6, 2352, 1, 1, 39}, {6, 2352, 0, 0, 255}, {5, 0, 0, 0, 255},   {2, 0, 0, 0, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupMitsumiDataForm(c.mode, c.block, c.raw1, c.raw2), c.code)
            << c.mode << "/" << c.block << "/" << c.raw1 << c.raw2;
}

// Two audio tracks with pauses; the catalog and ISRCs as asked.
struct Sheet {
    Bytes info = Bytes(kDaoHeaderBytes + 2 * kDaoTrackBytes, 0);
    std::vector<CUESHEET> cue;
    Sheet() {
        DAOINFO* dao = Info();
        PutRecordField(dao->size, std::uint32_t(info.size()));
        dao->firstTrack = 1;
        dao->lastTrack = 2;
        cue.push_back(CueEntry(0x01, 0, 0, -150));
        for (int t = 0; t < 2; ++t) {
            DAOTRACK* track = DaoTrack(dao, t);
            PutRecordField(track->blockSize, 2352);
            track->writeMode = TRM_AUDIO_NOPRE;
            cue.push_back(CueEntry(0x21, t + 1, 0, 1000 * t));
            cue.push_back(CueEntry(0x21, t + 1, 1, 1000 * t + 150));
        }
        cue.push_back(CueEntry(0x01, 0xAA, 1, 2000));
    }
    DAOINFO* Info() { return reinterpret_cast<DAOINFO*>(info.data()); }
    int CueBytes() const { return int(cue.size() * sizeof(CUESHEET)); }
    Bytes Build() {
        int length = GetMitsumiCueLength(CueBytes(), Info(), cue.data());
        Bytes out(std::size_t(std::max(length, 0)), 0);
        if (length <= 0 || BuildMitsumiCueSheet(CueBytes(), Info(), cue.data(), out.data(), length))
            return {};
        return out;
    }
};

TEST(MitsumiCue, TheSheetCarriesFormsCatalogAndIsrc) {
    Sheet plain;
    const Bytes without = plain.Build();
    ASSERT_EQ(without.size(), 6u * 8); // no leading, catalog or ISRC entries
    EXPECT_EQ(without[0], 0x21);       // the lead-in takes bit 5 of the second entry
    EXPECT_EQ(without[3], 0);          // audio lead-in
    EXPECT_EQ(without[1 * 8 + 3], 1);  // audio track blocks
    EXPECT_EQ(without[5 * 8 + 1], 0xAA);

    Sheet marked;
    memcpy(marked.Info()->catalog, "4006381333931", 13);
    memcpy(DaoTrack(marked.Info(), 1)->isrc, "DEA129912345", 12);
    const Bytes with = marked.Build();
    ASSERT_EQ(with.size(), 9u * 8);
    EXPECT_EQ(Bytes(with.begin() + 6 * 8, with.begin() + 7 * 8),
              (Bytes{2, 0x40, 0x06, 0x38, 0x13, 0x33, 0x93, 0x10}));
    EXPECT_EQ(Bytes(with.begin() + 7 * 8, with.begin() + 8 * 8),
              (Bytes{3, 0x02, 0, 'D', 'E', 'A', '1', '2'}));
    EXPECT_EQ(Bytes(with.begin() + 8 * 8, with.end()),
              (Bytes{3, 0x02, 0, 0, 0x99, 0x12, 0x34, 0x50}));

    // A sheet that starts inside a track gets the leading entry.
    Sheet inside;
    inside.cue.erase(inside.cue.begin(), inside.cue.begin() + 2);
    const Bytes led = inside.Build();
    ASSERT_EQ(led.size(), 5u * 8);
    EXPECT_EQ(Bytes(led.begin(), led.begin() + 8), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));

    Sheet stray;
    stray.cue[3].track = 0x07;
    EXPECT_TRUE(stray.Build().empty());
    EXPECT_EQ(GetMitsumiCueLength(0, stray.Info(), stray.cue.data()), 0);
}

class MitsumiTest : public VendorDriverTest<aspi::CVendorRecorder> {
protected:
    MitsumiTest() : VendorDriverTest("MITSUMIREC.DLL") {}
    void SetUp() override {
        VendorDriverTest::SetUp();
        Attach(aspi::MakeVendorRecorder("cr-2201cs"), 1);
    }
};

TEST_F(MitsumiTest, ItsOwnAnswersAndRefusals) {
    const std::pair<CAPVALUE, CAPVALUE> next[] = {{600, 300}, {300, 150}, {150, 0}};
    for (auto [in, out] : next) {
        CAPVALUE value = in;
        EXPECT_EQ(m_driver->GetCapability(CDRCAP_NEXTWRITESPEED, &value), 0);
        EXPECT_EQ(value, out) << in;
    }
    TRACKINFO info;
    InitTrackInfo(&info);
    EXPECT_EQ(m_driver->StartTrack(511, &info), -101);
    EXPECT_EQ(m_recorder->CommandLogText(), "");
    info.writeMode = 4;
    EXPECT_EQ(m_driver->StartTrack(sizeof(info), &info), -103);
    ASSERT_EQ(m_driver->SetCapability(CDRCAP_TESTWRITE, 1), 0);
    m_recorder->ClearCommandLog();
    FIXINFO fix = {sizeof(FIXINFO), 2, 0};
    EXPECT_EQ(m_driver->Fixation(sizeof(fix), &fix), 0);
    EXPECT_EQ(m_recorder->CommandLogText(), "");
}

TEST_F(MitsumiTest, EverySenseCaseGivesItsRecord) {
    const SenseRecordCase cases[] = {
        {0x02, 0x04, 0x00, -1033, "Drive not ready"},
        {0x02, 0x3A, 0x00, -1080, "Medium not present"},
        {0x03, 0xC5, 0x00, -1011, "Buffer error during recording"},
        {0x03, 0xAD, 0x00, -1, "Unspecified Recorder Error"},
        {0x05, 0x24, 0x00, -1066, nullptr},
        {0x04, 0x00, 0x00, -1, "Unspecified Recorder Error"}, // no additional sense
    };
    ExpectSenseRecords(m_driver.get(), "MitsumiTest", cases);
}

TEST_F(MitsumiTest, ADataTrackReadsBackAsWritten) {
    ExpectDataTrackReadsBack();
}

TEST_F(MitsumiTest, TheCommandsOfATrackAtOnceRun) {
    ASSERT_EQ(WriteDataTrack(m_driver.get(), Pattern(40 * 2048, 9)), 0) << ErrorList();
    EXPECT_EQ(
        kelotest::CompareGolden(KELO_TEST_DATA "/mitsumi-tao.log", m_recorder->CommandLogText()),
        "");
}

// Three audio tracks disc-at-once, with a catalog and an ISRC: where they belong on the disc and
// as sent, through the drive's own cue sheet; the commands of the run match a golden log.
TEST_F(MitsumiTest, AudioWrittenDiscAtOnceReadsBack) {
    AudioDisc disc;
    ASSERT_EQ(disc.Write(m_driver.get()), 0) << ErrorList() << m_recorder->CommandLogText();
    ExpectAudioDiscWritten(disc);
    EXPECT_EQ(
        kelotest::CompareGolden(KELO_TEST_DATA "/mitsumi-dao.log", m_recorder->CommandLogText()),
        "");
}

// The sizes of the second read of the session summary, from its header: 16 bytes a session up to
// the larger of the closed sessions and the unfinished one, and one entry more while the
// unfinished session follows the closed ones.
TEST(MitsumiInfo, TheSessionSummaryIsReadAsLongAsItsHeaderSays) {
    struct Case {
        BYTE closed, unfinished;
        int bytes;
    };
    const Case cases[] = {{0, 0, 4}, {0, 1, 36}, {1, 0, 20}, {2, 3, 68}, {3, 0, 52}, {1, 3, 52}};
    for (const Case& c : cases) {
        const BYTE header[4] = {0, 0, c.closed, c.unfinished};
        EXPECT_EQ(CMitsumiSessionInfo::AnswerBytes(header), c.bytes)
            << int(c.closed) << "/" << int(c.unfinished);
    }
}

std::string g_trace;
void CollectTrace(const char* format, ...) {
    char line[256] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_trace += line;
}

// One Mode 1 track of data written track-at-once into the open session, left unfixated.
int WriteUnfixatedTrack(CDRDriver* driver, const Bytes& data) {
    int result = driver->StartDisc(0x00, 0);
    TRACKINFO info;
    InitTrackInfo(&info);
    info.control = 4;
    info.sourceMode = info.writeMode = TRM_DATA_MODE1;
    info.blockSize = 2048;
    info.indexCount = 1;
    info.indexLength[0] = 150;
    info.indexLength[1] = int(data.size() / 2048);
    if (result == 0)
        result = driver->StartTrack(sizeof(info), &info);
    if (result == 0 && info.pregapToSend > 0)
        result = Send(driver, Bytes(std::size_t(info.pregapToSend) * 2048, 0), 2048, 61440, false);
    if (result == 0)
        result = Send(driver, data, 2048, 20480, false);
    const int ended = driver->EndTrack();
    driver->EndDisc();
    return result == 0 ? ended : result;
}

// A disc of two closed sessions and a third whose track is written but not fixated, then closed
// for good: the driver's information reads the sessions as the drive sums them up, the tracks
// with their data bit, the disc's size and flags; the capacity comes from READ CAPACITY while a
// session is unfinished and from the drive's lead-out once the disc is closed. The tracks read
// back as written, and the commands of the reads match a golden log.
TEST_F(MitsumiTest, TheInformationOfAMultisessionDiscItWrote) {
    const Bytes tracks[3] = {Pattern(300 * 2048, 1), Pattern(320 * 2048, 2),
                             Pattern(310 * 2048, 3)};
    ASSERT_EQ(WriteDataTrack(m_driver.get(), tracks[0], false), 0) << ErrorList();
    ASSERT_EQ(WriteDataTrack(m_driver.get(), tracks[1], false), 0) << ErrorList();
    ASSERT_EQ(WriteUnfixatedTrack(m_driver.get(), tracks[2]), 0) << ErrorList();
    const aspi::CCdDisc& disc = *m_recorder->Disc();
    ASSERT_EQ(disc.Tracks().size(), 3u);
    m_recorder->ClearCommandLog();
    CKeloError::ClearErrors();

    std::unique_ptr<CSessionInfo> sessions(m_driver->CreateSessionInfo());
    ASSERT_NE(sessions, nullptr);
    EXPECT_EQ(sessions->SessionCount(), 2);
    EXPECT_EQ(sessions->UnfinishedSession(), 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(sessions->FirstTrack(s), s + 1);
        EXPECT_EQ(sessions->Start(s), disc.Tracks()[std::size_t(s)].start);
    }
    g_trace.clear();
    DumpMitsumiSessionInfo(sessions.get(), CollectTrace);
    EXPECT_EQ(g_trace.substr(0, g_trace.find("        End")), "SessionCount      = 2\n"
                                                              "UnfinishedSession = 3\n"
                                                              "    Session 0:\n"
                                                              "        FirstTrack 1\n"
                                                              "        Start      0\n");

    std::unique_ptr<CTrackInfo> info(m_driver->CreateTrackInfo(1));
    ASSERT_NE(info, nullptr);
    std::unique_ptr<CDiscInfo> about(m_driver->CreateDiscInfo());
    ASSERT_NE(about, nullptr);
    std::string log = m_recorder->CommandLogText();

    ASSERT_EQ(info->TrackCount(), 3);
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        const aspi::CCdTrack& track = disc.Tracks()[std::size_t(t)];
        EXPECT_EQ(info->TrackNumber(t), t + 1);
        EXPECT_EQ(info->Start(t), track.start);
        EXPECT_EQ(info->TrackMode(t), TRM_DATA_MODE1);
        EXPECT_TRUE(info->IsData(t));
        EXPECT_EQ(info->TrackKind(t), kTrackKindData);
        const int count = int(tracks[t].size() / 2048);
        Bytes back(tracks[t].size());
        for (int at = 0; at < count; at += 20)
            ASSERT_EQ(m_driver->ReadSectors(back.data() + at * 2048, track.start + at,
                                            std::min(20, count - at), 2048, 0, 0),
                      0)
                << ErrorList();
        EXPECT_TRUE(back == tracks[t]);
    }
    EXPECT_EQ(about->DiscSize(), 32);
    std::unique_ptr<CDiscInfo> header(
        CreateDiscInfoOfKind(dynamic_cast<CCdrDriver*>(m_driver.get()), 3));
    EXPECT_EQ(about->AudioTracks(), !header->AudioTracks());
    EXPECT_EQ(about->DataTracks(), header->DataTracks());

    m_recorder->ClearCommandLog();
    int blocks = -1;
    ASSERT_EQ(m_driver->GetCapacity(&blocks), 0) << ErrorList();
    log += "--- the capacity\n" + m_recorder->CommandLogText();

    FIXINFO fix = {sizeof(FIXINFO), 2, 0};
    ASSERT_EQ(m_driver->Fixation(sizeof(fix), &fix), 0) << ErrorList();
    m_recorder->ClearCommandLog();
    sessions.reset(m_driver->CreateSessionInfo());
    EXPECT_EQ(sessions->SessionCount(), 3);
    EXPECT_EQ(sessions->UnfinishedSession(), 0);
    blocks = -1;
    ASSERT_EQ(m_driver->GetCapacity(&blocks), 0) << ErrorList();
    EXPECT_EQ(blocks, disc.Capacity());
    log += "--- the disc closed\n" + m_recorder->CommandLogText();
    EXPECT_EQ(kelotest::CompareGolden(KELO_TEST_DATA "/mitsumi-info.log", log), "");
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u) << ErrorList();
}

// A blank disc has no closed session, and the drive counts no blocks written on it: the
// capacity comes from the drive's capacity command, so the whole disc is free.
TEST_F(MitsumiTest, ABlankDiscHasTheWholeDiscFree) {
    int blocks = -1;
    ASSERT_EQ(m_driver->GetCapacity(&blocks), 0) << ErrorList();
    EXPECT_EQ(blocks, m_recorder->Disc()->Capacity());
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u) << ErrorList();
}

} // namespace
