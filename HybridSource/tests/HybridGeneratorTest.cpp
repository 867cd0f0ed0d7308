#include "HybridSource/HybridGenerator.h"

#include "HybridSource/HfsPartitionItem.h"
#include "HybridSource/HybridError.h"
#include "HybridSource/HybridMapSector.h"
#include "HybridSource/tests/ApmReader.h"
#include "HybridSource/tests/HybridTestSupport.h"
#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/IsoLayout.h"
#include "IsoSource/mkiso/PlainIsoTransfer.h"
#include "base/MemPFile.h"
#include "formats/AppleFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace hybridtest;
using namespace apm;

namespace {

constexpr size_t kSector = 2048;

std::vector<unsigned char> VolumePattern(size_t size) {
    std::vector<unsigned char> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>((i * 31 + i / 2048) ^ 0x5A);
    return data;
}

// A plain-image transfer that can fail one IsoWrite and notes the items written from files.
class CProbeTransfer : public CPlainIsoTransfer {
public:
    explicit CProbeTransfer(const fs::path& path) : CPlainIsoTransfer(path.string(), false) {}

    int failWriteAt = -1; // index of the IsoWrite call that fails
    int writes = 0;
    std::vector<std::string> files;

    int IsoWrite(const void* data, unsigned long bytes, CBurnProgress* progress, unsigned long a,
                 unsigned long b) override {
        if (writes++ == failWriteAt)
            return -20;
        return CPlainIsoTransfer::IsoWrite(data, bytes, progress, a, b);
    }
    int IsoWriteFile(CIsoFileItem* file, int openMode, unsigned long bytes, CBurnProgress* progress,
                     unsigned long a, unsigned long b) override {
        CItemKind* kind = ItemKindOf(IsoItemOf(file));
        files.push_back(kind && kind->GetName() ? kind->GetName() : "?");
        return CPlainIsoTransfer::IsoWriteFile(file, openMode, bytes, progress, a, b);
    }
};

// A volume whose size query can be made to fail.
class CSizeFailFile : public MemPFile {
public:
    using MemPFile::MemPFile;
    bool failSize = false;
    int GetSize(int* size) override { return failSize ? -1 : MemPFile::GetSize(size); }
};

class HybridGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Progress() = CTestProgress();
        CKeloError::ClearErrors();
        MakeTree(m_dir / "tree");
        m_image = m_dir / "out.iso";
    }
    void TearDown() override { CKeloError::ClearErrors(); }

    // The records of type "HYBRIDSOURCE", by code.
    static std::vector<int> HybridCodes() {
        std::vector<int> codes;
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
            if (std::string(e->GetTypeName()) == "HYBRIDSOURCE")
                codes.push_back(e->GetError());
        return codes;
    }

    // One burn's calls on the generator; the result of the first that fails.
    static int Burn(CTrackGenerator& generator, CCompilationInterface* compilation,
                    CTransfer& transfer, CBurnProgress* progress) {
        unsigned long blocks = 0;
        int result = generator.GetSizeInBlocks(&transfer, compilation, &blocks);
        if (result == 0)
            result = generator.Prepare(progress, compilation, &transfer, 360000);
        if (result == 0)
            result = generator.Generate(progress, &transfer, 1, 1);
        generator.Cleanup(progress);
        return result;
    }

    // The generator calls the progress interface of its Prepare until Cleanup ends the run; the
    // tests' progress outlives every run.
    static CTestProgress& Progress() {
        static CTestProgress progress;
        return progress;
    }

    kelotest::TempDir m_dir;
    fs::path m_image;
};

