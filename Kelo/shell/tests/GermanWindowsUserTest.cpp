// Kelo started in German, the windows a new user met half in English opened as a user opens them:
// the compilation kinds of File > New, the Video-CD window with its columns, durations,
// printout, write messages and the question on closing, the copy options, the file dialogs'
// titles, and the file browser after a file it shows is deleted. Every window shows the language
// module's texts; screenshots of each go to the test artefacts.
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "Kelo/compilation/ui/CompilationTypeList.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilation/ui/tests/BurnPageSteps.h"
#include "Kelo/compilations/copy/pages/CopyPagesResource.h"
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "Kelo/compilations/vcd/tests/VcdTestSupport.h"
#include "Kelo/compilations/vcd/ui/VcdFrame.h"
#include "Kelo/compilations/vcd/ui/VcdView.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/filebrowser/FSLFileView.h"
#include "Kelo/foundation/filebrowser/FSLFrame.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/ShellCompilationUi.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/ProgramUserSupport.h"
#include "emulated/CdDisc.h"
#include "emulated/MmcRecorder.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/ButtonLabel.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;
namespace fs = std::filesystem;

namespace {

class GermanWindowsUserTest : public ProgramUserFixture {
protected:
    void SetUp() override {
        // What the program's start installs before its application object runs: the type flags
        // the new-compilation sheet lists by, and the write-status dialog of every burn.
        InstallShellCompilationUi();
        ProgramUserFixture::SetUp();
        m_session.Stop();
        CProfileStore("Software\\Zarvel\\Kelo - Caldra")
            .WriteString("Language", "Current", "German");
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_TRUE(WaitActive(Frame()));
    }
    void TearDown() override {
        CBurnStatusDlg::SetFinishHook(nullptr);
        ProgramUserFixture::TearDown();
        AfxSetResourceHandle(nullptr); // the program's own texts for the tests that follow
    }
    // The question on closing a changed compilation is answered No (nothing saved).
    int AnswerMessageBox(const AfxMessageBoxRecord& box) override {
        return (box.type & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK;
    }
    CWnd* ActiveChild() { return Frame()->MDIGetActive(); }
    bool Logged(const std::string& text) {
        for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
            if (box.text.Str() == text)
                return true;
        return false;
    }
};

// File > New lists the compilation kinds in German; the Video-CD window has German columns,
// shows each MPEG track's duration with its start and end, prints with the header and the page
// numbers, says in German why a write failed, and asks in German before it closes.
TEST_F(GermanWindowsUserTest, TheNewSheetAndTheVideoCdWindowSpeakGerman) {
    KELO_REQUIRE_TOOL("ffmpeg");
    const std::string movie = vcdtest::MakeVcdStream(m_dir, "film.mpg", "pal-vcd", 2, 440);
    ASSERT_FALSE(movie.empty());

    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            EXPECT_EQ(TextOf(sheet), "Neue Zusammenstellung");
            CCompilationTypeList* types = sheet->GetTypeList();
            ASSERT_TRUE(WaitUntil([&] {
                return types->IsWindowVisible() && types->FindType(IDR_TEMPLATE_VIDEO) >= 0;
            }));
            auto kind = [&](int type) {
                const CCompilationTypeItem* item = types->GetTypeItem(types->FindType(type));
                return item ? item->m_strText.Str() : std::string();
            };
            EXPECT_EQ(kind(IDR_TEMPLATE_COPY), "CD-Kopie");
            EXPECT_EQ(kind(IDR_TEMPLATE_MIXMODE), "Mixed-Mode-CD");
            EXPECT_EQ(kind(IDR_TEMPLATE_VIDEO), "Video-CD");
            SaveScreenshot(sheet, "german-new-sheet-kinds.png");
            // The Video-CD is the list's last row: a click on the first row, then End.
            CRect item;
            types->GetItemRect(0, &item, 0);
            types->ClientToScreen(&item);
            m_user.ClickAt(wxPoint(item.CenterPoint().x, item.CenterPoint().y));
            ASSERT_TRUE(WaitFocus(types));
            m_user.Press(WXK_END);
            EXPECT_TRUE(WaitUntil([&] { return sheet->GetType() == IDR_TEMPLATE_VIDEO; }));
            m_user.ClickItem(sheet, IDOK);
        });
        ASSERT_TRUE(m_user.ClickTool(Frame()->GetToolBar(), ID_FILE_NEW));
        ASSERT_TRUE(script.WaitDone());
    }
    CVCDFrame* frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        frame = dynamic_cast<CVCDFrame*>(ActiveChild());
        return frame && frame->GetVcdView() && frame->GetVcdView()->IsWindowVisible();
    }));
    CVCDView* view = frame->GetVcdView();
    CVCDDoc* doc = frame->GetVcdDoc();
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> heads = {"Nr.", "Titel", "Dauer", "Anfang", "Ende"};
    for (size_t c = 0; c < heads.size(); ++c)
        EXPECT_EQ(view->ColumnTitle(static_cast<int>(c)).Str(), heads[c]);
    EXPECT_EQ(view->CellText(0, 1), "ISO-9660-Track");

    // The movie as a drop puts it in, twice: each plays its packs' time, one after the other.
    ASSERT_TRUE(doc->GetMPEGPart()->AddFile(1, movie.c_str()));
    ASSERT_TRUE(doc->GetMPEGPart()->AddFile(2, movie.c_str()));
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return view->LastIndex() == 2; }));
    const long blocks = static_cast<long>((fs::file_size(movie) + 2323) / 2324);
    EXPECT_GE(blocks, 2 * 75 - 8) << "two seconds of a Video-CD stream";
    EXPECT_EQ(view->CellText(1, 2), FormatBlocksMSF(blocks, FALSE));
    EXPECT_EQ(view->CellText(1, 3), FormatBlocksMSF(0, FALSE));
    EXPECT_EQ(view->CellText(1, 4), FormatBlocksMSF(blocks, FALSE));
    EXPECT_EQ(view->CellText(2, 3), FormatBlocksMSF(blocks, FALSE));
    EXPECT_EQ(view->CellText(2, 4), FormatBlocksMSF(2 * blocks, FALSE));
    view->Invalidate(TRUE);
    SaveScreenshot(frame, "german-vcd-window.png");

    // The printout, through the toolkit's print dialog into a file: the product line, the heads,
    // both tracks with their times, the compilation's title and the page number.
    if (kelotest::HaveTool("pdftotext")) {
        const fs::path previous = fs::current_path();
        fs::current_path(m_dir.Path());
        const fs::path pdf = m_dir.Path() / "output.pdf";
        NativeDialogScript print;
        print.Then("Print", [this](const ScreenWindow& dialog) {
            SaveScreenshot(dialog, "german-vcd-print-dialog.png");
            m_user.PrintToFile();
        });
        m_user.Click(view);
        m_user.ChooseMenuItem('D', 'D');
        EXPECT_TRUE(print.WaitDone()) << "no print dialog came up";
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }));
        fs::current_path(previous);
        const std::string text =
            kelotest::RunTool("pdftotext -layout " + kelotest::Quote(pdf.string()) + " -").output;
        for (const std::string& expected :
             {std::string("kelo - caldra"), std::string("Nr."), std::string("Dauer"),
              std::string("ISO-9660-Track"), std::string("film.mpg"),
              FormatBlocksMSF(2 * blocks, FALSE).Str(), doc->GetTitle().Str()})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        // The page number stands alone at the end of the page's last line.
        const size_t end = text.find_last_not_of(" \n\f");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text[end], '1') << text;
    }

    // Write CD with the movie gone says so in German once the write sheet is confirmed, naming
    // the file, and writes nothing.
    fs::remove(movie);
    ASSERT_TRUE(WaitActive(Frame()));
    AfxClearMessageBoxLog();
    ModalScript write;
    write.Then([&](CWnd* sheet) {
        EXPECT_NE(dynamic_cast<CNewDlog*>(sheet), nullptr) << TextOf(sheet);
        m_user.ClickItem(sheet, IDOK);
    });
    m_user.Click(view);
    m_user.ChooseMenuItem('D', 'r');
    EXPECT_TRUE(write.WaitDone()) << "no write sheet came up";
    const std::string missing = "Die MPEG-Datei '" + movie +
                                "' fehlt oder kann nicht gelesen werden.\nDie Video-CD wird nicht "
                                "geschrieben.";
    EXPECT_TRUE(WaitUntil([&] { return Logged(missing); }))
        << (AfxGetMessageBoxLog().empty() ? std::string("no message")
                                          : AfxGetMessageBoxLog().front().text.Str());

    // File > Close asks in German whether to save the changes.
    const std::string title = doc->GetTitle().Str();
    ASSERT_TRUE(WaitActive(Frame()));
    AfxClearMessageBoxLog();
    m_user.Click(view);
    m_user.ChooseMenuItem('D', 'S');
    ASSERT_TRUE(WaitFor("the Video-CD window closed",
                        [&] { return dynamic_cast<CVCDFrame*>(ActiveChild()) == nullptr; }));
    EXPECT_TRUE(Logged("Änderungen an " + title + " speichern?"))
        << (AfxGetMessageBoxLog().empty() ? std::string("no question")
                                          : AfxGetMessageBoxLog().front().text.Str());
}

