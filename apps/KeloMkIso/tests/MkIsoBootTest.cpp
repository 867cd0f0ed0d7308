// El Torito images from KeloMkIso, judged by the outside tools and booted in an emulated PC.
#include "apps/KeloMkIso/tests/ToolListing.h"
#include "testing/TestCompilation.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

// A boot sector that writes a line to the first serial port and ends the emulator through its
// debug-exit port. It starts at 3Eh behind a FAT boot sector's jump and parameter block, and
// finds its text relative to itself, whatever segment the BIOS loads it at.
std::vector<unsigned char> SerialBootCode(const std::string& text) {
    // clang-format off
    std::vector<unsigned char> code = {
        0xFA,                   // 3E cli
        0x0E,                   // 3F push cs
        0x1F,                   // 40 pop ds
        0xE8, 0x00, 0x00,       // 41 call 44h
        0x5E,                   // 44 pop si
        0x83, 0xC6, 0x16,       // 45 add si,16h        ; the text at 5Ah
        0xBA, 0xF8, 0x03,       // 48 mov dx,3F8h       ; COM1
        0xAC,                   // 4B lodsb
        0x84, 0xC0,             // 4C test al,al
        0x74, 0x03,             // 4E jz 53h
        0xEE,                   // 50 out dx,al
        0xEB, 0xF8,             // 51 jmp 4Bh
        0xB0, 0x00,             // 53 mov al,0
        0xE6, 0xF4,             // 55 out 0F4h,al       ; isa-debug-exit
        0xF4,                   // 57 hlt
        0xEB, 0xFD,             // 58 jmp 57h
    };
    // clang-format on
    for (char c : text)
        code.push_back(static_cast<unsigned char>(c));
    code.push_back(0);
    return code;
}

void PutBootCode(std::vector<unsigned char>& sector0, const std::string& text) {
    sector0[0] = 0xEB; // jmp 3Eh
    sector0[1] = 0x3C;
    sector0[2] = 0x90;
    auto code = SerialBootCode(text);
    std::memcpy(&sector0[0x3E], code.data(), code.size());
    sector0[510] = 0x55;
    sector0[511] = 0xAA;
}

// Boots the image as a CD and answers what the first serial port received.
std::string BootInEmulator(const fs::path& image, const fs::path& log) {
    auto r = kelotest::RunTool("timeout 60 qemu-system-x86_64 -nographic -net none -m 32 "
                               "-no-reboot -monitor none -boot d -cdrom " +
                               kelotest::Quote(image.string()) +
                               " -serial file:" + kelotest::Quote(log.string()) +
                               " -device isa-debug-exit,iobase=0xf4,iosize=0x04 </dev/null");
    // The boot code's exit value 0 makes the emulator answer 1.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    return kelotest::ReadFileText(log);
}

struct ElToritoEntry {
    std::string emulation;
    std::string partitionType; // the entry's system type, as "0x01"
    long lba = -1;
    long blocks = -1;
};

ElToritoEntry ReportElTorito(const fs::path& image, std::string* report) {
    auto r = kelotest::RunTool(ToolEnv() + "xorriso -indev " + kelotest::Quote(image.string()) +
                               " -report_el_torito plain 2>&1");
    *report = r.output;
    ElToritoEntry e;
    std::smatch m;
    static const std::regex img(
        R"(El Torito boot img :\s+1\s+BIOS\s+y\s+(\S+)\s+0x[0-9a-f]+\s+(0x[0-9a-f]+)\s+\d+\s+(\d+))");
    static const std::regex blocks(R"(El Torito img blks :\s+1\s+(\d+))");
    if (std::regex_search(r.output, m, img)) {
        e.emulation = m[1];
        e.partitionType = m[2];
        e.lba = std::stol(m[3]);
    }
    if (std::regex_search(r.output, m, blocks))
        e.blocks = std::stol(m[1]);
    return e;
}

class MkIsoBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "src");
        kelotest::WriteFileText(dir / "src/readme.txt", "a bootable disc\n");
    }
    std::string Make(const std::string& options, const fs::path& image) {
        std::string output;
        int rc = RunMkIso(options + " -o " + kelotest::Quote(image.string()) + " " +
                              kelotest::Quote((dir / "src").string()),
                          &output);
        EXPECT_EQ(rc, 0) << output;
        return output;
    }
    kelotest::TempDir dir;
};

} // namespace

TEST_F(MkIsoBootTest, FloppyEmulationImageBoots) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("7zz");
    std::vector<unsigned char> floppy(1474560, 0);
    PutBootCode(floppy, "KELO FLOPPY BOOT OK\r\n");
    kelotest::WriteFileBytes(dir / "floppy.img", floppy.data(), floppy.size());
    fs::path image = dir / "floppy.iso";
    Make("--boot " + kelotest::Quote((dir / "floppy.img").string()) + " --boot-media 2", image);

    std::string report;
    ElToritoEntry entry = ReportElTorito(image, &report);
    EXPECT_EQ(entry.emulation, "fd1.4") << report;
    EXPECT_EQ(entry.blocks, 720) << report;
    EXPECT_NE(report.find("El Torito catalog  : 20  1"), std::string::npos) << report;
    EXPECT_NE(report.find("0x07c0"), std::string::npos) << report;
    // The catalog points at the image, byte for byte.
    auto first = ReadSector(image, entry.lba);
    EXPECT_EQ(0, std::memcmp(first.data(), floppy.data(), 2048));
    auto r = kelotest::RunTool(ToolEnv() + "7zz l " + kelotest::Quote(image.string()));
    EXPECT_NE(r.output.find("1474560  [BOOT]/Boot-1.44M.img"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("readme.txt"), std::string::npos) << r.output;

    if (!kelotest::HaveTool("qemu-system-x86_64"))
        GTEST_SKIP() << "qemu-system-x86_64 is not installed";
    std::string serial = BootInEmulator(image, dir / "serial.log");
    EXPECT_NE(serial.find("KELO FLOPPY BOOT OK"), std::string::npos) << serial;
}

// Mended: a floppy emulation over an image of another size and a media type El Torito does not
// define were written without a word.
TEST_F(MkIsoBootTest, WhatCannotBootIsRefusedWithAMessage) {
    std::vector<unsigned char> small(1000000, 0);
    PutBootCode(small, "NEVER\r\n");
    kelotest::WriteFileBytes(dir / "small.img", small.data(), small.size());
    kelotest::WriteFileText(dir / "empty.img", "");
    struct Case {
        const char* options;
        const char* message;
        bool saved; // a boot compilation file refuses it as well
        const char* image = "small.img";
    };
    const Case cases[] = {
        {"--boot-media 2",
         "holds 1000000 bytes; the floppy emulation of --boot-media 2 needs exactly 1474560",
         false},
        {"--boot-media 7", "--boot-media 7 is no El Torito media type", false},
        // Mended: the catalog's 16-bit fields, in the image and in a saved compilation, kept
        // the low bits of larger values.
        {"--boot-media 0 --sector-count 70000",
         "--sector-count 70000 does not fit the boot catalog's 16-bit field", true},
        {"--boot-media 0 --load-segment 0x10000",
         "--load-segment 65536 does not fit the boot catalog's 16-bit field", true},
        {"--boot-media 0 --sector-count -1",
         "--sector-count -1 does not fit the boot catalog's 16-bit field", true},
        // Mended: an empty image was "could not be read" (no emulation) or became a disk with
        // an empty partition (hard disk).
        {"--boot-media 0", "empty.img is empty", false, "empty.img"},
        {"--boot-media 4", "empty.img is empty", false, "empty.img"},
    };
    for (const Case& c : cases) {
        for (const fs::path& made : {dir / "refused.iso", dir / "refused.kdb"}) {
            const bool save = made.extension() == ".kdb";
            if (save && !c.saved)
                continue;
            std::string output;
            EXPECT_EQ(RunMkIso(std::string(c.options) + " --boot " +
                                   kelotest::Quote((dir / c.image).string()) +
                                   (save ? " --save-compilation " : " -o ") +
                                   kelotest::Quote(made.string()) + " " +
                                   kelotest::Quote((dir / "src").string()),
                               &output),
                      1)
                << c.options << " " << made;
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
            EXPECT_FALSE(fs::exists(made)) << c.options;
        }
    }
    // Mended: a compilation file other than a boot compilation was saved without the boot
    // image, without a word.
    for (const char* other : {"plain.kdi", "hybrid.kdh"}) {
        std::string output;
        const fs::path saved = dir / other;
        EXPECT_EQ(RunMkIso("--boot " + kelotest::Quote((dir / "small.img").string()) +
                               " --boot-media 0 --save-compilation " +
                               kelotest::Quote(saved.string()) + " " +
                               kelotest::Quote((dir / "src").string()),
                           &output),
                  1)
            << other;
        EXPECT_NE(output.find("--boot makes a bootable disc only in a boot compilation (.kdb)"),
                  std::string::npos)
            << output;
        EXPECT_FALSE(fs::exists(saved)) << other;
    }
}

