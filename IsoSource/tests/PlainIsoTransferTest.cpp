// The folder tool's plain-image transfer: what it does with files that cannot be opened, that
// end before their size, and that lie on long paths.
#include "IsoSource/mkiso/PlainIsoTransfer.h"
#include "IsoSource/BootImageItem.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "platform/win32/Volume.h"
#include "testing/TestCompilation.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

// A file item whose data is a file on disk (or nothing), with the size the directory records.
class CDiskItem : public CTestFile {
public:
    CDiskItem(const std::string& name, std::string path, int size)
        : CTestFile(name, ""), m_path(std::move(path)) {
        sizeOverride = size;
    }
    PFile* OpenData() override {
        if (m_path.empty())
            return nullptr;
        return new WinPFile(LiteralPath(m_path).c_str(), kPFileRead);
    }

private:
    std::string m_path;
};

std::string Pattern(size_t size, int seed) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) >> 3);
    return bytes;
}

class PlainIsoTransferTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }

    // Writes one file as the generator does (its size rounded up to whole sectors) and
    // answers IsoWriteFile's result; the image is in `image` afterwards.
    int WriteOne(CPlainIsoTransfer& transfer, CIsoFileItem* item, int size) {
        const unsigned long bytes = (static_cast<unsigned long>(size) + 2047) / 2048 * 2048;
        EXPECT_EQ(transfer.IsoStartTrack(0, bytes, 0, 0), 0);
        int result = transfer.IsoWriteFile(item, 1, bytes, nullptr, 0, bytes);
        transfer.IsoEndTrack(result, nullptr);
        return result;
    }

    kelotest::TempDir dir;
    std::string image = (dir / "image.iso").string();
};

} // namespace

// Mended: "N files could not be opened; written as zeros" named none of them.
TEST_F(PlainIsoTransferTest, FilesThatCannotBeOpenedAreNamedAndWrittenAsZeros) {
    const std::string missing = (dir / "gone" / "report.txt").string();
    CDiskItem vanished("report.txt", missing, 100);
    CDiskItem noObject("no-object.bin", "", 100);
    CPlainIsoTransfer transfer(image, false);
    EXPECT_EQ(WriteOne(transfer, &vanished, 100), 0);
    EXPECT_EQ(WriteOne(transfer, &noObject, 100), 0);
    EXPECT_EQ(transfer.GetFilesNotOpened(), (std::vector<std::string>{missing, "no-object.bin"}));
    EXPECT_EQ(kelotest::ReadFileText(image), std::string(2048, '\0'));
    EXPECT_EQ(transfer.GetShortFile(), "");
}

// Mended: a file that ended before its size while it was copied was padded with zeros and the
// run reported success. Files from 1 MB on go through the kernel's copy, smaller ones through
// the buffer; both roads tell.
TEST_F(PlainIsoTransferTest, AFileThatEndsBeforeItsSizeFailsTheCopyAndIsNamed) {
    struct Case {
        const char* what;
        size_t onDisk;
        int recorded;
        int result;
    };
    const size_t mb = 1u << 20;
    const Case cases[] = {
        {"small, whole", 3000, 3000, 0},
        {"small, short by one byte", 2999, 3000, CPlainIsoTransfer::kShortSource},
        {"small, empty now", 0, 3000, CPlainIsoTransfer::kShortSource},
        {"large, whole", mb + 100, static_cast<int>(mb + 100), 0},
        {"large, short", mb + 100, static_cast<int>(mb + 5000), CPlainIsoTransfer::kShortSource},
        {"large, short inside its last sector", mb + 100, static_cast<int>(mb + 101),
         CPlainIsoTransfer::kShortSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir / "source.bin").string();
        const std::string contents = Pattern(c.onDisk, 7);
        kelotest::WriteFileText(path, contents);
        CDiskItem item("source.bin", path, c.recorded);
        CPlainIsoTransfer transfer(image, false);
        EXPECT_EQ(WriteOne(transfer, &item, c.recorded), c.result);
        EXPECT_EQ(transfer.GetShortFile(), c.result ? path : "");
        EXPECT_TRUE(transfer.GetFilesNotOpened().empty());
        if (c.result == 0) {
            const std::string written = kelotest::ReadFileText(image);
            EXPECT_EQ(written.substr(0, contents.size()), contents);
            EXPECT_EQ(written.substr(contents.size()),
                      std::string(written.size() - contents.size(), '\0'));
        }
    }
}

