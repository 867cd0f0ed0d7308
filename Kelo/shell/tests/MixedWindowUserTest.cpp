// The mixed-mode window worked as a person works it, through real mouse and key events under a
// display: File > New with "Mixed Mode CD" chosen in the sheet's list, a folder dragged from the
// file browser onto the ISO part's file list and three audio files onto the audio part's track
// list, the compilation saved as .kdm, closed, opened again from the recent-file list, its pages
// shown with File > Compilation Info and written with File > Write CD to the emulated recorder. The
// disc's data track is judged by isoinfo (its listing) and bsdtar (its files equal the dragged
// folder's), its audio tracks, read back through the drive, are the sources' PCM as sox decodes
// them. Pictures of every step go to the test artefacts.
#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "Kelo/compilation/ui/CompilationTypeList.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/MultiTrackBurnStatusDlg.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilation/ui/tests/BurnPageSteps.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/pages/AudioInfoPages.h"
#include "Kelo/compilations/audio/pages/AudioTrackProperties.h"
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "Kelo/compilations/audio/ui/AudioView.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/ui/DlgEntryInfo.h"
#include "Kelo/compilations/iso/ui/DlgFind.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/compilations/mixed/MixModeDoc.h"
#include "Kelo/compilations/mixed/pages/MixInfoPage.h"
#include "Kelo/compilations/mixed/tests/MixModeDocFile.h"
#include "Kelo/compilations/mixed/ui/MixModeFrame.h"
#include "Kelo/compilations/mixed/ui/MixedResource.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/filebrowser/FSLFileView.h"
#include "Kelo/foundation/filebrowser/FSLFrame.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/ShellCompilationUi.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/IsoWindowUserSupport.h"
#include "Kelo/shell/tests/TrackWindowUserSupport.h"
#include "emulated/CdDisc.h"
#include "emulated/MmcRecorder.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/WinHelp.h"
#include "platform/afx/wnd/WndImpl.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "scsi/Buffer.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kelotest::gui;

namespace shelltest {
namespace {

const int kBlocks[3] = {400, 300, 350};
const char* const kDataFiles[] = {"README.TXT", "EMPTY.DAT", "DOCS/NOTES.TXT",
                                  "DOCS/DEEP/LEAF.BIN"};

class MixedWindowUserTest : public TrackWindowUserFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(kelotest::HaveTool("sox") && kelotest::HaveTool("isoinfo") &&
                    kelotest::HaveTool("bsdtar"));
        // The folder the browser shows: the data folder and three sources of distinct tones
        // and lengths, one of them FLAC.
        m_source = m_dir.Path() / "mix";
        const fs::path data = m_source / "DATA";
        fs::create_directories(data / "DOCS" / "DEEP");
        kelotest::WriteFileText(data / "README.TXT", std::string(3000, 'r'));
        kelotest::WriteFileText(data / "EMPTY.DAT", "");
        kelotest::WriteFileText(data / "DOCS" / "NOTES.TXT", "notes of the mixed-mode disc\n");
        std::string leaf(70000, '\0');
        for (size_t i = 0; i < leaf.size(); ++i)
            leaf[i] = static_cast<char>(i * 7 + i / 251);
        kelotest::WriteFileText(data / "DOCS" / "DEEP" / "LEAF.BIN", leaf);
        kelotest::TempDir& dir = m_dir;
        const char* names[3] = {"mix/a.wav", "mix/b.flac", "mix/c.wav"};
        for (int t = 0; t < 3; ++t)
            ASSERT_FALSE(audiodoc::MakeWav(dir, names[t], 588 * kBlocks[t], t + 1).empty());
        // The services the program's start installs: the template types and the write-status
        // dialog.
        InstallShellCompilationUi();
        CProfileStore("Software\\Zarvel\\Kelo - Caldra")
            .WriteString("Settings", "BrowserDir", m_source.string().c_str());
        ASSERT_NO_FATAL_FAILURE(ProgramUserFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(InsertBlankCdR());
        CBurnStatusDlg::SetFinishHook([this](CBurnStatusDlg* status) {
            EXPECT_NE(dynamic_cast<CMultiTrackBurnStatusDlg*>(status), nullptr);
            EXPECT_TRUE(WaitActive(status));
            SaveScreenshot(status, "mixed-write-status.png");
            m_user.ClickItem(status, IDC_STATUS_DISCARD);
        });
    }
    void TearDown() override {
        CBurnStatusDlg::SetFinishHook(nullptr);
        ProgramUserFixture::TearDown();
    }

