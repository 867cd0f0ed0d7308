// A multisession disc as a new user makes and continues it in the program's windows, on the
// emulated CD-R of the virtual bus: a compilation that starts the disc, saved before its first
// write, opened with File > Open, a file taken out with Delete, written with File > Write CD and
// saved; the disc then continued by another compilation; the first one opened again, which finds
// its changed file and leaves the removed one out, and written again: the warning comes, and
// nothing is written unasked.
#include "Kelo/compilation/burn/BurnPrompts.h"
#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilation/ui/tests/BurnPageSteps.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage6.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/DlgWaitForCD.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/disctools/DlgSelectTrack.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/IsoWindowUserSupport.h"
#include "emulated/CdDisc.h"
#include "emulated/MmcRecorder.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "testing/CdrTestSupport.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/window.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kelotest::gui;

namespace shelltest {
namespace {

constexpr char kStaleWarning[] = "The CD in the recorder has received a newer session";

// The waits for the disc of the test running, noted as they end.
std::vector<std::string>* g_waitEnds = nullptr;

// The run's wait for the disc, the same dialog the program runs, with how each ended noted: its
// answer (IDOK once the disc was found) and whether a quit of the application was waiting in
// the queue, which ends any modal loop.
int NotedWaitForDisc(UINT messageId, const CCDStamp* expected) {
    CDlgWaitForCD dialog(messageId, expected, AfxGetMainWnd());
    const int answer = static_cast<int>(dialog.DoModal());
    MSG quit;
    const bool quitPending = ::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
    if (g_waitEnds)
        g_waitEnds->push_back("ended with the answer " + std::to_string(answer) +
                              (quitPending ? ", a quit pending" : ""));
    return answer;
}

class IsoMultisessionUserTest : public IsoWindowUserFixture {
protected:
    void SetUp() override {
        IsoWindowUserFixture::SetUp();
        g_waitEnds = &m_waits;
        SetWaitForDiscPrompt(&NotedWaitForDisc);
        m_bus = std::dynamic_pointer_cast<aspi::CVirtualBus>(aspi::ActiveBackend());
        ASSERT_NE(m_bus, nullptr);
        m_mmc = dynamic_cast<aspi::CMmcRecorder*>(m_bus->Device(0, 1, 0));
        ASSERT_NE(m_mmc, nullptr);
        m_mmc->SetRealTime(false);
        // The recorder of the whole run: a blank CD-R of this test's own, whatever came before.
        InsertBlankDisc();
        ASSERT_NE(GetCurrentRecorder(), nullptr);
        fs::create_directories(m_src / "sub");
        kelotest::WriteFileText(m_src / "keep.txt", "kept from the first session\n");
        kelotest::WriteFileText(m_src / "sub" / "deep.txt", "one folder down\n");
        kelotest::WriteFileText(m_src / "sub" / "drop.txt", "taken out before the first write\n");
        fs::create_directories(m_dir.Path() / "later");
        kelotest::WriteFileText(m_dir.Path() / "later" / "new.txt", "the second session\n");
        // A run that ends with a report waits for its button; what it reported is kept for the
        // message of a failed step (Discard clears the list).
        CBurnStatusDlg::SetFinishHook([this](CBurnStatusDlg* status) {
            m_lastRun = cdrtest::ErrorList();
            EXPECT_TRUE(WaitActive(status));
            m_user.ClickItem(status, IDC_STATUS_DISCARD);
        });
    }
    void TearDown() override {
        SetWaitForDiscPrompt(nullptr);
        g_waitEnds = nullptr;
        CBurnStatusDlg::SetFinishHook(nullptr);
        if (m_mmc)
            InsertBlankDisc();
        IsoWindowUserFixture::TearDown();
    }

