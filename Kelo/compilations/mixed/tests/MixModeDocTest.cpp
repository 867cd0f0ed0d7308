// The mixed-mode document without its windows: its compilation file (the tagged layout and the
// older one), its emptiness and sizes, and the compilation interface the generator reads.
#include "Kelo/compilations/mixed/MixModeDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/IsoRefresh.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/mixed/tests/MixModeDocFile.h"
#include "platform/afx/wnd/CWinApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mixdoc::Bytes;

class MixModeDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        fs::create_directories(m_dir / "tree" / "DOCS");
        std::ofstream(m_dir / "tree" / "README.TXT") << "read me";
        std::ofstream(m_dir / "tree" / "DOCS" / "NOTES.TXT") << "notes";
    }
    void TearDown() override {
        SetMissingQuestion(nullptr);
        AfxSetMessageBoxHook(nullptr);
    }

    // A compilation with files in both parts and burn settings of its own.
    void Fill(CMixModeDoc& doc) {
        ASSERT_EQ(doc.GetIsoDoc()->AddFolderContentsOf((m_dir / "tree").c_str()), 1);
        isotest::Edit(*doc.GetIsoDoc())->m_texts[kTextPublisher] = "Mixed Publisher";
        CAudioListEntry* a = audiodoc::AddEntry(*doc.GetAudioDoc(), 400, 150);
        a->m_strTitle = "First";
        CAudioListEntry* b = audiodoc::AddEntry(*doc.GetAudioDoc(), 300, 75);
        b->m_strTitle = "Second";
        doc.GetBurnSettings().m_nCopies = 3;
        doc.GetBurnSettings().m_bDiscAtOnce = 1;
    }
    static void ExpectParts(CMixModeDoc& doc) {
        CAudioList& tracks = doc.GetAudioDoc()->GetTracks();
        ASSERT_EQ(tracks.GetSize(), 2);
        EXPECT_EQ(std::string(tracks.GetEntry(0)->m_strTitle), "First");
        EXPECT_EQ(std::string(tracks.GetEntry(1)->m_strTitle), "Second");
        EXPECT_EQ(tracks.GetEntry(1)->m_wPause, 75);
        EXPECT_EQ(doc.GetIsoDoc()->GetRootList()->GetSize(), 2);
        EXPECT_EQ(std::string(doc.GetIsoDoc()->GetSettings().m_texts[kTextPublisher]),
                  "Mixed Publisher");
    }

    kelotest::TempDir m_dir;
};

TEST_F(MixModeDocTest, AFileStartsWithTheTagAndReopensWithBothPartsAndTheSettings) {
    CMixModeDoc doc;
    Fill(doc);
    const Bytes file = mixdoc::SaveDoc(doc);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MXMN");
    // The audio part follows the tag as an audio compilation file.
    EXPECT_EQ(std::string(file.begin() + 5, file.begin() + 5 + 13), kAudioFileMagic);

    CMixModeDoc again;
    ASSERT_TRUE(mixdoc::LoadDoc(again, file.data(), file.size()));
    ExpectParts(again);
    EXPECT_EQ(again.GetBurnSettings().m_nCopies, 3);
    EXPECT_EQ(again.GetBurnSettings().m_bDiscAtOnce, 1);
}

TEST_F(MixModeDocTest, AFileOfTheOlderLayoutOpens) {
    CMixModeDoc doc;
    Fill(doc);
    doc.GetIsoDoc()->GetBurnSettings() = doc.GetBurnSettings();
    // The older layout: the ISO part first, then the audio part, no tag.
    Bytes older = mixdoc::SaveDoc(*doc.GetIsoDoc());
    const Bytes audio = mixdoc::SaveDoc(*doc.GetAudioDoc());
    older.insert(older.end(), audio.begin(), audio.end());
    ASSERT_NE(std::string(older.begin(), older.begin() + 4), "MXMN");

    CMixModeDoc opened;
    ASSERT_TRUE(mixdoc::LoadDoc(opened, older.data(), older.size()));
    ExpectParts(opened);
    EXPECT_EQ(opened.GetBurnSettings().m_nCopies, 3);
}