    CMixModeFrame* ActiveMixFrame() {
        return dynamic_cast<CMixModeFrame*>(Frame()->MDIGetActive());
    }
    static int ListRow(CFSLFileView* files, const std::string& name) {
        for (int i = 0; i < files->GetList().GetSize(); ++i)
            if (files->GetList()[i].m_strName.Str() == name)
                return i;
        return -1;
    }
    static wxPoint ListName(CFSLFileView* files, int row) {
        return OnScreen(files, files->GetColumnEdges()[0] + 16 + 14,
                        files->RowToYPos(row) + files->GetRowHeight() / 2);
    }
    // The tool button of File > Write CD as the idle update left it.
    bool WriteCdEnabled() {
        auto* bar = dynamic_cast<wxToolBar*>(Frame()->GetToolBar().GetWx());
        return bar && bar->GetToolEnabled(afxwnd::MenuIdToWx(ID_FILE_WRITE_CD));
    }
    static std::vector<std::string> RootNames(CIsoDoc* doc) {
        std::vector<std::string> names;
        CIsoList* root = doc ? doc->GetRootList() : nullptr;
        for (int i = 0; root && i < root->GetSize(); ++i)
            names.push_back(root->GetEntry(i)->GetName());
        return names;
    }

    // The disc in the recorder, taken out and put back: the data track is judged by isoinfo and
    // bsdtar against the dragged folder, the audio tracks are read back through the drive and
    // compared with the sources' PCM.
    void ExpectDiscReadsBack() {
        m_mmc->InsertDisc(m_mmc->RemoveDisc());
        const auto& disc = m_mmc->Disc()->Tracks();
        ASSERT_EQ(disc.size(), 4u);
        EXPECT_EQ(disc[0].control & 4, 4) << "track 1 is data";
        {
            const auto& track = disc[0];
            ASSERT_EQ(track.dataMode, 1);
            const std::size_t skip = std::size_t(track.start - track.dataStart) * 2048;
            ASSERT_LE(skip, track.data.size());
            const fs::path iso = m_dir.Path() / "track1.iso";
            {
                std::ofstream out(iso, std::ios::binary);
                out.write(reinterpret_cast<const char*>(track.data.data() + skip),
                          static_cast<std::streamsize>(track.data.size() - skip));
            }
            const kelotest::ToolResult listing =
                kelotest::RunTool("isoinfo -l -i " + kelotest::Quote(iso.string()) + " 2>&1");
            EXPECT_EQ(listing.exitCode, 0) << listing.output;
            for (const char* name : {"Directory listing of /DATA/DOCS/DEEP/", "README.TXT;1",
                                     "EMPTY.DAT;1", "NOTES.TXT;1", "LEAF.BIN;1"})
                EXPECT_NE(listing.output.find(name), std::string::npos) << name << "\n"
                                                                        << listing.output;
            const fs::path out = m_dir.Path() / "extracted";
            fs::remove_all(out);
            fs::create_directories(out);
            const kelotest::ToolResult extracted =
                kelotest::RunTool("bsdtar -xf " + kelotest::Quote(iso.string()) + " -C " +
                                  kelotest::Quote(out.string()) + " 2>&1");
            EXPECT_EQ(extracted.exitCode, 0) << extracted.output;
            for (const char* file : kDataFiles)
                EXPECT_EQ(kelotest::ReadFileBytes(out / "DATA" / file),
                          kelotest::ReadFileBytes(m_source / "DATA" / file))
                    << file;
        }
        CDRDriver* driver = GetCurrentRecorder()->GetDriver();
        ASSERT_NE(driver, nullptr);
        const char* sources[3] = {"a.wav", "b.flac", "c.wav"};
        for (int t = 0; t < 3; ++t) {
            SCOPED_TRACE(sources[t]);
            const auto& track = disc[std::size_t(t) + 1];
            EXPECT_EQ(track.control & 4, 0) << "an audio track";
            EXPECT_EQ(track.length, kBlocks[t]);
            const Bytes expected = SoxRaw(m_source / sources[t]);
            ASSERT_EQ(expected.size(), std::size_t(kBlocks[t]) * 2352);
            ASSERT_NO_FATAL_FAILURE(ExpectAudioReadBack(driver, track.start, expected));
        }
    }

