// The clipboard block of audio tracks: two tracks against the bytes the format fixes, a paste
// that keeps the block's order and selects what it added, blocks from other processes that are
// damaged refused whole, and the check that finds a track whose file went or changed.
#include "Kelo/compilations/audio/AudioClipboard.h"
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "platform/afx/wnd/CWinApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace audiodoc;
using Bytes = std::vector<BYTE>;

namespace {

CAudioListEntry* AddTrack(CAudioDoc& doc, const char* folder, const char* name, const char* title,
                          DWORD length, WORD pause) {
    auto* entry = new CAudioListEntry(doc.GetFolders().AddPath(folder, 1), name);
    entry->m_strTitle = title;
    entry->m_dwLength = length;
    entry->m_wPause = pause;
    doc.GetTracks().InsertEntry(-1, entry);
    return entry;
}

std::vector<std::string> Titles(CAudioDoc& doc) {
    std::vector<std::string> titles;
    for (int i = 0; i < doc.GetTracks().GetSize(); ++i)
        titles.push_back(doc.GetTracks().GetEntry(i)->m_strTitle.Str());
    return titles;
}

// clang-format off
const Bytes kTwoTracks = {
    0x02, 0x00,                                          // two tracks
    0x04, 0x00, '\\', 'm', '\\', 0,                      // folder
    0x06, 0x00, 'a', '.', 'w', 'a', 'v', 0,              // name
    0x04, 0x00, 'O', 'n', 'e', 0,                        // title
    0x0D, 0x00, 'D', 'E', 'A', '1', '2', '9', '9', '1', '2', '3', '4', '5', 0,
    0x90, 0x01, 0x00, 0x00,                              // 400 blocks
    0x96, 0x00,                                          // pause 150
    0x01, 0x00, 0x00, 0x00,                              // index count word
    0x00, 0x00, 0x00, 0x00,                              // copy not permitted
    0x00, 0x00, 0x00, 0x00,                              // no preemphasis
    0x00, 0x00, 0x00, 0x00,                              // reserved
    0x04, 0x00, '\\', 'm', '\\', 0,
    0x07, 0x00, 'b', '.', 'f', 'l', 'a', 'c', 0,
    0x04, 0x00, 'T', 'w', 'o', 0,
    0x01, 0x00, 0,                                       // no ISRC
    0x2C, 0x01, 0x00, 0x00,                              // 300 blocks
    0x4B, 0x00,                                          // pause 75
    0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00,                              // copy permitted
    0x01, 0x00, 0x00, 0x00,                              // preemphasis
    0x00, 0x00, 0x00, 0x00,
    0, 0, 0, 0, 0, 0,                                    // 38 + texts per track: 4 spare each
};
// clang-format on

class AudioClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
            m_messages.push_back(box.text.Str());
            return IDOK;
        });
    }
    void TearDown() override { AfxSetMessageBoxHook(nullptr); }

    CAudioDoc m_doc;
    std::vector<std::string> m_messages;
};

TEST_F(AudioClipboardTest, TwoTracksMakeTheGoldenBlock) {
    CAudioListEntry* one = AddTrack(m_doc, "\\m\\", "a.wav", "One", 400, 150);
    one->m_strISRC = "DEA129912345";
    one->m_dwIndexCount = 1;
    CAudioListEntry* two = AddTrack(m_doc, "\\m\\", "b.flac", "Two", 300, 75);
    two->m_bCopyPermitted = 1;
    two->m_bPreemphasis = 1;
    EXPECT_EQ(MakeAudioClipboardBlock(m_doc, {one, two}), kTwoTracks);

    // Read back, the records carry every field.
    std::vector<CAudioClipRecord> records;
    ASSERT_TRUE(ReadAudioClipboardBlock(kTwoTracks.data(), kTwoTracks.size(), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].folder, "\\m\\");
    EXPECT_EQ(records[0].isrc, "DEA129912345");
    EXPECT_EQ(records[0].length, 400u);
    EXPECT_EQ(records[0].pause, 150);
    EXPECT_EQ(records[1].name, "b.flac");
    EXPECT_EQ(records[1].copyPermitted, 1u);
    EXPECT_EQ(records[1].preemphasis, 1u);
}

