// The MPEG part of a Video-CD: adding files at positions, the 99-track limit, the items' track
// descriptions, sizes and reading, and the refusal of files that are no MPEG-1 system streams.
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/tests/VcdTestSupport.h"
#include "base/PFile.h"
#include "interfaces/Capabilities.h"
#include "platform/afx/wnd/CWinApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a CMPEGDoc against small files generated in a temporary folder and reads the result back
// from the list, its items and their open files. The fixture puts a hook in place of the message
// boxes and collects their texts in m_messages. AddFile's return value does not tell whether a
// file went in, so the tests read it together with the track count and the collected messages.
// Each test gets its own folder, document and message list.
class MpegDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
            m_messages.push_back(static_cast<LPCSTR>(box.text));
            return IDOK;
        });
    }
    // The hook holds a pointer to this fixture, so it has to go before the fixture does; a box
    // raised later would write into a destroyed vector.
    void TearDown() override { AfxSetMessageBoxHook(nullptr); }

    // Follows the list's own links instead of indexes, so a comparison of titles also checks the
    // order in which the tracks are chained. The cast relies on the list holding CVCDMpegItem
    // tracks alone.
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (CTrack* t = m_doc.GetFirstTrack(); t; t = m_doc.GetNextTrack(t))
            titles.push_back(static_cast<LPCSTR>(static_cast<CVCDMpegItem*>(t)->m_strTitle));
        return titles;
    }
    // Counts from 0, while AddFile's positions count from 1: the file added at position 1 is
    // Item(0).
    CVCDMpegItem* Item(int i) { return m_doc.GetCompilation()->GetAt(i); }

    // Members are destroyed in reverse order, so the document goes before the folder in which its
    // files lie.
    kelotest::TempDir m_dir;
    CMPEGDoc m_doc;
    std::vector<std::string> m_messages;
};

TEST_F(MpegDocTest, FilesGoInAtTheirPositions) {
    const std::string a = vcdtest::MakeStream(m_dir, "a.mpg", 5000);
    const std::string b = vcdtest::MakeStream(m_dir, "b.mpg", 5000);
    const std::string c = vcdtest::MakeStream(m_dir, "c.mpg", 5000);
    const std::string first = vcdtest::MakeStream(m_dir, "first.mpg", 5000);
    const std::string last = vcdtest::MakeStream(m_dir, "last.mpg", 5000);

    EXPECT_TRUE(m_doc.AddFile(7, a.c_str())); // an empty list appends, whatever the position
    EXPECT_TRUE(m_doc.AddFile(2, b.c_str()));
    EXPECT_TRUE(m_doc.AddFile(3, c.c_str()));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a.mpg", "b.mpg", "c.mpg"}));
    EXPECT_TRUE(m_doc.AddFile(1, first.c_str()));
    // The list holds four files here, so 5 is the position just behind the last one and still
    // appends.
    EXPECT_TRUE(m_doc.AddFile(5, last.c_str()));
    EXPECT_EQ(Titles(),
              (std::vector<std::string>{"first.mpg", "a.mpg", "b.mpg", "c.mpg", "last.mpg"}));
    // A position the list refuses adds nothing and is no failure.
    EXPECT_TRUE(m_doc.AddFile(0, a.c_str()));
    // With five files, 6 would append; 9 leaves a gap and is refused like 0, also without a
    // message.
    EXPECT_TRUE(m_doc.AddFile(9, a.c_str()));
    EXPECT_EQ(m_doc.GetTrackCount(), 5);

    CTrack* lastTrack = Item(4);
    EXPECT_EQ(m_doc.GetNextTrack(lastTrack), nullptr);
    EXPECT_EQ(lastTrack->GetNext(), nullptr);
    EXPECT_EQ(Item(1)->GetNext(), Item(2));
    EXPECT_EQ(m_doc.GetNextTrack(nullptr), nullptr);
    EXPECT_STREQ(Item(0)->GetName(), "MPEG ITEM");
    EXPECT_TRUE(Item(0)->IsKind(kTrackMpeg));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MpegDocTest, TheHundredthFileIsRefusedWithTheMessage) {
    const std::string path = vcdtest::MakeStream(m_dir, "clip.mpg", 3000);
    for (int i = 0; i < kMaxMpegTracks; ++i)
        ASSERT_TRUE(m_doc.AddFile(i + 1, path.c_str()));
    // Position 1 is a valid one, so only the limit can be the reason for the refusal. The 99 adds
    // before it also show that the same file may be listed repeatedly.
    EXPECT_FALSE(m_doc.AddFile(1, path.c_str()));
    EXPECT_EQ(m_doc.GetTrackCount(), 99);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "The maximum number of entries in the audio compilation is 99!");
}

