// CCDStamp on a driver double: how a disc is read into a stamp (sessions numbered from the
// table of contents, Mode 1 checksums as the CD-ROM EDC of the first 64 KiB), how stamps
// compare, and the archive block, which is never read beyond the bytes its container holds.
#include "Kelo/devices/CDStamp.h"

#include "StubDriver.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "kelocdr/DiscInfo.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The CD-ROM EDC written out here on its own: CRC-32 with the polynomial
// x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1, reflected, started at 0, no final inversion.
DWORD IndependentEdc(const BYTE* data, std::size_t size) {
    DWORD crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
    }
    return crc;
}

struct FakeTrack {
    int number, mode, control, start, length;
};

struct FakeDisc {
    std::vector<FakeTrack> tracks;
    std::vector<int> sessionFirstTracks;
    int writeProtected = 0;
    int discType = 1;
    int readableBlocks = 1 << 30; // blocks from 0 on that read
    int salt = 0;                 // changes every data byte
};

class CFakeDiscInfo : public CDiscInfo {
public:
    explicit CFakeDiscInfo(const FakeDisc& d) : m(d) {}
    int ApplicationCode() override { return 0x1234; } // kept as one byte
    int WriteProtected() override { return m.writeProtected; }
    int DiscSize() override { return 0; }
    int HybridDisc() override { return 0; }
    int WriteOnceDisc() override { return 1; }
    int AudioTracks() override { return 0; }
    int DataTracks() override { return int(m.tracks.size()); }
    int MultiVolume() override { return 0; }
    int DiscType() override { return m.discType; }
    int SessionFormat() override { return 0x20; }
    int DensityCode() override { return 0; }
    int BlockLength() override { return 2048; }
    const FakeDisc& m;
};

class CFakeSessionInfo : public CSessionInfo {
public:
    explicit CFakeSessionInfo(const FakeDisc& d) : m(d) {}
    int SessionCount() override { return int(m.sessionFirstTracks.size()); }
    int UnfinishedSession() override { return 0; }
    int FirstTrack(int s) override {
        return s >= 0 && s < SessionCount() ? m.sessionFirstTracks[std::size_t(s)] : 0;
    }
    int Start(int) override { return 0; }
    int End(int) override { return 0; }
    const FakeDisc& m;
};

class CFakeTrackInfo : public CTrackInfo {
public:
    explicit CFakeTrackInfo(const FakeDisc& d) : m(d) {}
    int TrackCount() override { return int(m.tracks.size()); }
    int FirstTrack() override { return 1; }
    int LastTrack() override { return TrackCount(); }
    int Start(int i) override { return m.tracks[std::size_t(i)].start; }
    int Length(int i) override { return m.tracks[std::size_t(i)].length; }
    int TrackNumber(int i) override { return m.tracks[std::size_t(i)].number; }
    int TrackMode(int i) override { return m.tracks[std::size_t(i)].mode; }
    int Control(int i) override { return m.tracks[std::size_t(i)].control; }
    int IsAudio(int i) override { return m.tracks[std::size_t(i)].mode == 7; }
    int IsData(int i) override { return !IsAudio(i); }
    int TrackKind(int) override { return 1; }
    int IdentifyModes(CDRDriver*) override { return 0; }
    int ReadTrackMode(CDRDriver*, int) override { return 0; }
    const FakeDisc& m;
};

// Block b holds the bytes (b * 13 + i) & 0xFF.
class CDiscDriver : public CStubDriver {
public:
    explicit CDiscDriver(FakeDisc disc) : m_disc(std::move(disc)) {}
    CDiscInfo* CreateDiscInfo() override {
        new CDebugInfo(__FILE__, __LINE__, "probe", 0); // drivers leave records on the way
        return m_noInfo ? nullptr : new CFakeDiscInfo(m_disc);
    }
    CSessionInfo* CreateSessionInfo() override { return new CFakeSessionInfo(m_disc); }
    CTrackInfo* CreateTrackInfo(int) override { return new CFakeTrackInfo(m_disc); }
    int ReadSectors(void* data, int lba, int count, int blockSize, int, int) override {
        if (lba + count > m_disc.readableBlocks) {
            new CDebugInfo(__FILE__, __LINE__, "unreadable", lba);
            return -1128;
        }
        auto* out = static_cast<BYTE*>(data);
        for (int b = 0; b < count; ++b)
            for (int i = 0; i < blockSize; ++i)
                out[b * blockSize + i] = BYTE((lba + b) * 13 + i + m_disc.salt);
        return 0;
    }
    FakeDisc m_disc;
    bool m_noInfo = false;
};

FakeDisc TwoSessionDisc() {
    FakeDisc disc;
    disc.tracks = {{1, 0, 4, 0, 5000}, {2, 7, 0, 5000, 3000}, {3, 0, 4, 19400, 4000}};
    disc.sessionFirstTracks = {1, 3};
    return disc;
}

std::vector<BYTE> Archive(const CCDStamp& stamp) {
    std::vector<BYTE> bytes(stamp.GetSize());
    BYTE* p = bytes.data();
    EXPECT_TRUE(stamp.Write(p));
    EXPECT_EQ(p, bytes.data() + bytes.size());
    return bytes;
}

class CDStampTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }
};

TEST_F(CDStampTest, ReadsSessionsAndMode1ChecksumsFromTheDrive) {
    CDiscDriver driver(TwoSessionDisc());
    CCDStamp stamp(&driver);
    EXPECT_EQ(CKeloError::GetLast(), nullptr); // the records of the reading are gone
    ASSERT_EQ(stamp.GetTrackCount(), 3u);
    EXPECT_EQ(stamp.GetSessionCount(), 2u);
    EXPECT_EQ(stamp.GetTrack(0).sessionNumber, 1u);
    EXPECT_EQ(stamp.GetTrack(1).sessionNumber, 1u);
    EXPECT_EQ(stamp.GetTrack(2).sessionNumber, 2u);
    EXPECT_EQ(stamp.GetTrack(2).start, 19400u);
    EXPECT_EQ(stamp.GetTrack(2).control, 4);

    // Each Mode 1 checksum is the EDC of the track's first 32 blocks; the audio track has none.
    for (DWORD t : {0u, 2u}) {
        std::vector<BYTE> data(65536);
        DWORD start = stamp.GetTrack(t).start;
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = BYTE((start + i / 2048) * 13 + i % 2048);
        EXPECT_EQ(stamp.GetTrack(t).checksum, IndependentEdc(data.data(), data.size()));
        EXPECT_NE(stamp.GetTrack(t).checksum, 0u);
    }
    EXPECT_EQ(stamp.GetTrack(1).checksum, 0u);

    // The archive keeps the checksum at byte 24 of the track record.
    std::vector<BYTE> bytes = Archive(stamp);
    std::uint32_t stored = 0;
    ASSERT_TRUE(ReadLE32(bytes, 56 + 2 * 28 + 24, stored));
    EXPECT_EQ(stored, stamp.GetTrack(2).checksum);
}

TEST_F(CDStampTest, AnUnreadableTrackKeepsNoChecksumAndEqualsAnyChecksum) {
    FakeDisc disc;
    disc.tracks = {{1, 0, 4, 0, 40}};
    disc.sessionFirstTracks = {1};
    disc.readableBlocks = 21; // fewer than the 32 blocks the checksum needs
    CDiscDriver shortDriver(disc);
    CCDStamp shortStamp(&shortDriver);
    EXPECT_EQ(shortStamp.GetTrack(0).checksum, 0u);
    EXPECT_EQ(CKeloError::GetLast(), nullptr);

    disc.readableBlocks = 1000;
    CDiscDriver fullDriver(disc);
    CCDStamp fullStamp(&fullDriver);
    EXPECT_NE(fullStamp.GetTrack(0).checksum, 0u);
    EXPECT_TRUE(shortStamp.IsEqual(fullStamp));
}

TEST_F(CDStampTest, FailuresThrowAndLeaveNoRecords) {
    new CDebugInfo(__FILE__, __LINE__, "before", 0);
    CKeloError* mark = CKeloError::GetLast();
    CDiscDriver driver(TwoSessionDisc());
    driver.m_noInfo = true;
    try {
        CCDStamp stamp(&driver);
        FAIL() << "no disc information must throw";
    } catch (EX_CDSTAMP e) {
        EXPECT_EQ(e, EX_CDSTAMP_NO_DISC_INFO);
    }
    EXPECT_EQ(CKeloError::GetLast(), mark);
    try {
        CCDStamp stamp(nullptr);
        FAIL();
    } catch (EX_CDSTAMP e) {
        EXPECT_EQ(e, EX_CDSTAMP_INVALID_ARGUMENT);
    }
    FakeDisc many;
    for (int i = 0; i < 101; ++i)
        many.tracks.push_back({i + 1, 7, 0, i * 300, 300});
    many.sessionFirstTracks = {1};
    CDiscDriver tooMany(many);
    EXPECT_THROW(CCDStamp stamp(&tooMany), EX_CDSTAMP); // track index above 99
    EXPECT_EQ(CKeloError::GetLast(), mark);
}

TEST_F(CDStampTest, ArchiveRoundTripKeepsEveryFieldAndIgnoresReservedBytes) {
    CDiscDriver driver(TwoSessionDisc());
    CCDStamp stamp(&driver);
    std::vector<BYTE> bytes = Archive(stamp);
    ASSERT_EQ(bytes.size(), 56u + 3 * 28);
    // Reserved header bytes and record padding carry no meaning.
    for (int i : {0, 5, 16, 19, 21, 23})
        bytes[std::size_t(i)] = 0xA5;
    for (int r = 0; r < 3; ++r)
        bytes[std::size_t(56 + r * 28 + 6)] = 0x5A;
    // The container holds a few bytes more than the block.
    bytes.push_back(0x77);
    const BYTE* p = bytes.data();
    CCDStamp copy(p, bytes.size());
    EXPECT_EQ(p, bytes.data() + 56 + 3 * 28);
    EXPECT_TRUE(copy.IsEqual(stamp));
    EXPECT_TRUE(stamp.IsEqual(copy));
    EXPECT_EQ(Archive(copy), Archive(stamp));
    for (DWORD t = 0; t < 3; ++t) {
        EXPECT_EQ(copy.GetTrack(t).length, stamp.GetTrack(t).length);
        EXPECT_EQ(copy.GetTrack(t).checksum, stamp.GetTrack(t).checksum);
    }
}

