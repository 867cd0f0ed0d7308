// The El Torito boot image item: the image unchanged for floppies and no emulation, a whole
// emulated hard disk around a FAT partition image otherwise.
#include "IsoSource/BootImageItem.h"
#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/MasterBootRecord.h"
#include "IsoSource/NullFile.h"
#include "IsoSource/Patch.h"
#include "base/MemPFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<unsigned char> FatImage(size_t size, const char* type) {
    std::vector<unsigned char> image(size, 0);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<unsigned char>(i * 7);
    if (size >= 62) {
        std::memcpy(&image[54], type, std::strlen(type));
    }
    if (size >= 512) {
        image[510] = 0x55;
        image[511] = 0xAA;
    }
    return image;
}

std::vector<unsigned char> ReadAll(CBootImageItem& item) {
    std::unique_ptr<PFile> data(item.OpenData());
    EXPECT_NE(data, nullptr);
    std::vector<unsigned char> bytes(static_cast<size_t>(item.GetSize()));
    unsigned got = 0;
    EXPECT_EQ(data->Seek(kPFileBegin, 0), 0);
    EXPECT_EQ(data->Read(bytes.data(), static_cast<unsigned>(bytes.size()), &got), 0);
    EXPECT_EQ(got, bytes.size());
    return bytes;
}

const unsigned char kHardDisk[32] = {0x88, 4};

class CUnsizedFile : public CNullFile {
public:
    CUnsizedFile() : CNullFile(4096) {}
    int GetSize(int*) override { return 5; }
};

struct BootItem : ::testing::Test {
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }
};

} // namespace

using BootImageItemTest = BootItem;

TEST_F(BootImageItemTest, FloppyImageOfFat12BecomesATwoCylinderDisk) {
    auto image = FatImage(1474560, "FAT12   ");
    MemPFile file(image.data(), static_cast<unsigned>(image.size()));
    CBootImageItem item(&file, kHardDisk, "");
    ASSERT_EQ(item.GetErrorState(), 0);
    EXPECT_EQ(item.GetHeads(), 64);
    EXPECT_EQ(item.GetSectorsPerTrack(), 32);
    EXPECT_EQ(item.GetCylinders(), 2);
    EXPECT_EQ(item.GetSize(), 4096 * 512);
    EXPECT_EQ(item.NeedsCaching(), 1);
    auto disk = ReadAll(item);

    const unsigned char* entry = &disk[446];
    const unsigned char expected[16] = {0x80, 1, 1, 0, 0x01, 63,   32, 1,
                                        32,   0, 0, 0, 0xE0, 0x0F, 0,  0};
    EXPECT_EQ(0, std::memcmp(entry, expected, 16));
    EXPECT_EQ(disk[510], 0x55);
    EXPECT_EQ(disk[511], 0xAA);
    for (int i = 512; i < 32 * 512; ++i)
        ASSERT_EQ(disk[i], 0) << i;
    // The partition: the image with sectors per track, heads and hidden sectors patched.
    const unsigned char* part = &disk[32 * 512];
    const unsigned char geometry[8] = {32, 0, 64, 0, 32, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(part + 24, geometry, 8));
    EXPECT_EQ(0, std::memcmp(part, image.data(), 24));
    EXPECT_EQ(0, std::memcmp(part + 32, image.data() + 32, image.size() - 32));
    for (size_t i = 32 * 512 + image.size(); i < disk.size(); ++i)
        ASSERT_EQ(disk[i], 0) << i;
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
}

