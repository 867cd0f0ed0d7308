// The ISO layout as it lands in an image: the sector plan, descriptors, directory records, path
// tables and the file area, checked at byte offsets.
#include "IsoSource/IsoLayout.h"
#include "IsoSource/IsoGeneratorError.h"
#include "base/MemPFile.h"
#include "errlist/KeloError.h"
#include "formats/IsoFormat.h"
#include "formats/MultiSessionMarker.h"
#include "testing/Ecma119Order.h"
#include "testing/TestCompilation.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace isotest;

namespace {

struct Record {
    int offset; // in the directory's data
    int length;
    std::uint32_t extent;
    std::uint32_t size;
    int flags;
    std::string name; // the raw identifier
    std::vector<unsigned char> bytes;
};

// The records of a directory as a reader steps over them.
std::vector<Record> ReadDirectory(const std::filesystem::path& image, std::uint32_t extent,
                                  std::uint32_t length) {
    std::vector<Record> records;
    for (std::uint32_t s = 0; s < length / 2048; ++s) {
        auto sector = ReadSector(image, extent + s);
        int pos = 0;
        while (pos < 2048 && sector[pos] != 0) {
            Record r;
            r.offset = static_cast<int>(s * 2048) + pos;
            r.length = sector[pos];
            r.extent = LE32At(sector, pos + 2);
            r.size = LE32At(sector, pos + 10);
            r.flags = sector[pos + 25];
            r.name.assign(reinterpret_cast<char*>(&sector[pos + 33]), sector[pos + 32]);
            r.bytes.assign(sector.begin() + pos, sector.begin() + pos + r.length);
            records.push_back(r);
            pos += r.length;
        }
    }
    return records;
}

std::vector<std::string> Names(const std::vector<Record>& records) {
    std::vector<std::string> names;
    for (size_t i = 2; i < records.size(); ++i)
        names.push_back(records[i].name);
    return names;
}

class IsoLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }

    // The root directory of the primary (or Joliet) descriptor.
    std::vector<Record> Root(int descriptor = 16) {
        auto pvd = ReadSector(image, descriptor);
        return ReadDirectory(image, LE32At(pvd, 156 + 2), LE32At(pvd, 156 + 10));
    }

    kelotest::TempDir dir;
    std::filesystem::path image = dir / "image.iso";
    CTestCompilation comp;
};

} // namespace

TEST_F(IsoLayoutTest, EmptyRootIsOneDirectorySectorAndTenBytePathTables) {
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.prepare, 0);
    ASSERT_EQ(r.generate, 0);
    // Padded to the transfer's minimum of 300 blocks; the burn routine adds the 150 lead-in.
    EXPECT_EQ(r.blocks, 300u + 150u);
    EXPECT_EQ(std::filesystem::file_size(image), 300u * 2048);

    auto pvd = ReadSector(image, 16);
    EXPECT_EQ(pvd[0], 1);
    EXPECT_EQ(std::string(pvd.begin() + 1, pvd.begin() + 6), "CD001");
    EXPECT_EQ(LE32At(pvd, 80), 300u);
    EXPECT_EQ(ReadSector(image, 17)[0], 255); // the terminator right behind
    EXPECT_EQ(LE32At(pvd, 132), 10u);         // path table size
    EXPECT_EQ(LE32At(pvd, 140), 19u);         // type L behind the one directory sector
    EXPECT_EQ(BE32At(pvd, 148), 20u);         // type M
    EXPECT_EQ(LE32At(pvd, 156 + 2), 18u);
    EXPECT_EQ(LE32At(pvd, 156 + 10), 2048u);

    auto root = Root();
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].length, 34);
    EXPECT_EQ(root[1].length, 34);
    EXPECT_EQ(root[0].extent, 18u);
    EXPECT_EQ(root[1].extent, 18u);
    EXPECT_EQ(root[1].size, 2048u);
    auto typeL = ReadSector(image, 19);
    const unsigned char expectedL[10] = {1, 0, 18, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(typeL.data(), expectedL, 10));
    auto typeM = ReadSector(image, 20);
    const unsigned char expectedM[10] = {1, 0, 0, 0, 0, 18, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(typeM.data(), expectedM, 10));
    // Without a multisession file the system area is all zero.
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(ReadSector(image, s), std::vector<unsigned char>(2048, 0)) << "sector " << s;
}

