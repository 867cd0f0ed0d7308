// The audio generator from AudioSource.so, loaded by its Win32 name as the burn routine loads it,
// against doubles of the audio compilation and the transfer engine: the order of the transfer's
// operations, the sizes, cancelling, missing files and failed layouts.
#include "AudioSource/AudioSourceError.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "interfaces/AudioCompilation.h"
#include "interfaces/AudioItem.h"
#include "interfaces/Capabilities.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "testing/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using imgtest::ErrorCodes;
using imgtest::RecordingProgress;

struct GeneratorLibrary {
    GeneratorLibrary() {
        module.Load("AUDIOSOURCE.DLL", Entry("OpenGenerator", open),
                    Entry("CloseGenerator", close));
    }
    CPluginLibrary module;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;
    // Loaded once for the program and kept to its end: records of the library may outlive a
    // test, and the static objects.
    static GeneratorLibrary& Get() {
        static auto* library = new GeneratorLibrary;
        return *library;
    }
};

// A track of a file that exists (a memory file named after the track) or is missing.
class FakeTrack : public CAudioItem {
public:
    FakeTrack(std::string name, unsigned blocks, unsigned pause, bool present = true)
        : present(present), m_name(std::move(name)), m_blocks(blocks), m_pause(pause) {}
    FakeTrack* next = nullptr;
    bool present = true;
    // A length the file takes from its second check on (a file rewritten during the write); 0
    // for none.
    unsigned changesTo = 0;

    const char* GetName() override { return m_name.c_str(); }
    int Open() override { return 0; }
    int Read(void*, unsigned, unsigned* got) override {
        *got = 0;
        return -1;
    }
    int Close() override { return 0; }
    int GetTrackInfo(TRACKINFO*) override { return -1; }
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override { return next; }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 1; }
    int QueryFlagA() override { return 0; }
    int QueryCode() override { return -1; }
    int SetUserValue(int) override { return 1; }
    int GetUserValue(int*) override { return 0; }
    int QueryFlagB() override { return 1; }
    int QueryFlagC() override { return 0; }
    PFile* OpenFile() override { return new WinPFile(m_name.c_str(), kPFileRead); }
    int CheckFile(int* reason) override {
        if (changesTo != 0 && ++m_checks > 1)
            m_blocks = changesTo;
        *reason = present ? 0 : kAudioFileMissing;
        return present;
    }
    int GetFileLength(unsigned* blocks) override {
        if (present)
            *blocks = m_blocks;
        return present;
    }
    unsigned GetPause() override { return m_pause; }

private:
    std::string m_name;
    unsigned m_blocks;
    unsigned m_pause;
    int m_checks = 0;
};

class FakeAudio : public CAudioCompilationBase {
public:
    std::vector<std::unique_ptr<FakeTrack>> tracks;
    int discAtOnce = 0;
    bool layoutFails = false;
    DAOINFO info{};
    CUESHEET cue{};
    int freed = 0;

    void Add(const char* name, unsigned blocks, unsigned pause, bool present = true) {
        tracks.push_back(std::make_unique<FakeTrack>(name, blocks, pause, present));
        if (tracks.size() > 1)
            tracks[tracks.size() - 2]->next = tracks.back().get();
    }
    const char* GetTypeName() override { return "Audio Compilation"; }
    CTrack* GetFirstTrack() override { return tracks.empty() ? nullptr : tracks[0].get(); }
    int GetCompilationBytes() override { return 0; }
    int IsDiscAtOnce() override { return discAtOnce; }
    int BuildDAOLayout(DAOINFO** i, CUESHEET** c, unsigned* bytes) override {
        if (layoutFails)
            return 0;
        *i = &info;
        *c = &cue;
        *bytes = 8;
        return 1;
    }
    void FreeDAOLayout(void* block) override { freed += block != nullptr; }
};

// Any compilation that is not audio.
class OtherKind : public CCompilationInterface {
public:
    int IsKind(int kind) override { return kind == kCompilationIso; }
    const char* GetTypeName() override { return "ISO9660COMPILATION"; }
};