TEST_F(BootImageItemTest, LargeImagesTake255HeadsAnd63Sectors) {
    // A 1.1 GB image of zeros with a FAT16 boot sector, built without holding it.
    CNullFile zeros(1100000000u);
    CPatch image(&zeros);
    image.AddPatch(54, "FAT16", 5);
    CBootImageItem item(&image, kHardDisk, "");
    ASSERT_EQ(item.GetErrorState(), 0);
    EXPECT_EQ(item.GetHeads(), 255);
    EXPECT_EQ(item.GetSectorsPerTrack(), 63);
    EXPECT_EQ(item.GetPartitionType(), 0x04);
    std::unique_ptr<PFile> data(item.OpenData());
    unsigned char mbr[512];
    unsigned got = 0;
    data->Read(mbr, 512, &got);
    EXPECT_EQ(mbr[446 + 8], 63);
    // The gap of 62 sectors, then the patched boot sector.
    unsigned char boot[512];
    data->Seek(kPFileBegin, 62 * 512);
    data->Read(boot, 512, &got);
    EXPECT_EQ(boot[0], 0);
    data->Read(boot, 512, &got);
    EXPECT_EQ(boot[24], 63);
    EXPECT_EQ(boot[26], 255);
    EXPECT_EQ(std::memcmp(boot + 54, "FAT16", 5), 0);
}

TEST_F(BootImageItemTest, OtherMediaTypesKeepTheImageByteForByte) {
    // Each floppy emulation over an image of that floppy's size; no emulation over any size.
    const std::pair<unsigned char, size_t> cases[] = {
        {0, 1474560}, {0, 3000}, {1, 1228800}, {2, 1474560}, {3, 2949120}};
    for (auto [media, size] : cases) {
        auto floppy = FatImage(size, "FAT12   ");
        MemPFile file(floppy.data(), static_cast<unsigned>(floppy.size()));
        const unsigned char entry[32] = {0x88, media};
        CBootImageItem item(&file, entry, "text");
        ASSERT_EQ(item.GetErrorState(), 0) << int{media};
        EXPECT_EQ(item.GetSize(), static_cast<int>(size));
        EXPECT_EQ(ReadAll(item), floppy);
    }
    auto image = FatImage(1474560, "FAT12   ");
    MemPFile file(image.data(), static_cast<unsigned>(image.size()));
    const unsigned char entry[32] = {0x88, 2};
    CBootImageItem item(&file, entry, "");
    EXPECT_EQ(item.IsKind(kItemBootImage), 1);
    EXPECT_STREQ(item.GetName(), "BOOTIMAGE");
    EXPECT_EQ(item.GetFlags(), kIsoItemHidden);
    ASSERT_NE(item.GetName(kIsoNameIso), nullptr);
    EXPECT_EQ(std::string(item.GetName(kIsoNameIso)->GetText(), 8), "BOOTIMAG");
    EXPECT_EQ(item.GetName(kIsoNameJoliet)->GetLength(), 16);
    EXPECT_EQ(item.GetName(2), nullptr);
}

TEST_F(BootImageItemTest, BootTextReplacesTheTitleInCodePage437) {
    auto image = FatImage(1474560, "FAT12   ");
    MemPFile file(image.data(), static_cast<unsigned>(image.size()));
    std::string text(100, 'x');
    text[0] = static_cast<char>(0xC4); // Ä
    CBootImageItem item(&file, kHardDisk, text.c_str());
    auto disk = ReadAll(item);
    EXPECT_EQ(disk[mbr::kTextSelector], 0x55);
    EXPECT_EQ(disk[mbr::kBootText], 0x8E);
    EXPECT_EQ(disk[mbr::kBootText + 79], 'x');
    EXPECT_EQ(0, std::memcmp(&disk[mbr::kBootText + 80], "\r\n\n", 4));

    CBootImageItem empty(&file, kHardDisk, "");
    disk = ReadAll(empty);
    EXPECT_EQ(disk[mbr::kTextSelector], 0x55);
    EXPECT_EQ(0, std::memcmp(&disk[mbr::kBootText], "\r\n\n", 4));
    EXPECT_EQ(0, std::memcmp(&disk[mbr::kTitle], "Kelo Boot-Loader V3.0\r\n\n", 25));
}