TEST_F(IsoLayoutTest, SectorPlanWithJolietAndElTorito) {
    std::vector<unsigned char> floppy(1474560, 0);
    floppy[510] = 0x55;
    floppy[511] = 0xAA;
    MemPFile boot(floppy.data(), static_cast<unsigned>(floppy.size()));
    unsigned char catalog[64] = {1};
    catalog[32] = 0x88;
    catalog[33] = 2; // 1.44 MB floppy
    comp.catalog = catalog;
    comp.bootImage = &boot;
    comp.joliet = true;
    comp.AddFile("A.TXT", "a");

    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.prepare, 0);
    ASSERT_EQ(r.generate, 0);
    EXPECT_EQ(ReadSector(image, 16)[0], 1);
    auto bootRecord = ReadSector(image, 17);
    EXPECT_EQ(bootRecord[0], 0);
    EXPECT_EQ(std::string(bootRecord.begin() + 7, bootRecord.begin() + 30),
              "EL TORITO SPECIFICATION");
    EXPECT_EQ(LE32At(bootRecord, 71), 20u);
    auto joliet = ReadSector(image, 18);
    EXPECT_EQ(joliet[0], 2);
    EXPECT_EQ(joliet[88], 0x25);
    EXPECT_EQ(joliet[89], 0x2F);
    EXPECT_EQ(joliet[90], 0x45);
    EXPECT_EQ(ReadSector(image, 19)[0], 255);
    EXPECT_EQ(LE32At(ReadSector(image, 16), 156 + 2), 21u);

    // The catalog's default entry points at the image in the file area, system type 6.
    const auto& plan = r.plan;
    auto cat = ReadSector(image, 20);
    EXPECT_EQ(cat[32], 0x88);
    EXPECT_EQ(cat[32 + 4], 6);
    EXPECT_EQ(LE32At(cat, 32 + 8), static_cast<std::uint32_t>(plan.fileBase));
    auto first = ReadSector(image, plan.fileBase);
    EXPECT_EQ(first[510], 0x55);
    EXPECT_EQ(first[511], 0xAA);
    // The file follows the 720 sectors of the floppy.
    auto root = Root();
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[2].extent, static_cast<std::uint32_t>(plan.fileBase + 720));
}

// Mended: ISO names were compared with A-Z folded to a-z, which put "A_B" before "AAB"; the
// standard orders by byte value ("A" 0x41 before "_" 0x5F), and readers that binary-search a
// directory or the path table in that order missed entries.
TEST_F(IsoLayoutTest, RecordsAreSortedByEachTreesRules) {
    comp.joliet = true;
    // ISO: byte values, names padded with spaces; no extension before an extension.
    for (const char* name : {"README.TXT", "AAB", "README", "A_B", "AB.TXT", "A.TXT"})
        comp.AddFile(name, "x");
    // Joliet: a name that is a prefix of another comes first.
    comp.AddFile("J1", "x", nullptr, "abc");
    comp.AddFile("J2", "x", nullptr, "ab");
    auto* sub = comp.AddFolder("dir");
    comp.AddFile("IN.TXT", "inside", sub);
    // Folders in the path table: by level, parent and padded name.
    auto* y = comp.AddFolder("Y");
    comp.AddFolder("A_DIR", y);
    comp.AddFolder("AADIR", y);
    comp.AddFolder("A", comp.AddFolder("Z"));
    comp.AddFolder("B_", sub);
    comp.AddFolder("BB", sub);

    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);
    std::vector<std::string> iso = {"A.TXT;1", "AAB;1",    "AB.TXT;1",     "A_B;1", "DIR", "J1;1",
                                    "J2;1",    "README;1", "README.TXT;1", "Y",     "Z"};
    EXPECT_EQ(Names(Root()), iso);
    IsoOrderReport order = CheckEcma119Order(image);
    EXPECT_EQ(order.faults, std::vector<std::string>{});
    EXPECT_EQ(order.directories, 9);
    EXPECT_EQ(order.pathTableRecords, 9);
    auto jolietRoot = Root(17);
    std::vector<std::string> names;
    for (const std::string& n : Names(jolietRoot))
        names.push_back(mkiso::FromJolietName(n));
    std::vector<std::string> joliet = {"A.TXT;1",  "AAB;1",        "AB.TXT;1", "A_B;1",
                                       "README;1", "README.TXT;1", "Y",        "Z",
                                       "ab;1",     "abc;1",        "dir"};
    EXPECT_EQ(names, joliet);
    // Both trees point at the same data.
    auto isoRoot = Root();
    EXPECT_EQ(isoRoot[7].extent, jolietRoot[11].extent); // J1 = abc
}

// The judge itself: directories and path tables out of the standard's order are caught.
TEST_F(IsoLayoutTest, TheOrderJudgeFindsRecordsOutOfPlace) {
    comp.AddFile("AAB", "x");
    comp.AddFile("A_B", "x");
    auto* dir = comp.AddFolder("DIR");
    comp.AddFolder("BB", dir);
    comp.AddFolder("B_", dir);
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);
    ASSERT_EQ(CheckEcma119Order(image).faults, std::vector<std::string>{});

    auto pvd = ReadSector(image, 16);
    std::uint32_t rootBlock = 0, typeLBlock = 0, typeMBlock = 0;
    ASSERT_TRUE(ReadLE32(pvd, 156 + 2, rootBlock) && ReadLE32(pvd, 140, typeLBlock) &&
                ReadBE32(pvd, 148, typeMBlock));
    const std::uint64_t rootAt = std::uint64_t{rootBlock} * 2048;
    const std::uint64_t typeL = std::uint64_t{typeLBlock} * 2048;
    const std::uint64_t typeM = std::uint64_t{typeMBlock} * 2048;
    auto root = Root();
    ASSERT_EQ(root[2].length, root[3].length);
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    auto swap = [&](std::uint64_t first, std::uint64_t second, size_t length) {
        std::string a(length, 0), b(length, 0);
        f.seekg(static_cast<std::streamoff>(first));
        f.read(a.data(), static_cast<std::streamsize>(length));
        f.seekg(static_cast<std::streamoff>(second));
        f.read(b.data(), static_cast<std::streamsize>(length));
        f.seekp(static_cast<std::streamoff>(first));
        f.write(b.data(), static_cast<std::streamsize>(length));
        f.seekp(static_cast<std::streamoff>(second));
        f.write(a.data(), static_cast<std::streamsize>(length));
    };
    // The two file records of the root; the path table records of BB and B_ (10 bytes each,
    // behind the root's 10 and DIR's 12).
    swap(rootAt + static_cast<std::uint64_t>(root[2].offset),
         rootAt + static_cast<std::uint64_t>(root[3].offset), static_cast<size_t>(root[2].length));
    swap(typeL + 22, typeL + 32, 10);
    swap(typeM + 22, typeM + 32, 10);
    f.close();
    EXPECT_EQ(CheckEcma119Order(image).faults,
              (std::vector<std::string>{
                  "/: \"A_B;1\" comes before \"AAB;1\"",
                  "path table: \"DIR/B_\" (level 3) comes before \"DIR/BB\" (level 3)"}));
}