    fs::path m_source;
};

TEST_F(MixedWindowUserTest, MadeFromTheMenusFilledFromTheBrowserSavedReopenedAndWritten) {
    CFSLFrame* browser = nullptr;
    ASSERT_TRUE(WaitFor("the file browser at the sources", [&] {
        browser = dynamic_cast<CFSLFrame*>(Frame()->MDIGetActive());
        return browser && browser->GetFileView() && browser->GetFileView()->IsWindowVisible() &&
               browser->GetFileView()->GetCurrentFolder().Str() == m_source.string() &&
               browser->GetFileView()->GetList().GetSize() == 4;
    }));

    // ---- File > New: the sheet's list walked down with the arrow keys to Mixed Mode CD
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            CCompilationTypeList* types = sheet->GetTypeList();
            ASSERT_TRUE(WaitFor("the types listed", [&] {
                return types->IsWindowVisible() && types->FindType(IDR_TEMPLATE_MIXMODE) >= 0;
            }));
            const int row = types->FindType(IDR_TEMPLATE_MIXMODE);
            // Every row is in one column: the one below the first is the second.
            CRect first;
            CRect second;
            ASSERT_TRUE(types->GetItemRect(0, &first, 0) && types->GetItemRect(1, &second, 0));
            EXPECT_EQ(first.left, second.left);
            EXPECT_GT(second.top, first.top);
            ASSERT_NO_FATAL_FAILURE(WalkTypesDownTo(sheet, row));
            const bool chosen = WaitUntil([&] { return sheet->GetType() == IDR_TEMPLATE_MIXMODE; });
            SaveScreenshot(sheet, "mixed-new-sheet.png");
            ASSERT_TRUE(chosen) << "row " << types->GetSelectedRow() << " of " << row;
            m_user.ClickItem(sheet, IDOK);
        });
        Menu('F', 'N');
        ASSERT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitFor("the mixed-mode window", [&] {
        CMixModeFrame* frame = ActiveMixFrame();
        return frame && frame->GetIsoFileView() && frame->GetAudioView() &&
               frame->GetIsoFileView()->IsWindowVisible() &&
               frame->GetAudioView()->IsWindowVisible();
    }));
    CMixModeFrame* frame = ActiveMixFrame();
    CMixModeDoc* doc = frame->GetMixDoc();
    ASSERT_NE(doc, nullptr);
    CIsoFileView* isoFiles = frame->GetIsoFileView();
    CAudioView* tracks = frame->GetAudioView();
    // The ISO part above the audio part, the play panel below both.
    EXPECT_LT(ScreenRect(isoFiles).GetBottom(), ScreenRect(tracks).GetTop());
    ASSERT_NE(frame->GetPanel(), nullptr);
    EXPECT_GE(ScreenRect(frame->GetPanel()).GetTop(), ScreenRect(tracks).GetBottom());
    EXPECT_TRUE(doc->IsEmpty());

    // ---- the browser beside the window
    CFSLFileView* files = browser->GetFileView();
    Menu('W', 'V');
    ASSERT_TRUE(WaitFor("the windows side by side", [&] {
        return isoFiles->IsWindowVisible() && tracks->IsWindowVisible() &&
               files->IsWindowVisible() && !ScreenRect(frame).Intersects(ScreenRect(browser));
    }));
    ASSERT_TRUE(WaitActive(Frame()));
    SaveScreen("mixed-side-by-side.png");

    // ---- the data folder dragged onto the ISO part's file list
    const int dataRow = ListRow(files, "DATA");
    ASSERT_GE(dataRow, 0);
    {
        CRect client;
        isoFiles->GetClientRect(&client);
        Drag(ListName(files, dataRow),
             OnScreen(isoFiles, client.Width() / 2, client.bottom - isoFiles->GetRowHeight()));
    }
    ASSERT_TRUE(WaitFor("the folder in the ISO part", [&] {
        return RootNames(doc->GetIsoDoc()) == std::vector<std::string>{"DATA"};
    })) << testing::PrintToString(RootNames(doc->GetIsoDoc()));
    EXPECT_TRUE(doc->GetAudioDoc()->GetTracks().GetSize() == 0);
    EXPECT_TRUE(doc->IsModified());
    // Not empty, but without tracks there is nothing to write (the window is the active one).
    EXPECT_FALSE(doc->IsEmpty());
    m_user.Click(isoFiles);
    ASSERT_TRUE(WaitFocus(isoFiles));
    EXPECT_TRUE(WaitFor("Write CD off", [&] { return !WriteCdEnabled(); }));

    // ---- the three audio files dragged onto the track list, all three selected
    const int firstAudio = ListRow(files, "a.wav");
    const int lastAudio = ListRow(files, "c.wav");
    ASSERT_GE(firstAudio, 0);
    ASSERT_EQ(lastAudio, firstAudio + 2);
    m_user.ClickAt(ListName(files, firstAudio));
    ClickHolding(ListName(files, lastAudio), WXK_SHIFT);
    ASSERT_TRUE(WaitFor("three files selected", [&] { return files->GetSelectedCount() == 3; }));
    {
        CRect client;
        tracks->GetClientRect(&client);
        Drag(ListName(files, firstAudio + 1),
             OnScreen(tracks, client.Width() / 2, client.Height() / 2));
    }
    ASSERT_TRUE(
        WaitFor("three tracks", [&] { return doc->GetAudioDoc()->GetTracks().GetSize() == 3; }));
    EXPECT_EQ(Titles(doc->GetAudioDoc()), (std::vector<std::string>{"a.wav", "b.flac", "c.wav"}));
    // The drop into the audio part left the ISO part as it was.
    EXPECT_EQ(RootNames(doc->GetIsoDoc()), std::vector<std::string>{"DATA"});
    EXPECT_TRUE(WaitFor("Write CD on", [&] { return WriteCdEnabled(); }));
    SaveScreen("mixed-filled.png");

    // ---- File > Save As from the track list, File > Close, File > 1 opens it again
    const fs::path saved = m_dir.Path() / "mixed.kdm";
    m_nextFile = saved.string();
    m_user.Click(tracks);
    ASSERT_TRUE(WaitFocus(tracks));
    Menu('F', 'A');
    ASSERT_TRUE(WaitFor("the file saved", [&] { return fs::exists(saved) && !doc->IsModified(); }));
    {
        const Bytes head = kelotest::ReadFileBytes(saved);
        ASSERT_GE(head.size(), 4u);
        EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "MXMN");
    }
    Menu('F', 'C');
    ASSERT_TRUE(WaitFor("the window closed", [&] { return ActiveMixFrame() == nullptr; }));
    m_user.ChooseMenuItem('F', '1');
    ASSERT_TRUE(WaitFor("the compilation again", [&] {
        CMixModeFrame* again = ActiveMixFrame();
        return again && again->GetAudioView() && again->GetAudioView()->IsWindowVisible();
    }));
    frame = ActiveMixFrame();
    doc = frame->GetMixDoc();
    EXPECT_EQ(doc->GetPathName().Str(), saved.string());
    EXPECT_EQ(RootNames(doc->GetIsoDoc()), std::vector<std::string>{"DATA"});
    EXPECT_EQ(Titles(doc->GetAudioDoc()), (std::vector<std::string>{"a.wav", "b.flac", "c.wav"}));
    ASSERT_TRUE(WaitFor("the rows on the screen",
                        [&] { return frame->GetAudioView()->CellText(2, 1) == "c.wav"; }));
    SaveScreen("mixed-reopened.png");

    // ---- File > Refresh Compilation: nothing changed on disk
    AfxClearMessageBoxLog();
    Menu('F', 'R');
    ASSERT_TRUE(WaitFor("the refresh's message", [] { return !AfxGetMessageBoxLog().empty(); }));
    EXPECT_EQ(AfxGetMessageBoxLog()[0].text.Str(),
              "Refresh Complete !\n\n0 Files have been removed\nand 0 Files have been added.");
    EXPECT_FALSE(doc->IsModified());

    // ---- Delete of the ISO part's folder, then Edit > Undo: the folder is back, and the track
    // list still shows its tracks from the first row. The ISO part's changes reached the track
    // list, which took them for rows of its own and scrolled every track out of sight.
    CIsoDoc* iso = doc->GetIsoDoc();
    {
        CIsoFileView* isoList = frame->GetIsoFileView();
        CAudioView* trackList = frame->GetAudioView();
        int dataRow = -1;
        for (int i = 0; i <= isoList->GetLastRow() && dataRow < 0; ++i)
            if (isoList->CellText(i, 1) == "DATA")
                dataRow = i;
        ASSERT_GE(dataRow, 0);
        m_user.ClickAt(
            OnScreen(isoList, 30, isoList->RowToYPos(dataRow) + isoList->GetRowHeight() / 2));
        ASSERT_TRUE(WaitFocus(isoList));
        m_user.Press(WXK_DELETE);
        ASSERT_TRUE(WaitFor("the folder deleted", [&] { return RootNames(iso).empty(); }));
        Menu('E', 'U');
        ASSERT_TRUE(WaitFor("the folder back",
                            [&] { return RootNames(iso) == std::vector<std::string>{"DATA"}; }));
        Deliver();
        SaveScreen("mixed-iso-undone.png");
        EXPECT_EQ(trackList->GetTopRow(), 0) << "the track list scrolled past its tracks";
        EXPECT_EQ(trackList->LastIndex(), 2);
        EXPECT_EQ(trackList->CellText(0, 1), "a.wav");
        EXPECT_EQ(Titles(doc->GetAudioDoc()),
                  (std::vector<std::string>{"a.wav", "b.flac", "c.wav"}));
    }

    // ---- View > ISO 9660 shows the ISO part's names as the disc has them, View > Original
    // the names as they were; Edit > Find opens the ISO part's find dialog
    Menu('V', 'I');
    EXPECT_TRUE(
        WaitFor("ISO names", [&] { return iso->GetSettings().m_nNameView == kViewLevel2; }));
    Menu('V', 'O');
    EXPECT_TRUE(WaitFor("original names",
                        [&] { return iso->GetSettings().m_nNameView == kViewLongNames; }));
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            EXPECT_NE(dynamic_cast<CDlgFind*>(modal), nullptr) << TextOf(modal);
            SaveScreenshot(modal, "mixed-find.png");
            m_user.ClickItem(modal, IDCANCEL);
        });
        Menu('E', 'F');
        ASSERT_TRUE(script.WaitDone());
    }

    // ---- File > Compilation Info: the info page, the ISO part's format pages, the disc texts,
    // the burn settings
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            ASSERT_EQ(sheet->GetPageCount(), 6); // and the burn settings
            auto* info = dynamic_cast<CMixInfoPage*>(sheet->GetPage(0));
            ASSERT_NE(info, nullptr);
            ASSERT_TRUE(WaitFor("the info page", [&] { return info->IsWindowVisible(); }));
            EXPECT_EQ(TextOf(info->GetDlgItem(IDC_MIXED_INFO_FILES)), "4 Files and 3 Folders");
            EXPECT_EQ(TextOf(info->GetDlgItem(IDC_MIXED_INFO_TRACKS)), "3");
            EXPECT_NE(TextOf(info->GetDlgItem(IDC_MIXED_INFO_SIZE)).find(" KB ("),
                      std::string::npos);
            SaveScreenshot(sheet, "mixed-info-page.png");
            // The last tab: the audio part's disc texts.
            ASSERT_TRUE(m_user.ClickTab(sheet->GetTabControl(), 4));
            auto* texts = dynamic_cast<CAudioInfoPropertyPage2*>(sheet->GetPage(4));
            ASSERT_NE(texts, nullptr);
            EXPECT_TRUE(WaitFor("the disc texts", [&] { return texts->IsWindowVisible(); }));
            SaveScreenshot(sheet, "mixed-info-audio-page.png");
            m_user.ClickItem(sheet, IDCANCEL);
        });
        Menu('F', 'I');
        ASSERT_TRUE(script.WaitDone());
    }

    // ---- File > Print from the ISO file list prints the whole compilation: the ISO part's tree,
    // then the audio part's tracks
    if (kelotest::HaveTool("pdftotext")) {
        const fs::path pdf = m_dir.Path() / "mixed.pdf";
        AfxSetPrintToFile(pdf.c_str());
        m_user.Click(frame->GetIsoFileView());
        ASSERT_TRUE(WaitFocus(frame->GetIsoFileView()));
        Menu('F', 'P');
        const bool printed =
            WaitFor("the printout", [&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; });
        AfxSetPrintToFile("");
        ASSERT_TRUE(printed);
        fs::copy_file(pdf, kelotest::ArtifactsDir() / "mixed-print.pdf",
                      fs::copy_options::overwrite_existing);
        const std::string text =
            kelotest::RunTool("pdftotext -layout " + kelotest::Quote(pdf.string()) + " -").output;
        // The header, the ISO part's names, then the tracks in their order.
        const std::size_t firstTrack = text.find("a.wav");
        ASSERT_NE(firstTrack, std::string::npos) << text;
        for (const char* wanted : {"kelo - caldra", "mixed.kdm", "DATA", "DOCS", "DEEP",
                                   "README.TXT", "EMPTY.DAT", "NOTES.TXT", "LEAF.BIN"})
            EXPECT_LT(text.find(wanted), firstTrack) << wanted << " in\n" << text;
        EXPECT_LT(firstTrack, text.find("b.flac")) << text;
        EXPECT_LT(text.find("b.flac"), text.find("c.wav")) << text;
        EXPECT_NE(text.find("c.wav"), std::string::npos) << text;
    }

    // ---- File > Write CD to the emulated recorder: writing alone
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            ConfirmWriteOnly(m_user, modal, false, "mixed-write-sheet.png", [](CNewDlog* sheet) {
                EXPECT_EQ(sheet->GetType(), IDR_TEMPLATE_MIXMODE);
            });
        });
        script.Then([](CWnd* wait) { EXPECT_EQ(TextOf(wait), "Waiting for CD"); });
        m_user.ChooseMenuItem('F', 'W');
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitFor("four tracks on the disc",
                        [&] { return m_mmc->Disc() && m_mmc->Disc()->Tracks().size() == 4; }));
    SaveScreen("mixed-written.png");

    // ---- the disc: the data track, then the audio tracks read back through the drive
    ASSERT_NO_FATAL_FAILURE(ExpectDiscReadsBack());

    // ---- File > Write CD again onto a blank CD-R, disc-at-once: the sheet offers it for the
    // mixed-mode compilation on a recorder that writes it, and the disc reads back as equal
    ASSERT_NO_FATAL_FAILURE(InsertBlankCdR());
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            CBurnCDGeneral* page = sheet->GetBurnPage();
            ASSERT_NE(page, nullptr);
            sheet->SetActivePage(page);
            ASSERT_TRUE(WaitUntil([&] { return page->IsWindowVisible(); }));
            CWnd* dao = page->GetDlgItem(IDC_BURN_DAO);
            ASSERT_NE(dao, nullptr);
            EXPECT_TRUE(dao->IsWindowVisible());
            EXPECT_TRUE(dao->IsWindowEnabled());
            SaveScreenshot(sheet, "mixed-write-sheet-disc-at-once-offered.png");
            ChooseWriteOnly(m_user, page, true);
            m_user.ClickItem(sheet, IDOK);
        });
        script.Then([](CWnd* wait) { EXPECT_EQ(TextOf(wait), "Waiting for CD"); });
        m_user.ChooseMenuItem('F', 'W');
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitFor("four tracks on the disc written disc-at-once",
                        [&] { return m_mmc->Disc() && m_mmc->Disc()->Tracks().size() == 4; }));
    EXPECT_EQ(doc->GetBurnSettings().m_bDiscAtOnce, 1);
    // Disc-at-once is the session written from a cue sheet.
    EXPECT_FALSE(m_mmc->LastCueSheet().empty());
    SaveScreen("mixed-written-disc-at-once.png");
    ASSERT_NO_FATAL_FAILURE(ExpectDiscReadsBack());
}

