// The emulated drive reading a flawed disc, through plain SCSI commands: unreadable blocks are
// medium errors, damaged bytes show in raw reads while cooked reads get what the drive's error
// correction makes of them, audio reads land a few samples off, audio comes byte-swapped on
// request, and damaged sub-channel Q fails its CRC.
#include "codec/SectorCodec.h"
#include "testing/CdrTestSupport.h"
#include "testing/SourceDisc.h"
#include "testing/TestSupport.h"

#include <cstring>

using namespace cdrtest;

namespace {

using Outcome = BusOutcome;

class RecorderFlawsTest : public RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        m_iso.resize(40 * 2048);
        for (size_t i = 0; i < m_iso.size(); ++i)
            m_iso[i] = BYTE(i * 7 + i / 2048);
        std::string path = (m_dir / "data.iso").string();
        kelotest::WriteFileBytes(path, m_iso.data(), m_iso.size());
        m_audio = kelotest::TestAudio(30);
        std::string error;
        auto disc = kelotest::MixedDisc(path, {{m_audio}}, &error);
        ASSERT_TRUE(disc) << error;
        m_disc = disc.get();
        m_recorder = AddRecorder(1, "KELO", "RECORDER", "1.0", std::move(disc));
        m_recorder->SetRealTime(false);
    }
    Outcome Exec(std::vector<BYTE> cdb, std::vector<BYTE>* data) {
        return ExecOnBus(cdb, data, SCSI_DIR_IN, 1);
    }
    // READ(10) of 2048-byte user data.
    Outcome Read10(int lba, int count, std::vector<BYTE>& out) {
        out.assign(size_t(count) * 2048, 0);
        return Exec({0x28, 0, BYTE(lba >> 24), BYTE(lba >> 16), BYTE(lba >> 8), BYTE(lba), 0,
                     BYTE(count >> 8), BYTE(count), 0},
                    &out);
    }
    // READ CD of whole 2352-byte sectors with the sub-channel selection (0 none, 1 raw P-W).
    Outcome ReadCd(int lba, int count, std::vector<BYTE>& out, BYTE subChannel = 0) {
        size_t each = 2352 + (subChannel == 1 ? 96 : 0);
        out.assign(size_t(count) * each, 0);
        return Exec({0xBE, 0, BYTE(lba >> 24), BYTE(lba >> 16), BYTE(lba >> 8), BYTE(lba), 0, 0,
                     BYTE(count), 0xF8, subChannel, 0},
                    &out);
    }
    int AudioStart() const { return m_disc->Tracks()[1].start; }

    kelotest::TempDir m_dir;
    std::vector<BYTE> m_iso;
    std::vector<BYTE> m_audio;
    aspi::CCdDisc* m_disc = nullptr;
    aspi::CMmcRecorder* m_recorder = nullptr;
};

TEST_F(RecorderFlawsTest, AnUnreadableBlockFailsEveryReadThatCoversIt) {
    m_disc->SetUnreadable(5);
    std::vector<BYTE> data;
    for (auto [lba, count] : {std::pair{3, 4}, {5, 1}}) {
        Outcome outcome = Read10(lba, count, data);
        EXPECT_EQ(outcome.status, SCSI_ERR);
        EXPECT_EQ(outcome.key, 0x03);
        EXPECT_EQ(outcome.asc, 0x11);
        EXPECT_EQ(ReadCd(lba, count, data).key, 0x03);
    }
    ASSERT_EQ(Read10(6, 2, data).status, SCSI_COMP);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), m_iso.begin() + 6 * 2048));
}