// A mixed-mode disc is one closed session. An ISO part whose file says multisession (an ISO
// compilation's file in the older layout, or a part saved so) went on with it: the data track got
// a multisession information file, and after the write the part continued the session it had
// written, so that the next disc of the compilation pointed its files at blocks of another disc.
// Both layouts open as one session.
TEST_F(MixModeDocTest, AnIsoPartOfAMultisessionFileOpensAsOneSession) {
    for (int type : {kMultiSessionStart, kMultiSessionContinue}) {
        for (bool older : {false, true}) {
            SCOPED_TRACE(std::to_string(type) + (older ? " older" : " tagged"));
            CMixModeDoc doc;
            Fill(doc);
            isotest::Edit(*doc.GetIsoDoc())->m_nMultiSessionType = type;
            isotest::Edit(*doc.GetIsoDoc())->m_bMultiSession = 1;
            Bytes file;
            if (older) {
                file = mixdoc::SaveDoc(*doc.GetIsoDoc());
                const Bytes audio = mixdoc::SaveDoc(*doc.GetAudioDoc());
                file.insert(file.end(), audio.begin(), audio.end());
            } else {
                file = mixdoc::SaveDoc(doc);
            }
            CMixModeDoc opened;
            ASSERT_TRUE(mixdoc::LoadDoc(opened, file.data(), file.size()));
            ExpectParts(opened);
            EXPECT_EQ(opened.GetIsoDoc()->GetSettings().m_nMultiSessionType, kMultiSessionNone);
            EXPECT_EQ(opened.GetIsoDoc()->GetSettings().m_bMultiSession, 0);
        }
    }
}

