#include "Kelo/shell/tests/IsoWindowUserSupport.h"

#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"

#include <wx/window.h>

#include <fstream>
#include <vector>

using namespace kelotest::gui;

namespace shelltest {

void SaveCompilation(const std::filesystem::path& folder, const std::filesystem::path& file) {
    CIsoDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_GT(doc.AddFolderContentsOf(folder.c_str()), 0);
    const std::vector<BYTE> bytes = isotest::Save(doc);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Names(CIsoList* list) {
    std::vector<std::string> names;
    for (int i = 0; list && i < list->GetSize(); ++i)
        names.push_back(list->GetEntry(i)->GetLongName().Str());
    return names;
}

bool Has(CIsoList* list, const char* name) {
    return list && list->IndexOfName(name) >= 0;
}

CIsoList* Child(CIsoList* list, const char* name) {
    const int at = list ? list->IndexOfName(name) : -1;
    return at >= 0 ? list->GetEntry(at)->GetChildren() : nullptr;
}

void IsoWindowUserFixture::SetUp() {
    isotest::MakeFixtureTree(m_dir.Path() / "tree");
    ProgramUserFixture::SetUp();
    if (HasFatalFailure())
        return;
    // The file browser that opens at start is closed with File > Close, so that the
    // compilations a test opens have the document area to themselves.
    if (Frame()->MDIGetActive() != nullptr) {
        m_user.ChooseMenuItem('F', 'C');
        ASSERT_TRUE(WaitUntil([&] { return Frame()->MDIGetActive() == nullptr; }));
    }
}

CIsoFrame* IsoWindowUserFixture::ActiveIsoFrame() {
    return dynamic_cast<CIsoFrame*>(Frame()->MDIGetActive());
}

CIsoFrame* IsoWindowUserFixture::OpenWithTheMenu(const std::filesystem::path& file) {
    CIsoFrame* before = ActiveIsoFrame();
    m_nextFile = file.string();
    m_user.ChooseMenuItem('F', 'O');
    if (!WaitUntil([&] { return ActiveIsoFrame() && ActiveIsoFrame() != before; }))
        return nullptr;
    CIsoFrame* frame = ActiveIsoFrame();
    // Its panes on the screen, in the active main window: the window manager has placed it.
    if (!WaitFor("the panes of the opened compilation on the screen",
                 [&] {
                     return Tree(frame) && Tree(frame)->GetWx()->IsShownOnScreen() &&
                            Files(frame) && Files(frame)->GetWx()->IsShownOnScreen();
                 }) ||
        !WaitActive(Frame()))
        return nullptr;
    return frame;
}

CIsoFrame* IsoWindowUserFixture::OpenFixture() {
    const auto file = m_dir.Path() / "tree.kdi";
    SaveCompilation(m_dir.Path() / "tree", file);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    return OpenWithTheMenu(file);
}

CIsoTreeView* IsoWindowUserFixture::Tree(CIsoFrame* frame) {
    return dynamic_cast<CIsoTreeView*>(frame->GetSplitter().GetPane(0, 0));
}

CIsoFileView* IsoWindowUserFixture::Files(CIsoFrame* frame) {
    return dynamic_cast<CIsoFileView*>(frame->GetSplitter().GetPane(0, 1));
}

namespace {

wxPoint PaneOnScreen(CWnd* view, int x, int y) {
    CPoint p(x, y);
    view->ClientToScreen(&p);
    return wxPoint(p.x, p.y);
}

} // namespace

int TreeRow(CIsoTreeView* tree, const char* path) {
    for (int i = 0; i < tree->Rows().GetCount(); ++i)
        if (tree->Rows().GetRowPath(i) == path)
            return i;
    return -1;
}

int FileRow(CIsoFileView* files, const char* name) {
    for (int i = 0; i <= files->GetLastRow(); ++i)
        if (files->CellText(i, 1) == name)
            return i;
    return -1;
}

wxPoint IsoWindowUserFixture::OnScreen(CWnd* view, int x, int y) {
    return PaneOnScreen(view, x, y);
}

wxPoint TreeName(CIsoTreeView* tree, int row, int dx) {
    const int depth = tree->Rows().GetRow(row)->m_nDepth;
    return PaneOnScreen(tree, (depth + 1) * 16 + 24 + dx,
                        tree->RowToYPos(row) + tree->GetRowHeight() / 2);
}

wxPoint TreeExpander(CIsoTreeView* tree, int row) {
    const int depth = tree->Rows().GetRow(row)->m_nDepth;
    return PaneOnScreen(tree, depth * 16 + 7, tree->RowToYPos(row) + 8);
}

wxPoint FileName(CIsoFileView* files, int row, int dx) {
    return PaneOnScreen(files, 30 + dx, files->RowToYPos(row) + files->GetRowHeight() / 2);
}

void IsoWindowUserFixture::ClickAt(const wxPoint& at, int keyHeld) {
    m_user.MoveTo(at);
    if (keyHeld) {
        m_sim.KeyDown(keyHeld);
        Deliver();
    }
    m_sim.MouseClick();
    Deliver();
    if (keyHeld) {
        m_sim.KeyUp(keyHeld);
        Deliver();
    }
}

void IsoWindowUserFixture::RightClickAt(const wxPoint& at) {
    m_user.MoveTo(at);
    m_sim.MouseClick(wxMOUSE_BTN_RIGHT);
    Deliver();
}

} // namespace shelltest