TEST_F(RecorderFlawsTest, DamagedBytesShowRawAndAreMendedWhereTheCodeCan) {
    std::vector<BYTE> clean;
    ASSERT_EQ(ReadCd(7, 1, clean).status, SCSI_COMP);
    ASSERT_EQ(CheckMode1Sector(clean.data(), 0), 1);

    // One wrong byte: the raw sector shows it, the codec mends it, a cooked read never sees it.
    m_disc->DamageSector(7, 100, 0x5A);
    std::vector<BYTE> raw;
    ASSERT_EQ(ReadCd(7, 1, raw).status, SCSI_COMP);
    EXPECT_EQ(raw[100], BYTE(clean[100] ^ 0x5A));
    EXPECT_EQ(CheckMode1Sector(raw.data(), 0), 0);
    EXPECT_EQ(CheckMode1Sector(raw.data(), 1), 1);
    EXPECT_EQ(raw, clean);
    std::vector<BYTE> cooked;
    ASSERT_EQ(Read10(7, 1, cooked).status, SCSI_COMP);
    EXPECT_TRUE(std::equal(cooked.begin(), cooked.end(), m_iso.begin() + 7 * 2048));

    // A run of wrong bytes is more than the code can carry: raw reads deliver it as it is,
    // cooked reads fail with a medium error.
    for (int offset = 200; offset < 600; ++offset)
        m_disc->DamageSector(9, offset, 0xFF);
    ASSERT_EQ(ReadCd(9, 1, raw).status, SCSI_COMP);
    EXPECT_EQ(CheckMode1Sector(raw.data(), 1), 0);
    Outcome outcome = Read10(8, 3, cooked);
    EXPECT_EQ(outcome.key, 0x03);
    EXPECT_EQ(outcome.asc, 0x11);
}

TEST_F(RecorderFlawsTest, AudioReadsLandOffByTheJitterUnlessTheyStartATrack) {
    m_recorder->SetAudioJitter(5);
    std::vector<BYTE> data;
    // From the track's first block the read is exact.
    ASSERT_EQ(ReadCd(AudioStart(), 4, data).status, SCSI_COMP);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), m_audio.begin()));
    // Elsewhere it begins five samples (20 bytes) late ...
    ASSERT_EQ(ReadCd(AudioStart() + 2, 3, data).status, SCSI_COMP);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), m_audio.begin() + 2 * 2352 + 20));
    // ... or early, and before the track's first sample there is the pregap's silence.
    m_recorder->SetAudioJitter(-5);
    ASSERT_EQ(ReadCd(AudioStart() - 1, 2, data).status, SCSI_COMP);
    EXPECT_TRUE(std::all_of(data.begin(), data.begin() + 2352 + 20, [](BYTE b) { return !b; }));
    EXPECT_TRUE(std::equal(data.begin() + 2352 + 20, data.end(), m_audio.begin()));
}

TEST_F(RecorderFlawsTest, AByteSwappingDriveDeliversBigEndianSamples) {
    m_recorder->SetAudioByteSwap(true);
    std::vector<BYTE> data;
    ASSERT_EQ(ReadCd(AudioStart(), 2, data).status, SCSI_COMP);
    for (size_t i = 0; i < data.size(); i += 2) {
        ASSERT_EQ(data[i], m_audio[i + 1]) << i;
        ASSERT_EQ(data[i + 1], m_audio[i]) << i;
    }
    // Data tracks are not audio samples and come as they are.
    ASSERT_EQ(ReadCd(0, 1, data).status, SCSI_COMP);
    EXPECT_EQ(CheckMode1Sector(data.data(), 0), 1);
}

// CRC-16 of the CD sub-channel over ten bytes (polynomial x^16 + x^12 + x^5 + 1), inverted.
WORD QCrc(const BYTE* q) {
    WORD crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc ^= WORD(q[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? WORD((crc << 1) ^ 0x1021) : WORD(crc << 1);
    }
    return WORD(~crc);
}

TEST_F(RecorderFlawsTest, DamagedSubchannelQFailsItsCrcAndIndicesShowInQ) {
    m_disc->Tracks()[1].indexStarts = {AudioStart() + 10};
    int damaged = AudioStart() + 3;
    m_disc->DamageSubchannelQ(damaged);
    std::vector<BYTE> data;
    ASSERT_EQ(ReadCd(AudioStart() - 2, 16, data, 1).status, SCSI_COMP);
    for (int b = 0; b < 16; ++b) {
        const BYTE* pw = data.data() + size_t(b) * 2448 + 2352;
        BYTE q[12] = {};
        for (int k = 0; k < 96; ++k)
            q[k / 8] = BYTE(q[k / 8] | (((pw[k] >> 6) & 1) << (7 - k % 8)));
        int lba = AudioStart() - 2 + b;
        bool crcGood = QCrc(q) == WORD((q[10] << 8) | q[11]);
        EXPECT_EQ(crcGood, lba != damaged) << lba;
        EXPECT_EQ(q[1], 0x02) << lba;
        EXPECT_EQ(q[2], lba < AudioStart() ? 0 : lba < AudioStart() + 10 ? 1 : 2) << lba;
    }
}

} // namespace
