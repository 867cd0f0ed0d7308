// The image generator (loaded from ImageSource.so) against doubles of the compilation, its
// tracks and the transfer: what it prepares, in which order it drives the transfer, what it
// records when something fails.
#include "ImageSource/ImageSourceError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/ImageCompilationBase.h"
#include "interfaces/ImageTrack.h"
#include "interfaces/Transfer.h"
#include "testing/GeneratorTestSupport.h"
#include "testing/ImageSourceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace imgtest;

namespace {

class FakeImage;

// Takes its answers from public fields that a test sets beforehand, and keeps the arguments of
// Relocate and Seek in vectors, so that a test can check which tracks were visited and with what
// value.
class FakeTrack : public CImageTrack {
public:
    FakeTrack(FakeImage* image, std::string name, int mode) : m_image(image), m_name(name) {
        InitTrackInfo(&info);
        info.sourceMode = info.writeMode = mode;
    }
    const char* GetName() override { return m_name.c_str(); }
    int Open() override { return 0; }
    int Read(void*, unsigned, unsigned* got) override {
        *got = 0;
        return 0;
    }
    int Close() override { return 0; }
    int GetTrackInfo(TRACKINFO* out) override {
        *out = info;
        return 0;
    }
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override { return next; }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 0; }
    int QueryFlagA() override { return 0; }
    int QueryCode() override { return -1; }
    int SetRelocationStart(int) override { return 1; }
    int GetRelocationStart(int*) override { return 0; }
    int QueryFlagB() override { return 1; }
    int QueryFlagC() override { return 0; }
    CImageCompilationBase* GetCompilation() override;
    int NeedsRelocation(int start) override { return iso && start != 0; }
    int Relocate(int start) override {
        relocatedTo.push_back(start);
        return relocates;
    }
    int Seek(int position) override {
        seeks.push_back(position);
        return 0;
    }
    int CheckSource(int* reason) override {
        *reason = sourceReason;
        return sourceReason == 0;
    }
    int IsMode1Data() override { return info.sourceMode == TRM_DATA_MODE1; }
    int IsMode2Data() override { return info.sourceMode == TRM_DATA_MODE2_2336; }

    TRACKINFO info;
    CTrack* next = nullptr;
    bool iso = false;
    int relocates = 1;
    int sourceReason = 0;
    std::vector<int> relocatedTo;
    std::vector<int> seeks;

private:
    FakeImage* m_image;
    std::string m_name;
};

class FakeImage : public CImageCompilationBase {
public:
    int kind = kCompilationImage;
    CTrack* first = nullptr;
    int discAtOnce = 0, finalize = 0, hasToc = 0, toc = 0;
    int startAddress = 0, startAddressOk = 1;
    Bytes chunks = {'E', 'N', 'D', '!', 0, 0, 0, 0, 'K', 'E', 'L', 'O', 0, 0, 0, 0};

    int IsKind(int k) override { return k == kind; }
    const char* GetTypeName() override { return "fake.kdg"; }
    CTrack* GetFirstTrack() override { return first; }
    const char* GetCatalogNumber() override { return "1234567890123"; }
    int IsDiscAtOnce() override { return discAtOnce; }
    int GetFinalize() override { return finalize; }
    int HasTocType() override { return hasToc; }
    int GetTocType() override { return toc; }
    int GetSizeInBytes(int* bytes) override {
        *bytes = 3 * 2048;
        return 0;
    }
    int GetSizeInBlocks(int* blocks) override {
        *blocks = 900;
        return 0;
    }
    // The return value is a success flag, 1 for a valid address, whereas the two size calls above
    // return 0 for success. Setting startAddressOk to 0 plays an image without an address.
    int GetStartAddress(int* address) override {
        *address = startAddress;
        return startAddressOk;
    }
    int GetChunkAreaSize(int* bytes) override {
        *bytes = static_cast<int>(chunks.size());
        return 1;
    }
    // Refuses a length other than the one GetChunkAreaSize gave. A caller that guessed or rounded
    // the size would get no data, and the dump length in the write-failure test would no longer
    // match.
    int ReadChunkArea(void* buffer, int length) override {
        if (length != static_cast<int>(chunks.size()))
            return 0;
        std::memcpy(buffer, chunks.data(), chunks.size());
        return 1;
    }
};

