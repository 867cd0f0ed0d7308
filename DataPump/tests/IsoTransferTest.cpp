// The ISO data track: sectors from memory and from files, XA sub-headers, padding, the cache
// passes and the failures the generator must see.
#include "DataPump/SectorFormat.h"
#include "DataPump/TransferError.h"
#include "base/TempPFile.h"
#include "codec/SectorCodec.h"
#include "errlist/KeloError.h"
#include "interfaces/DiskFileItem.h"
#include "interfaces/Transfer.h"
#include "testing/TestSupport.h"
#include "testing/TransferDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace pumptest;

namespace {

// A file of the generator's list that says where it lies on disk, as the document's entries do:
// the transfer may read it ahead. Its size is the one the layout listed.
class ListedFile : public DiskFileItem, public CDiskFileItem {
public:
    ListedFile(const std::string& path, int size) : DiskFileItem(path, 0) { listed = size; }
    CIsoFileItem* next = nullptr;
    CIsoFileItem* GetNextItem() override { return next; }
    bool GetDiskFile(std::string* folder, std::string* name) const override {
        const std::filesystem::path at(path);
        *folder = at.parent_path().string();
        *name = at.filename().string();
        return true;
    }
};

class IsoTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ERRClearErrors();
        transfer = OpenTransfer(&driver, kTransferInterfaceVersion);
        ASSERT_NE(transfer, nullptr);
    }
    void TearDown() override {
        CloseTransfer(transfer);
        ERRClearErrors();
    }

    std::string MakeFile(const std::string& name, const Bytes& data) {
        auto path = dir / name;
        kelotest::WriteFileBytes(path, data.data(), data.size());
        return path.string();
    }
    void UseXa(CSubHeaderProvider* provider) {
        transfer->SetOption(TRFOPT_XA, 1);
        transfer->SetOption(TRFOPT_SUBHEADERS, reinterpret_cast<unsigned long>(provider));
    }
    void UseCache(PFile* cache, int pass) {
        transfer->SetOption(TRFOPT_CACHEFILE, reinterpret_cast<unsigned long>(cache));
        transfer->SetOption(pass == 0 ? TRFOPT_CACHEPASS : TRFOPT_FROMCACHE, 1);
        if (pass == 1)
            cache->Seek(kPFileBegin, 0);
    }
    Bytes Written() const {
        Bytes all;
        for (const DriverWrite& w : driver.writes)
            all.insert(all.end(), w.data.begin(), w.data.end());
        return all;
    }

    kelotest::TempDir dir;
    RecordingDriver driver;
    RecordingProgress progress;
    CTransfer* transfer = nullptr;
};

} // namespace

TEST_F(IsoTransferTest, WritingOutsideTheTrackIsAPhaseError) {
    Bytes data(2048, 1);
    DiskFileItem file(MakeFile("a.bin", data), 0);
    EXPECT_EQ(transfer->IsoWrite(data.data(), 2048, &progress, 0, 0), TRF_PHASE);
    EXPECT_EQ(transfer->IsoWriteFile(&file, 1, 2048, &progress, 0, 0), TRF_PHASE);
    EXPECT_EQ(transfer->IsoEndTrack(0, &progress), 0);
    EXPECT_EQ(driver.calls.size(), 0u);
    EXPECT_EQ(file.opens, 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_PHASE});
    EXPECT_EQ(transfer->IsoWriteInterleaved(2, nullptr, 2048, 8192), TRF_NOT_IMPLEMENTED);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{TRF_PHASE, TRF_NOT_IMPLEMENTED}));
}