// Mended: a boot image cut after the layout had sized it was written whole, its lost bytes as
// zeros, and the run said nothing: the boot image item's assembled data read short data as
// zeros. Now its read ends where the image does, and the run fails naming the boot image.
TEST_F(PlainIsoTransferTest, ABootImageCutAfterTheLayoutFailsTheRun) {
    struct Case {
        unsigned char media;
        size_t before, after;
    };
    const Case cases[] = {
        {kBootMediaNone, 5000, 4999},
        {kBootMediaNone, 5000, 0},
        {kBootMediaNone, 2u << 20, 1u << 20}, // streamed rather than buffered
        {kBootMediaHardDisk, 64 * 1024, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.media) + " " + std::to_string(c.after));
        const std::string path = (dir / "boot.img").string();
        kelotest::WriteFileText(path, Pattern(c.before, 3));
        WinPFile file(LiteralPath(path).c_str(), kPFileRead);
        const unsigned char entry[32] = {0x88, c.media};
        CBootImageItem item(&file, entry, "", true);
        ASSERT_EQ(item.GetErrorState(), 0);
        // Readers that name their source (the burn road's records) name the user's image.
        std::unique_ptr<PFile> data(item.OpenData());
        char name[260] = "";
        EXPECT_EQ(MapDosPath(data->GetName(name)), path);
        fs::resize_file(path, c.after);
        // The burn road compares this size with the one the layout gave the item: it ends
        // with the image (behind the record and gap of 32 sectors of an emulated hard disk).
        int now = 0;
        ASSERT_EQ(data->GetSize(&now), 0);
        EXPECT_EQ(now, (c.media == kBootMediaHardDisk ? 32 * 512 : 0) + static_cast<int>(c.after));
        CPlainIsoTransfer transfer(image, false);
        EXPECT_EQ(WriteOne(transfer, &item, item.GetSize()), CPlainIsoTransfer::kShortSource);
        EXPECT_EQ(transfer.GetShortFile(), "BOOTIMAGE");
        EXPECT_NE(transfer.GetFailure().find("changed while the image was written"),
                  std::string::npos)
            << transfer.GetFailure();
    }
}

// Mended: a file of 1 MB or more was copied from its path cut at 259 bytes, so another file's
// bytes went onto the disc.
TEST_F(PlainIsoTransferTest, LargeFilesOnLongPathsAreCopiedFromTheirWholePath) {
    const fs::path folder = dir / std::string(200, 'f');
    fs::create_directories(folder);
    const std::string longPath = (folder / (std::string(200, 'r') + ".bin")).string();
    ASSERT_GT(longPath.size(), 259u);
    const std::string contents = Pattern((1u << 20) + 333, 1);
    kelotest::WriteFileText(longPath, contents);
    // The decoy lies where the cut path points.
    const std::string cut = longPath.substr(0, 259);
    ASSERT_EQ(fs::path(cut).parent_path(), folder);
    kelotest::WriteFileText(cut, Pattern(contents.size(), 2));

    CDiskItem item("long.bin", longPath, static_cast<int>(contents.size()));
    CPlainIsoTransfer transfer(image, false);
    ASSERT_EQ(WriteOne(transfer, &item, static_cast<int>(contents.size())), 0);
    EXPECT_TRUE(kelotest::ReadFileText(image).substr(0, contents.size()) == contents)
        << "the image holds another file's bytes";
}
