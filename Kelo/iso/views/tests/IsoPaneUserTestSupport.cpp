#include "Kelo/iso/views/tests/IsoPaneUserTestSupport.h"

#include <fstream>

using namespace kelotest::gui;

namespace isopanetest {

// ---- pop-up menus ----

std::vector<ShownItem> ShownItems(wxMenu* menu) {
    std::vector<ShownItem> items;
    if (!menu)
        return items;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        ShownItem shown;
        if (item->IsSeparator()) {
            shown.id = 0;
            shown.text = "-";
        } else {
            shown.id = item->IsSubMenu() ? -1 : item->GetId();
            shown.text = wxMenuItem::GetLabelText(item->GetItemLabel()).ToStdString();
            shown.enabled = item->IsEnabled();
        }
        items.push_back(shown);
    }
    return items;
}

std::vector<std::string> ShownTexts(wxMenu* menu) {
    std::vector<std::string> texts;
    for (const ShownItem& item : ShownItems(menu))
        texts.push_back(item.text);
    return texts;
}

const ShownItem* FindShown(const std::vector<ShownItem>& items, const std::string& text) {
    for (const ShownItem& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

PopupMenuScript::PopupMenuScript(CWnd* owner) : m_owner(owner ? owner->GetWx() : nullptr) {
    if (m_owner) {
        m_owner->Bind(wxEVT_MENU_OPEN, &PopupMenuScript::OnOpen, this);
        m_owner->Bind(wxEVT_MENU_CLOSE, &PopupMenuScript::OnClose, this);
    }
    m_timer.Bind(wxEVT_TIMER, &PopupMenuScript::OnTick, this);
}

PopupMenuScript::~PopupMenuScript() {
    m_timer.Stop();
    if (m_owner) {
        m_owner->Unbind(wxEVT_MENU_OPEN, &PopupMenuScript::OnOpen, this);
        m_owner->Unbind(wxEVT_MENU_CLOSE, &PopupMenuScript::OnClose, this);
    }
}

PopupMenuScript& PopupMenuScript::Then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

void PopupMenuScript::OnOpen(wxMenuEvent& e) {
    e.Skip();
    // Only a pop-up of its own (the menu bar's menus open with the owner too).
    if (e.GetMenu() && !e.IsPopup())
        return;
    m_open = e.GetMenu();
    m_closed = false;
    m_ticksOpen = 0;
    // The toolkit runs its own loop while the menu is up; timers still fire in it.
    m_timer.Start(20);
}

void PopupMenuScript::OnClose(wxMenuEvent& e) {
    e.Skip();
    if (e.GetMenu() != m_open)
        return;
    m_open = nullptr;
    m_closed = true;
    m_timer.Stop();
}

void PopupMenuScript::OnTick(wxTimerEvent&) {
    // The menu takes the keyboard and paints itself after it is mapped; a few ticks later it is
    // on screen and listening.
    if (!m_open || ++m_ticksOpen < 4)
        return;
    m_timer.Stop();
    wxMenu* menu = m_open;
    if (m_steps.empty()) {
        ADD_FAILURE() << "an unexpected pop-up menu";
        PressInMenu(WXK_ESCAPE);
        return;
    }
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(menu);
}

bool PopupMenuScript::WaitDone(int rounds) {
    return WaitUntil([&] { return m_steps.empty() && m_closed; }, rounds);
}

void PressInMenu(int key) {
    wxUIActionSimulator sim;
    sim.Char(key);
}

void ChooseByKeys(wxMenu* menu, const std::string& text) {
    int downs = 0;
    bool found = false;
    for (const ShownItem& item : ShownItems(menu)) {
        if (item.id == 0 || !item.enabled)
            continue;
        ++downs;
        if (item.text == text) {
            found = true;
            break;
        }
    }
    EXPECT_TRUE(found) << "no item \"" << text << "\" to choose";
    if (!found) {
        PressInMenu(WXK_ESCAPE);
        return;
    }
    for (int i = 0; i < downs; ++i)
        PressInMenu(WXK_DOWN);
    PressInMenu(WXK_RETURN);
}

// ---- the compilation ----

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

// ---- the fixture ----

void IsoPaneUserTest::SetUp() {
    AfxClearMessageBoxLog();
    // A compilation closed after a change is not saved.
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord& box) {
        return (box.type & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK;
    });
    AfxSetFileDialogHook([this](CFileDialog* dialog) {
        if (m_nextFile.empty())
            return IDCANCEL;
        dialog->m_paths = {CString(m_nextFile.c_str())};
        m_nextFile.clear();
        return IDOK;
    });
    isotest::MakeFixtureTree(m_dir.Path() / "tree");
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_NE(Frame(), nullptr);
    ASSERT_TRUE(WaitActive(Frame()));
}

void IsoPaneUserTest::TearDown() {
    m_session.Stop();
    AfxSetFileDialogHook(nullptr);
    AfxSetMessageBoxHook(nullptr);
}

CMainFrame* IsoPaneUserTest::Frame() {
    return theApp.GetMainFrame();
}

CIsoFrame* IsoPaneUserTest::ActiveIsoFrame() {
    return dynamic_cast<CIsoFrame*>(Frame()->MDIGetActive());
}

CIsoFrame* IsoPaneUserTest::OpenWithTheMenu(const std::filesystem::path& file) {
    CIsoFrame* before = ActiveIsoFrame();
    m_nextFile = file.string();
    m_user.Press('F', wxMOD_ALT);
    Settle(20);
    m_user.Press('O');
    if (!WaitUntil([&] { return ActiveIsoFrame() && ActiveIsoFrame() != before; }))
        return nullptr;
    CIsoFrame* frame = ActiveIsoFrame();
    WaitUntil([&] { return Tree(frame) && Tree(frame)->IsWindowVisible(); });
    Settle(20);
    return frame;
}

CIsoFrame* IsoPaneUserTest::OpenFixture() {
    const auto file = m_dir.Path() / "tree.kdi";
    SaveCompilation(m_dir.Path() / "tree", file);
    return OpenWithTheMenu(file);
}

CIsoTreeView* IsoPaneUserTest::Tree(CIsoFrame* f) {
    return dynamic_cast<CIsoTreeView*>(f->GetSplitter().GetPane(0, 0));
}

CIsoFileView* IsoPaneUserTest::Files(CIsoFrame* f) {
    return dynamic_cast<CIsoFileView*>(f->GetSplitter().GetPane(0, 1));
}

wxPoint IsoPaneUserTest::OnScreen(CWnd* view, int x, int y) {
    CPoint p(x, y);
    view->ClientToScreen(&p);
    return wxPoint(p.x, p.y);
}

wxPoint IsoPaneUserTest::TreeName(CIsoTreeView* tree, int row, int dx) {
    const int depth = tree->Rows().GetRow(row)->m_nDepth;
    return OnScreen(tree, (depth + 1) * 16 + 24 + dx,
                    tree->RowToYPos(row) + tree->GetRowHeight() / 2);
}

int IsoPaneUserTest::TreeRow(CIsoTreeView* tree, const char* path) {
    for (int i = 0; i < tree->Rows().GetCount(); ++i)
        if (tree->Rows().GetRowPath(i) == path)
            return i;
    return -1;
}

int IsoPaneUserTest::FileRow(CIsoFileView* files, const char* name) {
    for (int i = 0; i <= files->GetLastRow(); ++i)
        if (files->CellText(i, 1) == name)
            return i;
    return -1;
}

wxPoint IsoPaneUserTest::FileName(CIsoFileView* files, int row, int dx) {
    return OnScreen(files, 30 + dx, files->RowToYPos(row) + files->GetRowHeight() / 2);
}

void IsoPaneUserTest::ClickAt(const wxPoint& at, int modifiersHeld) {
    m_user.MoveTo(at);
    Settle();
    if (modifiersHeld) {
        m_sim.KeyDown(modifiersHeld);
        Settle();
    }
    m_sim.MouseClick();
    Settle();
    if (modifiersHeld) {
        m_sim.KeyUp(modifiersHeld);
        Settle();
    }
}

void IsoPaneUserTest::RightClickAt(const wxPoint& at) {
    m_user.MoveTo(at);
    Settle();
    m_sim.MouseClick(wxMOUSE_BTN_RIGHT);
    Settle();
}

} // namespace isopanetest