TEST_F(IsoTransferTest, Mode1TrackFromMemoryAndFilesPaddedToTheAnnouncedSize) {
    // Memory data and a file that are no whole number of sectors end in zeros.
    Bytes memory = Pattern(5000, 1);
    Bytes content = Pattern(5000, 2);
    DiskFileItem file(MakeFile("readme.txt", content), 0);
    ASSERT_EQ(transfer->IsoStartTrack(16, 10 * 2048, 0, 0), 0);
    ASSERT_EQ(driver.startedTracks.size(), 1u);
    const TRACKINFO& ti = driver.startedTracks[0];
    EXPECT_EQ(ti.sourceMode, TRM_DATA_MODE1);
    EXPECT_EQ(ti.writeMode, TRM_DATA_MODE1);
    EXPECT_EQ(ti.control, 4);
    EXPECT_EQ(ti.blockSize, 2048);
    EXPECT_EQ(ti.indexCount, 1);
    EXPECT_EQ(ti.indexLength[0], 150);
    EXPECT_EQ(ti.indexLength[1], 300);
    ASSERT_EQ(transfer->IsoWrite(memory.data(), memory.size(), &progress, 0, 0), 0);
    ASSERT_EQ(transfer->IsoWriteFile(&file, 1, 3 * 2048, &progress, 0, 0), 0);
    ASSERT_EQ(transfer->IsoEndTrack(0, &progress), 0);

    EXPECT_EQ(driver.CallNames().substr(0, 20), "StartDisc StartTrack");
    EXPECT_EQ(driver.Count("EndTrack"), 1);
    EXPECT_EQ(driver.Count("AbortTrack"), 0);
    ASSERT_EQ(driver.fixations.size(), 1u);
    EXPECT_EQ(driver.fixations[0].discType, 2);
    EXPECT_EQ(driver.fixations[0].nextSession, 1);
    EXPECT_EQ(driver.Count("EndDisc"), 1);
    EXPECT_EQ(progress.phases, std::vector<int>{44});

    Bytes written = Written();
    ASSERT_EQ(written.size(), 10u * 2048);
    Bytes expected = memory;
    expected.resize(3 * 2048, 0);
    expected.insert(expected.end(), content.begin(), content.end());
    expected.resize(10 * 2048, 0);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(driver.alive, 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{});
}

TEST_F(IsoTransferTest, XaTrackOf4096BytesCarriesSubHeaders) {
    CountingSubHeaders provider;
    UseXa(&provider);
    ASSERT_EQ(transfer->IsoStartTrack(20, 4096, 0x20, 0), 0);
    const TRACKINFO& ti = driver.startedTracks.at(0);
    EXPECT_EQ(ti.writeMode, TRM_DATA_MODE2_2336);
    EXPECT_EQ(ti.blockSize, 2336);
    EXPECT_EQ(ti.indexLength[1], 300);
    Bytes memory = Pattern(2048, 5);
    ASSERT_EQ(transfer->IsoWrite(memory.data(), 2048, &progress, 0, 0), 0);
    ASSERT_EQ(transfer->IsoEndTrack(0, &progress), 0);
    std::vector<Bytes> blocks = driver.Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(blocks[i].size(), 2336u);
        EXPECT_EQ(CheckMode2Form1Block(blocks[i].data(), 0), 1) << i;
        EXPECT_EQ(blocks[i][0], 20 + i) << i;
    }
    EXPECT_EQ(std::memcmp(blocks[0].data() + 8, memory.data(), 2048), 0);
    EXPECT_EQ(provider.asked, (std::vector<int>{20, 21}));
    ASSERT_EQ(driver.fixations.size(), 1u);
    EXPECT_EQ(driver.fixations[0].discType, 3);
}

TEST_F(IsoTransferTest, ZeroSubHeadersNeverAskTheProvider) {
    CountingSubHeaders provider;
    UseXa(&provider);
    transfer->SetOption(TRFOPT_ZEROSUBHEADERS, 1);
    ASSERT_EQ(transfer->IsoStartTrack(0, 3 * 2048, 0, 0), 0);
    ASSERT_EQ(transfer->IsoEndTrack(0, &progress), 0);
    EXPECT_TRUE(provider.asked.empty());
    for (const Bytes& block : driver.Blocks()) {
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 8), Bytes(8, 0));
        EXPECT_EQ(CheckMode2Form1Block(const_cast<unsigned char*>(block.data()), 0), 1);
    }
}