// Mended: the catalog's system type was always 6 while the master boot record of an emulated
// FAT12 hard disk says 1; media types outside 0-4 and floppy images of the wrong size were taken.
TEST_F(IsoLayoutTest, BootCatalogTakesThePartitionTypeAndRefusesWhatCannotBoot) {
    struct Case {
        const char* what;
        unsigned char media;
        size_t imageBytes;
        const char* fatType; // at byte 54 of the image's boot sector
        int result;
        int systemType;      // of the catalog's default entry, when the layout succeeds
        const char* numbers; // line 1 of the record, when it fails
    };
    // clang-format off
    const Case cases[] = {
        {"1.44 MB floppy",           2, 1474560, "FAT12", 0, 6, nullptr},
        {"hard disk, FAT12",         4, 1474560, "FAT12", 0, 0x01, nullptr},
        {"hard disk, FAT16",         4, 1474560, "FAT16", 0, 0x04, nullptr},
        {"media type 7",             7, 1474560, "FAT12", kIsoGenBootMedia, 0,
         "  media type 7"},
        {"1.44 MB floppy, too small", 2, 1000000, "FAT12", kIsoGenBootSize, 0,
         "  image bytes 1000000, floppy bytes 1474560"},
        // Mended: an empty image was said to be unreadable (no emulation) or became an
        // emulated disk with an empty partition (hard disk).
        {"no emulation, empty",      0, 0, "", kIsoGenNoBootSectors, 0, ""},
        {"hard disk, empty",         4, 0, "", kIsoGenNoBootSectors, 0, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKeloError::ClearErrors();
        std::vector<unsigned char> bytes(c.imageBytes, 0);
        if (bytes.size() >= 512) {
            std::memcpy(&bytes[54], c.fatType, 5);
            bytes[510] = 0x55;
            bytes[511] = 0xAA;
        }
        MemPFile boot(bytes.data(), static_cast<unsigned>(bytes.size()));
        unsigned char catalog[64] = {1};
        catalog[32] = 0x88;
        catalog[33] = c.media;
        CTestCompilation bootable;
        bootable.catalog = catalog;
        bootable.bootImage = &boot;
        RunResult r = GenerateImage(bootable, image);
        EXPECT_EQ(r.prepare, c.result);
        if (c.result == 0) {
            EXPECT_EQ(ReadSector(image, 19)[32 + 4], c.systemType); // the catalog sector
            continue;
        }
        CKeloError* record = CKeloError::GetLast() ? CKeloError::GetLast()->GetPrevious() : nullptr;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetError(), c.result);
        EXPECT_EQ(record->Fatal(), 1);
        char line[80];
        record->GetDescriptionLine(1, 1, line, sizeof line);
        EXPECT_STREQ(line, c.numbers);
    }
}

TEST_F(IsoLayoutTest, JolietIdentifierFieldsArePaddedWithUcs2Spaces) {
    comp.joliet = true;
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);
    auto svd = ReadSector(image, 17);
    // The volume identifier "TEST": the name, the character 0, spaces, two zero bytes.
    const unsigned char name[] = {0, 'T', 0, 'E', 0, 'S', 0, 'T', 0, 0};
    EXPECT_EQ(0, std::memcmp(&svd[40], name, sizeof name));
    for (int i = 50; i < 70; i += 2)
        EXPECT_TRUE(svd[i] == 0 && svd[i + 1] == 0x20) << "offset " << i;
    EXPECT_TRUE(svd[70] == 0 && svd[71] == 0);
    // An empty 37-byte field: spaces while more than two bytes remain, then one zero byte.
    for (int i = 702; i < 702 + 36; i += 2)
        EXPECT_TRUE(svd[i] == 0 && svd[i + 1] == 0x20) << "offset " << i;
    EXPECT_EQ(svd[702 + 36], 0);
}