// Sector 0 holds the map for L and the volume's size, sectors 1 to 15 are zero (no multisession
// marker on a hybrid disc), the volume lies at sector L padded to whole sectors, and the image
// ends with the ISO layout's padding.
TEST_F(HybridGeneratorTest, MapSectorAndVolumeLandWhereTheMapSays) {
    for (unsigned hfsBytes : {1000000u, 819200u}) {
        SCOPED_TRACE(hfsBytes);
        const auto volumeData = VolumePattern(hfsBytes);
        MemPFile volume(volumeData.data(), hfsBytes);
        CHybridCompilation compilation(m_dir / "tree", &volume, /*multiSessionInfo=*/true);
        std::string error;
        ASSERT_TRUE(compilation.Build(&error)) << error;

        CHybridGenerator generator;
        CProbeTransfer transfer(m_image);
        CTestProgress& progress = Progress();
        progress = CTestProgress();
        unsigned long blocks = 0;
        ASSERT_EQ(generator.GetSizeInBlocks(&transfer, &compilation, &blocks), 0);
        ASSERT_EQ(generator.Prepare(&progress, &compilation, &transfer, 360000), 0);
        const unsigned L = static_cast<unsigned>(generator.GetLayout()->GetPlan().filesEnd);
        ASSERT_EQ(generator.Generate(&progress, &transfer, 1, 1), 0);
        ASSERT_EQ(generator.Cleanup(&progress), 0);
        EXPECT_EQ(CKeloError::GetErrorCount(), 0u);

        const unsigned hfsSectors = (hfsBytes + 2047) / 2048;
        EXPECT_EQ(hfsSectors, hfsBytes == 1000000 ? 489u : 400u);
        const auto image = kelotest::ReadFileBytes(m_image);
        const unsigned imageSectors = std::max(L + hfsSectors + 155, 300u);
        ASSERT_EQ(image.size(), imageSectors * kSector);
        EXPECT_EQ(blocks, imageSectors + 150u);

        std::vector<unsigned char> want(kSector);
        BuildHybridMapSector(want.data(), "KELO_HYBRID", L, hfsBytes);
        EXPECT_EQ(std::memcmp(image.data(), want.data(), kSector), 0);
        apmtest::Descriptor descriptor;
        apmtest::Entry iso, hfs;
        ASSERT_TRUE(apmtest::ReadDescriptor(apmtest::Block(image.data()), descriptor));
        ASSERT_TRUE(apmtest::ReadEntry(apmtest::Block(image.data() + 1024), iso));
        ASSERT_TRUE(apmtest::ReadEntry(apmtest::Block(image.data() + 1536), hfs));
        EXPECT_EQ(iso.blocks, 4 * L + (hfsBytes == 1000000 ? 1956 : 1600));
        EXPECT_EQ(hfs.start, 4 * L);
        EXPECT_EQ(hfs.blocks, hfsBytes / 512);
        EXPECT_EQ(descriptor.blockCount, iso.blocks);
        if (hfsBytes % 2048 == 0) { // both partitions end on the same block
            EXPECT_EQ(iso.blocks, hfs.start + hfs.blocks);
        }

        for (size_t i = kSector; i < 16 * kSector; ++i)
            ASSERT_EQ(image[i], 0) << "system area byte " << i;
        EXPECT_EQ(std::memcmp(image.data() + 16 * kSector + 1, "CD001", 5), 0);
        EXPECT_EQ(std::memcmp(image.data() + L * kSector, volumeData.data(), hfsBytes), 0);
        for (size_t i = L * kSector + hfsBytes; i < image.size(); ++i)
            ASSERT_EQ(image[i], 0) << "padding byte " << i;

        // The volume is written once, from a clone, as the last file, and shown as "HFS".
        ASSERT_FALSE(transfer.files.empty());
        EXPECT_EQ(transfer.files.back(), "HFS");
        EXPECT_EQ(std::count(transfer.files.begin(), transfer.files.end(), "HFS"), 1);
        ASSERT_FALSE(progress.items.empty());
        EXPECT_EQ(progress.items.back(), "HFS");
        EXPECT_EQ(generator.GetMapSector(), nullptr);
    }
}