// A stored block whose track count promises more records than its container holds used to be
// read past the end of the container; it is refused now.
TEST_F(CDStampTest, StoredBlockShorterThanItsTrackCountIsRefused) {
    CDiscDriver driver(TwoSessionDisc());
    CCDStamp stamp(&driver);
    std::vector<BYTE> bytes = Archive(stamp);
    struct Case {
        std::size_t held;
        DWORD trackCount;
    };
    const Case cases[] = {
        {0, 3},
        {55, 3},
        {56 + 3 * 28 - 1, 3},
        {56, 1},
        {bytes.size(), 0xFFFFFFFFu},
        {bytes.size(), 0x09249250u}, // 28 x n wraps to a small number in 32 bits
    };
    for (const Case& c : cases) {
        std::vector<BYTE> block = bytes;
        ASSERT_TRUE(PutLE32(block, 8, c.trackCount));
        const BYTE* p = block.data();
        EXPECT_THROW(CCDStamp(p, c.held), EX_CDSTAMP) << c.held << " " << c.trackCount;
        EXPECT_EQ(p, block.data());
    }
    const BYTE* p = bytes.data();
    EXPECT_NO_THROW(CCDStamp(p, bytes.size()));
}

TEST_F(CDStampTest, ReplaysTheStoredStampCorpus) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KELO_TEST_DATA "/stamps")) {
        std::vector<unsigned char> bytes = kelotest::ReadFileBytes(entry.path());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++replayed;
    }
    EXPECT_GE(replayed, 5);
}

TEST_F(CDStampTest, ComparesAsAPrefixOfALaterDisc) {
    FakeDisc first;
    first.tracks = {{1, 0, 4, 0, 5000}};
    first.sessionFirstTracks = {1};
    FakeDisc later = first;
    later.tracks[0].length = 5150; // the last track is reported longer once a session follows
    later.tracks.push_back({2, 0, 4, 11900, 800});
    later.sessionFirstTracks = {1, 2};
    later.writeProtected = 1; // disc values are not compared when the disc grew

    CDiscDriver d1(first), d2(later);
    CCDStamp stored(&d1), grown(&d2);
    EXPECT_TRUE(stored.IsPrefixOf(grown));
    EXPECT_FALSE(grown.IsPrefixOf(stored));
    EXPECT_TRUE(stored.IsNotEqual(grown));

    struct Case {
        const char* what;
        FakeDisc disc;
        int prefix;
    };
    auto with = [&](auto change) {
        FakeDisc d = first;
        change(d);
        return d;
    };
    const Case cases[] = {
        {"same disc", first, 1},
        {"same layout, write protected", with([](FakeDisc& d) { d.writeProtected = 1; }), 0},
        {"same layout, other disc type", with([](FakeDisc& d) { d.discType = 2; }), 0},
        {"other start", with([](FakeDisc& d) { d.tracks[0].start = 16; }), 0},
        {"other control", with([](FakeDisc& d) { d.tracks[0].control = 6; }), 0},
        {"other data", with([](FakeDisc& d) { d.salt = 1; }), 0},
        {"more sessions, fewer tracks", with([](FakeDisc& d) {
             d.tracks.clear();
             d.sessionFirstTracks = {1, 2};
         }),
         0},
    };
    for (const Case& c : cases) {
        CDiscDriver driver(c.disc);
        CCDStamp inserted(&driver);
        EXPECT_EQ(stored.IsPrefixOf(inserted), c.prefix) << c.what;
    }

    // Audio tracks compare by place, number, control and session only.
    CTrackStamp a;
    a.mode = 7;
    a.start = 100;
    a.checksum = 1;
    CTrackStamp b = a;
    b.checksum = 2;
    b.length = 9;
    EXPECT_TRUE(a.IsEqual(b));
    a.mode = b.mode = 0;
    EXPECT_FALSE(a.IsEqual(b));
    b.checksum = 0;
    EXPECT_TRUE(a.IsEqual(b));
}

TEST_F(CDStampTest, EmptyOnlyWithoutTracksAndSessions) {
    CDiscDriver driver(TwoSessionDisc());
    CCDStamp stamp(&driver);
    EXPECT_FALSE(stamp.IsEmpty());
    stamp.Clear();
    EXPECT_EQ(stamp.GetTrackCount(), 0u);
    EXPECT_FALSE(stamp.IsEmpty()); // the sessions stay
    EXPECT_EQ(stamp.GetSize(), 56u);

    BYTE header[56] = {};
    const BYTE* p = header;
    CCDStamp blank(p, sizeof(header));
    EXPECT_TRUE(blank.IsEmpty());
}

} // namespace