// The block count is the byte size divided by 2352, rounded down: 2352000 bytes give 1000 blocks,
// and 2000 bytes give 0, though the item still keeps the 2000 as its file size.
TEST_F(MpegDocTest, TheDescriptionCountsWholeBlocksBehindAPauseOf150) {
    const struct {
        long bytes;
        LONG blocks;
    } cases[] = {{2352000, 1000}, {2000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        CMPEGDoc doc;
        const std::string path =
            vcdtest::MakeStream(m_dir, "s" + std::to_string(c.bytes) + ".mpg", c.bytes);
        ASSERT_TRUE(doc.AddFile(1, path.c_str()));
        TRACKINFO info;
        CVCDMpegItem* item = doc.GetCompilation()->GetAt(0);
        ASSERT_EQ(item->GetTrackInfo(&info), 0);
        EXPECT_EQ(info.nSize, 512);
        EXPECT_EQ(info.control, 4);
        EXPECT_EQ(info.sourceMode, TRM_DATA_RAW_MODE2);
        EXPECT_EQ(info.writeMode, TRM_DATA_MODE2_2336);
        EXPECT_EQ(info.blockSize, 2352);
        EXPECT_EQ(info.indexCount, 2);
        EXPECT_EQ(info.indexLength[0], 150);
        EXPECT_EQ(info.indexLength[1], c.blocks);
        EXPECT_EQ(item->GetPause(), 150);
        EXPECT_EQ(item->m_nFileSize, c.bytes);
    }
}

// Two files of 1176 bytes make 2352 bytes, which is one block. Dividing each file by itself would
// round both down and give 0.
TEST_F(MpegDocTest, SizesAreSummedInBytesAndDividedOnce) {
    const std::string path = vcdtest::MakeStream(m_dir, "half.mpg", 1176);
    ASSERT_TRUE(m_doc.AddFile(1, path.c_str()));
    ASSERT_TRUE(m_doc.AddFile(2, path.c_str()));
    int bytes = 0;
    int blocks = 0;
    EXPECT_EQ(m_doc.GetSizeInBytes(&bytes), 0);
    EXPECT_EQ(bytes, 2352);
    EXPECT_EQ(m_doc.GetSizeInBlocks(&blocks), 0);
    EXPECT_EQ(blocks, 1);
}

TEST_F(MpegDocTest, OpenRewindsAndCloseKeepsTheFileOpen) {
    const std::string path = vcdtest::MakeStream(m_dir, "read.mpg", 5000);
    ASSERT_TRUE(m_doc.AddFile(1, path.c_str()));
    CVCDMpegItem* item = Item(0);
    const std::vector<unsigned char> file = kelotest::ReadFileBytes(path);
    // The second round must read the same first 100 bytes; without the rewind in Open it would go
    // on at byte 100.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(item->Open(), 0);
        std::vector<unsigned char> got(100);
        unsigned n = 0;
        ASSERT_EQ(item->Read(got.data(), 100, &n), 0);
        EXPECT_EQ(n, 100u);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin()));
        EXPECT_EQ(item->Close(), 0);
    }
    // The caller owns the file that OpenFile returns. This and the size are asked for after Close,
    // when the item must still be able to answer.
    std::unique_ptr<PFile> own(item->OpenFile());
    ASSERT_NE(own, nullptr);
    int size = 0;
    EXPECT_EQ(item->GetFileSize(&size), 0);
    EXPECT_EQ(size, 5000);
}