// An ISO track longer than a CD's addresses reach (a folder of 1.9 GB written to a disc image)
// is refused with a record that says so; its text was "Error: no user interface".
TEST_F(IsoTransferTest, ATrackLongerThanACdIsRefusedSayingSo) {
    const unsigned long blocks = 1000000; // 1.9 GB of 2048-byte blocks
    EXPECT_EQ(transfer->IsoStartTrack(0, blocks * 2048, 0, 0), TRF_TOO_LONG);
    ASSERT_EQ(ErrorCodes(), std::vector<int>{TRF_TOO_LONG});
    char line[300] = "";
    CKeloError::GetLast()->GetDescriptionLine(0, line, sizeof line);
    EXPECT_STREQ(line, "The track is longer than a CD holds: its addresses end at 99:59:74");
    EXPECT_EQ(driver.writes.size(), 0u);
}

TEST_F(IsoTransferTest, FileThatCannotBeOpenedFailsTheRunNamingIt) {
    DiskFileItem missing((dir / "gone.txt").string(), 0);
    ASSERT_EQ(transfer->IsoStartTrack(0, 10 * 2048, 0, 0), 0);
    EXPECT_EQ(transfer->IsoWriteFile(&missing, 1, 2 * 2048, &progress, 0, 0), TRF_OPEN_FILE);
    EXPECT_EQ(driver.writes.size(), 0u);
    // The file layer's record, then the transfer's, which says nothing more in the summary.
    ASSERT_EQ(ErrorCodes(), (std::vector<int>{2, TRF_OPEN_FILE}));
    const CKeloError& last = *CKeloError::GetLast();
    EXPECT_STREQ(last.GetTypeName(), "TRANSFER");
    char line[300] = "";
    EXPECT_EQ(last.GetDescriptionLine(0, 0, line, sizeof line), 0);
    last.GetDescriptionLine(1, 1, line, sizeof line);
    EXPECT_EQ(std::string(line), missing.path);

    // The generator ends the track with the failure: the track is abandoned, not padded.
    EXPECT_EQ(transfer->IsoEndTrack(TRF_OPEN_FILE, &progress), 0);
    EXPECT_EQ(driver.Count("AbortTrack"), 1);
    EXPECT_EQ(driver.Count("EndTrack"), 0);
    EXPECT_EQ(driver.writes.size(), 0u);
}

TEST_F(IsoTransferTest, FileShorterThanItsSizeFails) {
    DiskFileItem shrunk(MakeFile("shrunk.bin", Pattern(1000, 3)), 0);
    ASSERT_EQ(transfer->IsoStartTrack(0, 10 * 2048, 0, 0), 0);
    EXPECT_EQ(transfer->IsoWriteFile(&shrunk, 1, 3 * 2048, &progress, 0, 0), TRF_READ_FILE);
    EXPECT_EQ(driver.writes.size(), 0u);
    ASSERT_EQ(ErrorCodes(), std::vector<int>{TRF_READ_FILE});
    char line[300] = "";
    CKeloError::GetLast()->GetDescriptionLine(0, 1, line, sizeof line);
    EXPECT_STREQ(line, "Error reading file");
    CKeloError::GetLast()->GetDescriptionLine(1, 1, line, sizeof line);
    EXPECT_EQ(std::string(line), shrunk.path);
    EXPECT_EQ(driver.alive, 0);
}

