// The information objects over crafted drive answers, and the raw-sector probe.
#include "codec/SectorCodec.h"
#include "kelocdr/CcdrDriver.h"
#include "kelocdr/DiscInfo.h"
#include "kelocdr/SessionInfo.h"
#include "scsi/Buffer.h"
#include "testing/CdrTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

using namespace cdrtest;

namespace {

// A driver whose READ TOC answers come from the test.
class CTocDriver : public CCdrDriver {
public:
    using CCdrDriver::CCdrDriver;
    std::vector<BYTE> plainToc;
    std::vector<BYTE> fullToc;

    int ReadTOC(int full, int, CBuffer* buffer, int) override {
        const std::vector<BYTE>& answer = full ? fullToc : plainToc;
        if (answer.empty())
            return -1066;
        BYTE* data = buffer->Lock();
        size_t n = std::min<size_t>(answer.size(), buffer->GetSize());
        memcpy(data, answer.data(), n);
        buffer->Unlock();
        return 0;
    }
};

// A full TOC answer: header and 11-byte descriptors (session, ADR/control, point, PMIN, PSEC,
// PFRAME as BCD, as the classic drivers deliver them, binary numbers turned into BCD).
std::vector<BYTE> FullToc(int firstSession, int lastSession,
                          std::vector<std::array<BYTE, 6>> descriptors) {
    std::vector<BYTE> toc = {0, 0, BYTE(firstSession), BYTE(lastSession)};
    for (const auto& d : descriptors)
        toc.insert(toc.end(), {d[0], d[1], 0, d[2], 0, 0, 0, 0, d[3], d[4], d[5]});
    size_t length = toc.size() - 2;
    toc[0] = BYTE(length >> 8);
    toc[1] = BYTE(length);
    return toc;
}

class InfoObjectsTest : public RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        m_driver = std::make_unique<CTocDriver>(0, 1);
    }
    void TearDown() override {
        m_driver.reset();
        RecorderBusTest::TearDown();
    }
    std::unique_ptr<CTocDriver> m_driver;
};

TEST_F(InfoObjectsTest, FullTocGivesSessionsAndTheirAddresses) {
    m_driver->fullToc =
        FullToc(1, 2,
                {
                    {1, 0x14, 0xA0, 0x01, 0x32, 0x00}, // disc type 0x20 = 32, as BCD
                    {1, 0x14, 0xA2, 0x10, 0x00, 0x00},
                    {1, 0x14, 0x01, 0x00, 0x02, 0x00},
                    {2, 0x14, 0xA0, 0x02, 0x32, 0x00},
                    {2, 0x54, 0xB0, 0x25, 0x00, 0x00},
                    {2, 0x14, 0x02, 0x12, 0x34, 0x56},
                    {2, 0x14, 0xA2, 0x20, 0x00, 0x00},
                });
    CFullTocSessionInfo sessions(m_driver.get());
    ASSERT_EQ(sessions.SessionCount(), 2);
    EXPECT_EQ(sessions.FirstTrack(0), 1);
    EXPECT_EQ(sessions.Start(0), 0);
    EXPECT_EQ(sessions.End(0), 10 * 4500 - 150);
    EXPECT_EQ(sessions.FirstTrack(1), 2);
    EXPECT_EQ(sessions.Start(1), (12 * 60 + 34) * 75 + 56 - 150);
    EXPECT_EQ(sessions.End(1), 20 * 4500 - 150);
    EXPECT_EQ(sessions.DiscSessionFormat(), 0x20);
    EXPECT_EQ(sessions.Start(2), 0);
    EXPECT_EQ(sessions.FirstTrack(-1), 0);
}

// A descriptor of session 0 belongs to no session; it once landed at index -1.
TEST_F(InfoObjectsTest, SessionNumberZeroIsSkipped) {
    m_driver->fullToc = FullToc(1, 1,
                                {
                                    {0, 0x14, 0xA2, 0x77, 0x00, 0x00},
                                    {0, 0x14, 0x01, 0x33, 0x00, 0x00},
                                    {1, 0x14, 0xA0, 0x01, 0x00, 0x00},
                                    {1, 0x14, 0x01, 0x00, 0x02, 0x00},
                                    {1, 0x14, 0xA2, 0x05, 0x00, 0x00},
                                });
    CFullTocSessionInfo sessions(m_driver.get());
    ASSERT_EQ(sessions.SessionCount(), 1);
    EXPECT_EQ(sessions.Start(0), 0);
    EXPECT_EQ(sessions.End(0), 5 * 4500 - 150);
}

