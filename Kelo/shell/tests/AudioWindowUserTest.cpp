// The audio-CD window worked as a person works it, through real mouse and key events under a
// display: File > New > Audio-CD, three audio files dragged in from the file browser, two tracks
// moved onto a third by dragging their titles, a track deleted and undone, the pause and the ISRC
// set on the track page (an invalid ISRC refused), two index marks placed in the index editor and
// its waveform zoomed, the compilation saved as .kda, closed, opened
// again from the recent-file list and written disc-at-once to the emulated recorder. The disc's
// tracks, read back through the drive, are the sources' PCM as sox decodes them, and the ISRC is
// in sub-channel Q; the marks reach the recorder in its cue sheet. Pictures of every step go to the
// test artefacts.
#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "Kelo/compilation/ui/CompilationTypeList.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilation/ui/tests/BurnPageSteps.h"
#include "Kelo/compilations/audio/pages/AudioInfoPages.h"
#include "Kelo/compilations/audio/pages/AudioTrackProperties.h"
#include "Kelo/compilations/audio/play/AudioPlayResource.h"
#include "Kelo/compilations/audio/play/EditIndexPropertyPage.h"
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "Kelo/compilations/audio/ui/AudioDialogs.h"
#include "Kelo/compilations/audio/ui/AudioFrame.h"
#include "Kelo/compilations/audio/ui/AudioUiResource.h"
#include "Kelo/compilations/audio/ui/AudioView.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/filebrowser/FSLFileView.h"
#include "Kelo/foundation/filebrowser/FSLFrame.h"
#include "Kelo/foundation/filebrowser/FSLTreeView.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/ShellCompilationUi.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/IsoPaneUserTestSupport.h"
#include "Kelo/shell/tests/TrackWindowUserSupport.h"
#include "emulated/CdDisc.h"
#include "emulated/MmcRecorder.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/WinHelp.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "platform/media/Mci.h"
#include "platform/win32/ShellOpenChannel.h"
#include "scsi/Buffer.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kelotest::gui;

namespace shelltest {
namespace {

constexpr char kIsrc[] = "DEA129912345";

class AudioWindowUserTest : public TrackWindowUserFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(kelotest::HaveTool("sox"));
        m_music = m_dir.Path() / "music";
        fs::create_directories(m_music);
        kelotest::TempDir& dir = m_dir;
        // Three sources of distinct tones and lengths; one of them FLAC.
        const std::string sources[3] = {
            audiodoc::MakeWav(dir, "music/a.wav", 588 * 400, 1),
            audiodoc::MakeWav(dir, "music/b.flac", 588 * 300, 2),
            audiodoc::MakeWav(dir, "music/c.wav", 588 * 350, 3),
        };
        for (const std::string& s : sources)
            ASSERT_FALSE(s.empty());
        // The services the program's start installs: the template types and the write-status
        // dialog.
        InstallShellCompilationUi();
        // The file browser that opens at start shows the folder the user browsed last.
        CProfileStore("Software\\Zarvel\\Kelo - Caldra")
            .WriteString("Settings", "BrowserDir", m_music.string().c_str());
        ASSERT_NO_FATAL_FAILURE(ProgramUserFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(InsertBlankCdR());
        CBurnStatusDlg::SetFinishHook([this](CBurnStatusDlg* status) {
            EXPECT_TRUE(WaitActive(status));
            m_user.ClickItem(status, IDC_STATUS_DISCARD);
        });
    }
    void TearDown() override {
        CBurnStatusDlg::SetFinishHook(nullptr);
        ProgramUserFixture::TearDown();
    }

    CAudioFrame* ActiveAudioFrame() { return dynamic_cast<CAudioFrame*>(Frame()->MDIGetActive()); }
    // A field of a dialog emptied and typed into.
    void Retype(CWnd* dialog, int id, const std::string& text) {
        CWnd* field = dialog->GetDlgItem(id);
        ASSERT_NE(field, nullptr);
        m_user.Click(field);
        ASSERT_TRUE(WaitFocus(field));
        m_user.Press('A', wxMOD_CONTROL);
        m_user.Press(WXK_DELETE);
        ASSERT_TRUE(WaitText(field, ""));
        ASSERT_TRUE(m_user.TypeInto(field, text));
    }