// The copy options page offers direct copying in German, its buttons show their whole labels,
// and the file dialogs carry German titles.
TEST_F(GermanWindowsUserTest, TheCopyOptionsAndTheFileDialogsSpeakGerman) {
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            ASSERT_TRUE(m_user.ClickTab(sheet->GetTabControl(), 1));
            ASSERT_TRUE(WaitUntil([&] { return sheet->GetActiveIndex() == 1; }));
            CPropertyPage* options = sheet->GetPage(1);
            ASSERT_TRUE(WaitUntil([&] { return options->IsWindowVisible() != FALSE; }));
            EXPECT_EQ(options->GetTitle().Str(), "Kopieroptionen");
            EXPECT_EQ(TextOf(options->GetDlgItem(IDC_COPY_ON_THE_FLY)),
                      "Direkt kopieren (ohne Image-Datei)");
            EXPECT_FALSE(
                afxwnd::IsButtonLabelCut(options->GetDlgItem(IDC_COPY_ON_THE_FLY)->GetWx()));
            for (int id : {IDOK, IDCANCEL}) {
                if (CWnd* button = sheet->GetDlgItem(id)) {
                    EXPECT_TRUE(WaitShown(button));
                    EXPECT_TRUE(WaitUntil([&] {
                        return !afxwnd::IsButtonLabelCut(button->GetWx());
                    })) << TextOf(button);
                }
            }
            SaveScreenshot(sheet, "german-copy-options.png");
            m_user.ClickItem(sheet, IDCANCEL);
        });
        m_user.ChooseMenuItem('D', 'k');
        EXPECT_TRUE(script.WaitDone());
    }

    // File > Open with the toolkit's own file dialog: its title is the program's German one.
    AfxSetFileDialogHook(nullptr);
    NativeDialogScript open;
    open.Then("Öffnen", [this](const ScreenWindow& dialog) {
        SaveScreenshot(dialog, "german-file-open.png");
        m_user.Press(WXK_ESCAPE);
    });
    ASSERT_TRUE(WaitActive(Frame()));
    m_user.ChooseMenuItem('D', 'f');
    EXPECT_TRUE(open.WaitDone()) << "no file dialog titled Öffnen";
}