// Mended: a Joliet volume identifier cut at the field's 32 bytes kept the first half of a
// surrogate pair without its second, which is no UTF-16. The cut keeps whole characters.
TEST_F(IsoLayoutTest, AJolietVolumeIdentifierIsCutBetweenCharacters) {
    const std::string grin = "\xF0\x9F\x98\x80"; // U+1F600, a surrogate pair
    struct Case {
        std::string volumeId;
        std::vector<std::uint16_t> units; // what the field holds before its padding
    };
    const std::vector<std::uint16_t> fifteen = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                                                'i', 'j', 'k', 'l', 'm', 'n', 'o'};
    auto with = [&](std::vector<std::uint16_t> units, std::vector<std::uint16_t> more) {
        units.insert(units.end(), more.begin(), more.end());
        return units;
    };
    const Case cases[] = {
        {"abcdefghijklmno" + grin + "z", fifteen},
        {"abcdefghijklmnop" + grin, with(fifteen, {'p'})},
        // The pair whole in the last two units of the field.
        {"abcdefghijklmn" + grin + "z",
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 0xD83D, 0xDE00}},
    };
    comp.joliet = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volumeId);
        comp.volumeId = c.volumeId;
        RunResult r = GenerateImage(comp, image);
        ASSERT_EQ(r.generate, 0);
        auto svd = ReadSector(image, 17);
        std::vector<std::uint16_t> units;
        for (int i = 40; i < 72; i += 2) {
            const std::uint16_t unit = static_cast<std::uint16_t>(svd[i] << 8 | svd[i + 1]);
            if (unit == 0)
                break;
            units.push_back(unit);
        }
        while (!units.empty() && units.back() == ' ')
            units.pop_back();
        EXPECT_EQ(units, c.units);
    }
}

TEST_F(IsoLayoutTest, DatesAndDescriptorTexts) {
    comp.volumeId = "my disc-1";
    CTestFile* file = comp.AddFile("A", "a");
    file->SetTime(FileTimeFromUnixTime(981201845)); // 2001-02-03 12:04:05 UTC
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);
    auto pvd = ReadSector(image, 16);
    // The volume identifier in d-characters, padded with spaces.
    EXPECT_EQ(std::string(pvd.begin() + 40, pvd.begin() + 72), "MY_DISC_1                       ");
    EXPECT_EQ(std::string(pvd.begin() + 813, pvd.begin() + 829), "2001020312000000");
    EXPECT_EQ(pvd[829], 0);
    EXPECT_EQ(std::string(pvd.begin() + 847, pvd.begin() + 863), "0000000000000000");
    EXPECT_EQ(pvd[881], 1);
    // The file's record carries the item's date.
    auto root = Root();
    ASSERT_EQ(root.size(), 3u);
    const unsigned char date[] = {101, 2, 3, 12, 4, 5, 0};
    EXPECT_EQ(0, std::memcmp(&root[2].bytes[18], date, sizeof date));
}

// Mended: a directory record holds the years from 1900 in one byte, and a file dated past 2155
// (a hostile or mistaken folder tree) had its year cut to that byte: 2200 was written as 1944.
// A date the byte cannot hold is written as the nearest one it can.
TEST_F(IsoLayoutTest, RecordDatesOutsideTheirYearsTakeTheNearestTheyHold) {
    struct Case {
        const char* name;
        std::time_t seconds;
        std::vector<unsigned char> date; // years from 1900, month, day, hour, minute, second
    };
    const Case cases[] = {
        {"FUTURE", 7271164800, {255, 12, 31, 23, 59, 59}}, // 2200-06-01
        {"LAST", 5869583999, {255, 12, 31, 23, 59, 59}},   // 2155-12-31 23:59:59
        {"OLD", -3773736000, {0, 1, 1, 0, 0, 0}},          // 1850-06-01 12:00
        {"FIRST", -2208988800, {0, 1, 1, 0, 0, 0}},        // 1900-01-01
        {"NOW", 981201845, {101, 2, 3, 12, 4, 5}},         // 2001-02-03 12:04:05
    };
    for (const Case& c : cases)
        comp.AddFile(c.name, "x")->SetTime(FileTimeFromUnixTime(c.seconds));
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);
    const auto root = Root();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = std::find_if(root.begin(), root.end(), [&](const auto& record) {
            return record.name == std::string(c.name) + ";1";
        });
        ASSERT_NE(found, root.end());
        EXPECT_EQ(std::vector<unsigned char>(found->bytes.begin() + 18, found->bytes.begin() + 24),
                  c.date);
        EXPECT_EQ(found->bytes[24], 0);
    }
}