    // The source folders are confirmed; the stale-disc warning gets m_staleAnswer.
    int AnswerMessageBox(const AfxMessageBoxRecord& box) override {
        if (box.text.Str().rfind(kStaleWarning, 0) == 0)
            return m_staleAnswer;
        return (box.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
            texts.push_back(box.text.Str());
        return texts;
    }

    // File > Write CD with the keys; in the sheet, write only, then OK. sheetStep looks at the
    // sheet first.
    void WriteWithTheMenu(ModalScript& script, std::function<void(CNewDlog*)> sheetStep = {}) {
        script.Then([this, sheetStep](CWnd* modal) {
            ConfirmWriteOnly(m_user, modal, false, {}, sheetStep);
        });
        // The wait for the disc finds it in the drive by itself.
        script.Then([this](CWnd* wait) {
            EXPECT_EQ(TextOf(wait), "Waiting for CD");
            WatchTheWait(wait);
        });
        m_bus->ClearLog();
        m_lastRun = "(nothing: the run ended without its report)";
        m_user.ChooseMenuItem('F', 'W');
    }

    // File > Save with the keys; the file keeps its name.
    void SaveWithTheMenu(CIsoDoc* doc) {
        m_user.ChooseMenuItem('F', 'S');
        EXPECT_TRUE(WaitUntil([&] { return !doc->IsModified(); })) << "not saved";
    }

    void CloseWithTheMenu(CIsoFrame* frame) {
        m_user.ChooseMenuItem('F', 'C');
        EXPECT_TRUE(WaitUntil([&] { return ActiveIsoFrame() != frame; }));
    }

    void InsertBlankDisc() {
        m_mmc->RemoveDisc();
        m_mmc->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
    }

    // The tray, opened at the end of a run, closes again with the disc.
    void CloseTheTray() { m_mmc->InsertDisc(m_mmc->RemoveDisc()); }
    // What ended each wait for the disc, as the toolkit delivered it: keys, a Cancel click, a
    // close from the window manager, and the window going.
    void WatchTheWait(CWnd* wait) {
        wxWindow* window = wait->GetWx();
        if (window == nullptr)
            return;
        auto note = [this](const std::string& what) { m_waits.push_back(what); };
        window->Bind(wxEVT_CHAR_HOOK, [note](wxKeyEvent& e) {
            note("key " + std::to_string(e.GetKeyCode()));
            e.Skip();
        });
        window->Bind(wxEVT_CLOSE_WINDOW, [note](wxCloseEvent& e) {
            note("closed by the window manager");
            e.Skip();
        });
        if (CWnd* cancel = wait->GetDlgItem(IDCANCEL))
            cancel->GetWx()->Bind(wxEVT_BUTTON, [note](wxCommandEvent& e) {
                note("Cancel clicked");
                e.Skip();
            });
        window->Bind(wxEVT_DESTROY, [note, window](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == window)
                note("gone");
            e.Skip();
        });
    }

    // A write ends with the disc out of the drive: the state to wait for before it is looked at.
    bool WaitForTheWrite() {
        const bool ejected =
            WaitFor("the disc ejected after the write", [this] { return m_mmc->TrayOpen(); });
        if (!ejected) {
            ADD_FAILURE() << WhatTheRunsSaid();
            SaveScreenshot(Frame(), "iso-multisession-not-ejected.png");
        }
        return ejected;
    }

    // For a failed step: what the last run reported, the error list, the messages and the waits.
    std::string WhatTheRunsSaid() const {
        return "the last run reported:\n" + m_lastRun + "\nthe error list now:\n" +
               cdrtest::ErrorList() +
               "\nthe messages shown: " + testing::PrintToString(Messages()) +
               "\nthe waits for the disc: " + testing::PrintToString(m_waits) +
               "\nthe other compilation's commands to the recorder: " + m_otherCommands +
               "\nthe commands to the recorder since the last Write CD:" + RecorderCommands();
    }