CImageCompilationBase* FakeTrack::GetCompilation() {
    return m_image;
}

// A transfer that logs its calls and answers as told.
class LoggingTransfer : public CTransfer {
public:
    std::vector<std::string> calls;
    std::vector<int> writeResults; // per WriteTrack call, 0 when not given
    int sessionFormat = -1;
    std::string catalog;
    int daoDiscType = -1, daoFinalize = -1;
    DAOINFO daoInfo{};
    CUESHEET cueSheet{};
    DAOINFO* sessionInfo = nullptr;
    int freed = 0;

    // Returns 1 for success and lends out the addresses of its own members, which lets a test
    // compare the pointer that reaches StartSessionDAO and leaves no memory to release. The
    // catalog number is copied as exactly 13 characters, so cat must hold at least that many.
    int BuildDAOLayout(CTrack*, const char* cat, unsigned char type, int fin, DAOINFO** info,
                       CUESHEET** cue, unsigned long* cueBytes) override {
        calls.push_back("BuildDAOLayout");
        catalog.assign(cat, 13);
        daoDiscType = type;
        daoFinalize = fin;
        *info = &daoInfo;
        *cue = &cueSheet;
        *cueBytes = 8;
        return 1;
    }
    // Counts non-null blocks rather than calls, so giving back both the layout and the cue sheet
    // makes 2, and a null pointer adds nothing.
    void FreeDAOLayout(void* block) override { freed += block != nullptr; }
    void SetDriver(CDRDriver*) override {}
    int GetOption(int, unsigned long*) override { return 0; }
    int SetOption(int option, unsigned long value) override {
        calls.push_back("SetOption " + std::to_string(option) + " " + std::to_string(value));
        return 0;
    }
    void RecordError(const char*, int, int) override {}
    int StartDisk(CBurnProgress*) override { return Log("StartDisk"); }
    int StartSessionDAO(CBurnProgress*, DAOINFO* info, CUESHEET*, int) override {
        sessionInfo = info;
        return Log("StartSessionDAO");
    }
    int StartSessionTAO(CBurnProgress*, int, int format, int) override {
        sessionFormat = format;
        return Log("StartSessionTAO");
    }
    int StartTrack(CBurnProgress*, TRACKINFO*, CTrack*) override { return Log("StartTrack"); }
    // Each call takes the next entry of writeResults, and calls past its end succeed: with {0,
    // -20} the first track is written, the second fails and a third would get 0.
    int WriteTrack(CBurnProgress*, CTrack* track) override {
        calls.push_back(std::string("WriteTrack ") + track->GetName());
        const std::size_t n = writes++;
        return n < writeResults.size() ? writeResults[n] : 0;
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
    int Log(const char* call) {
        calls.push_back(call);
        return 0;
    }
    std::size_t writes = 0;
};

class ImageTrackGeneratorTest : public ::testing::Test {
protected:
    // The error list is static and outlives a test, so it is emptied before and after each one.
    // The tracks form the chain 1, 2, 3, and the null next of the last one ends the walk.
    void SetUp() override {
        CKeloError::ClearErrors();
        m_generator = srctest::OpenImageGenerator();
        ASSERT_NE(m_generator, nullptr);
        m_image.first = &m_tracks[0];
        m_tracks[0].next = &m_tracks[1];
        m_tracks[1].next = &m_tracks[2];
    }
    // The generator goes first, while the image, tracks and transfer it was given still exist.
    // Left to member destruction it would go last, as it is declared before them.
    void TearDown() override {
        m_generator.reset();
        CKeloError::ClearErrors();
    }
    int Prepare() { return m_generator->Prepare(&m_progress, &m_image, &m_transfer, 0); }
    int Generate() { return m_generator->Generate(&m_progress, &m_transfer, 1, 1); }
    std::vector<std::string> Written() const {
        std::vector<std::string> written;
        for (const std::string& call : m_transfer.calls)
            if (call.rfind("WriteTrack", 0) == 0)
                written.push_back(call);
        return written;
    }
    bool Called(const std::string& call) const {
        return std::find(m_transfer.calls.begin(), m_transfer.calls.end(), call) !=
               m_transfer.calls.end();
    }