// A transfer that logs its calls.
class LoggingTransfer : public CTransfer {
public:
    std::vector<std::string> calls;
    DAOINFO* sessionInfo = nullptr;

    int BuildDAOLayout(CTrack*, const char*, unsigned char, int, DAOINFO**, CUESHEET**,
                       unsigned long*) override {
        return 0;
    }
    void FreeDAOLayout(void*) override {}
    void SetDriver(CDRDriver*) override {}
    int GetOption(int option, unsigned long* value) override {
        *value = option == TRFOPT_MINAUDIOTRACK ? 300 : 0;
        return 0;
    }
    int SetOption(int option, unsigned long value) override {
        calls.push_back("SetOption " + std::to_string(option) + " " + std::to_string(value));
        return 0;
    }
    void RecordError(const char*, int, int) override {}
    int StartDisk(CBurnProgress*) override { return Log("StartDisk"); }
    int StartSessionDAO(CBurnProgress*, DAOINFO* info, CUESHEET*, int bytes) override {
        sessionInfo = info;
        return Log("StartSessionDAO " + std::to_string(bytes));
    }
    int StartSessionTAO(CBurnProgress*, int, int, int) override { return Log("StartSessionTAO"); }
    int StartTrack(CBurnProgress*, TRACKINFO*, CTrack*) override { return Log("StartTrack"); }
    int WriteTrack(CBurnProgress*, CTrack* track) override {
        return Log(std::string("WriteTrack ") + track->GetName());
    }
    int EndTrack(CBurnProgress*, int) override { return Log("EndTrack"); }
    int EndSession(CBurnProgress*) override { return Log("EndSession"); }
    int EndDisk(CBurnProgress*) override { return Log("EndDisk"); }
    int Reserved15(int) override { return 0; }
    int IsoStartTrack(unsigned long, unsigned long, int, int) override { return -2; }
    int IsoWrite(const void*, unsigned long, CBurnProgress*, unsigned long,
                 unsigned long) override {
        return -2;
    }
    int IsoWriteFile(CIsoFileItem*, int, unsigned long, CBurnProgress*, unsigned long,
                     unsigned long) override {
        return -2;
    }
    int IsoWriteInterleaved(int, CIsoFileItem**, int, int) override { return -2; }
    int IsoEndTrack(int, CBurnProgress*) override { return -2; }
    void ReportError(const char*, int, int) override {}

private:
    int Log(const std::string& call) {
        calls.push_back(call);
        return 0;
    }
};

class AudioTrackGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKeloError::ClearErrors();
        GeneratorLibrary& library = GeneratorLibrary::Get();
        ASSERT_TRUE(library.open && library.close);
        m_generator = library.open();
        ASSERT_NE(m_generator, nullptr);
    }
    void TearDown() override {
        GeneratorLibrary::Get().close(m_generator);
        CKeloError::ClearErrors();
    }
    // Prepare and one pass; the pass's result.
    int Pass(int startSession = 1) {
        EXPECT_EQ(m_generator->Prepare(&m_progress, &m_audio, &m_transfer, 0), 0);
        const int result = m_generator->Generate(&m_progress, &m_transfer, startSession, 1);
        m_generator->Cleanup(&m_progress);
        return result;
    }

    CTrackGenerator* m_generator = nullptr;
    FakeAudio m_audio;
    LoggingTransfer m_transfer;
    RecordingProgress m_progress;
};

using Calls = std::vector<std::string>;