// A file on disk whose size changed after the layout gave it one would be cut (grown) or padded
// with zeros (shrunk within its last sector) under a directory record that says otherwise: the
// write fails with a record naming it, and nothing of it is written.
TEST_F(IsoTransferTest, FileWhoseSizeChangedSinceTheLayoutFailsNamingIt) {
    const struct {
        int listed, now;
    } kCases[] = {{3000, 3001}, {3000, 2999}, {3000, 4097}, {3000, 0}};
    for (const auto& c : kCases) {
        ERRClearErrors();
        driver.writes.clear();
        DiskFileItem changed(MakeFile("changed.bin", Pattern(size_t(c.now), 3)), 0);
        changed.listed = c.listed;
        ASSERT_EQ(transfer->IsoStartTrack(0, 10 * 2048, 0, 0), 0);
        EXPECT_EQ(transfer->IsoWriteFile(&changed, 1, 2 * 2048, &progress, 0, 0), TRF_FILE_CHANGED)
            << c.now;
        EXPECT_EQ(driver.writes.size(), 0u) << c.now;
        ASSERT_EQ(ErrorCodes(), std::vector<int>{TRF_FILE_CHANGED}) << c.now;
        const CKeloError& record = *CKeloError::GetFirst();
        char line[300] = "";
        record.GetDescriptionLine(0, 1, line, sizeof line);
        EXPECT_STREQ(line, "The file's size changed after the compilation was laid out");
        record.GetDescriptionLine(1, 1, line, sizeof line);
        EXPECT_EQ(std::string(line), changed.path);
        EXPECT_EQ(transfer->IsoEndTrack(TRF_FILE_CHANGED, &progress), 0);
    }
    // The size it was listed with is written as ever.
    DiskFileItem steady(MakeFile("steady.bin", Pattern(3000, 3)), 0);
    steady.listed = 3000;
    ERRClearErrors();
    driver.writes.clear();
    ASSERT_EQ(transfer->IsoStartTrack(0, 10 * 2048, 0, 0), 0);
    ASSERT_EQ(transfer->IsoWriteFile(&steady, 1, 2 * 2048, &progress, 0, 0), 0);
    Bytes expected = Pattern(3000, 3);
    expected.resize(2 * 2048, 0);
    EXPECT_EQ(Written(), expected);
}

// An empty file takes one sector of zeros: it read as a file that had lost a whole sector.
TEST_F(IsoTransferTest, EmptyFileIsOneZeroSector) {
    DiskFileItem empty(MakeFile("empty.bin", Bytes{}), 0);
    DiskFileItem shrunk(MakeFile("lost.bin", Pattern(2048, 5)), 0);
    ASSERT_EQ(transfer->IsoStartTrack(0, 10 * 2048, 0, 0), 0);
    ASSERT_EQ(transfer->IsoWriteFile(&empty, 1, 2048, &progress, 0, 0), 0);
    EXPECT_EQ(Written(), Bytes(2048, 0));
    // A file that is a whole sector shorter than announced has still lost data.
    EXPECT_EQ(transfer->IsoWriteFile(&shrunk, 1, 2 * 2048, &progress, 0, 0), TRF_READ_FILE);
}

TEST_F(IsoTransferTest, TrackThatDoesNotStartIsUnwound) {
    driver.startTrackResult = -1047;
    EXPECT_EQ(transfer->IsoStartTrack(0, 10 * 2048, 0, 0), TRF_START_TRACK);
    EXPECT_EQ(driver.CallNames(), "StartDisc StartTrack EndDisc");
    EXPECT_EQ(driver.logged, std::vector<int>{-1047});
    transfer->ReportError("gen.cpp", 1, TRF_START_TRACK);
    EXPECT_EQ(transfer->IsoEndTrack(TRF_START_TRACK, &progress), 0);
    EXPECT_EQ(driver.CallNames(), "StartDisc StartTrack EndDisc");
    EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_START_TRACK});
}

TEST_F(IsoTransferTest, CancelAbandonsTheTrack) {
    Bytes memory = Pattern(100 * 2048, 4);
    progress.cancelAfter = 1;
    ASSERT_EQ(transfer->IsoStartTrack(0, 100 * 2048, 0, 0), 0);
    EXPECT_EQ(transfer->IsoWrite(memory.data(), memory.size(), &progress, 0, 0), TRF_USER_ABORT);
    EXPECT_EQ(driver.writes.size(), 1u);
    transfer->IsoEndTrack(TRF_USER_ABORT, &progress);
    EXPECT_EQ(driver.Count("AbortTrack"), 1);
    EXPECT_EQ(driver.Count("EndTrack"), 0);
    EXPECT_EQ(driver.writes.size(), 1u);
    EXPECT_EQ(driver.alive, 0);
    EXPECT_EQ(driver.locked, 0);
}