TEST_F(AudioClipboardTest, APasteKeepsTheOrderAndSelectsOnlyWhatItAdded) {
    for (const char* title : {"A", "B", "C", "D"})
        AddTrack(m_doc, "\\m\\", (std::string(title) + ".wav").c_str(), title, 300, 150);
    CAudioList& tracks = m_doc.GetTracks();
    tracks.GetEntry(0)->m_bSelected = 1;
    const Bytes block = MakeAudioClipboardBlock(
        m_doc, {tracks.GetEntry(1), tracks.GetEntry(2), tracks.GetEntry(3)});
    std::vector<CAudioClipRecord> records;
    ASSERT_TRUE(ReadAudioClipboardBlock(block.data(), block.size(), records));
    EXPECT_EQ(PasteAudioRecords(m_doc, records, 0), 3);
    EXPECT_EQ(Titles(m_doc), (std::vector<std::string>{"B", "C", "D", "A", "B", "C", "D"}));
    for (int i = 0; i < tracks.GetSize(); ++i)
        EXPECT_EQ(tracks.GetEntry(i)->m_bSelected, i < 3 ? 1u : 0u) << i;
    // The pasted tracks name the same file in the same folder.
    EXPECT_EQ(tracks.GetEntry(0)->m_pFolder, tracks.GetEntry(4)->m_pFolder);
    EXPECT_EQ(tracks.GetEntry(0)->m_strFileName, "B.wav");
}

TEST_F(AudioClipboardTest, APasteStopsAtNinetyNineTracks) {
    for (int i = 0; i < kMaxAudioTracks - 1; ++i)
        AddTrack(m_doc, "\\m\\", "x.wav", "x", 300, 150);
    std::vector<CAudioClipRecord> records;
    ASSERT_TRUE(ReadAudioClipboardBlock(kTwoTracks.data(), kTwoTracks.size(), records));
    EXPECT_EQ(PasteAudioRecords(m_doc, records, -1), 1);
    EXPECT_EQ(m_doc.GetTracks().GetSize(), kMaxAudioTracks);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "The maximum number of entries in the audio compilation is 99!");
}

// Blocks from another process: each damage refuses the whole block, however much of it reads.
TEST_F(AudioClipboardTest, ADamagedBlockIsRefusedWhole) {
    auto with = [](std::size_t at, std::vector<BYTE> bytes) {
        Bytes b = kTwoTracks;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            b[at + i] = bytes[i];
        return b;
    };
    const struct {
        const char* what;
        Bytes block;
    } cases[] = {
        {"empty", {}},
        {"no track", {0, 0}},
        {"more tracks than the bytes hold", with(0, {0xFF, 0xFF})},
        {"a third track that is not there", with(0, {3})},
        {"cut inside the second record", Bytes(kTwoTracks.begin(), kTwoTracks.begin() + 90)},
        {"a name longer than the block", with(8, {0xFF, 0x7F})},
        {"a name without its zero", with(15, {'x'})},
        {"a zero inside a name", with(11, {0})},
        {"an empty name", with(8, {1, 0, 0})},
        {"an ISRC of thirteen characters", with(22, {0x0E})},
    };
    for (const auto& c : cases) {
        std::vector<CAudioClipRecord> records(1);
        EXPECT_FALSE(ReadAudioClipboardBlock(c.block.data(), c.block.size(), records)) << c.what;
        EXPECT_TRUE(records.empty()) << c.what;
    }
}

// A track whose file went, or whose file no longer has the length it was added with, is what
// Write CD names instead of writing.
TEST_F(AudioClipboardTest, TheFileCheckFindsAVanishedOrChangedSource) {
    kelotest::TempDir dir;
    const std::string a = MakeWav(dir, "a.wav", 588 * 300, 1);
    const std::string b = MakeWav(dir, "b.wav", 588 * 320, 2);
    ASSERT_FALSE(a.empty() || b.empty());
    ASSERT_TRUE(m_doc.AddFile(-1, a.c_str()));
    ASSERT_TRUE(m_doc.AddFile(-1, b.c_str()));
    EXPECT_EQ(m_doc.FindChangedSource(), nullptr);
    ASSERT_FALSE(MakeWav(dir, "b.wav", 588 * 310, 2).empty());
    EXPECT_EQ(m_doc.FindChangedSource(), m_doc.GetTracks().GetEntry(1));
    std::filesystem::remove(a);
    EXPECT_EQ(m_doc.FindChangedSource(), m_doc.GetTracks().GetEntry(0));
}

} // namespace