    // The commands the recorder was sent, each as its opcode and, where it failed, its status
    // and sense key/ASC/ASCQ: where a run that wrote nothing stopped.
    std::string RecorderCommands() const {
        std::string text;
        char item[40];
        for (const aspi::CBusLogEntry& entry : m_bus->Log()) {
            if (entry.target != 1)
                continue;
            if (entry.kind != aspi::CBusLogEntry::Kind::Exec) {
                text += entry.kind == aspi::CBusLogEntry::Kind::Abort ? " abort" : " reset";
                continue;
            }
            std::snprintf(item, sizeof item, " %02X", entry.cdb.empty() ? 0 : entry.cdb[0]);
            text += item;
            if (entry.aspiStatus != SS_COMP) {
                std::snprintf(item, sizeof item, "[%u/%u/%u", entry.aspiStatus, entry.hostStatus,
                              entry.targetStatus);
                text += item;
                if (entry.sense.size() >= 14) {
                    std::snprintf(item, sizeof item, " %X/%02X/%02X", entry.sense[2] & 0x0F,
                                  entry.sense[12], entry.sense[13]);
                    text += item;
                }
                text += "]";
            }
        }
        return text;
    }

    // The disc continued from another compilation, as another program would: it takes over the
    // last session, leaves a file out, adds one and writes the second session.
    void ContinueFromAnotherCompilation() {
        CIsoDoc other;
        other.m_bAutoDelete = FALSE;
        ASSERT_TRUE(other.OnNewDocument());
        other.SetMultisessionOptions(kMultiSessionContinue, 1, 1, 0, 1, 0);
        // Another program takes the last session without asking.
        CIsoDoc::SetTrackChooser(nullptr);
        const int continued = other.ContinuePreviousSession();
        CIsoDoc::SetTrackChooser(ChooseTrackWithDialog);
        ASSERT_EQ(continued, 1) << testing::PrintToString(Messages());
        CIsoList* root = other.GetRootList();
        CIsoList* src = root->GetEntry(root->IndexOfName("src"))->GetChildren();
        other.RemoveEntry(src->GetEntry(src->IndexOfName("keep.txt")), src, -1);
        ASSERT_EQ(other.AddLocalPath((m_dir.Path() / "later" / "new.txt").c_str()), 1);
        other.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768,
                                    GetCurrentRecorder()->GetMaxWriteSpeed(), 1);
        ModalScript wait;
        wait.Then([](CWnd* modal) { EXPECT_EQ(TextOf(modal), "Waiting for CD"); });
        m_bus->ClearLog();
        m_lastRun = "(nothing: the run ended without its report)";
        other.BurnCD(other.GetInterface());
        m_otherCommands = RecorderCommands();
        CloseTheTray();
    }

    std::shared_ptr<aspi::CVirtualBus> m_bus;
    aspi::CMmcRecorder* m_mmc = nullptr;
    std::string m_otherCommands;
    const fs::path m_src = m_dir.Path() / "src";
    int m_staleAnswer = IDNO;
    std::string m_lastRun;
    std::vector<std::string> m_waits;
};

TEST_F(IsoMultisessionUserTest, AContinuedDiscIsNeverWrittenFromTheOldTreeUnasked) {
    // The compilation as saved before its first write: src/ starting a multisession disc.
    const fs::path file = m_dir.Path() / "first.kdi";
    {
        CIsoDoc built;
        built.m_bAutoDelete = FALSE;
        ASSERT_TRUE(built.OnNewDocument());
        built.SetMultisessionOptions(kMultiSessionStart, 1, 1, 0, 1, 0);
        ASSERT_EQ(built.AddLocalPath(m_src.c_str()), 1);
        ASSERT_TRUE(built.OnSaveDocument(file.c_str()));
    }
    CIsoFrame* frame = OpenWithTheMenu(file);
    ASSERT_NE(frame, nullptr);
    CIsoDoc* doc = frame->GetIsoDoc();

    // Taken out before the first write: src\sub\drop.txt, with Delete in the file pane.
    CIsoTreeView* tree = Tree(frame);
    ClickAt(TreeExpander(tree, TreeRow(tree, "\\src")));
    ASSERT_TRUE(WaitUntil([&] { return TreeRow(tree, "\\src\\sub") >= 0; }));
    ClickAt(TreeName(tree, TreeRow(tree, "\\src\\sub")));
    CIsoFileView* files = Files(frame);
    ASSERT_TRUE(WaitUntil([&] { return FileRow(files, "drop.txt") >= 0; }));
    ClickAt(FileName(files, FileRow(files, "drop.txt")));
    m_user.Press(WXK_DELETE);
    ASSERT_TRUE(WaitUntil([&] { return FileRow(files, "drop.txt") < 0; }));

    // The first session; the sheet shows the compilation as it was saved: it starts the disc.
    {
        ModalScript script;
        int startChecked = -1;
        WriteWithTheMenu(script, [&](CNewDlog* sheet) {
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                if (auto* page = dynamic_cast<CIsoInfoPropertyPage6*>(sheet->GetPage(i))) {
                    sheet->SetActivePage(page);
                    ASSERT_TRUE(WaitUntil([&] { return page->IsWindowVisible(); }));
                    SaveScreenshot(sheet, "iso-multisession-page-reopened.png");
                    startChecked = page->IsDlgButtonChecked(IDC_MS_START);
                }
        });
        EXPECT_TRUE(script.WaitDone());
        EXPECT_EQ(startChecked, 1) << "\"Start Multisession disk\" was lost with the file";
    }
    ASSERT_TRUE(WaitForTheWrite());
    CloseTheTray();
    ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 1u);
    EXPECT_FALSE(m_mmc->Disc()->Finalized());
    SaveWithTheMenu(doc);
    CloseWithTheMenu(frame);