TEST_F(IsoTransferTest, XaCachePassStoresCachedFilesAndTheWritePassReadsThemBack) {
    // Image: 2 memory sectors, an uncached file of 1 sector, a cached file of 2 sectors, padding
    // to 6 sectors; absolute sector numbers 20 to 25.
    CountingSubHeaders provider;
    UseXa(&provider);
    TempPFile cache((dir / "KELO0003.TMP").c_str(), 3);
    Bytes memory = Pattern(2 * 2048, 1);
    Bytes plain = Pattern(2048, 2), slow = Pattern(4096, 3);
    DiskFileItem plainFile(MakeFile("plain.bin", plain), 0);
    DiskFileItem slowFile(MakeFile("slow.bin", slow), 1);
    auto pass = [&]() {
        ASSERT_EQ(transfer->IsoStartTrack(20, 6 * 2048, 0x20, 0), 0);
        ASSERT_EQ(transfer->IsoWrite(memory.data(), memory.size(), &progress, 0, 0), 0);
        ASSERT_EQ(transfer->IsoWriteFile(&plainFile, 1, 2048, &progress, 0, 0), 0);
        ASSERT_EQ(transfer->IsoWriteFile(&slowFile, 1, 4096, &progress, 0, 0), 0);
        ASSERT_EQ(transfer->IsoEndTrack(0, &progress), 0);
    };

    UseCache(&cache, 0);
    pass();
    EXPECT_EQ(driver.writes.size(), 0u);
    EXPECT_EQ(driver.Count("StartTrack"), 0);
    EXPECT_EQ(plainFile.opens, 0);
    Bytes stored = kelotest::ReadFileBytes(dir / "KELO0003.TMP");
    ASSERT_EQ(stored.size(), 2u * 2336);
    EXPECT_EQ(stored[0], 23);
    EXPECT_EQ(stored[2336], 24);

    // The slow file is gone from its source by the write pass.
    kelotest::WriteFileBytes(slowFile.path, "x", 1);
    UseCache(&cache, 1);
    pass();
    std::vector<Bytes> blocks = driver.Blocks();
    ASSERT_EQ(blocks.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(blocks[i][0], 20 + i) << i;
        EXPECT_EQ(CheckMode2Form1Block(blocks[i].data(), 0), 1) << i;
    }
    EXPECT_EQ(std::memcmp(blocks[2].data() + 8, plain.data(), 2048), 0);
    EXPECT_EQ(std::memcmp(blocks[3].data() + 8, slow.data(), 2048), 0);
    EXPECT_EQ(std::memcmp(blocks[4].data() + 8, slow.data() + 2048, 2048), 0);
    EXPECT_EQ(slowFile.opens, 1);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{});
}

TEST_F(IsoTransferTest, XaFileBeyondTheCacheLimitIsReadFromItsSource) {
    CountingSubHeaders provider;
    UseXa(&provider);
    TempPFile cache((dir / "KELO0004.TMP").c_str(), 3);
    Bytes a = Pattern(4096, 7), b = Pattern(4096, 8);
    DiskFileItem first(MakeFile("a.bin", a), 1), second(MakeFile("b.bin", b), 1);
    auto pass = [&]() {
        ASSERT_EQ(transfer->IsoStartTrack(0, 4 * 2048, 0x20, 0), 0);
        ASSERT_EQ(transfer->IsoWriteFile(&first, 1, 4096, &progress, 0, 0), 0);
        ASSERT_EQ(transfer->IsoWriteFile(&second, 1, 4096, &progress, 0, 0), 0);
        ASSERT_EQ(transfer->IsoEndTrack(0, &progress), 0);
    };
    UseCache(&cache, 0);
    transfer->SetOption(TRFOPT_CACHELIMIT, 6000); // room for the first file only
    pass();
    EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_CACHE_LIMIT});
    UseCache(&cache, 1);
    pass();
    std::vector<Bytes> blocks = driver.Blocks();
    ASSERT_EQ(blocks.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(blocks[i][0], i) << i;
        EXPECT_EQ(CheckMode2Form1Block(blocks[i].data(), 0), 1) << i;
    }
    EXPECT_EQ(std::memcmp(blocks[2].data() + 8, b.data(), 2048), 0);
    EXPECT_EQ(std::memcmp(blocks[3].data() + 8, b.data() + 2048, 2048), 0);
}