// Mended: "." and ".." carried an all-zero date, which readers show as 1899. Each carries its
// folder's date: "." the folder's own, ".." its parent's; a folder without a date of its own
// takes the volume's creation date.
TEST_F(IsoLayoutTest, DotAndDotDotCarryTheirFoldersDates) {
    class CUndatedFolder : public mkiso::CFolderItem {
    public:
        using CFolderItem::CFolderItem;
        int GetDate(ISOTM* date) override {
            *date = ISOTM{};
            date->tm_mon = -1;
            return 0;
        }
    };
    using Date = std::vector<unsigned char>;
    const Date rootDate = {99, 12, 31, 23, 59, 58, 0}; // 1999-12-31 23:59:58
    const Date subDate = {100, 1, 1, 0, 0, 1, 0};      // 2000-01-01 00:00:01
    const Date volumeDate = {101, 2, 3, 12, 0, 0, 0};  // the compilation's creation date
    const Date innerDate = {110, 6, 15, 8, 30, 0, 0};  // 2010-06-15 08:30:00
    comp.Root()->SetTime(FileTimeFromUnixTime(946684798));
    comp.AddFolder("SUB")->SetTime(FileTimeFromUnixTime(946684801));
    auto* undated = new CUndatedFolder("UNDATED");
    undated->SetNames("UNDATED", mkiso::ToJolietName("UNDATED"));
    comp.Root()->AddChild(undated);
    comp.AddFolder("INNER", undated)->SetTime(FileTimeFromUnixTime(1276590600));
    comp.joliet = true;
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);

    auto dateOf = [](const Record& record) {
        return Date(record.bytes.begin() + 18, record.bytes.begin() + 25);
    };
    for (int descriptor : {16, 17}) {
        SCOPED_TRACE(descriptor == 16 ? "ISO tree" : "Joliet tree");
        auto vd = ReadSector(image, descriptor);
        EXPECT_EQ(Date(vd.begin() + 156 + 18, vd.begin() + 156 + 25), rootDate);
        auto root = Root(descriptor);
        ASSERT_EQ(root.size(), 4u); // ".", "..", SUB, UNDATED
        EXPECT_EQ(dateOf(root[0]), rootDate);
        EXPECT_EQ(dateOf(root[1]), rootDate);
        for (size_t i = 2; i < root.size(); ++i) {
            auto dir = ReadDirectory(image, root[i].extent, root[i].size);
            ASSERT_GE(dir.size(), 2u);
            EXPECT_EQ(dateOf(dir[0]), dateOf(root[i])) << "\".\" of record " << i;
            EXPECT_EQ(dateOf(dir[1]), rootDate) << "\"..\" of record " << i;
            if (dir.size() == 3) { // UNDATED holds INNER
                EXPECT_EQ(dateOf(root[i]), volumeDate);
                EXPECT_EQ(dateOf(dir[2]), innerDate);
                auto inner = ReadDirectory(image, dir[2].extent, dir[2].size);
                ASSERT_EQ(inner.size(), 2u);
                EXPECT_EQ(dateOf(inner[0]), innerDate);
                EXPECT_EQ(dateOf(inner[1]), volumeDate);
            } else {
                EXPECT_EQ(dateOf(root[i]), subDate);
            }
        }
    }
}

TEST_F(IsoLayoutTest, XaAddsItsFieldToEveryRecordAndSubHeadersToEverySector) {
    comp.xa = true;
    comp.joliet = true;
    auto* sub = comp.AddFolder("sub");
    comp.AddFile("F.TXT", std::string(5000, 'f'), sub);
    CPlainIsoTransfer* transfer = nullptr;
    RunResult r = GenerateImage(comp, image, &transfer);
    std::unique_ptr<CPlainIsoTransfer> owner(transfer);
    ASSERT_EQ(r.generate, 0);

    auto pvd = ReadSector(image, 16);
    EXPECT_EQ(std::string(pvd.begin() + 1024, pvd.begin() + 1033), std::string("CD-XA001\0", 9));
    auto root = Root();
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0].length, 34 + 14);
    // "SUB": 33 + 3 bytes, a pad byte, then the field; attributes of a directory.
    const Record& dirRecord = root[2];
    EXPECT_EQ(dirRecord.length, 36 + 14);
    EXPECT_EQ(dirRecord.bytes[36 + 4], 0x8D);
    EXPECT_EQ(dirRecord.bytes[36 + 5], 0x55);
    EXPECT_EQ(dirRecord.bytes[36 + 6], 'X');
    EXPECT_EQ(dirRecord.bytes[36 + 7], 'A');
    auto inner = ReadDirectory(image, dirRecord.extent, dirRecord.size);
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[2].length, 33 + 7 + 14); // "F.TXT;1" is odd: no pad before the field
    EXPECT_EQ(inner[2].bytes[40 + 4], 0x09);
    EXPECT_EQ(inner[2].bytes[40 + 5], 0x11);

    // Sub-headers: descriptors 0x09, the terminator and the ends of the lists 0x89, the last
    // sector of a file 0x88, everything else of the track 0x08; the padding behind the files
    // carries zero sub-headers.
    const auto& plan = r.plan;
    const auto& sub8 = transfer->GetSubmodes();
    EXPECT_EQ(sub8[15], 0x08);
    EXPECT_EQ(sub8[16], 0x09);
    EXPECT_EQ(sub8[17], 0x09);
    EXPECT_EQ(sub8[plan.terminator], 0x89);
    EXPECT_EQ(sub8[plan.dirBase], 0x08); // the root; its sub-folder ends the list
    EXPECT_EQ(sub8[plan.pathTableL - 1], 0x89);
    EXPECT_EQ(sub8[plan.pathTableL], 0x89);
    EXPECT_EQ(sub8[plan.fileBase], 0x08);
    EXPECT_EQ(sub8[plan.fileBase + 2], 0x88);
    EXPECT_EQ(sub8[plan.fileBase + 3], 0x00);
    EXPECT_EQ(sub8.size(), 300u);
}