// Mended: a number was read up to its first character that was none, so a load segment typed
// in hex as the program shows it, 07C0, went onto the disc as 7, and a count past the int's
// range as its low bits.
TEST_F(MkIsoBootTest, BootNumbersAreTakenWholeOrRefused) {
    KELO_REQUIRE_TOOL("xorriso");
    std::vector<unsigned char> sector(2048, 0);
    PutBootCode(sector, "NEVER\r\n");
    kelotest::WriteFileBytes(dir / "boot.img", sector.data(), sector.size());
    const std::pair<const char*, const char*> cases[] = {
        {"--load-segment 07C0", "--load-segment needs a number from "},
        {"--sector-count 4x", "--sector-count needs a number from "},
        {"--sector-count 4294967297", "--sector-count needs a number from "},
        {"--boot-media \"\"", "--boot-media needs a number from "},
    };
    for (const auto& [options, message] : cases) {
        std::string output;
        const fs::path image = dir / "refused.iso";
        EXPECT_EQ(RunMkIso(std::string(options) + " --boot " +
                               kelotest::Quote((dir / "boot.img").string()) + " -o " +
                               kelotest::Quote(image.string()) + " " +
                               kelotest::Quote((dir / "src").string()),
                           &output),
                  2)
            << options;
        EXPECT_NE(output.find(message), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(image)) << options;
    }
    std::string report;
    Make("--boot " + kelotest::Quote((dir / "boot.img").string()) +
             " --boot-media 0 --load-segment 0x7C0 --sector-count 4",
         dir / "taken.iso");
    ReportElTorito(dir / "taken.iso", &report);
    EXPECT_NE(report.find("none  0x07c0  0x06      4"), std::string::npos) << report;
}