TEST_F(HybridGeneratorTest, PrepareRefusesCompilationsWithoutAnHfsVolume) {
    CHybridCompilation noVolume(m_dir / "tree", nullptr);
    std::string error;
    ASSERT_TRUE(noVolume.Build(&error)) << error;
    CAudioCompilation audio;
    struct Case {
        const char* what;
        CCompilationInterface* compilation;
    };
    const Case cases[] = {{"no volume", &noVolume}, {"audio", &audio}, {"null", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKeloError::ClearErrors();
        CHybridGenerator generator;
        CProbeTransfer transfer(m_image);
        EXPECT_EQ(Burn(generator, c.compilation, transfer, nullptr), -1);
        EXPECT_EQ(HybridCodes(), std::vector<int>{kHybridInternal});
        EXPECT_EQ(transfer.writes, 0);
        EXPECT_TRUE(transfer.files.empty());
        char text[64];
        ASSERT_NE(CKeloError::GetLast(), nullptr);
        CKeloError::GetLast()->GetDescriptionLine(0, text, sizeof text);
        EXPECT_STREQ(text, "Internal error");
    }
}

TEST_F(HybridGeneratorTest, CancelWhenTheVolumeIsReportedWritesNoHfsData) {
    const auto volumeData = VolumePattern(819200);
    MemPFile volume(volumeData.data(), 819200);
    CHybridCompilation compilation(m_dir / "tree", &volume);
    std::string error;
    ASSERT_TRUE(compilation.Build(&error)) << error;

    CHybridGenerator generator;
    CProbeTransfer transfer(m_image);
    CTestProgress& progress = Progress();
    progress.cancelAt = "HFS";
    EXPECT_EQ(Burn(generator, &compilation, transfer, &progress), 1);
    ASSERT_FALSE(progress.items.empty());
    EXPECT_EQ(progress.items.back(), "HFS");
    EXPECT_EQ(transfer.files.size(), 3u); // the ISO files were written
    EXPECT_EQ(std::count(transfer.files.begin(), transfer.files.end(), "HFS"), 0);
    EXPECT_TRUE(HybridCodes().empty());
}

// A failed write of the map sector or of one of the zero sectors behind it ends the pass with the
// writer's code and an "Error writing HFS data" record.
TEST_F(HybridGeneratorTest, SystemAreaWriteFailureIsRecorded) {
    const auto volumeData = VolumePattern(4096);
    MemPFile volume(volumeData.data(), 4096);
    CHybridCompilation compilation(m_dir / "tree", &volume);
    std::string error;
    ASSERT_TRUE(compilation.Build(&error)) << error;
    for (int failAt : {0, 1, 15}) {
        SCOPED_TRACE(failAt);
        CKeloError::ClearErrors();
        CHybridGenerator generator;
        CProbeTransfer transfer(m_image);
        transfer.failWriteAt = failAt;
        EXPECT_EQ(Burn(generator, &compilation, transfer, nullptr), -20);
        EXPECT_EQ(HybridCodes(), std::vector<int>{kHybridWriteError});
        EXPECT_EQ(transfer.writes, failAt + 1); // nothing after the failed sector
        EXPECT_TRUE(transfer.files.empty());
    }
}

TEST_F(HybridGeneratorTest, MapSectorLivesFromPrepareToCleanup) {
    const auto volumeData = VolumePattern(10000);
    MemPFile volume(volumeData.data(), 10000);
    CHybridCompilation compilation(m_dir / "tree", &volume);
    std::string error;
    ASSERT_TRUE(compilation.Build(&error)) << error;

    CHybridGenerator generator;
    CProbeTransfer transfer(m_image);
    unsigned long blocks = 0, bytes = 0;
    ASSERT_EQ(generator.GetSizeInBlocks(&transfer, &compilation, &blocks), 0);
    EXPECT_EQ(generator.GetMapSector(), nullptr); // the dry run built one and freed it
    ASSERT_EQ(generator.GetSizeInBytes(&transfer, &compilation, &bytes), 0);
    EXPECT_EQ(bytes, (blocks - 150) * 2048);
    ASSERT_EQ(generator.Prepare(nullptr, &compilation, &transfer, 360000), 0);
    ASSERT_NE(generator.GetMapSector(), nullptr);
    // A second Prepare without Cleanup replaces the sector (the sanitizer sees no leak).
    ASSERT_EQ(generator.Prepare(nullptr, &compilation, &transfer, 360000), 0);
    ASSERT_NE(generator.GetMapSector(), nullptr);
    EXPECT_EQ(generator.Cleanup(nullptr), 0);
    EXPECT_EQ(generator.GetMapSector(), nullptr);
    EXPECT_EQ(generator.Cleanup(nullptr), 0); // twice releases nothing twice
    EXPECT_EQ(generator.GetFirstTrackMode(&compilation, nullptr), 0);
}

TEST_F(HybridGeneratorTest, VolumeThatCannotSayItsSizeIsRefused) {
    const auto volumeData = VolumePattern(8192);
    CSizeFailFile volume(volumeData.data(), 8192);
    volume.failSize = true;
    CHybridCompilation compilation(m_dir / "tree", &volume);
    std::string error;
    ASSERT_TRUE(compilation.Build(&error)) << error;
    CHybridGenerator generator;
    CProbeTransfer transfer(m_image);
    EXPECT_EQ(generator.GetAppendedSize(), 0u);
    EXPECT_EQ(generator.Prepare(nullptr, &compilation, &transfer, 360000), -1);
    EXPECT_TRUE(HybridCodes().empty()); // no record of its own
    EXPECT_EQ(generator.GetMapSector(), nullptr);
    generator.Cleanup(nullptr);
}

// The image was laid out for the volume's size in Prepare. A volume that later cannot say its
// size, or says another, used to leave the HFS partition empty or cut on a run that reported
// success; now the pass fails with "Read error accessing HFS data".
TEST_F(HybridGeneratorTest, VolumeThatChangesAfterPrepareFailsThePass) {
    const auto volumeData = VolumePattern(8192);
    for (int change : {0, 1}) {
        SCOPED_TRACE(change);
        CKeloError::ClearErrors();
        CSizeFailFile volume(volumeData.data(), 8192);
        CHybridCompilation compilation(m_dir / "tree", &volume);
        std::string error;
        ASSERT_TRUE(compilation.Build(&error)) << error;
        CHybridGenerator generator;
        CProbeTransfer transfer(m_image);
        ASSERT_EQ(generator.Prepare(nullptr, &compilation, &transfer, 360000), 0);
        if (change == 0)
            volume.failSize = true;
        else
            ASSERT_EQ(volume.SetData(volumeData.data(), 4096), 0);
        EXPECT_EQ(generator.Generate(nullptr, &transfer, 1, 1), kHybridReadError);
        generator.Cleanup(nullptr);
        EXPECT_EQ(HybridCodes(), std::vector<int>{kHybridReadError});
        EXPECT_EQ(std::count(transfer.files.begin(), transfer.files.end(), "HFS"), 0);
    }
}

TEST_F(HybridGeneratorTest, GenerateAfterCleanupWritesNothing) {
    const auto volumeData = VolumePattern(4096);
    MemPFile volume(volumeData.data(), 4096);
    CHybridCompilation compilation(m_dir / "tree", &volume);
    std::string error;
    ASSERT_TRUE(compilation.Build(&error)) << error;
    CHybridGenerator generator;
    CProbeTransfer transfer(m_image);
    ASSERT_EQ(generator.Prepare(nullptr, &compilation, &transfer, 360000), 0);
    ASSERT_EQ(generator.Cleanup(nullptr), 0);
    // The run and its map sector are gone: the generator says so instead of writing.
    EXPECT_EQ(generator.Generate(nullptr, &transfer, 1, 1), kIsoGenPrepareFailed);
    ASSERT_NE(CKeloError::GetLast(), nullptr);
    EXPECT_EQ(CKeloError::GetLast()->GetError(), kIsoGenPrepareFailed);
    EXPECT_EQ(transfer.writes, 0);
}

} // namespace