// Mended: the text is UTF-8, as every text of the program is, but each of its bytes was taken
// as a character of the Windows set, so "Größe" showed as "Gr├╢├ƒe" at boot, and the cut at 80
// counted bytes and could split a character.
TEST_F(BootImageItemTest, BootTextOfUtf8CharactersBecomesCodePage437) {
    auto image = FatImage(64 * 1024, "FAT12   ");
    MemPFile file(image.data(), static_cast<unsigned>(image.size()));
    std::string accents;
    for (int i = 0; i < 81; ++i)
        accents += "\xC3\xA9"; // é
    const std::pair<std::string, std::string> cases[] = {
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xC2\xB0",
         "Gr\x94\xE1"
         "e \xF8"},
        {"\xE2\x82\xAC 5, \xF0\x9F\x92\xBF", "? 5, ?"}, // none in code page 437
        {"\xC4rger", "\x8Erger"},                       // a byte of the Windows set
        {"cut \xC3", "cut ?"},                          // a character cut short
        {accents, std::string(80, '\x82')},
    };
    for (const auto& [text, shown] : cases) {
        CBootImageItem item(&file, kHardDisk, text.c_str());
        auto disk = ReadAll(item);
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(&disk[mbr::kBootText]), shown.size() + 4),
            shown + std::string("\r\n\n", 4))
            << text;
    }
}

TEST_F(BootImageItemTest, PartitionTypeComesFromTheBootSector) {
    struct Case {
        const char* at54;
        const char* at82;
        int type;
        bool warning;
    } cases[] = {
        {"FAT12", "", 0x01, false},      {"FAT16", "", 0x04, false}, {"FAT99", "FAT32", 0x00, true},
        {"XXXXX", "FAT32", 0x0B, false}, {"XXXXX", "", 0x00, true},
    };
    for (const Case& c : cases) {
        CKeloError::ClearErrors();
        auto image = FatImage(64 * 1024, c.at54);
        std::memcpy(&image[82], c.at82, std::strlen(c.at82));
        MemPFile file(image.data(), static_cast<unsigned>(image.size()));
        CBootImageItem item(&file, kHardDisk, "");
        ASSERT_EQ(item.GetErrorState(), 0) << c.at54;
        EXPECT_EQ(item.GetPartitionType(), c.type) << c.at54;
        EXPECT_EQ(CKeloError::GetErrorCount(), c.warning ? 1u : 0u) << c.at54;
        auto disk = ReadAll(item);
        EXPECT_EQ(disk[446 + 4], c.type);
        // Without a FAT type the image is not patched.
        const unsigned char* part = &disk[32 * 512];
        EXPECT_EQ(part[24] == image[24], c.type == 0) << c.at54;
    }
}

TEST_F(BootImageItemTest, PaddingFollowsAnImageOfNoWholeSectors) {
    auto image = FatImage(2000, "FAT12   ");
    MemPFile file(image.data(), static_cast<unsigned>(image.size()));
    CBootImageItem item(&file, kHardDisk, "");
    ASSERT_EQ(item.GetErrorState(), 0);
    EXPECT_EQ(item.GetSize(), 2048 * 512 + 464);
    auto disk = ReadAll(item);
    EXPECT_EQ(disk[32 * 512 + 1999], image[1999]);
    EXPECT_EQ(disk[32 * 512 + 2000], 0);
}

// Mended: a clone builds its own pieces, so either item can go first.
TEST_F(BootImageItemTest, ACloneOwnsItsPieces) {
    auto image = FatImage(1474560, "FAT12   ");
    MemPFile file(image.data(), static_cast<unsigned>(image.size()));
    auto item = std::make_unique<CBootImageItem>(&file, kHardDisk, "hello");
    *item->GetDiscBlockWord() = 77;
    auto expected = ReadAll(*item);
    std::unique_ptr<CIsoItem> clone(item->Clone());
    ASSERT_NE(clone, nullptr);
    item.reset();
    auto* copy = dynamic_cast<CBootImageItem*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDiscBlock(), 77);
    EXPECT_EQ(ReadAll(*copy), expected);
}