TEST_F(IsoLayoutTest, ADirectoryThatFillsItsSectorExactlyOwnsTheNextOne) {
    // "." and ".." take 68 bytes; 33 records of 60 bytes (25-character names) fill the rest.
    auto* full = comp.AddFolder("full");
    for (int i = 0; i < 33; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FILE_%020d", i);
        comp.AddFile(name, "", full);
    }
    comp.AddFolder("after", full);
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);
    auto root = Root();
    ASSERT_EQ(root.size(), 3u);
    // 34 records fill 2048 - 68 + 50 bytes: the sub-folder's record starts the second sector.
    auto records = ReadDirectory(image, root[2].extent, root[2].size);
    ASSERT_EQ(records.size(), 2u + 34u);
    EXPECT_EQ(records.back().offset, 2048);
    EXPECT_EQ(root[2].size, 4096u);
    // 33 file records alone end exactly at 2048: the empty sector behind still belongs to the
    // directory.
    CKeloError::ClearErrors();
    CTestCompilation exact;
    auto* folder = exact.AddFolder("exact");
    for (int i = 0; i < 33; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FILE_%020d", i);
        exact.AddFile(name, "", folder);
    }
    ASSERT_EQ(GenerateImage(exact, image).generate, 0);
    auto exactRoot = Root();
    EXPECT_EQ(exactRoot[2].size, 4096u);
    EXPECT_EQ(ReadDirectory(image, exactRoot[2].extent, 2048).size(), 35u);
    EXPECT_EQ(ReadSector(image, exactRoot[2].extent + 1), std::vector<unsigned char>(2048, 0));
}

// Equal names in one directory stop the layout before anything is written: Joliet names as the
// compilation gives them, and ISO names that the ISO directory cannot tell apart.
TEST_F(IsoLayoutTest, DuplicateNamesAreReportedWithBothNames) {
    struct Case {
        const char* iso1;
        const char* iso2;
        const char* joliet1;
        const char* joliet2;
        bool joliet;
    } cases[] = {
        {"A.TXT", "B.TXT", "same", "same", true},
        {"FILE.TXT", "FILE.TXT", "one", "two", false},
        {"File.TXT", "FILE.txt", "one", "two", true},
    };
    for (const Case& c : cases) {
        CKeloError::ClearErrors();
        CTestCompilation dup;
        dup.joliet = c.joliet;
        dup.AddFile(c.iso1, "1", nullptr, c.joliet1);
        dup.AddFile(c.iso2, "2", nullptr, c.joliet2);
        RunResult r = GenerateImage(dup, image);
        EXPECT_EQ(r.blocks, 1048725u) << c.iso1;
        EXPECT_EQ(r.prepare, -1) << c.iso1;
        EXPECT_EQ(r.generate, 0) << "never generated";
        // The -3 record names both items; Prepare adds its -6 on top.
        CKeloError* last = CKeloError::GetLast();
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetError(), kIsoGenPrepareFailed);
        CKeloError* dupRecord = last->GetPrevious();
        ASSERT_NE(dupRecord, nullptr);
        EXPECT_EQ(dupRecord->GetError(), kIsoGenDuplicateNames);
        EXPECT_STREQ(dupRecord->GetTypeName(), "ISO9660GEN");
        char line[64];
        dupRecord->GetDescriptionLine(1, 1, line, sizeof line);
        std::string first = line;
        dupRecord->GetDescriptionLine(2, 1, line, sizeof line);
        std::string second = line;
        EXPECT_TRUE((first == std::string("  ") + c.iso1 && second == std::string("  ") + c.iso2) ||
                    (first == std::string("  ") + c.iso2 && second == std::string("  ") + c.iso1))
            << first << "/" << second;
    }
}

TEST_F(IsoLayoutTest, EmptyAndUnplacedFiles) {
    comp.AddFile("EMPTY", "");
    CTestFile* unplaced = comp.AddFile("UNPLACED", "data");
    unplaced->placement = kPlaceFixed;
    *unplaced->GetDiscBlockWord() = -1;
    comp.AddFile("Z", "z");
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);
    const auto& plan = r.plan;
    auto root = Root();
    ASSERT_EQ(root.size(), 5u);
    // The empty file still takes a sector; the unplaced file has a record but no data.
    EXPECT_EQ(root[2].extent, static_cast<std::uint32_t>(plan.fileBase));
    EXPECT_EQ(root[2].size, 0u);
    EXPECT_EQ(root[3].name, "UNPLACED;1");
    EXPECT_EQ(root[3].extent, 0xFFFFFFFFu);
    EXPECT_EQ(root[4].extent, static_cast<std::uint32_t>(plan.fileBase + 1));
    EXPECT_EQ(ReadSector(image, plan.fileBase + 1)[0], 'z');
}

TEST_F(IsoLayoutTest, ImagesEndWith155ZeroSectorsBeyondTheMinimum) {
    comp.AddFile("BIG", std::string(400 * 2048 + 1, 'b'));
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);
    const auto& plan = r.plan;
    EXPECT_EQ(plan.filesEnd, plan.fileBase + 401);
    EXPECT_EQ(plan.imageBlocks, plan.filesEnd + 155);
    EXPECT_EQ(std::filesystem::file_size(image), static_cast<size_t>(plan.imageBlocks) * 2048);
    auto last = ReadSector(image, plan.fileBase + 400);
    EXPECT_EQ(last[0], 'b');
    EXPECT_EQ(last[1], 0);
    EXPECT_EQ(r.blocks, static_cast<unsigned long>(plan.imageBlocks) + 150);
}