// The file browser reads its folder again when a file it shows is deleted, by this program or
// another: the file leaves the list, the others stay.
TEST_F(GermanWindowsUserTest, TheFileBrowserFollowsAFileDeletedOutsideIt) {
    const fs::path folder = m_dir.Path() / "browse";
    fs::create_directories(folder);
    for (const char* name : {"bleibt.txt", "geht.txt", "auch.txt"})
        std::ofstream(folder / name) << name;
    // Ansicht > Neuer Datei-Browser.
    CFSLFrame* browser = nullptr;
    m_user.ChooseMenuItem('A', 'D');
    ASSERT_TRUE(WaitUntil([&] {
        browser = dynamic_cast<CFSLFrame*>(ActiveChild());
        return browser != nullptr && browser->GetFileView() != nullptr &&
               browser->GetFileView()->IsWindowVisible();
    })) << "no new file browser";
    CFSLFileView* files = browser->GetFileView();
    files->ShowFolder(folder.c_str());
    auto names = [&] {
        std::vector<std::string> shown;
        for (int i = 0; i < files->GetList().GetSize(); ++i)
            shown.push_back(files->GetList()[i].m_strName.Str());
        return shown;
    };
    ASSERT_EQ(names().size(), 3u);
    SaveScreenshot(browser, "german-file-browser.png");
    fs::remove(folder / "geht.txt");
    ASSERT_TRUE(
        WaitFor("the deleted file gone from the list", [&] { return names().size() == 2; }));
    for (const std::string& name : names())
        EXPECT_NE(name, "geht.txt");
    SaveScreenshot(browser, "german-file-browser-after-delete.png");
    // A file made there shows up as well.
    std::ofstream(folder / "neu.txt") << "neu";
    EXPECT_TRUE(WaitFor("the new file in the list", [&] { return names().size() == 3; }));
}

} // namespace