    fs::path m_music;
};

TEST_F(AudioWindowUserTest, MadeFromTheMenusEditedSavedReopenedAndWrittenDiscAtOnce) {
    CFSLFrame* browser = nullptr;
    ASSERT_TRUE(WaitFor("the file browser at the music", [&] {
        browser = dynamic_cast<CFSLFrame*>(Frame()->MDIGetActive());
        return browser && browser->GetFileView() && browser->GetFileView()->IsWindowVisible() &&
               browser->GetFileView()->GetCurrentFolder().Str() == m_music.string() &&
               browser->GetFileView()->GetList().GetSize() == 3;
    }));

    // ---- File > New > Audio-CD
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            CCompilationTypeList* types = sheet->GetTypeList();
            WaitFor("the types listed", [&] { return types->FindType(6) >= 0; });
            const int row = types->FindType(6);
            ASSERT_GE(row, 0) << "no Audio-CD among the types";
            // The arrow keys go down the list to Audio-CD.
            ASSERT_NO_FATAL_FAILURE(WalkTypesDownTo(sheet, row));
            const bool chosen = WaitUntil([&] { return sheet->GetType() == 6; });
            SaveScreenshot(sheet, "audio-new-sheet.png");
            ASSERT_TRUE(chosen) << "row " << types->GetSelectedRow() << " of " << row;
            // The disc texts typed on the sheet's "Audio-CD" page go with the new compilation.
            CNewPropertyPage* texts = nullptr;
            for (int i = 0; i < sheet->GetPageCount() && !texts; ++i)
                if (auto* page = dynamic_cast<CAudioInfoPropertyPage2*>(sheet->GetPage(i))) {
                    ASSERT_TRUE(m_user.ClickTab(sheet->GetTabControl(), i));
                    texts = page;
                }
            ASSERT_NE(texts, nullptr);
            ASSERT_TRUE(WaitFor("the disc texts", [&] { return texts->IsWindowVisible(); }));
            ASSERT_NO_FATAL_FAILURE(Retype(texts, IDC_AUDIO_TITLE, "Sine Tones"));
            ASSERT_NO_FATAL_FAILURE(Retype(texts, IDC_AUDIO_ARTIST, "The Oscillators"));
            ASSERT_NO_FATAL_FAILURE(Retype(texts, IDC_AUDIO_CATALOG, "4006381333931"));
            SaveScreenshot(sheet, "audio-new-sheet-texts.png");
            m_user.ClickItem(sheet, IDOK);
        });
        Menu('F', 'N');
        ASSERT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitFor("the audio window", [&] { return ActiveAudioFrame() != nullptr; }));
    CAudioFrame* frame = ActiveAudioFrame();
    CAudioView* view = frame->GetAudioView();
    ASSERT_NE(view, nullptr);
    CAudioDoc* doc = view->GetAudioDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_strTitle.Str(), "Sine Tones");
    EXPECT_EQ(doc->m_strArtist.Str(), "The Oscillators");
    EXPECT_EQ(doc->m_strCatalog.Str(), "4006381333931");

    // ---- the file browser of the start at the music, beside the window
    CFSLFileView* files = browser->GetFileView();
    Menu('W', 'V');
    ASSERT_TRUE(WaitFor("the windows side by side", [&] {
        return view->IsWindowVisible() && files->IsWindowVisible() &&
               !ScreenRect(frame).Intersects(ScreenRect(browser));
    }));
    ASSERT_TRUE(WaitActive(Frame()));

    // ---- three files dragged in: all three selected, the drag from the middle one
    auto listName = [&](int row) {
        return OnScreen(files, files->GetColumnEdges()[0] + 16 + 14,
                        files->RowToYPos(row) + files->GetRowHeight() / 2);
    };
    m_user.ClickAt(listName(0));
    ClickHolding(listName(2), WXK_SHIFT);
    SaveScreen("audio-browser-selected.png");
    ASSERT_TRUE(WaitFor("three files selected", [&] { return files->GetSelectedCount() == 3; }));
    CRect client;
    view->GetClientRect(&client);
    Drag(listName(1), OnScreen(view, client.Width() / 2, client.Height() / 2));
    ASSERT_TRUE(WaitFor("three tracks", [&] { return doc->GetTracks().GetSize() == 3; }));
    EXPECT_EQ(Titles(doc), (std::vector<std::string>{"a.wav", "b.flac", "c.wav"}));
    SaveScreen("audio-three-dropped.png");

    // ---- rows 0 and 2 moved onto row 1 by dragging the first one's title
    m_user.ClickAt(Middle(view->TitleRect(0)));
    ASSERT_TRUE(WaitFocus(view));
    ClickHolding(Middle(view->TitleRect(2)), WXK_CONTROL);
    ASSERT_TRUE(WaitFor("rows 0 and 2 selected", [&] {
        return view->SelectedEntries().size() == 2 && view->IsRowSelected(0) &&
               view->IsRowSelected(2);
    }));
    // Each stage of the drag waits for what the view shows of it: the press on a title takes the
    // mouse, the moves make row 1 the target; a failed stage says which rows were selected.
    auto rowsSelected = [&] {
        std::string rows = "rows selected:";
        for (int row = 0; row < 3; ++row)
            if (view->IsRowSelected(row))
                rows += " " + std::to_string(row);
        return rows;
    };
    const bool dragged = Drag(
        Middle(view->TitleRect(0)), Middle(view->TitleRect(1)),
        [&] { return CWnd::GetCapture() == view; }, [&] { return view->GetActiveRow() == 1; });
    if (!dragged)
        SaveScreen("audio-move-not-over-target.png");
    ASSERT_TRUE(dragged) << rowsSelected();
    ASSERT_TRUE(
        WaitFor("the moved order",
                [&] {
                    return Titles(doc) == std::vector<std::string>{"b.flac", "a.wav", "c.wav"};
                }))
        << testing::PrintToString(Titles(doc)) << ", " << rowsSelected();
    EXPECT_TRUE(view->IsRowSelected(1) && view->IsRowSelected(2) && !view->IsRowSelected(0));
    // A move cannot be undone: it ended the undo of the drop.
    EXPECT_EQ(doc->GetUndoState(), kUndoNothing);
    SaveScreen("audio-moved.png");
    // The tracks are numbered from 1 and placed on the disc; F1 asks for the audio window's topic.
    EXPECT_EQ(view->CellText(0, 0), "1");
    EXPECT_EQ(view->CellText(0, 3), "00:02.00");
    AfxClearHelpLog();
    m_user.Press(WXK_F1);
    ASSERT_TRUE(WaitUntil([] { return !AfxGetHelpLog().empty(); })) << "no help was asked for";
    EXPECT_EQ(AfxGetHelpLog().back().data, DWORD_PTR{0x20006});

    // ---- the last track deleted with the key, then Edit > Undo puts it back. A click on a
    // selected title keeps the selection (it may start a drag): the first track is clicked first,
    // away from where the drag began, so that the two presses make no double click.
    m_user.ClickAt(wxPoint(view->TitleRect(0).left + 2, view->TitleRect(0).CenterPoint().y));
    ASSERT_TRUE(
        WaitFor("row 0 alone selected", [&] { return view->SelectedEntries().size() == 1; }));
    m_user.ClickAt(Middle(view->TitleRect(2)));
    ASSERT_TRUE(
        WaitFor("row 2 alone selected", [&] { return view->SelectedEntries().size() == 1; }));
    m_user.Press(WXK_DELETE);
    ASSERT_TRUE(WaitFor("two tracks", [&] { return doc->GetTracks().GetSize() == 2; }));
    Menu('E', 'U');
    ASSERT_TRUE(WaitFor("the track back", [&] {
        return Titles(doc) == std::vector<std::string>{"b.flac", "a.wav", "c.wav"};
    })) << testing::PrintToString(Titles(doc));

    // ---- Edit > Properties of the second track: a pause of 1 second and an ISRC
    m_user.ClickAt(Middle(view->TitleRect(1)));
    ASSERT_TRUE(WaitFor("row 1 alone selected", [&] {
        return view->SelectedEntries().size() == 1 && view->IsRowSelected(1);
    }));
    AfxClearMessageBoxLog();
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CAudioInfoPropertySheet*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            CAudioInfoPropertyPage* page = sheet->GetTrackPage();
            ASSERT_TRUE(WaitUntil([&] { return page->IsWindowVisible(); }));
            EXPECT_EQ(TextOf(page->GetDlgItem(IDC_TRACK_PAUSE)), "2");
            ASSERT_NO_FATAL_FAILURE(Retype(page, IDC_TRACK_PAUSE, "1"));
            ASSERT_NO_FATAL_FAILURE(Retype(page, IDC_TRACK_ISRC, "DE1129912345"));
            m_user.ClickItem(sheet, IDOK);
            ASSERT_TRUE(WaitFor("the refusal", [] { return !AfxGetMessageBoxLog().empty(); }));
            EXPECT_TRUE(sheet->IsWindowVisible()) << "the sheet closed on an invalid ISRC";
            SaveScreenshot(sheet, "audio-track-page-invalid-isrc.png");
            ASSERT_NO_FATAL_FAILURE(Retype(page, IDC_TRACK_ISRC, kIsrc));
            SaveScreenshot(sheet, "audio-track-page.png");
            // The index editor's page: two marks placed, the waveform zoomed.
            ASSERT_TRUE(m_user.ClickTab(sheet->GetTabControl(), 1));
            auto* index = dynamic_cast<CEditIndexPropertyPage*>(sheet->GetPage(1));
            ASSERT_NE(index, nullptr);
            ASSERT_TRUE(WaitFor("the index editor", [&] {
                return index->IsWindowVisible() && index->GetDisplay() &&
                       index->GetDisplay()->m_hWnd != nullptr;
            }));
            m_user.ClickItem(index, IDC_INDEX_NEW);
            m_user.ClickItem(index, IDC_INDEX_NEW);
            ASSERT_TRUE(WaitFor("two marks", [&] { return index->GetMarks().GetSize() == 2; }));
            const double zoom = index->GetDisplay()->GetZoom();
            m_user.ClickItem(index, IDC_INDEX_ZOOM_IN);
            ASSERT_TRUE(WaitFor("the waveform zoomed",
                                [&] { return index->GetDisplay()->GetZoom() != zoom; }));
            SaveScreenshot(sheet, "audio-index-editor.png");
            m_user.ClickItem(sheet, IDOK);
        });
        // The marks at one and at three seconds, typed in the position dialog.
        for (const char* seconds : {"1", "3"})
            script.Then([this, seconds](CWnd* dialog) {
                for (const auto& [id, text] :
                     {std::pair<int, const char*>{IDC_POSITION_MINUTES, "0"},
                      {IDC_POSITION_SECONDS, seconds},
                      {IDC_POSITION_FRAMES, "0"}})
                    ASSERT_NO_FATAL_FAILURE(Retype(dialog, id, text));
                m_user.ClickItem(dialog, IDOK);
            });
        Menu('E', 'O');
        ASSERT_TRUE(script.WaitDone());
    }
    ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageBoxLog()[0].text.Str(),
              "This ISRC is invalid.\nISRC must be either empty or 12 characters.\n(first 3 "
              "should be 'A'-'Z' followed by 9 digits)");
    CAudioListEntry* second = doc->GetTracks().GetEntry(1);
    EXPECT_EQ(second->m_wPause, 75);
    EXPECT_EQ(second->m_strISRC.Str(), kIsrc);
    EXPECT_EQ(second->m_indexPositions, (std::vector<DWORD>{75 * 2352, 225 * 2352}));
    ASSERT_TRUE(WaitFor("the row's new pause", [&] { return view->CellText(1, 5) == "00:01.00"; }));
    SaveScreen("audio-track-edited.png");

    // ---- File > Save As, File > Close, then File > 1 (the recent file) opens it again
    const fs::path saved = m_dir.Path() / "album.kda";
    m_nextFile = saved.string();
    ASSERT_TRUE(WaitActive(Frame()));
    m_user.Click(view);
    ASSERT_TRUE(WaitFocus(view));
    Menu('F', 'A');
    ASSERT_TRUE(WaitFor("the file saved", [&] { return fs::exists(saved) && !doc->IsModified(); }));
    Menu('F', 'C');
    ASSERT_TRUE(WaitFor("the window closed", [&] { return ActiveAudioFrame() != frame; }));
    m_user.ChooseMenuItem('F', '1');
    ASSERT_TRUE(WaitFor("the compilation again", [&] { return ActiveAudioFrame() != nullptr; }));
    frame = ActiveAudioFrame();
    view = frame->GetAudioView();
    doc = view->GetAudioDoc();
    EXPECT_EQ(doc->GetPathName().Str(), saved.string());
    EXPECT_EQ(Titles(doc), (std::vector<std::string>{"b.flac", "a.wav", "c.wav"}));
    EXPECT_EQ(doc->GetTracks().GetEntry(1)->m_wPause, 75);
    EXPECT_EQ(doc->GetTracks().GetEntry(1)->m_strISRC.Str(), kIsrc);
    EXPECT_EQ(doc->GetTracks().GetEntry(1)->m_indexPositions,
              (std::vector<DWORD>{75 * 2352, 225 * 2352}));
    SaveScreen("audio-reopened.png");

    // ---- File > Write CD, disc-at-once, to the emulated recorder
    {
        ModalScript script;
        script.Then(
            [&](CWnd* modal) { ConfirmWriteOnly(m_user, modal, true, "audio-write-sheet.png"); });
        script.Then([](CWnd* wait) { EXPECT_EQ(TextOf(wait), "Waiting for CD"); });
        Menu('F', 'W');
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitFor("three tracks on the disc",
                        [&] { return m_mmc->Disc() && m_mmc->Disc()->Tracks().size() == 3; }));
    EXPECT_TRUE(doc->GetBurnSettings().m_bDiscAtOnce);
    // The catalog number typed on File > New's sheet is the disc's.
    EXPECT_EQ(m_mmc->Disc()->Catalog(), "4006381333931");
    SaveScreen("audio-written.png");
    // The marks went to the recorder as indices 2 and 3 of track 2, whose index 1 lies at 375:
    // at 450 and 600, shown as 00:08:00 and 00:10:00 with the lead-in's 150 blocks.
    const Bytes sheet = m_mmc->LastCueSheet();
    auto hasEntry = [&](const Bytes& entry) {
        for (std::size_t at = 0; at + 8 <= sheet.size(); at += 8)
            if (std::equal(entry.begin(), entry.end(), sheet.begin() + long(at)))
                return true;
        return false;
    };
    EXPECT_TRUE(hasEntry({0x01, 2, 1, 0, 0, 0, 7, 0})) << "track 2's index 1";
    EXPECT_TRUE(hasEntry({0x01, 2, 2, 0, 0, 0, 8, 0})) << "the first mark";
    EXPECT_TRUE(hasEntry({0x01, 2, 3, 0, 0, 0, 10, 0})) << "the second mark";

    // ---- the disc read back through the drive
    m_mmc->InsertDisc(m_mmc->RemoveDisc());
    CDRDriver* driver = GetCurrentRecorder()->GetDriver();
    ASSERT_NE(driver, nullptr);
    const fs::path order[3] = {m_music / "b.flac", m_music / "a.wav", m_music / "c.wav"};
    const std::size_t lengths[3] = {300, 400, 350};
    const auto& tracks = m_mmc->Disc()->Tracks();
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(tracks[size_t(t)].length, int(lengths[t]));
        Bytes expected = SoxRaw(order[t]);
        ASSERT_EQ(expected.size(), lengths[t] * 2352);
        ASSERT_NO_FATAL_FAILURE(ExpectAudioReadBack(driver, tracks[size_t(t)].start, expected));
    }
    EXPECT_EQ(tracks[1].start - (tracks[0].start + tracks[0].length), 75) << "the second pause";
    char isrc[13] = {};
    EXPECT_EQ(driver->ReadISRC(2, isrc), 0);
    EXPECT_STREQ(isrc, kIsrc);
    EXPECT_EQ(driver->ReadISRC(1, isrc), 0);
    EXPECT_STREQ(isrc, "");
}