// Mended: a floppy emulation over an image of another size, and media types El Torito does
// not define (above 4), were taken: the BIOS reads a floppy's worth of sectors whatever the
// image holds, and an unknown type boots nowhere.
TEST_F(BootImageItemTest, MediaTypesAndFloppySizesAreChecked) {
    struct Case {
        unsigned char media;
        size_t size;
        int state;
    };
    const Case cases[] = {
        {1, 1474560, CBootImageItem::kWrongFloppySize},
        {2, 1474560 - 512, CBootImageItem::kWrongFloppySize},
        {2, 1474560 + 2048, CBootImageItem::kWrongFloppySize},
        {3, 1474560, CBootImageItem::kWrongFloppySize},
        {5, 1474560, CBootImageItem::kBadMediaType},
        {7, 1474560, CBootImageItem::kBadMediaType},
        {0x84, 1474560, CBootImageItem::kBadMediaType}, // reserved bits set
        {4, 1474560, CBootImageItem::kNone},
        // Mended: an empty image became a boot entry over no data (no emulation: the record
        // said it could not be read) or a disk with an empty partition (hard disk).
        {0, 0, CBootImageItem::kEmptyImage},
        {4, 0, CBootImageItem::kEmptyImage},
        {0, 1, CBootImageItem::kNone},
        {4, 1, CBootImageItem::kNone},
    };
    for (const Case& c : cases) {
        auto image = FatImage(c.size, "FAT12   ");
        MemPFile file(image.data(), static_cast<unsigned>(image.size()));
        const unsigned char entry[32] = {0x88, c.media};
        CBootImageItem item(&file, entry, "", true);
        EXPECT_EQ(item.GetErrorState(), c.state) << int{c.media} << " " << c.size;
        EXPECT_EQ(item.GetMediaType(), c.media);
    }
    EXPECT_EQ(CBootImageItem::FloppyBytes(1), 1228800);
    EXPECT_EQ(CBootImageItem::FloppyBytes(2), 1474560);
    EXPECT_EQ(CBootImageItem::FloppyBytes(3), 2949120);
    EXPECT_EQ(CBootImageItem::FloppyBytes(4), 0);
}

// Mended: a hard-disk image whose disk, rounded up to whole cylinders, passed 2 GB lost the
// pieces that did not fit without a word: the item was shorter than its partition table said.
TEST_F(BootImageItemTest, AnEmulatedDiskBeyond2GbIsRefused) {
    struct Case {
        unsigned imageBytes;
        int state;
        int size; // the disk of the image's cylinders, and the image's part of a sector
    };
    const Case cases[] = {
        {2139000000u, CBootImageItem::kNone, 261 * 255 * 63 * 512 + 192},
        {2147000000u, CBootImageItem::kDiskTooLarge, 0},
    };
    for (const Case& c : cases) {
        CNullFile zeros(c.imageBytes);
        CPatch image(&zeros);
        image.AddPatch(54, "FAT16", 5);
        CBootImageItem item(&image, kHardDisk, "");
        EXPECT_EQ(item.GetErrorState(), c.state) << c.imageBytes;
        if (c.state == CBootImageItem::kNone) {
            EXPECT_EQ(item.GetSize(), c.size) << c.imageBytes;
        }
    }
}

TEST_F(BootImageItemTest, AnImageThatCannotBeSizedIsErrorStateTwo) {
    CUnsizedFile broken;
    const unsigned char floppy[32] = {0x88, 2};
    EXPECT_EQ(CBootImageItem(&broken, floppy, "").GetErrorState(), 2);
    EXPECT_EQ(CBootImageItem(&broken, kHardDisk, "").GetErrorState(), 2);
    EXPECT_EQ(CBootImageItem(nullptr, floppy, "").GetErrorState(), 2);
}