// The multisession information file: found through the marker in sector 15, stepped over in
// the directory.
TEST_F(IsoLayoutTest, MultisessionFileIsMarkedInSector15AndHiddenInTheRoot) {
    comp.joliet = true;
    comp.sessionStart = 1000;
    comp.AddFile("A.TXT", "a");
    CTestFile* info = comp.AddFile("_MSI4321.KDI", "compilation");
    comp.infoFile = info;
    comp.AddFile("Z.TXT", "z");
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.generate, 0);

    // The image holds the session from its first sector on.
    auto marker = ReadSector(image, 15);
    ASSERT_EQ(marker.size(), 2048u);
    EXPECT_EQ(marker[0], 12);
    EXPECT_EQ(std::string(marker.begin() + 1, marker.begin() + 13), "_MSI4321.KDI");
    EXPECT_EQ(LE32At(marker, 13), static_cast<std::uint32_t>(info->GetDiscBlock()));
    EXPECT_GE(info->GetDiscBlock(), 1000 + 16);
    EXPECT_EQ(LE32At(marker, 17), 11u);
    EXPECT_EQ(BE32At(marker, 28), 32u);
    // The check value: the CD-ROM EDC over the 32 bytes with the seed in its place.
    unsigned char record[32];
    std::memcpy(record, marker.data(), 32);
    ASSERT_TRUE(PutLE32(record, 24, kMarkerSeed));
    EXPECT_EQ(LE32At(marker, 24), Crc32CdromEdc(record, 32));
    EXPECT_TRUE(IsMultiSessionMarker(marker.data()));
    EXPECT_EQ(std::vector<unsigned char>(marker.begin() + 32, marker.end()),
              std::vector<unsigned char>(2016, 0));
    // The file's data is where the marker says.
    EXPECT_EQ(ReadSector(image, info->GetDiscBlock() - 1000)[0], 'c');

    // Readers step from A.TXT straight to Z.TXT, in both trees.
    for (int descriptor : {16, 17}) {
        auto vd = ReadSector(image, descriptor);
        auto root = ReadDirectory(image, LE32At(vd, 156 + 2) - 1000, LE32At(vd, 156 + 10));
        ASSERT_EQ(root.size(), 4u) << descriptor;
        EXPECT_EQ(root[3].size, 1u) << "Z.TXT follows";
        EXPECT_EQ(root[2].extent + 1, root[3].extent - 1) << "the hidden data lies between";
    }
}

// Mended: the hidden record must stay inside the record before it, which needs both in one
// sector and a length that still fits its byte.
TEST_F(IsoLayoutTest, HidingTheMultisessionRecordFailsWhenTheRecordsCannotBeJoined) {
    struct Case {
        const char* what;
        int filler;        // files of 60-byte records in front (they sort before "_MSI")
        size_t nameLength; // of the record right in front
    } cases[] = {
        {"joined length over 255", 0, 180},
        // 68 bytes of "." and "..", 33 records of 60: the sector is full.
        {"the hidden record begins a sector", 33, 0},
    };
    for (const Case& c : cases) {
        CKeloError::ClearErrors();
        CTestCompilation msi;
        for (int i = 0; i < c.filler; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "_A%023d", i);
            msi.AddFile(name, "");
        }
        if (c.nameLength)
            msi.AddFile("_A" + std::string(c.nameLength - 2, 'X'), "");
        msi.infoFile = msi.AddFile("_MSI4321.KDI", "info");
        RunResult r = GenerateImage(msi, image);
        EXPECT_EQ(r.prepare, kIsoGenBadPlace) << c.what;
        CKeloError* record = CKeloError::GetLast()->GetPrevious();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetError(), kIsoGenBadPlace) << c.what;
        char line[64];
        record->GetDescriptionLine(1, 0, line, sizeof line);
        EXPECT_STREQ(line, "  _MSI4321.KDI") << c.what;
    }
}

// Mended: an extent that starts below the writer's sector would be written where no record
// points and shift every file behind it; the run fails instead.
TEST_F(IsoLayoutTest, AnExtentBehindTheWriterFailsTheRun) {
    CTestFile* high = comp.AddFile("HIGH", "h");
    high->placement = kPlaceFixed;
    *high->GetDiscBlockWord() = 200;
    CTestFile* low = comp.AddFile("LOW", "l");
    low->placement = kPlaceFixed;
    *low->GetDiscBlockWord() = 100;
    RunResult r = GenerateImage(comp, image);
    ASSERT_EQ(r.prepare, 0);
    EXPECT_EQ(r.generate, kIsoGenBadPlace);
    char line[64];
    bool named = false;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        if (e->GetError() == kIsoGenBadPlace) {
            e->GetDescriptionLine(1, 0, line, sizeof line);
            named = std::string(line) == "  LOW";
        }
    EXPECT_TRUE(named);
}