    // Since then: a source file grew, and the disc went on with another compilation.
    kelotest::WriteFileText(m_src / "sub" / "deep.txt", "one folder down, and grown since\n");
    ContinueFromAnotherCompilation();
    ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 2u) << WhatTheRunsSaid();

    // Opened again: the grown file is replaced, the removed one stays out.
    AfxClearMessageBoxLog();
    frame = OpenWithTheMenu(file);
    ASSERT_NE(frame, nullptr);
    doc = frame->GetIsoDoc();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Refresh complete !\n\n0 files have been "
                                                   "removed,\n0 files have been added\nand 1 "
                                                   "file has been replaced."});
    CIsoList* sub = Child(Child(doc->GetRootList(), "src"), "sub");
    EXPECT_FALSE(Has(sub, "drop.txt"));
    EXPECT_TRUE(Has(Child(doc->GetRootList(), "src"), "keep.txt"));

    // Write CD: the disc no longer ends with this compilation's session. No: nothing written.
    AfxClearMessageBoxLog();
    {
        ModalScript script;
        WriteWithTheMenu(script);
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitUntil([&] { return !AfxGetMessageBoxLog().empty(); }));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind(kStaleWarning, 0), 0u) << Messages()[0];
    EXPECT_TRUE(WaitUntil([&] { return doc->GetInfoFileEntry() == nullptr; }));
    CloseTheTray();
    EXPECT_EQ(m_mmc->Disc()->Sessions().size(), 2u) << "written from the old tree";
    EXPECT_TRUE(Has(Child(doc->GetRootList(), "src"), "keep.txt"));

    // Yes: the disc's last session is taken in (still nothing written); a write then goes on
    // from it.
    m_staleAnswer = IDYES;
    AfxClearMessageBoxLog();
    {
        ModalScript script;
        WriteWithTheMenu(script);
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitUntil([&] { return Has(doc->GetRootList(), "new.txt"); }))
        << testing::PrintToString(Messages());
    CloseTheTray();
    EXPECT_EQ(m_mmc->Disc()->Sessions().size(), 2u);
    EXPECT_FALSE(Has(Child(doc->GetRootList(), "src"), "keep.txt"));
    EXPECT_EQ(doc->GetSessionStart(), static_cast<int>(m_mmc->Disc()->Tracks()[1].start));
    SaveScreenshot(Frame(), "iso-multisession-taken-in.png");
    AfxClearMessageBoxLog();
    {
        ModalScript script;
        WriteWithTheMenu(script);
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitForTheWrite());
    EXPECT_EQ(m_mmc->Disc()->Sessions().size(), 3u);
    for (const std::string& text : Messages())
        EXPECT_NE(text.rfind(kStaleWarning, 0), 0u);
}

} // namespace
} // namespace shelltest