// A compilation opened from the desktop and printed; Write CD stops before anything is written:
// first at the pause warning, which lists the first track's pause that disc-at-once does not allow
// and is cancelled; then, with a source file changed since it was added, at the message that names
// that file.
TEST_F(AudioWindowUserTest, WriteCdStopsAtThePauseWarningAndNamesAChangedSource) {
    const fs::path saved = m_dir.Path() / "short-pause.kda";
    {
        CAudioDoc made;
        made.m_bAutoDelete = FALSE;
        for (const char* name : {"a.wav", "c.wav"})
            ASSERT_TRUE(made.AddFile(-1, (m_music / name).string().c_str()));
        made.GetTracks().GetEntry(0)->m_wPause = 75;
        made.m_strTitle = "Two Sines";
        made.m_strArtist = "The Oscillators";
        made.GetBurnSettings().m_bDiscAtOnce = 1;
        ASSERT_TRUE(made.OnSaveDocument(saved.string().c_str()));
    }
    // Opened from the desktop: handed to the running Kelo as a second start of it does.
    auto sent =
        std::async(std::launch::async, [saved] { return CShellOpenChannel::Send(saved.string()); });
    ASSERT_TRUE(WaitFor("the file handed over", [&] {
        return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    ASSERT_TRUE(sent.get());
    ASSERT_TRUE(WaitFor("the audio window", [&] { return ActiveAudioFrame() != nullptr; }));
    EXPECT_EQ(ActiveAudioFrame()->GetAudioDoc()->GetPathName().Str(), saved.string());
    CAudioDoc* doc = ActiveAudioFrame()->GetAudioDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetTracks().GetSize(), 2);

    // File > Print, to a file through the toolkit's print dialog: the texts, then a line a
    // track, the file's path and the page number at the foot.
    if (kelotest::HaveTool("pdftotext")) {
        const fs::path before = fs::current_path();
        fs::current_path(m_dir.Path());
        const fs::path pdf = m_dir.Path() / "output.pdf";
        NativeDialogScript print;
        print.Then("Print", [this](const ScreenWindow& dialog) {
            SaveScreenshot(dialog, "audio-print-dialog.png");
            m_user.PrintToFile();
        });
        m_user.ChooseMenuItem('F', 'P');
        EXPECT_TRUE(print.WaitDone()) << "no print dialog came up";
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }));
        fs::current_path(before);
        const std::string text =
            kelotest::RunTool("pdftotext -layout " + kelotest::Quote(pdf.string()) + " -").output;
        for (const std::string& wanted :
             {std::string("kelo - caldra"), std::string("Two Sines"),
              std::string("The Oscillators"), std::string("a.wav"), std::string("c.wav"),
              std::string("00:05.25"), saved.string()})
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " not in\n" << text;
    }

    // The sheet with Write and Disc-At-Once on, confirmed.
    auto confirmWrite = [this](CWnd* modal) { ConfirmWriteOnly(m_user, modal, true); };
    {
        std::vector<CString> lines;
        ModalScript script;
        script.Then(confirmWrite);
        script.Then([&](CWnd* modal) {
            ASSERT_NE(dynamic_cast<CDlgAudioPauseWarning*>(modal), nullptr) << TextOf(modal);
            auto* list = static_cast<CListBox*>(modal->GetDlgItem(IDC_PAUSE_PROBLEMS));
            for (int i = 0; i < list->GetCount(); ++i) {
                CString line;
                list->GetText(i, line);
                lines.push_back(line);
            }
            SaveScreenshot(modal, "audio-pause-warning.png");
            m_user.ClickItem(modal, IDCANCEL);
        });
        Menu('F', 'W');
        ASSERT_TRUE(script.WaitDone());
        EXPECT_EQ(lines, (std::vector<CString>{"CD specification allows only 2-3 Seconds pause "
                                               "for the first track"}));
    }
    EXPECT_EQ(doc->GetTracks().GetEntry(0)->m_wPause, 75) << "changed although cancelled";

    // c.wav made shorter behind the compilation's back.
    ASSERT_FALSE(audiodoc::MakeWav(m_dir, "music/c.wav", 588 * 320, 3).empty());
    AfxClearMessageBoxLog();
    {
        ModalScript script;
        script.Then(confirmWrite);
        Menu('F', 'W');
        ASSERT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitFor("the message", [] { return !AfxGetMessageBoxLog().empty(); }));
    EXPECT_EQ(AfxGetMessageBoxLog()[0].text.Str(),
              "The audiofile '" + (m_music / "c.wav").string() +
                  "' is missing or has changed since it was added to the compilation.\nThe CD "
                  "is not written.");
    ASSERT_NE(m_mmc->Disc(), nullptr);
    EXPECT_TRUE(m_mmc->Disc()->Tracks().empty()) << "something was written";
}