// A CD numbers its tracks 1 to 99. More were written: the recorder took them track-at-once (a
// disc nothing reads after it) and refused the cue sheet disc-at-once only when the disc was
// started. They are refused before anything reaches the transfer, the count named.
TEST_F(AudioTrackGeneratorTest, MoreTracksThanACdHoldsAreRefusedBeforeAnythingIsWritten) {
    for (int i = 0; i < 99; ++i)
        m_audio.Add(("t" + std::to_string(i)).c_str(), 300, 150);
    EXPECT_EQ(Pass(), 0);
    EXPECT_TRUE(ErrorCodes("AUDIOSOURCE").empty());

    m_audio.Add("one too many", 300, 150);
    m_transfer.calls.clear();
    EXPECT_EQ(m_generator->Prepare(&m_progress, &m_audio, &m_transfer, 0),
              kAudioSourceTooManyTracks);
    EXPECT_TRUE(m_transfer.calls.empty());
    EXPECT_EQ(ErrorCodes("AUDIOSOURCE"), std::vector<int>{kAudioSourceTooManyTracks});
    char line[64];
    CKeloError::GetLast()->GetDescriptionLine(0, line, sizeof(line));
    EXPECT_STREQ(line, "A CD holds at most 99 tracks");
    CKeloError::GetLast()->GetDescriptionLine(1, line, sizeof(line));
    EXPECT_STREQ(line, "100 tracks");
    EXPECT_TRUE(CKeloError::GetLast()->Fatal());
}

TEST_F(AudioTrackGeneratorTest, AnotherKindIsRefused) {
    OtherKind iso;
    EXPECT_EQ(m_generator->Prepare(&m_progress, &iso, &m_transfer, 0), kAudioSourceWrongType);
    EXPECT_EQ(ErrorCodes("AUDIOSOURCE"), std::vector<int>{kAudioSourceWrongType});
    char line[64];
    CKeloError::GetLast()->GetDescriptionLine(0, line, sizeof(line));
    EXPECT_STREQ(line, "Error wrong file type");
    EXPECT_EQ(m_generator->GetFirstTrackMode(&iso, nullptr), TRM_AUDIO_NOPRE);
}

TEST_F(AudioTrackGeneratorTest, SizesCountTheShortestTrackAndThePauses) {
    unsigned long blocks = 1, bytes = 1;
    EXPECT_EQ(m_generator->GetSizeInBlocks(&m_transfer, &m_audio, &blocks), 0);
    EXPECT_EQ(blocks, 0u);
    m_audio.Add("short.wav", 100, 150);
    EXPECT_EQ(m_generator->GetSizeInBlocks(&m_transfer, &m_audio, &blocks), 0);
    EXPECT_EQ(blocks, 450u);
    m_audio.Add("long.wav", 1000, 0);
    m_audio.Add("gone.wav", 1000, 75, false); // a missing file counts its pause alone
    EXPECT_EQ(m_generator->GetSizeInBytes(&m_transfer, &m_audio, &bytes), 0);
    EXPECT_EQ(bytes, (450u + 1000u + 75u) * 2352u);
    EXPECT_EQ(m_generator->GetSizeInBlocks(nullptr, &m_audio, &blocks), -1);
    EXPECT_EQ(blocks, 0u);
}

TEST_F(AudioTrackGeneratorTest, PassesInTheirOrder) {
    // An empty compilation starts and ends disc and session and writes nothing.
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(m_transfer.calls, (Calls{"StartDisk", "StartSessionTAO", "SetOption 11 0",
                                       "SetOption 12 0", "EndSession", "EndDisk"}));
    EXPECT_EQ(m_progress.begun, (std::vector<int>{9, 10, 11, 12}));

    // A missing file in the middle is named and skipped; the others are written.
    m_audio.Add("a.wav", 400, 150);
    m_audio.Add("gone.wav", 400, 150, false);
    m_audio.Add("c.wav", 400, 150);
    m_transfer.calls.clear();
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(m_transfer.calls,
              (Calls{"StartDisk", "StartSessionTAO", "SetOption 11 1250", "SetOption 12 0",
                     "WriteTrack a.wav", "WriteTrack c.wav", "EndSession", "EndDisk"}));
    ASSERT_EQ(ErrorCodes("AUDIOSOURCE"), std::vector<int>{kAudioSourceMissingFile});
    char line[64] = {};
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        if (std::string(e->GetTypeName()) == "AUDIOSOURCE")
            e->GetDescriptionLine(1, line, sizeof(line));
    EXPECT_STREQ(line, "gone.wav");

    // Without the start-session flag the tracks are written into the caller's session.
    m_transfer.calls.clear();
    EXPECT_EQ(Pass(0), 0);
    EXPECT_EQ(m_transfer.calls[1], "SetOption 11 1250");

    // Disc-at-once starts the session with the compilation's layout and gives it back.
    m_audio.tracks[1]->present = true;
    m_audio.discAtOnce = 1;
    m_transfer.calls.clear();
    EXPECT_EQ(Pass(0), 0);
    EXPECT_EQ(m_transfer.calls[1], "StartSessionDAO 8");
    EXPECT_EQ(m_transfer.sessionInfo, &m_audio.info);
    EXPECT_EQ(m_audio.freed, 2);
}