// Small files of the list that lie on disk are read ahead, the large ones as ever: every mode
// writes the same sectors as the files written one by one, and the small ones are never opened
// through their items.
TEST_F(IsoTransferTest, FilesOfTheListReadAheadWriteWhatTheyWouldHaveWritten) {
    const int kSizes[] = {1000, 2048, 1, 70000, 4097, 300, 61440, 61441, 2000};
    std::vector<Bytes> contents;
    std::vector<std::unique_ptr<ListedFile>> listed;
    std::vector<std::unique_ptr<DiskFileItem>> plain;
    unsigned long sectors = 0;
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i) {
        contents.push_back(Pattern(size_t(kSizes[i]), i));
        const std::string path = MakeFile("f" + std::to_string(i) + ".bin", contents.back());
        listed.push_back(std::make_unique<ListedFile>(path, kSizes[i]));
        if (i > 0)
            listed[size_t(i) - 1]->next = listed.back().get();
        plain.push_back(std::make_unique<DiskFileItem>(path, 0));
        plain.back()->listed = kSizes[i];
        sectors += (unsigned long)(kSizes[i] + 2047) / 2048;
    }
    Bytes expected; // the Mode 1 sectors: each file, its last sector ending in zeros
    for (const Bytes& content : contents) {
        expected.insert(expected.end(), content.begin(), content.end());
        expected.resize((expected.size() + 2047) / 2048 * 2048, 0);
    }
    for (const bool xa : {false, true}) {
        CountingSubHeaders provider;
        auto write = [&](auto& files) {
            driver.writes.clear();
            if (xa)
                UseXa(&provider);
            EXPECT_EQ(transfer->IsoStartTrack(0, sectors * 2048, xa ? 0x20 : 0, 0), 0);
            for (size_t i = 0; i < files.size(); ++i)
                EXPECT_EQ(transfer->IsoWriteFile(files[i].get(), 1,
                                                 (unsigned long)(kSizes[i] + 2047) / 2048 * 2048,
                                                 &progress, 0, 0),
                          0)
                    << i;
            EXPECT_EQ(transfer->IsoEndTrack(0, &progress), 0);
            return Written();
        };
        const Bytes oneByOne = write(plain);
        const Bytes readAhead = write(listed);
        EXPECT_EQ(readAhead.size(), sectors * (xa ? 2336 : 2048)) << xa;
        EXPECT_TRUE(readAhead == oneByOne) << xa;
        if (!xa) {
            EXPECT_TRUE(readAhead == expected);
        }
        EXPECT_EQ(ErrorCodes(), std::vector<int>{}) << xa;
    }
    // The files of more than a write's sectors (30 of Mode 1, 26 of XA) are opened through their
    // items, the others not.
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(listed[i]->opens, (kSizes[i] > 26 * 2048) + (kSizes[i] > 30 * 2048)) << kSizes[i];
    EXPECT_EQ(driver.alive, 0);
    EXPECT_EQ(driver.locked, 0);
}