// Whatever is not an MPEG-1 system stream whose packs fit a Video-CD sector is named in a
// message and left out; the files after it still go in.
TEST_F(MpegDocTest, FilesThatAreNoMpeg1SystemStreamAreNamedAndLeftOut) {
    std::vector<std::uint8_t> mpeg2 = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04,
                                       0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    std::vector<std::uint8_t> elementary = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0x13};
    std::vector<std::uint8_t> text(3000, 'x');
    // Each use of tmp.mpg is read into memory before the next MakeStream writes that name again.
    std::vector<std::uint8_t> bigPack =
        kelotest::ReadFileBytes(vcdtest::MakeStream(m_dir, "tmp.mpg", 3000));
    // Bytes 16 and 17 hold the packet length, high byte first. 09 02 (2306) becomes 0A 02 (2562),
    // and behind the 18 bytes before its data the packet ends at 2580 instead of 2324.
    bigPack[16] = 0x0A; // the first packet now runs 256 bytes past the end of a sector
    // Two packs of padding: an MPEG-1 system stream with nothing to play.
    std::vector<std::uint8_t> padding =
        kelotest::ReadFileBytes(vcdtest::MakeStream(m_dir, "tmp.mpg", 2 * 2324));
    // Byte 15 of a pack is its packet's id, so the loop changes bytes 15 and 2339. A pack left as
    // it was would still count as something to play.
    for (std::size_t id = 15; id < padding.size(); id += 2324)
        padding[id] = 0xBE;
    std::vector<std::uint8_t> junk = {'J', 'U', 'N', 'K'};
    const std::vector<std::uint8_t> stream =
        kelotest::ReadFileBytes(vcdtest::MakeStream(m_dir, "tmp.mpg", 3000));
    // A whole valid stream follows the four bytes, so the refusal shows that the check does not
    // search ahead for the first pack.
    junk.insert(junk.end(), stream.begin(), stream.end());
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"dvd.vob", mpeg2, "'dvd.vob' is an MPEG-2 program stream, not an MPEG-1 system stream."},
        {"video.m1v", elementary,
         "'video.m1v' is an MPEG video stream without system layer, not an MPEG-1 system "
         "stream."},
        {"notes.txt", text, "'notes.txt' is not an MPEG-1 system stream."},
        {"empty.mpg", {}, "'empty.mpg' is empty."},
        {"big.mpg", bigPack, "'big.mpg' has packs larger than a Video-CD sector holds."},
        {"padding.mpg", padding, "'padding.mpg' holds neither video nor audio."},
        {"junk.mpg", junk, "'junk.mpg' has other bytes before its first MPEG-1 pack."},
    };
    const std::string good = vcdtest::MakeStream(m_dir, "good.mpg", 5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        const std::string path = vcdtest::WriteBytes(m_dir, c.name, c.bytes);
        // A file left out still returns true, so a caller adding several goes on with the next;
        // the message and the unchanged count tell of the refusal.
        EXPECT_TRUE(m_doc.AddFile(1, path.c_str()));
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], c.message);
    }
    EXPECT_EQ(m_doc.GetTrackCount(), 0);
    // Files that were left out must not mark the document as changed.
    EXPECT_FALSE(m_doc.IsModified());
    // A name that finds nothing is passed over without a word.
    m_messages.clear();
    EXPECT_TRUE(m_doc.AddFile(1, (m_dir / "gone.mpg").c_str()));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_doc.AddFile(1, good.c_str()));
    EXPECT_EQ(m_doc.GetTrackCount(), 1);
}

} // namespace