    srctest::GeneratorPtr m_generator;
    FakeImage m_image;
    FakeTrack m_tracks[3] = {{&m_image, "Track 1", TRM_DATA_MODE1},
                             {&m_image, "Track 2", TRM_AUDIO_NOPRE},
                             {&m_image, "Track 3", TRM_AUDIO_NOPRE}};
    LoggingTransfer m_transfer;
    RecordingProgress m_progress;
};

// The refusal has to come before the transfer is touched, yet the progress step that was begun
// must still be ended. The size query reports its failure twice, in the return value and as all
// ones in size, while the mode query falls back to audio.
TEST_F(ImageTrackGeneratorTest, CompilationOfAnotherKindIsRefused) {
    m_image.kind = kCompilationIso;
    EXPECT_EQ(Prepare(), 3);
    EXPECT_EQ(ErrorCodes("IMAGESOURCE"), std::vector<int>{3});
    EXPECT_TRUE(m_transfer.calls.empty());
    EXPECT_EQ(m_progress.begun, std::vector<int>{16});
    EXPECT_EQ(m_progress.ended, 1);
    unsigned long size = 0;
    EXPECT_EQ(m_generator->GetSizeInBytes(&m_transfer, &m_image, &size), -1);
    EXPECT_EQ(size, static_cast<unsigned long>(-1));
    EXPECT_EQ(m_generator->GetFirstTrackMode(&m_image, nullptr), TRM_AUDIO_NOPRE);
}

TEST_F(ImageTrackGeneratorTest, NoStartAddressIsOneRelocationFailure) {
    m_image.startAddressOk = 0;
    EXPECT_EQ(Prepare(), -9);
    EXPECT_EQ(ErrorCodes("IMAGESOURCE"), std::vector<int>{-9});
    EXPECT_EQ(m_progress.ended, 1);
}

// Start 1000 makes the two iso tracks need relocation, hence two begun steps numbered 47. Track 1
// succeeds and is set back to position 0; Track 2 answers 0, which ends the walk before Track 3 is
// told anything.
TEST_F(ImageTrackGeneratorTest, TrackThatCannotBeRelocatedIsRecordedTwice) {
    m_image.startAddress = 1000;
    m_tracks[0].iso = true;
    m_tracks[1].iso = true;
    m_tracks[1].relocates = 0;
    EXPECT_EQ(Prepare(), -9);
    EXPECT_EQ(ErrorCodes("IMAGESOURCE"), (std::vector<int>{-9, -9}));
    EXPECT_EQ(m_tracks[0].relocatedTo, std::vector<int>{1000});
    EXPECT_EQ(m_tracks[1].relocatedTo, std::vector<int>{1000});
    EXPECT_TRUE(m_tracks[2].relocatedTo.empty()) << "the walk stops at the failure";
    EXPECT_EQ(std::count(m_progress.begun.begin(), m_progress.begun.end(), 47), 2);
    EXPECT_EQ(m_tracks[0].seeks, std::vector<int>{0});
}

TEST_F(ImageTrackGeneratorTest, EveryTrackIsToldItsStartEvenWhenItNeedsNoRelocation) {
    // A track relocated for an earlier burn must drop that relocation before a burn at 0.
    ASSERT_EQ(Prepare(), 0);
    for (const FakeTrack& track : m_tracks)
        EXPECT_EQ(track.relocatedTo, std::vector<int>{0});
    // The start address keeps its default of 0 and no track is marked iso, so NeedsRelocation
    // answers 0 for each of them: Relocate is still expected, but without a progress step 47.
    EXPECT_EQ(std::count(m_progress.begun.begin(), m_progress.begun.end(), 47), 0);
}

TEST_F(ImageTrackGeneratorTest, TrackAtOnceSessionTypeComesFromTheImage) {
    struct Case {
        int hasToc, toc, expected;
    };
    // Without a type in the image the session gets 255, even though toc holds 0x20. The last case
    // shows that 0 is a type of its own once hasToc is set and must not be taken for a missing
    // one.
    for (const Case& c : {Case{0, 0x20, 255}, Case{1, 0x20, 0x20}, Case{1, 0x00, 0x00}}) {
        m_image.hasToc = c.hasToc;
        m_image.toc = c.toc;
        m_transfer = LoggingTransfer();
        ASSERT_EQ(Prepare(), 0);
        ASSERT_EQ(Generate(), 0);
        EXPECT_EQ(m_transfer.sessionFormat, c.expected);
        m_generator->Cleanup(&m_progress);
    }
    // The log is replaced in each round, so this is the call list of the last case alone. The 900
    // passed with option 11 equals the block count of the image. StartTrack and EndTrack are
    // absent, as the generator is expected to leave whole tracks to WriteTrack.
    EXPECT_EQ(m_transfer.calls, (std::vector<std::string>{
                                    "StartDisk", "StartSessionTAO", "SetOption 11 900",
                                    "SetOption 12 0", "WriteTrack Track 1", "WriteTrack Track 2",
                                    "WriteTrack Track 3", "EndSession", "EndDisk"}));
    // m_progress lives through all three rounds: 3 rounds of 3 tracks in Prepare and the same
    // again in Generate make 18 items.
    EXPECT_EQ(m_progress.items.size(), 3u * 3 + 3u * 3) << "Prepare and Generate name each track";
}

// Prepare has the layout built and Generate must pass that same layout on, which the address
// comparison shows. By the end of Cleanup two blocks must have gone back to the transfer, the
// session info and the cue sheet.
TEST_F(ImageTrackGeneratorTest, DiscAtOnceLayoutIsBuiltFromTheImageAndGivenBack) {
    m_image.discAtOnce = 1;
    m_image.hasToc = 1;
    m_image.toc = 0x20;
    m_image.finalize = 1;
    ASSERT_EQ(Prepare(), 0);
    EXPECT_EQ(m_transfer.catalog, "1234567890123");
    EXPECT_EQ(m_transfer.daoDiscType, 0x20);
    EXPECT_EQ(m_transfer.daoFinalize, 1);
    ASSERT_EQ(Generate(), 0);
    EXPECT_TRUE(Called("StartSessionDAO"));
    EXPECT_EQ(m_transfer.sessionInfo, &m_transfer.daoInfo);
    EXPECT_EQ(m_generator->Cleanup(&m_progress), 0);
    EXPECT_EQ(m_transfer.freed, 2);
}

// The transfer's -20 comes back from Generate as -5, with the track name kept in the error.
// Session and disc are closed all the same. The chunk dump follows as a second entry, -10, which
// must not be fatal: it adds data to the failure and is no failure itself.
TEST_F(ImageTrackGeneratorTest, WriteFailureStopsThePassClosesTheDiscAndDumpsTheChunks) {
    ASSERT_EQ(Prepare(), 0);
    m_transfer.writeResults = {0, -20};
    EXPECT_EQ(Generate(), -5);
    EXPECT_EQ(Written(), (std::vector<std::string>{"WriteTrack Track 1", "WriteTrack Track 2"}));
    EXPECT_TRUE(Called("EndSession"));
    EXPECT_TRUE(Called("EndDisk"));
    ASSERT_EQ(ErrorCodes("IMAGESOURCE"), (std::vector<int>{-5, -10}));
    auto* write = static_cast<CImageSourceError*>(CKeloError::GetFirst());
    EXPECT_STREQ(write->GetDetail(), "Track 2");
    auto* dump = static_cast<CImageSourceError*>(CKeloError::GetLast());
    EXPECT_EQ(dump->GetDataLength(), 16);
    EXPECT_EQ(dump->Fatal(), 0);
}

TEST_F(ImageTrackGeneratorTest, TrackThatCannotBeReadFailsThePass) {
    struct Case {
        int reason, code;
    };
    // Reason 1 becomes code 2, reason 2 becomes code 3, and 7 plays a reason without a code of its
    // own, which becomes -1. Prepare still succeeds in each case; the unreadable track shows up in
    // Generate, after Track 1 has been written.
    for (const Case& c : {Case{1, 2}, Case{2, 3}, Case{7, -1}}) {
        SCOPED_TRACE(c.reason);
        CKeloError::ClearErrors();
        m_transfer = LoggingTransfer();
        m_tracks[1].sourceReason = c.reason;
        ASSERT_EQ(Prepare(), 0);
        // Left out, the track would be missing from the disc (and stand in a disc-at-once cue
        // sheet without its data) while the burn reported success.
        EXPECT_EQ(Generate(), c.code);
        EXPECT_EQ(Written(), std::vector<std::string>{"WriteTrack Track 1"});
        EXPECT_TRUE(Called("EndSession"));
        ASSERT_EQ(ErrorCodes("IMAGESOURCE"), (std::vector<int>{c.code, -10}));
        EXPECT_STREQ(static_cast<CImageSourceError*>(CKeloError::GetFirst())->GetDetail(),
                     "Track 2");
    }
}

TEST_F(ImageTrackGeneratorTest, CancelIsAUserAbortNotAWriteError) {
    ASSERT_EQ(Prepare(), 0);
    // A write result of 1 means cancelled. It is returned as it is and adds no -5 entry, which
    // leaves the chunk dump, -10, as the sole error.
    m_transfer.writeResults = {1};
    EXPECT_EQ(Generate(), 1);
    EXPECT_EQ(Written(), std::vector<std::string>{"WriteTrack Track 1"});
    EXPECT_EQ(ErrorCodes("IMAGESOURCE"), std::vector<int>{-10});

    CKeloError::ClearErrors();
    m_transfer = LoggingTransfer();
    // Earlier passes have already named items, so items.size() is the position of the next one,
    // Track 1 of this pass, and adding 1 moves the cancel to Track 2. The new transfer has no
    // planned results, so its writes succeed and the cancel comes from the progress object.
    m_progress.cancelAtItem = m_progress.items.size() + 1; // at the second track
    EXPECT_EQ(Generate(), 1);
    EXPECT_EQ(Written(), std::vector<std::string>{"WriteTrack Track 1"});
    EXPECT_TRUE(Called("EndDisk"));
}

// The queries are made without a Prepare before them. The first track alone decides the mode:
// Track 1 gives data mode 1, Track 2 in its place gives audio, and an image with no track gives
// audio too.
TEST_F(ImageTrackGeneratorTest, SizesAndFirstTrackMode) {
    unsigned long bytes = 0, blocks = 0;
    EXPECT_EQ(m_generator->GetSizeInBytes(&m_transfer, &m_image, &bytes), 0);
    EXPECT_EQ(bytes, 3u * 2048);
    EXPECT_EQ(m_generator->GetSizeInBlocks(&m_transfer, &m_image, &blocks), 0);
    EXPECT_EQ(blocks, 900u);
    EXPECT_EQ(m_generator->GetSizeInBlocks(&m_transfer, nullptr, &blocks), -1);
    EXPECT_EQ(m_generator->GetFirstTrackMode(&m_image, nullptr), TRM_DATA_MODE1);
    m_image.first = &m_tracks[1];
    EXPECT_EQ(m_generator->GetFirstTrackMode(&m_image, nullptr), TRM_AUDIO_NOPRE);
    m_image.first = nullptr;
    EXPECT_EQ(m_generator->GetFirstTrackMode(&m_image, nullptr), TRM_AUDIO_NOPRE);
}

} // namespace