TEST_F(MixModeDocTest, CutAndForeignFilesAreRefused) {
    CMixModeDoc doc;
    Fill(doc);
    const Bytes file = mixdoc::SaveDoc(doc);
    for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{40},
                               file.size() / 2, file.size() - 1}) {
        SCOPED_TRACE(length);
        CMixModeDoc cut;
        EXPECT_FALSE(mixdoc::LoadDoc(cut, file.data(), length));
    }
    const std::string text = "MXMN this is no compilation at all";
    CMixModeDoc foreign;
    EXPECT_FALSE(
        mixdoc::LoadDoc(foreign, reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

TEST_F(MixModeDocTest, TheDocumentAndItsInterface) {
    CMixModeDoc doc;
    EXPECT_EQ(doc.IsEmpty(), 1);
    EXPECT_EQ(doc.GetBurnSettings().m_bFinalize, 1);
    ASSERT_EQ(doc.GetIsoDoc()->AddFolderContentsOf((m_dir / "tree").c_str()), 1);
    // Files in the ISO part and none in the audio part: not empty.
    EXPECT_EQ(doc.IsEmpty(), 0);

    CCompilationInterface* mixed = doc.GetInterface();
    EXPECT_TRUE(mixed->IsKind(kCompilationIso));
    EXPECT_TRUE(mixed->IsKind(kCompilationAudio));
    EXPECT_FALSE(mixed->IsKind(kCompilationMpeg));
    EXPECT_STREQ(mixed->GetTypeName(), "MIX-MODECOMPILATION");
    EXPECT_EQ(mixed->GetIsoPart(), doc.GetIsoDoc()->GetInterface());
    EXPECT_EQ(mixed->GetAudioPart(), doc.GetAudioDoc()->GetCompilationInterface());
    EXPECT_EQ(mixed->GetWriteModeSupport(), kWriteModeBoth);

    // The sizes add the parts' sizes; the answer is the audio part's.
    audiodoc::AddEntry(*doc.GetAudioDoc(), 1000, 150);
    int isoBlocks = 0;
    int audioBlocks = 0;
    int blocks = 0;
    ASSERT_EQ(doc.GetIsoDoc()->GetSizeInBlocks(&isoBlocks), 0);
    const int audioResult = doc.GetAudioDoc()->GetSizeInBlocks(&audioBlocks);
    EXPECT_EQ(doc.GetSizeInBlocks(&blocks), audioResult);
    EXPECT_EQ(blocks, isoBlocks + (audioResult == 0 ? audioBlocks : 0));
}

// Opening a file checks both parts against their sources: a file of the ISO part that went is
// removed and a new one in its monitored source folder added, the missing audio file is asked about
// and removed; one message gives the sums, and the document is modified.
TEST_F(MixModeDocTest, OpeningAFileRefreshesBothPartsAndReportsTheSums) {
    ASSERT_TRUE(kelotest::HaveTool("sox"));
    const std::string kept = audiodoc::MakeWav(m_dir, "kept.wav", 588 * 100, 1);
    const std::string gone = audiodoc::MakeWav(m_dir, "gone.wav", 588 * 80, 2);
    ASSERT_FALSE(kept.empty() || gone.empty());
    const fs::path path = m_dir / "refresh.kdm";
    {
        CMixModeDoc doc;
        doc.m_bAutoDelete = FALSE;
        ASSERT_EQ(doc.GetIsoDoc()->AddFolderContentsOf((m_dir / "tree").c_str()), 1);
        // New files are looked for in monitored folders only.
        CIsoList* root = doc.GetIsoDoc()->GetRootList();
        root->GetEntry(root->IndexOfName("DOCS"))->SetFlags(TRUE, kEntryMonitor);
        ASSERT_TRUE(doc.GetAudioDoc()->AddFile(-1, kept.c_str()));
        ASSERT_TRUE(doc.GetAudioDoc()->AddFile(-1, gone.c_str()));
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    }
    fs::remove(m_dir / "tree" / "README.TXT");
    fs::remove(gone);
    std::ofstream(m_dir / "tree" / "DOCS" / "NEW.TXT") << "new";

    // The ISO part's question about a missing source (the window's dialog) answered: remove.
    SetMissingQuestion([](const CString&) { return 1; });
    std::vector<AfxMessageBoxRecord> boxes;
    AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
        boxes.push_back(box);
        return (box.type & MB_YESNOCANCEL) == MB_YESNOCANCEL ? IDYES : IDOK;
    });
    CMixModeDoc opened;
    opened.m_bAutoDelete = FALSE;
    ASSERT_TRUE(opened.OnOpenDocument(path.c_str()));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.Find("gone.wav"), -1) << boxes[0].text.Str();
    EXPECT_EQ(boxes[1].text.Str(), std::string("Refresh Complete !\n\n2 Files have been removed\n"
                                               "and 1 Files have been added."));
    EXPECT_TRUE(opened.IsModified());
    ASSERT_EQ(opened.GetAudioDoc()->GetTracks().GetSize(), 1);
    CIsoList* root = opened.GetIsoDoc()->GetRootList();
    ASSERT_EQ(root->GetSize(), 1);
    EXPECT_EQ(std::string(root->GetEntry(0)->GetName()), "DOCS");
    EXPECT_EQ(root->GetEntry(0)->GetChildren()->GetSize(), 2) << "NOTES.TXT and NEW.TXT";

    // Refresh Compilation after another source went: asked about, removed, reported.
    fs::remove(kept);
    boxes.clear();
    opened.RefreshCompilation();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.Find("kept.wav"), -1) << boxes[0].text.Str();
    EXPECT_EQ(boxes[1].text.Str(), std::string("Refresh Complete !\n\n1 Files have been removed\n"
                                               "and 0 Files have been added."));
    EXPECT_EQ(opened.GetAudioDoc()->GetTracks().GetSize(), 0);

    // Nothing changed since: no message, not modified.
    ASSERT_TRUE(opened.OnSaveDocument(path.c_str()));
    boxes.clear();
    CMixModeDoc again;
    again.m_bAutoDelete = FALSE;
    ASSERT_TRUE(again.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.Str();
    EXPECT_FALSE(again.IsModified());
}

// The printout's lines: the ISO part's, then the audio part's texts (five lines) and tracks, which
// begin on a new page when the texts and the first track would not fit on the page they start on.
TEST_F(MixModeDocTest, PrintedLinesKeepTheAudioTextsWithTheFirstTrack) {
    CMixModeDoc doc;
    Fill(doc);
    ASSERT_EQ(doc.GetIsoDoc()->CountEntries(), 3); // README.TXT, DOCS, DOCS/NOTES.TXT
    const struct {
        int perPage;
        int lines;
    } cases[] = {
        {20, 3 + 5 + 2}, // all on the first page
        {9, 3 + 5 + 2},  // the first track is the page's last line
        {8, 8 + 5 + 2},  // the texts start the second page
        {4, 3 + 5 + 2},  // pages too short to keep them together: no gap
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.GetPrintLineCount(c.perPage), c.lines) << c.perPage;
}

} // namespace