// A file that cannot be read ahead whole fails at its own write with the records it always had,
// after the files before it went out; writes out of the list's order are written all the same.
TEST_F(IsoTransferTest, FileThatFailsAheadFailsAtItsTurnAsEver) {
    const struct {
        const char* what;
        int listed;   // the size of the second file in the list
        bool missing; // it is not on disk
        int result;
        std::vector<int> codes;
    } kCases[] = {
        {"missing", 3000, true, TRF_OPEN_FILE, {2, TRF_OPEN_FILE}},
        {"grown", 2999, false, TRF_FILE_CHANGED, {TRF_FILE_CHANGED}},
        {"shrunk", 3001, false, TRF_FILE_CHANGED, {TRF_FILE_CHANGED}},
    };
    const Bytes first = Pattern(1500, 1), third = Pattern(500, 3);
    for (const auto& c : kCases) {
        ERRClearErrors();
        driver.writes.clear();
        ListedFile a(MakeFile("a.bin", first), 1500);
        const std::string secondPath = (dir / (std::string(c.what) + ".bin")).string();
        if (!c.missing)
            kelotest::WriteFileBytes(secondPath, Pattern(3000, 2).data(), 3000);
        ListedFile b(secondPath, c.listed);
        ListedFile d(MakeFile("c.bin", third), 500);
        a.next = &b;
        b.next = &d;
        ASSERT_EQ(transfer->IsoStartTrack(0, 10 * 2048, 0, 0), 0);
        EXPECT_EQ(transfer->IsoWriteFile(&a, 1, 2048, &progress, 0, 0), 0) << c.what;
        EXPECT_EQ(transfer->IsoWriteFile(&b, 1, 2 * 2048, &progress, 0, 0), c.result) << c.what;
        EXPECT_EQ(ErrorCodes(), c.codes) << c.what;
        char line[300] = "";
        CKeloError::GetLast()->GetDescriptionLine(1, 1, line, sizeof line);
        EXPECT_EQ(std::string(line), secondPath) << c.what;
        Bytes expected = first;
        expected.resize(2048, 0);
        EXPECT_EQ(Written(), expected) << c.what;
        EXPECT_EQ(transfer->IsoEndTrack(c.result, &progress), 0);
    }

    // The generator writes the third file before the second: both go out as written.
    ERRClearErrors();
    driver.writes.clear();
    ListedFile a(MakeFile("a.bin", first), 1500);
    ListedFile b(MakeFile("b.bin", Pattern(3000, 2)), 3000);
    ListedFile d(MakeFile("c.bin", third), 500);
    a.next = &b;
    b.next = &d;
    ASSERT_EQ(transfer->IsoStartTrack(0, 4 * 2048, 0, 0), 0);
    for (ListedFile* file : {&a, &d, &b})
        EXPECT_EQ(transfer->IsoWriteFile(file, 1, file == &b ? 4096 : 2048, &progress, 0, 0), 0);
    EXPECT_EQ(transfer->IsoEndTrack(0, &progress), 0);
    Bytes expected = first;
    expected.resize(2048, 0);
    expected.insert(expected.end(), third.begin(), third.end());
    expected.resize(2 * 2048, 0);
    const Bytes second = Pattern(3000, 2);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.resize(4 * 2048, 0);
    EXPECT_TRUE(Written() == expected);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{});
}

// A batch none of whose files is read ahead (an empty file of a list of its own, as a boot image
// is) is written the ordinary way without waiting for the readers, and given back all the same
// once taken; the next list fills the same batch at once. A reader that still found the batch
// queued while it was being filled again took a read of the new filling for one past its end,
// and the writes then waited for that read for ever.
TEST_F(IsoTransferTest, ABatchNoneOfWhoseFilesIsReadAheadIsGivenBackToBeFilledAgain) {
    const std::string empty = MakeFile("empty.bin", {});
    const Bytes small = Pattern(1000, 7);
    const std::string smallPath = MakeFile("small.bin", small);
    constexpr int kRounds = 100, kListed = 100;
    std::vector<std::unique_ptr<ListedFile>> files;
    for (int round = 0; round < kRounds; ++round) {
        files.push_back(std::make_unique<ListedFile>(empty, 0));
        for (int i = 0; i < kListed; ++i) {
            files.push_back(std::make_unique<ListedFile>(smallPath, 1000));
            if (i > 0)
                files[files.size() - 2]->next = files.back().get();
        }
    }
    ASSERT_EQ(transfer->IsoStartTrack(0, files.size() * 2048UL, 0, 0), 0);
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_EQ(transfer->IsoWriteFile(files[i].get(), 1, 2048, &progress, 0, 0), 0) << i;
    EXPECT_EQ(transfer->IsoEndTrack(0, &progress), 0);

    Bytes one = small;
    one.resize(2048, 0);
    const Bytes written = Written();
    ASSERT_EQ(written.size(), files.size() * 2048);
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_TRUE(std::equal(one.begin(), one.end(), written.begin() + long(i) * 2048) ==
                    (i % (kListed + 1) != 0))
            << i;
    EXPECT_EQ(ErrorCodes(), std::vector<int>{});
    // The empty files went the ordinary road, the others were read ahead.
    EXPECT_EQ(files[0]->opens, 1);
    EXPECT_EQ(files[1]->opens, 0);
}