// Mended: the generator's warning about a hard-disk image whose boot sector names no FAT type
// (here a whole disk with its own partition table, which the emulated disk's record would start
// as a partition) went with the run's records, unsaid, and the disc seemed fine.
TEST_F(MkIsoBootTest, AHardDiskImageWithoutAFatTypeIsWarnedOfOnce) {
    std::vector<unsigned char> disk(1 << 20, 0);
    disk[446] = 0x80;
    disk[446 + 4] = 0x0C;
    disk[446 + 8] = 0x08; // from sector 2048
    disk[510] = 0x55;
    disk[511] = 0xAA;
    kelotest::WriteFileBytes(dir / "disk.img", disk.data(), disk.size());
    const std::string boot =
        "--boot-media 4 --boot " + kelotest::Quote((dir / "disk.img").string());
    const fs::path saved = dir / "disk.kdb";
    std::string output;
    ASSERT_EQ(RunMkIso(boot + " --save-compilation " + kelotest::Quote(saved.string()) + " " +
                           kelotest::Quote((dir / "src").string()),
                       &output),
              0)
        << output;
    // The folder road, and the compilation file's road through the burn routine.
    for (const std::string& road : {boot + " " + kelotest::Quote((dir / "src").string()),
                                    "--from-compilation " + kelotest::Quote(saved.string())}) {
        const fs::path image = dir / "disk.iso";
        fs::remove(image);
        ASSERT_EQ(RunMkIso(road + " -o " + kelotest::Quote(image.string()), &output), 0) << output;
        const std::string warning = "KeloMkIso: warning: ";
        const size_t first = output.find(warning);
        ASSERT_NE(first, std::string::npos) << road << "\n" << output;
        EXPECT_NE(output.find("The boot image's boot sector names no FAT type", first),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find(warning, first + 1), std::string::npos) << output;
        EXPECT_TRUE(fs::exists(image)) << road;
    }
}

// Hard-disk emulation: the item wraps a FAT partition image into a whole disk with a master boot
// record whose program loads the partition's boot sector.
TEST_F(MkIsoBootTest, HardDiskEmulationImageHasADiskGeometryAndBoots) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("mformat");
    KELO_REQUIRE_TOOL("sfdisk");
    fs::path fat = dir / "fat.img";
    auto r = kelotest::RunTool("mformat -i " + kelotest::Quote(fat.string()) + " -C -f 1440 ::");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    kelotest::WriteFileText(dir / "hello.txt", "hello from the partition\n");
    r = kelotest::RunTool("mcopy -i " + kelotest::Quote(fat.string()) + " " +
                          kelotest::Quote((dir / "hello.txt").string()) + " ::HELLO.TXT");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto bytes = kelotest::ReadFileBytes(fat);
    ASSERT_EQ(bytes.size(), 1474560u);
    PutBootCode(bytes, "KELO DISK BOOT OK\r\n");
    kelotest::WriteFileBytes(fat, bytes.data(), bytes.size());

    fs::path image = dir / "hd.iso";
    Make("--boot " + kelotest::Quote(fat.string()) + " --boot-media 4 --load-segment 0", image);
    std::string report;
    ElToritoEntry entry = ReportElTorito(image, &report);
    EXPECT_EQ(entry.emulation, "hd") << report;
    EXPECT_EQ(entry.partitionType, "0x01") << report; // FAT12, as the master boot record says
    EXPECT_NE(report.find("El Torito hdsiz/512:   1  4096"), std::string::npos) << report;
    ASSERT_GT(entry.lba, 0) << report;

    // The emulated disk as the BIOS sees it.
    fs::path disk = dir / "disk.img";
    r = kelotest::RunTool("dd if=" + kelotest::Quote(image.string()) +
                          " of=" + kelotest::Quote(disk.string()) +
                          " bs=2048 skip=" + std::to_string(entry.lba) + " count=1024 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = kelotest::RunTool("sfdisk -d " + kelotest::Quote(disk.string()));
    EXPECT_NE(r.output.find("start=          32, size=        4064, type=1, bootable"),
              std::string::npos)
        << r.output;
    std::string partition = kelotest::Quote(disk.string() + "@@16384");
    r = kelotest::RunTool("mtype -i " + partition + " ::HELLO.TXT");
    EXPECT_EQ(r.output, "hello from the partition\n");
    r = kelotest::RunTool("minfo -i " + partition + " ::");
    EXPECT_NE(r.output.find("sectors per track: 32"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("heads: 64"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("hidden sectors: 32"), std::string::npos) << r.output;

    if (!kelotest::HaveTool("qemu-system-x86_64"))
        GTEST_SKIP() << "qemu-system-x86_64 is not installed";
    std::string serial = BootInEmulator(image, dir / "serial.log");
    EXPECT_NE(serial.find("KELO DISK BOOT OK"), std::string::npos) << serial;
}