// A disc-at-once session is laid out before its first track is sent, and the recorder takes the
// stream its cue sheet announces. A track whose file had gone was left out of the stream with
// the layout still holding it, and a file whose length changed after the compilation was made
// was laid out at its old length and sent at its new one: a disc image whose track table
// disagreed with its data, reported as written. A track that cannot be written now stops the run
// before the disc is started, and a file that changes after the layout stops it at that track.
TEST_F(AudioTrackGeneratorTest, DiscAtOnceTracksAreWrittenAsTheyWereLaidOut) {
    m_audio.discAtOnce = 1;
    m_audio.Add("a.wav", 400, 150);
    m_audio.Add("b.wav", 400, 150, false);
    EXPECT_EQ(Pass(), kAudioSourceMissingFile);
    EXPECT_TRUE(m_transfer.calls.empty());
    EXPECT_EQ(ErrorCodes("AUDIOSOURCE"), std::vector<int>{kAudioSourceMissingFile});
    char line[64] = {};
    CKeloError::GetLast()->GetDescriptionLine(1, line, sizeof(line));
    EXPECT_STREQ(line, "b.wav");

    CKeloError::ClearErrors();
    m_audio.tracks[1]->present = true;
    m_audio.tracks[1]->changesTo = 500;
    m_transfer.calls.clear();
    EXPECT_EQ(Pass(), kAudioSourceChangedFile);
    EXPECT_EQ(m_transfer.calls,
              (Calls{"StartDisk", "StartSessionDAO 8", "SetOption 11 1100", "SetOption 12 0",
                     "WriteTrack a.wav", "EndSession", "EndDisk"}));
    EXPECT_EQ(ErrorCodes("AUDIOSOURCE"), std::vector<int>{kAudioSourceChangedFile});
    CKeloError::GetLast()->GetDescriptionLine(0, line, sizeof(line));
    EXPECT_STREQ(line, "Error: the file changed while the disc was written");
    CKeloError::GetLast()->GetDescriptionLine(1, line, sizeof(line));
    EXPECT_STREQ(line, "b.wav");
    EXPECT_TRUE(CKeloError::GetLast()->Fatal());
    EXPECT_EQ(m_audio.freed, 2);
}

TEST_F(AudioTrackGeneratorTest, CancelAndFailedLayoutStillEndTheDisc) {
    m_audio.Add("a.wav", 400, 150);
    m_audio.Add("b.wav", 400, 150);
    m_progress.cancelAtItem = 2; // Prepare reports both tracks; the pass's first one cancels
    EXPECT_EQ(Pass(), kAudioSourceUserAbort);
    EXPECT_TRUE(ErrorCodes("AUDIOSOURCE").empty());
    EXPECT_EQ(m_transfer.calls.back(), "EndDisk");
    EXPECT_EQ(m_transfer.calls[m_transfer.calls.size() - 2], "EndSession");

    m_progress.cancelAtItem = -1;
    CKeloError::ClearErrors();
    m_audio.discAtOnce = 1;
    m_audio.layoutFails = true;
    m_transfer.calls.clear();
    EXPECT_EQ(Pass(), kAudioSourceDaoLayout);
    EXPECT_EQ(m_transfer.calls,
              (Calls{"StartDisk", "SetOption 11 1100", "SetOption 12 0", "EndSession", "EndDisk"}));
    EXPECT_EQ(ErrorCodes("AUDIOSOURCE"), std::vector<int>{kAudioSourceDaoLayout});
}

} // namespace