TEST_F(InfoObjectsTest, TrackInfoBelievesOnlyWhatTheTocHolds) {
    // Track 1 and 2 and the lead-out.
    m_driver->plainToc = {0, 26, 1, 2, 0,    0x14, 1, 0,    0,    0, 0, 0, 0,    0x10,
                          2, 0,  0, 0, 0x10, 0,    0, 0x10, 0xAA, 0, 0, 0, 0x20, 0};
    std::unique_ptr<CTrackInfo> tracks(CreateTrackInfoOfKind(m_driver.get(), 4, 0));
    ASSERT_EQ(tracks->TrackCount(), 2);
    EXPECT_TRUE(tracks->IsData(0));
    EXPECT_EQ(tracks->TrackKind(0), kTrackKindData);
    EXPECT_EQ(tracks->TrackKind(1), kTrackKindAudio);
    EXPECT_EQ(tracks->Length(0), 0x1000);
    EXPECT_EQ(tracks->Length(1), 0x1000);
    EXPECT_EQ(tracks->TrackKind(2), 0);
    EXPECT_EQ(tracks->TrackMode(2), TRM_ILLEGAL_MODE);
    EXPECT_EQ(tracks->Start(-1), 0);

    // Without the lead-out the last length stays 0.
    m_driver->plainToc.resize(20);
    m_driver->plainToc[1] = 18;
    tracks.reset(CreateTrackInfoOfKind(m_driver.get(), 4, 0));
    ASSERT_EQ(tracks->TrackCount(), 2);
    EXPECT_EQ(tracks->Length(1), 0);

    // A header that claims 99 tracks in an answer that holds two leaves an empty object.
    m_driver->plainToc[3] = 99;
    tracks.reset(CreateTrackInfoOfKind(m_driver.get(), 4, 0));
    EXPECT_EQ(tracks->TrackCount(), 0);
    EXPECT_EQ(CreateTrackInfoOfKind(m_driver.get(), 3, 0), nullptr);
}

// A lead-out before the last track, or a track before the one ahead of it: the track has no
// length, as without the lead-out, rather than a negative one (which the disc tree showed as
// millions of megabytes).
TEST_F(InfoObjectsTest, AnAddressBeforeATracksStartGivesItNoLength) {
    struct Order {
        const char* what;
        BYTE starts[3]; // the second byte from the end of the addresses of tracks 1, 2 and lead-out
        int lengths[2];
    };
    const Order orders[] = {
        {"in order", {0x00, 0x10, 0x20}, {0x1000, 0x1000}},
        {"lead-out before track 2", {0x00, 0x10, 0x08}, {0x1000, 0}},
        {"lead-out at track 2", {0x00, 0x10, 0x10}, {0x1000, 0}},
        {"track 2 before track 1", {0x10, 0x00, 0x20}, {0, 0x2000}},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.what);
        m_driver->plainToc = {
            0, 26, 1, 2, 0,           0x14, 1, 0,    0,    0, o.starts[0], 0, 0,           0x14,
            2, 0,  0, 0, o.starts[1], 0,    0, 0x14, 0xAA, 0, 0,           0, o.starts[2], 0};
        std::unique_ptr<CTrackInfo> tracks(CreateTrackInfoOfKind(m_driver.get(), 4, 0));
        ASSERT_EQ(tracks->TrackCount(), 2);
        EXPECT_EQ(tracks->Length(0), o.lengths[0]);
        EXPECT_EQ(tracks->Length(1), o.lengths[1]);
    }
}

// A raw Mode 1 sector as the codec builds it for an address.
std::vector<BYTE> RawSector(int lba) {
    std::vector<BYTE> sector(2352, 0);
    BuildRawSector(sector.data(), TRM_DATA_RAW_MODE1, unsigned(lba), 0);
    return sector;
}

TEST(RawSectorProbe, AcceptsEveryFormTheDrivesDeliver) {
    const int lba = 4321;
    const std::vector<BYTE> good = RawSector(lba);
    auto swapped = [](std::vector<BYTE> s, bool words) {
        for (size_t i = 0; i + 1 < s.size(); i += 2)
            std::swap(s[i], s[i + 1]);
        if (words)
            for (size_t i = 0; i + 3 < s.size(); i += 4) {
                std::swap(s[i], s[i + 2]);
                std::swap(s[i + 1], s[i + 3]);
            }
        return s;
    };
    std::vector<BYTE> scrambled = good;
    ScrambleSector(scrambled.data());

    const std::pair<const char*, std::vector<BYTE>> forms[] = {
        {"as read", good},
        {"byte-swapped", swapped(good, false)},
        {"byte- and word-swapped", swapped(good, true)},
        {"scrambled", scrambled},
    };
    for (const auto& [name, form] : forms) {
        std::vector<BYTE> buffer = form;
        EXPECT_EQ(ProbeRawSector(buffer.data(), lba), 1) << name;
        EXPECT_EQ(buffer, good) << name; // the passing form is left in the buffer
    }
    std::vector<BYTE> other = good;
    EXPECT_EQ(ProbeRawSector(other.data(), lba + 1), 0);
    EXPECT_EQ(other, good);
    EXPECT_EQ(ProbeRawSector(nullptr, lba), 0);
}

} // namespace