// The compilation of the DATA folder's contents and the three audio files, opened with File >
// Open beside the file browser. The track list numbers its rows after the data track and shows
// their places within the audio part; F1 there asks for the mixed-mode window's topic. Edit >
// Properties shows the entry selected in the ISO part's file list while that pane has the focus,
// and the track's page while the track list has it. A drag released on the bars of the window goes
// to the upper row: an entry dragged from the ISO part's file list onto the bar beside it lands
// in the folder of the row it is level with, a file from the browser released on the bar above
// the track list lands in the ISO part.
TEST_F(MixedWindowUserTest, TheRowsNumbersHelpPropertiesAndDropsOnTheBars) {
    CFSLFrame* browser = nullptr;
    ASSERT_TRUE(WaitFor("the file browser at the sources", [&] {
        browser = dynamic_cast<CFSLFrame*>(Frame()->MDIGetActive());
        return browser && browser->GetFileView() &&
               browser->GetFileView()->GetList().GetSize() == 4;
    }));
    const fs::path kdm = m_dir.Path() / "made.kdm";
    {
        CMixModeDoc made;
        ASSERT_EQ(made.GetIsoDoc()->AddFolderContentsOf((m_source / "DATA").c_str()), 1);
        for (const char* name : {"a.wav", "b.flac", "c.wav"})
            ASSERT_TRUE(made.GetAudioDoc()->AddFile(-1, (m_source / name).c_str())) << name;
        const mixdoc::Bytes bytes = mixdoc::SaveDoc(made);
        std::ofstream(kdm, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    m_nextFile = kdm.string();
    m_user.ChooseMenuItem('F', 'O');
    ASSERT_TRUE(WaitFor("the mixed-mode window", [&] {
        CMixModeFrame* frame = ActiveMixFrame();
        return frame && frame->GetIsoFileView() && frame->GetAudioView() &&
               frame->GetIsoFileView()->GetWx()->IsShownOnScreen() &&
               frame->GetAudioView()->GetWx()->IsShownOnScreen();
    }));
    CMixModeFrame* frame = ActiveMixFrame();
    CMixModeDoc* doc = frame->GetMixDoc();
    CIsoTreeView* isoTree = frame->GetIsoTreeView();
    CIsoFileView* isoFiles = frame->GetIsoFileView();
    CAudioView* tracks = frame->GetAudioView();
    ASSERT_NE(isoTree, nullptr);

    // ---- the track list: tracks 2 to 4, their places within the audio part
    ASSERT_TRUE(WaitFor("the tracks listed", [&] { return tracks->CellText(2, 1) == "c.wav"; }));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(tracks->CellText(row, 0), std::to_string(row + 2));
        EXPECT_EQ(tracks->CellText(row, 3).Left(1), "+") << tracks->CellText(row, 3);
        EXPECT_EQ(tracks->CellText(row, 4).Left(1), "+") << tracks->CellText(row, 4);
    }
    EXPECT_EQ(tracks->CellText(0, 3), "+00:02.00"); // behind the first track's pause
    SaveScreenshot(frame, "mixed-track-numbers.png");

    // ---- F1 in the track list: the mixed-mode window's topic
    m_user.Click(tracks);
    ASSERT_TRUE(WaitFocus(tracks));
    AfxClearHelpLog();
    m_user.Press(WXK_F1);
    ASSERT_TRUE(WaitUntil([] { return !AfxGetHelpLog().empty(); })) << "no help was asked for";
    EXPECT_EQ(AfxGetHelpLog().back().data, DWORD_PTR{0x20009});
    EXPECT_EQ(tracks->SendMessage(WM_HELPHITTEST), LRESULT{0x20009});

    // ---- Edit > Properties from the track list: the track's pages
    m_user.ClickAt(OnScreen(tracks, tracks->GetColumnEdges()[1] + 10,
                            tracks->RowToYPos(1) + tracks->GetRowHeight() / 2));
    ASSERT_TRUE(WaitFor("the second track selected", [&] {
        return tracks->SelectedEntries().size() == 1 && tracks->IsRowSelected(1);
    }));
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            EXPECT_NE(dynamic_cast<CAudioInfoPropertySheet*>(modal), nullptr) << TextOf(modal);
            m_user.ClickItem(modal, IDCANCEL);
        });
        Menu('E', 'O');
        ASSERT_TRUE(script.WaitDone());
    }

    // ---- Edit > Properties from the ISO part's file list: the entry's information
    const int readme = FileRow(isoFiles, "README.TXT");
    ASSERT_GE(readme, 0);
    m_user.ClickAt(FileName(isoFiles, readme));
    ASSERT_TRUE(WaitFocus(isoFiles));
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* info = dynamic_cast<CDlgEntryInfo*>(modal);
            ASSERT_NE(info, nullptr) << TextOf(modal);
            EXPECT_EQ(info->m_strName, "README.TXT");
            EXPECT_EQ(info->GetKind(), CDlgEntryInfo::kFiles);
            SaveScreenshot(modal, "mixed-entry-properties.png");
            m_user.ClickItem(modal, IDCANCEL);
        });
        Menu('E', 'O');
        ASSERT_TRUE(script.WaitDone());
    }

    // ---- an entry of the file list dragged onto the bar beside it, level with the DOCS row:
    // it moves into DOCS
    CIsoDoc* iso = doc->GetIsoDoc();
    const int docs = FileRow(isoFiles, "DOCS");
    ASSERT_GE(docs, 0);
    const wxRect treeRect = ScreenRect(isoTree);
    const wxRect filesRect = ScreenRect(isoFiles);
    ASSERT_LT(treeRect.GetRight(), filesRect.GetLeft());
    const wxPoint onColumnBar((treeRect.GetRight() + filesRect.GetLeft()) / 2,
                              FileName(isoFiles, docs).y);
    Drag(FileName(isoFiles, readme), onColumnBar);
    ASSERT_TRUE(WaitFor("README.TXT moved into DOCS", [&] {
        return Has(Child(iso->GetRootList(), "DOCS"), "README.TXT") &&
               !Has(iso->GetRootList(), "README.TXT");
    })) << testing::PrintToString(Names(iso->GetRootList()));
    SaveScreenshot(frame, "mixed-dropped-on-column-bar.png");

    // ---- a file of the browser released on the bar between the ISO part and the track list
    Menu('W', 'V');
    ASSERT_TRUE(WaitFor("the browser beside the window", [&] {
        return browser->GetFileView()->GetWx()->IsShownOnScreen() &&
               !ScreenRect(frame).Intersects(ScreenRect(browser));
    }));
    ASSERT_TRUE(WaitActive(Frame()));
    CFSLFileView* files = browser->GetFileView();
    const int wav = ListRow(files, "a.wav");
    ASSERT_GE(wav, 0);
    const wxRect upper = ScreenRect(isoFiles);
    const wxRect lower = ScreenRect(tracks);
    ASSERT_LT(upper.GetBottom(), lower.GetTop());
    Drag(ListName(files, wav),
         wxPoint(upper.GetLeft() + upper.GetWidth() / 2, (upper.GetBottom() + lower.GetTop()) / 2));
    ASSERT_TRUE(WaitFor("a.wav in the ISO part", [&] { return Has(iso->GetRootList(), "a.wav"); }))
        << testing::PrintToString(Names(iso->GetRootList()));
    EXPECT_EQ(doc->GetAudioDoc()->GetTracks().GetSize(), 3);
    SaveScreen("mixed-dropped-on-row-bar.png");
}

} // namespace
} // namespace shelltest