TEST_F(IsoLayoutTest, LayoutFailuresAndTheirCodes) {
    struct Case {
        const char* what;
        int placement;
        int discBlock;
        int unit;
        int gap;
        unsigned long capacity;
        int expected;
    } cases[] = {
        {"placement outside 0-3", 7, 0, 0, 0, 360000, kIsoGenBadPlace},
        {"previous-session data inside this session", kPlacePreviousSession, 40, 0, 0, 360000,
         kIsoGenBadPlace},
        {"interleave group of 17", kPlaceAllocate, 0, 2048, 16 * 2048, 360000, kIsoGenInterleave},
        {"no room for the files", kPlaceAllocate, 0, 0, 0, 3, kIsoGenNoRoom},
    };
    for (const Case& c : cases) {
        CKeloError::ClearErrors();
        CTestCompilation bad;
        bad.sessionStart = 20;
        CTestFile* file = bad.AddFile("BAD.DAT", std::string(3 * 2048 + 1, 'd'));
        file->placement = c.placement;
        file->unit = c.unit;
        file->gap = c.gap;
        CIsoGenerator generator;
        CPlainIsoTransfer transfer(image.string(), false);
        // Placement 2 keeps whatever block the item has; the others start from 0.
        *file->GetDiscBlockWord() = c.discBlock;
        int result = generator.Prepare(nullptr, &bad, &transfer, c.capacity);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(CKeloError::GetLast()->GetError(), kIsoGenPrepareFailed) << c.what;
        // Every record says in words what failed, without a message file.
        for (const CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
            char text[200] = "";
            EXPECT_GT(e->GetDescriptionLine(0, 0, text, sizeof text), 0)
                << c.what << ": " << e->GetError();
        }
        if (c.expected == kIsoGenNoRoom) {
            const CKeloError* record = CKeloError::GetFirst();
            ASSERT_EQ(record->GetError(), kIsoGenNoRoom);
            char numbers[200] = "";
            record->GetDescriptionLine(1, 0, numbers, sizeof numbers);
            EXPECT_NE(std::string(numbers).find("the files need 4 blocks"), std::string::npos)
                << numbers;
            EXPECT_NE(std::string(numbers).find("there is room for "), std::string::npos)
                << numbers;
        }
        generator.Cleanup(nullptr);
        generator.Cleanup(nullptr); // a second clean-up releases nothing twice
    }
}

// Mended: a boot image the capacity could not hold was "The boot image holds no sectors", not
// the compilation too large for the disc that the burn road shows as such; and when the boot
// image fitted but the files did not, the numbers left the boot image out.
TEST_F(IsoLayoutTest, ABootImageBeyondTheCapacityMakesTheCompilationTooLarge) {
    std::vector<unsigned char> floppy(1474560, 0);
    MemPFile boot(floppy.data(), static_cast<unsigned>(floppy.size()));
    unsigned char catalog[64] = {1};
    catalog[32] = 0x88;
    catalog[33] = 2; // 1.44 MB floppy: 720 blocks
    const std::pair<unsigned long, const char*> cases[] = {
        {500, "the files need 724 blocks of 2048 bytes, there is room for 500"},
        {721, "the files need 724 blocks of 2048 bytes, there is room for 721"},
    };
    for (const auto& [capacity, numbers] : cases) {
        CKeloError::ClearErrors();
        CTestCompilation bootable;
        bootable.catalog = catalog;
        bootable.bootImage = &boot;
        bootable.AddFile("A.DAT", std::string(3 * 2048 + 1, 'a'));
        CIsoGenerator generator;
        CPlainIsoTransfer transfer(image.string(), false);
        EXPECT_EQ(generator.Prepare(nullptr, &bootable, &transfer, capacity), kIsoGenNoRoom);
        const CKeloError* record = CKeloError::GetFirst();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetError(), kIsoGenNoRoom);
        char line[200] = "";
        record->GetDescriptionLine(1, 0, line, sizeof line);
        EXPECT_STREQ(line, (std::string("  ") + numbers).c_str());
        generator.Cleanup(nullptr);
    }
}

// A path table record names its parent folder by number in 16 bits, the folders numbered level
// by level from the root's 1. Below 65535 folders of the root, the last one (number 65536) took
// a subfolder whose record named parent 0: the number wrapped, and a reader of the path table
// found the subfolder somewhere else. Such a tree is refused with the number.
TEST_F(IsoLayoutTest, AParentBeyondThePathTablesNumbersIsRefused) {
    comp.joliet = false;
    mkiso::CFolderItem* last = nullptr;
    for (int i = 0; i < 65535; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "D%05d", i); // the order of the names is the numbers'
        last = comp.AddFolder(name);
    }
    comp.AddFolder("SUB", last);
    RunResult r = GenerateImage(comp, image);
    EXPECT_EQ(r.prepare, kIsoGenTooManyFolders);
    EXPECT_EQ(r.generate, 0) << "never generated";
    CKeloError* prepared = CKeloError::GetLast();
    ASSERT_NE(prepared, nullptr);
    CKeloError* record = prepared->GetPrevious();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetError(), kIsoGenTooManyFolders);
    EXPECT_NE(record->Describe().find("folder number 65536, the path table numbers at most 65535"),
              std::string::npos)
        << record->Describe();
}