// Insert Files through the toolkit's own file dialog, from the track list's menu: its filter
// lists the audio files of every kind the program reads whatever the case of their names, and
// nothing else, and all four are added at once. Play on the panel then previews the track
// selected, into the test's null sink. While the file browser is the active window, Write CD of
// the tool bar still writes the compilation worked in last.
TEST_F(AudioWindowUserTest, InsertFilesListsEveryKindPlayPreviewsAndWriteCdStaysWithTheWindow) {
    // The four kinds, named in mixed case, and a text file the filter leaves out.
    const fs::path kinds = m_dir.Path() / "kinds";
    fs::create_directories(kinds);
    struct Kind {
        const char* made;
        const char* named;
        const char* options;
    };
    const Kind made[] = {
        {"a.wav", "a.wav", "-r 44100 -c 2 -b 16"},
        {"b.flac", "b.FLAC", "-r 44100 -c 2 -b 16"},
        {"c.ogg", "c.ogg", "-r 44100 -c 2"},
        {"d.aiff", "d.aiff", "-r 44100 -c 2 -b 16"},
    };
    int seed = 0;
    for (const Kind& kind : made) {
        ASSERT_FALSE(audiodoc::MakeWav(m_dir, std::string("kinds/") + kind.made, 588 * 150, ++seed,
                                       kind.options)
                         .empty())
            << kind.made;
        fs::rename(kinds / kind.made, kinds / kind.named);
    }
    kelotest::WriteFileBytes(kinds / "notes.txt", "not sound", 9);
    ASSERT_TRUE(kelotest::HaveTool("sox"));

    CFSLFrame* browser = nullptr;
    ASSERT_TRUE(WaitFor("the file browser", [&] {
        browser = dynamic_cast<CFSLFrame*>(Frame()->MDIGetActive());
        return browser && browser->GetFileView() && browser->GetFileView()->IsWindowVisible();
    }));

    // An empty audio compilation, opened from the desktop.
    const fs::path saved = m_dir.Path() / "empty.kda";
    {
        CAudioDoc empty;
        empty.m_bAutoDelete = FALSE;
        ASSERT_TRUE(empty.OnSaveDocument(saved.string().c_str()));
    }
    auto sent =
        std::async(std::launch::async, [saved] { return CShellOpenChannel::Send(saved.string()); });
    ASSERT_TRUE(WaitFor("the file handed over", [&] {
        return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    ASSERT_TRUE(sent.get());
    ASSERT_TRUE(WaitFor("the audio window", [&] { return ActiveAudioFrame() != nullptr; }));
    CAudioFrame* frame = ActiveAudioFrame();
    CAudioView* view = frame->GetAudioView();
    ASSERT_NE(view, nullptr);
    CAudioDoc* doc = view->GetAudioDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WaitFor("the track list", [&] { return view->IsWindowVisible(); }));

    // ---- Insert Files from the menu of the track list, through the toolkit's dialog
    AfxSetFileDialogHook(nullptr);
    FileDialogView shown;
    isopanetest::PopupMenuScript menus(Frame());
    menus.Then([&](wxMenu* menu) { isopanetest::ChooseByKeys(menu, "Add File..."); });
    NativeDialogScript dialog;
    dialog.Then("Insert Files into Compilation", [&](const ScreenWindow&) {
        // The folder typed into the dialog's location field.
        m_user.Press('L', wxMOD_CONTROL);
        m_user.Type(kinds.string() + "/");
        // The field may open its list of completions as the path is typed; a Return that only
        // closes that list is pressed again.
        const auto fourListed = [&] {
            shown = ShownFileDialog();
            return shown.folder == kinds.string() && shown.listed.size() >= 4;
        };
        bool listed = false;
        for (int attempt = 0; attempt < 2 && !listed; ++attempt) {
            m_user.Press(WXK_RETURN);
            listed = WaitUntil(fourListed);
        }
        if (!listed) {
            m_user.Press(WXK_RETURN);
            listed = WaitFor("the four files listed", fourListed);
        }
        SaveScreen("audio-insert-files-listed.png");
        if (listed) {
            // All of them chosen: a click on the first, then Ctrl+A.
            m_user.ClickAt(wxPoint(shown.firstRow.x + shown.firstRow.width / 2,
                                   shown.firstRow.y + shown.firstRow.height / 2));
            WaitFor("the first one selected", [&] { return !ShownFileDialog().selected.empty(); });
            m_user.Press('A', wxMOD_CONTROL);
            WaitFor("all selected",
                    [&] { return ShownFileDialog().selected.size() == shown.listed.size(); });
            SaveScreen("audio-insert-files-chosen.png");
        }
        m_user.Press(listed ? WXK_RETURN : WXK_ESCAPE);
    });
    m_user.MoveTo(OnScreen(view, 60, view->RowToYPos(0) + view->GetRowHeight() * 3));
    m_sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(menus.WaitDone());
    ASSERT_TRUE(dialog.WaitDone()) << "no file dialog came up";
    std::vector<std::string> listed = shown.listed;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a.wav", "b.FLAC", "c.ogg", "d.aiff"}));
    ASSERT_TRUE(WaitFor("four tracks", [&] { return doc->GetTracks().GetSize() == 4; }));
    std::vector<std::string> titles = Titles(doc);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"a.wav", "b.FLAC", "c.ogg", "d.aiff"}));
    SaveScreen("audio-inserted.png");

    // ---- Play with the FLAC track selected: the preview opens that file and plays it
    struct Command {
        std::string text;
        MCIERROR result;
    };
    std::mutex lock;
    std::vector<Command> commands;
    MciSetObserver([&](const char* command, MCIERROR result) {
        std::lock_guard<std::mutex> hold(lock);
        commands.push_back({command, result});
    });
    struct ObserverReset {
        ~ObserverReset() { MciSetObserver({}); }
    } observerReset;
    const std::vector<std::string> order = Titles(doc);
    const int flac = int(std::find(order.begin(), order.end(), "b.FLAC") - order.begin());
    ASSERT_LT(flac, 4);
    m_user.ClickAt(Middle(view->TitleRect(flac)));
    ASSERT_TRUE(WaitFor("the FLAC track alone selected", [&] {
        return view->SelectedEntries().size() == 1 && view->IsRowSelected(flac);
    }));
    CAudioViewPanel* panel = frame->GetPanel();
    ASSERT_NE(panel, nullptr);
    CWnd* play = panel->GetDlgItem(ID_AUDIO_PLAY);
    ASSERT_NE(play, nullptr);
    const bool playable = WaitFor("Play enabled", [&] { return play->IsWindowEnabled(); });
    SaveScreen("audio-play-enabled.png");
    ASSERT_TRUE(playable) << "Play stays greyed with a track selected";
    m_user.Click(play);
    const std::string opened = "open \"" + (kinds / "b.FLAC").string() + "\" alias test wait";
    auto ran = [&](const std::string& text) {
        std::lock_guard<std::mutex> hold(lock);
        return std::any_of(commands.begin(), commands.end(),
                           [&](const Command& c) { return c.text == text && c.result == 0; });
    };
    EXPECT_TRUE(
        WaitFor("the FLAC file played", [&] { return ran(opened) && ran("play test notify"); }));
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const Command& c : commands)
            EXPECT_TRUE(c.text.rfind("open ", 0) != 0 || c.text == opened) << c.text;
    }
    CWnd* stop = panel->GetDlgItem(ID_AUDIO_STOP);
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(WaitFor("the preview over", [&] { return !stop->IsWindowEnabled(); }));

    // ---- the file browser made the active window: Write CD of the tool bar is still the audio
    // compilation's
    ASSERT_NE(browser, nullptr);
    Menu('W', 'V');
    CFSLFileView* files = browser->GetFileView();
    ASSERT_TRUE(WaitFor("the windows side by side", [&] {
        return view->IsWindowVisible() && files->IsWindowVisible() &&
               !ScreenRect(frame).Intersects(ScreenRect(browser));
    }));
    m_user.Click(browser);
    ASSERT_TRUE(
        WaitFor("the file browser active", [&] { return Frame()->MDIGetActive() == browser; }));
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            EXPECT_EQ(sheet->GetType(), IDR_TEMPLATE_AUDIO);
            SaveScreenshot(sheet, "audio-write-sheet-from-browser.png");
            m_user.ClickItem(sheet, IDCANCEL);
        });
        SaveScreen("audio-browser-active.png");
        ASSERT_TRUE(m_user.ClickTool(Frame()->GetToolBar(), ID_FILE_WRITE_CD));
        EXPECT_TRUE(script.WaitDone()) << "Write CD did nothing while the file browser was active";
    }
}

} // namespace
} // namespace shelltest
