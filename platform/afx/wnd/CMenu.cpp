// Menus over wx menus. A menu bar is kept as its list of pop-ups until it first goes on a frame,
// so that its pop-ups can also be shown on their own (TrackPopupMenu of GetSubMenu).
//
// Who owns the wx menus of a bar: its record while it has no wx bar; the frame while the frame
// shows the bar; the record again once the frame shows another bar (SetMenu does not destroy
// the menu it replaces, its caller does). A frame that goes takes the wx bar it shows with it.
#include "platform/afx/wnd/AccelText.h"
#include "platform/afx/wnd/MenuItemFace.h"
#include "platform/afx/wnd/WndImpl.h"
#include "platform/win32/Utf8.h"

#include <wx/aui/tabmdi.h>
#include <wx/menu.h>

#include <cstring>
#include <set>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CMenu, CObject)

using namespace afxwnd;

namespace afxwnd {

struct MenuRec {
    bool isBar = false;
    std::vector<std::pair<wxString, wxMenu*>> tops; // a bar's pop-ups
    wxMenu* menu = nullptr;                         // a pop-up
    wxMenuBar* bar = nullptr;       // a bar's wx bar, made when it first goes on a frame
    CWnd* wnd = nullptr;            // the frame that shows the bar now
    CFrameWnd* defaultOf = nullptr; // the frame that was made with this bar
    bool owned = true;              // a pop-up: no menu or bar holds its wx menu
    CMenu* owner = nullptr;
    CMenu* wrapper = nullptr;
};

MenuRec* MenuOf(HMENU h) {
    return reinterpret_cast<MenuRec*>(h);
}

// The records alive, so that a frame that goes finds the menu it was made with.
static std::set<MenuRec*>& LiveMenus() {
    static std::set<MenuRec*> live;
    return live;
}

static MenuRec* NewRec() {
    auto* r = new MenuRec;
    LiveMenus().insert(r);
    return r;
}

// Wrappers of destroyed menus: DestroyMenu may be called on the wrapper itself (GetMenu()->
// DestroyMenu()), which stays usable as an empty menu until the next idle time.
static std::vector<CMenu*>& RetiredMenuWrappers() {
    static std::vector<CMenu*> list;
    return list;
}

void FreeRetiredMenuWrappers() {
    std::vector<CMenu*> list;
    list.swap(RetiredMenuWrappers());
    for (CMenu* m : list)
        delete m;
}

// Frees a record and its wrapper, never the wx menus.
static void FreeRec(MenuRec* r, const CMenu* pCaller = nullptr) {
    if (r->wrapper) {
        r->wrapper->m_hMenu = nullptr;
        if (r->wrapper == pCaller)
            RetiredMenuWrappers().push_back(r->wrapper);
        else
            delete r->wrapper;
    }
    LiveMenus().erase(r);
    delete r;
}

static std::map<wxMenu*, HMENU>& PopupHandles() {
    static std::map<wxMenu*, HMENU> map;
    return map;
}

HMENU HandleOfPopup(wxMenu* m) {
    HMENU& h = PopupHandles()[m];
    if (!h) {
        MenuRec* r = NewRec();
        r->menu = m;
        r->owned = false;
        h = reinterpret_cast<HMENU>(r);
    }
    return h;
}

// Forgets the handle of a pop-up, and of the pop-ups within it, before their wx menus go; a
// pop-up that a CMenu holds keeps its record, empty.
static void DropPopupHandle(wxMenu* m, MenuRec* bar) {
    if (!m)
        return;
    for (wxMenuItem* item : m->GetMenuItems())
        if (item->IsSubMenu())
            DropPopupHandle(item->GetSubMenu(), bar);
    auto it = PopupHandles().find(m);
    if (it == PopupHandles().end())
        return;
    if (MenuRec* sub = MenuOf(it->second); sub && sub != bar) {
        if (sub->owner) {
            sub->menu = nullptr;
            sub->owned = false;
        } else {
            FreeRec(sub);
        }
    }
    PopupHandles().erase(it);
}

// Forgets the handles of a bar's pop-ups before their wx menus go.
static void DropPopupHandles(MenuRec* r) {
    for (auto& [title, m] : r->tops)
        DropPopupHandle(m, r);
}

static wxFrame* FrameOf(CWnd* pWnd) {
    return pWnd && pWnd->m_hWnd ? dynamic_cast<wxFrame*>(pWnd->GetWx()) : nullptr;
}

// Shows a bar menu on a frame (null: no menu). The frame owns the wx bar from then on; the bar
// it showed before is detached and belongs to its record again.
// The label a recent-file item had when it was made ("Previous File"), by its menu.
static std::unordered_map<wxMenu*, wxString>& PreviousFileLabels() {
    static std::unordered_map<wxMenu*, wxString> labels;
    return labels;
}

// A file's name as a menu shows it. A name on a Linux disk is any bytes but '/' and zero: bytes
// that are no UTF-8 made the whole label empty, and a tab or a line end split it (what follows
// a tab is read as the item's shortcut). Each such byte shows as the replacement character.
static std::string ShownFileName(const std::string& name) {
    std::string shown;
    for (std::size_t at = 0; at < name.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(std::string_view(name).substr(at), &cp);
        if (length == 0 || cp < 0x20 || cp == 0x7F) {
            AppendUtf8(shown, 0xFFFD);
            at += length == 0 ? 1 : length;
        } else {
            shown.append(name, at, length);
            at += length;
        }
    }
    return shown;
}

static void ShowRecentFilesIn(wxMenu* menu, const std::vector<std::string>& files) {
    wxMenuItem* first = menu->FindChildItem(MenuIdToWx(ID_FILE_MRU_FILE1));
    if (!first)
        return;
    for (UINT id = ID_FILE_MRU_FILE1 + 1; id <= ID_FILE_MRU_FILE16; ++id)
        while (wxMenuItem* old = menu->FindChildItem(MenuIdToWx(id)))
            menu->Destroy(old);
    PreviousFileLabels().emplace(menu, first->GetItemLabel());
    if (files.empty()) {
        first->SetItemLabel(PreviousFileLabels()[menu]);
        first->Enable(false);
        return;
    }
    // "&1 /path/name": an ampersand of the path is shown, not taken for a mnemonic.
    auto label = [&](std::size_t i) {
        wxString path = wxString::FromUTF8(ShownFileName(files[i]));
        path.Replace("&", "&&");
        return wxString::Format("&%zu %s", i + 1, path);
    };
    first->SetItemLabel(label(0));
    first->Enable(true);
    size_t at = 0;
    menu->FindChildItem(first->GetId(), &at);
    for (std::size_t i = 1; i < files.size() && i < 16; ++i)
        menu->Insert(at + i, MenuIdToWx(ID_FILE_MRU_FILE1 + static_cast<UINT>(i)), label(i));
}

void ShowRecentFiles(const std::vector<std::string>& files) {
    std::set<wxMenu*> done;
    auto walk = [&](wxMenu* menu, auto&& self) -> void {
        if (!menu || !done.insert(menu).second)
            return;
        ShowRecentFilesIn(menu, files);
        for (wxMenuItem* item : menu->GetMenuItems())
            if (item->IsSubMenu())
                self(item->GetSubMenu(), self);
    };
    for (MenuRec* r : LiveMenus()) {
        for (auto& top : r->tops)
            walk(top.second, walk);
        walk(r->menu, walk);
    }
}

bool PutMenuBar(CWnd* pWnd, HMENU h) {
    wxFrame* f = FrameOf(pWnd);
    MenuRec* r = MenuOf(h);
    if (!f || (r && (!r->isBar || (r->wnd && r->wnd != pWnd))))
        return false;
    if (!pWnd->m_pState)
        pWnd->m_pState = new CWnd::State;
    const HMENU old = pWnd->m_pState->hMenu;
    if (old == h)
        return true;
    if (r && !r->bar) {
        r->bar = new wxMenuBar;
        for (auto& [title, m] : r->tops)
            r->bar->Append(m, title);
    }
    f->SetMenuBar(r ? r->bar : nullptr);
    if (CWinApp* app = AfxGetApp(); app && r)
        ShowRecentFiles(app->GetRecentFiles());
    if (MenuRec* o = MenuOf(old))
        o->wnd = nullptr;
    if (r)
        r->wnd = pWnd;
    pWnd->m_pState->hMenu = h;
    return true;
}

void RecordDefaultMenu(CFrameWnd* pFrame, HMENU h) {
    if (MenuRec* r = MenuOf(h))
        r->defaultOf = pFrame;
}

// Destroys a record and the wx menus it owns; pCaller is the CMenu that asked.
static void DestroyRec(MenuRec* r, const CMenu* pCaller) {
    if (r->defaultOf && r->defaultOf->m_hMenuDefault == reinterpret_cast<HMENU>(r))
        r->defaultOf->m_hMenuDefault = nullptr;
    if (r->wrapper && r->wrapper != pCaller)
        r->wrapper->m_hMenu = nullptr;
    if (r->isBar) {
        DropPopupHandles(r);
        if (r->wnd) {
            // A frame still shows it: the frame goes without a menu, as it would on Win32. A
            // document window's bar stays with the window, which deletes it.
            CWnd* pWnd = r->wnd;
            if (dynamic_cast<wxAuiMDIChildFrame*>(pWnd->GetWx())) {
                pWnd->m_pState->hMenu = nullptr;
                r->wnd = nullptr;
                r->bar = nullptr;
                r->tops.clear();
            } else {
                PutMenuBar(pWnd, nullptr);
            }
        }
        if (r->bar) {
            delete r->bar; // with its pop-ups
        } else {
            for (auto& [title, m] : r->tops)
                delete m;
        }
    } else if (r->menu) {
        auto it = PopupHandles().find(r->menu);
        if (it != PopupHandles().end() && it->second == reinterpret_cast<HMENU>(r))
            PopupHandles().erase(it);
        if (r->owned) {
            for (wxMenuItem* item : r->menu->GetMenuItems())
                if (item->IsSubMenu())
                    DropPopupHandle(item->GetSubMenu(), r);
            delete r->menu;
        }
    }
    FreeRec(r, pCaller);
}

// A window goes: the wx bar it shows goes with it. Its menu handle goes too unless a CMenu holds
// it (that one is left empty); so does the menu the frame was made with when it shows another
// and nobody holds it.
void WindowMenusGone(CWnd* pWnd) {
    if (!pWnd->m_pState)
        return;
    const HMENU shown = pWnd->m_pState->hMenu;
    pWnd->m_pState->hMenu = nullptr;
    if (MenuRec* r = MenuOf(shown)) {
        DropPopupHandles(r);
        r->wnd = nullptr;
        r->bar = nullptr;
        r->tops.clear();
        r->defaultOf = nullptr;
        if (!r->owner)
            FreeRec(r);
    }
    auto* pFrame = dynamic_cast<CFrameWnd*>(pWnd);
    if (!pFrame)
        return;
    pFrame->m_hMenuDefault = nullptr;
    if (auto* pChild = dynamic_cast<CMDIChildWnd*>(pFrame))
        pChild->m_hMenuShared = nullptr;
    std::vector<MenuRec*> made;
    for (MenuRec* r : LiveMenus())
        if (r->defaultOf == pFrame)
            made.push_back(r);
    for (MenuRec* r : made) {
        r->defaultOf = nullptr;
        if (!r->owner && !r->wnd)
            DestroyRec(r, nullptr);
    }
}

void DestroyMenuHandle(HMENU h) {
    if (MenuRec* r = MenuOf(h))
        DestroyRec(r, nullptr);
}

// The texts the program gave its items. The toolkit holds an item's accelerator in its own key
// names, so GetMenuString answers from here, as the program wrote it. An entry keeps the label
// the toolkit got, so that one outlived by its item is never taken for a later item's text.
struct GivenText {
    wxString shown;
    CString given;
};

static std::unordered_map<const wxMenuItem*, GivenText>& GivenTexts() {
    static std::unordered_map<const wxMenuItem*, GivenText> texts;
    return texts;
}

static wxString MenuText(LPCSTR text) {
    // "\t" separates the accelerator text, which wx shows the same way once it is in wx's names.
    return MenuItemTextForWx(ToWx(text));
}

static void RememberText(const wxMenuItem* it, LPCSTR text) {
    if (it && text)
        GivenTexts()[it] = {it->GetItemLabel(), CString(text)};
}

static CString TextOf(const wxMenuItem* it) {
    auto found = GivenTexts().find(it);
    if (found != GivenTexts().end() && found->second.shown == it->GetItemLabel())
        return found->second.given;
    return FromWx(it->GetItemLabel());
}

static void BuildItems(wxMenu* menu, const std::vector<AfxMenuItem>& items) {
    for (const AfxMenuItem& it : items) {
        if (it.flags & MF_POPUP) {
            auto* sub = new wxMenu;
            BuildItems(sub, it.children);
            menu->AppendSubMenu(sub, ToWx(it.text.c_str()));
        } else if ((it.flags & MF_SEPARATOR) || (it.id == 0 && it.text.empty())) {
            menu->AppendSeparator();
        } else {
            // The commands that show or hide the frame's bars are check items from the start.
            const bool check =
                (it.flags & MF_CHECKED) || it.id == ID_VIEW_TOOLBAR || it.id == ID_VIEW_STATUS_BAR;
            wxMenuItem* mi = menu->Append(MenuIdToWx(it.id), MenuText(it.text.c_str()),
                                          wxEmptyString, check ? wxITEM_CHECK : wxITEM_NORMAL);
            RememberText(mi, it.text.c_str());
            if (it.flags & MF_CHECKED)
                mi->Check(true);
            if (it.flags & (MF_GRAYED | MF_DISABLED))
                mi->Enable(false);
        }
    }
}

} // namespace afxwnd

CMenu::~CMenu() {
    if (m_hMenu && MenuOf(m_hMenu)->owner == this)
        DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    MenuRec* r = MenuOf(hMenu);
    if (!r)
        return nullptr;
    if (r->owner)
        return r->owner;
    if (!r->wrapper) {
        r->wrapper = new CMenu;
        r->wrapper->m_hMenu = hMenu;
    }
    return r->wrapper;
}

BOOL CMenu::CreateMenu() {
    if (m_hMenu)
        return FALSE;
    EnsureApp();
    MenuRec* r = NewRec();
    r->isBar = true;
    r->owner = this;
    m_hMenu = reinterpret_cast<HMENU>(r);
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    if (m_hMenu)
        return FALSE;
    EnsureApp();
    MenuRec* r = NewRec();
    r->menu = new wxMenu;
    r->owner = this;
    PopupHandles()[r->menu] = reinterpret_cast<HMENU>(r);
    m_hMenu = reinterpret_cast<HMENU>(r);
    return TRUE;
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return LoadMenu(MAKEINTRESOURCE(nIDResource));
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    if (m_hMenu)
        return FALSE;
    const AfxMenuTemplate* t = AfxFindMenuTemplate(nullptr, lpszResourceName);
    if (!t)
        return FALSE;
    CreateMenu();
    MenuRec* r = MenuOf(m_hMenu);
    for (const AfxMenuItem& it : t->items) {
        auto* m = new wxMenu;
        if (it.flags & MF_POPUP)
            BuildItems(m, it.children);
        r->tops.emplace_back(ToWx(it.text.c_str()), m);
        PopupHandles()[m] = nullptr;
    }
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    MenuRec* r = MenuOf(m_hMenu);
    if (!r)
        return FALSE;
    m_hMenu = nullptr;
    DestroyRec(r, this);
    return TRUE;
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    MenuOf(hMenu)->owner = this;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (h && MenuOf(h)->owner == this)
        MenuOf(h)->owner = nullptr;
    m_hMenu = nullptr;
    return h;
}

static wxMenuItem* FindCmd(MenuRec* r, UINT id) {
    if (!r)
        return nullptr;
    if (r->menu)
        return r->menu->FindItem(MenuIdToWx(id));
    for (auto& [title, m] : r->tops)
        if (wxMenuItem* it = m->FindItem(MenuIdToWx(id)))
            return it;
    return nullptr;
}

static wxMenuItem* FindPos(MenuRec* r, UINT pos) {
    if (!r || !r->menu || pos >= r->menu->GetMenuItemCount())
        return nullptr;
    return r->menu->FindItemByPosition(pos);
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return InsertMenu(static_cast<UINT>(-1), nFlags | MF_BYPOSITION, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    MenuRec* r = MenuOf(m_hMenu);
    if (!r)
        return FALSE;
    if (r->isBar) {
        if (!(nFlags & MF_POPUP))
            return FALSE;
        MenuRec* sub = MenuOf(reinterpret_cast<HMENU>(nIDNewItem));
        if (!sub || !sub->menu)
            return FALSE;
        sub->owned = false; // the bar owns it now
        const size_t at = std::min<size_t>(nPosition, r->tops.size());
        r->tops.insert(r->tops.begin() + static_cast<long>(at), {ToWx(lpszNewItem), sub->menu});
        if (r->bar)
            r->bar->Insert(at, sub->menu, ToWx(lpszNewItem));
        return TRUE;
    }
    if (!r->menu)
        return FALSE;
    size_t at = r->menu->GetMenuItemCount();
    if (!(nFlags & MF_BYPOSITION)) {
        for (size_t i = 0; i < r->menu->GetMenuItemCount(); ++i)
            if (r->menu->FindItemByPosition(i)->GetId() == MenuIdToWx(nPosition))
                at = i;
    } else if (nPosition < at) {
        at = nPosition;
    }
    if (nFlags & MF_SEPARATOR) {
        r->menu->InsertSeparator(at);
    } else if (nFlags & MF_POPUP) {
        MenuRec* sub = MenuOf(reinterpret_cast<HMENU>(nIDNewItem));
        if (!sub || !sub->menu)
            return FALSE;
        sub->owned = false;
        r->menu->Insert(at, wxID_ANY, ToWx(lpszNewItem), sub->menu);
    } else {
        wxMenuItem* mi =
            r->menu->Insert(at, MenuIdToWx(static_cast<UINT>(nIDNewItem)), MenuText(lpszNewItem),
                            wxEmptyString, (nFlags & MF_CHECKED) ? wxITEM_CHECK : wxITEM_NORMAL);
        RememberText(mi, lpszNewItem);
        if (nFlags & MF_CHECKED)
            mi->Check(true);
        if (nFlags & (MF_GRAYED | MF_DISABLED))
            mi->Enable(false);
    }
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    MenuRec* r = MenuOf(m_hMenu);
    wxMenuItem* it = (nFlags & MF_BYPOSITION) ? FindPos(r, nPosition) : FindCmd(r, nPosition);
    if (!it)
        return FALSE;
    if (lpszNewItem && !(nFlags & MF_SEPARATOR)) {
        it->SetItemLabel(MenuText(lpszNewItem));
        RememberText(it, lpszNewItem);
    }
    if (nIDNewItem && !(nFlags & MF_POPUP))
        it->SetId(MenuIdToWx(static_cast<UINT>(nIDNewItem)));
    it->Enable(!(nFlags & (MF_GRAYED | MF_DISABLED)));
    if (it->IsCheckable())
        it->Check((nFlags & MF_CHECKED) != 0);
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    MenuRec* r = MenuOf(m_hMenu);
    if (!r)
        return FALSE;
    if (r->isBar) {
        if (!(nFlags & MF_BYPOSITION) || nPosition >= r->tops.size())
            return FALSE;
        if (r->bar)
            r->bar->Remove(nPosition);
        r->tops.erase(r->tops.begin() + nPosition);
        return TRUE;
    }
    wxMenuItem* it = (nFlags & MF_BYPOSITION) ? FindPos(r, nPosition) : FindCmd(r, nPosition);
    if (!it)
        return FALSE;
    GivenTexts().erase(it);
    if (it->IsSubMenu())
        DropPopupHandle(it->GetSubMenu(), r);
    it->GetMenu()->Remove(it);
    delete it;
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    return RemoveMenu(nPosition, nFlags);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    MenuRec* r = MenuOf(m_hMenu);
    if (r && r->isBar && (nEnable & MF_BYPOSITION)) {
        if (nIDEnableItem >= r->tops.size())
            return static_cast<UINT>(-1);
        const bool was = !r->bar || r->bar->IsEnabledTop(nIDEnableItem);
        if (r->bar)
            r->bar->EnableTop(nIDEnableItem, !(nEnable & (MF_GRAYED | MF_DISABLED)));
        return was ? MF_ENABLED : MF_GRAYED;
    }
    wxMenuItem* it =
        (nEnable & MF_BYPOSITION) ? FindPos(r, nIDEnableItem) : FindCmd(r, nIDEnableItem);
    if (!it)
        return static_cast<UINT>(-1);
    const UINT old = it->IsEnabled() ? MF_ENABLED : MF_GRAYED;
    it->Enable(!(nEnable & (MF_GRAYED | MF_DISABLED)));
    return old;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    MenuRec* r = MenuOf(m_hMenu);
    wxMenuItem* it = (nCheck & MF_BYPOSITION) ? FindPos(r, nIDCheckItem) : FindCmd(r, nIDCheckItem);
    if (!it)
        return static_cast<UINT>(-1);
    const UINT old = it->IsCheckable() && it->IsChecked() ? MF_CHECKED : MF_UNCHECKED;
    if (!it->IsCheckable()) {
        if (!(nCheck & MF_CHECKED))
            return old;
        // The toolkit cannot turn a plain item into a check item: put a check item in its place.
        wxMenu* menu = it->GetMenu();
        size_t pos = 0;
        while (pos < menu->GetMenuItemCount() && menu->FindItemByPosition(pos) != it)
            ++pos;
        const int id = it->GetId();
        const wxString label = it->GetItemLabel();
        const CString given = TextOf(it);
        const wxString help = it->GetHelp();
        const bool enabled = it->IsEnabled();
        GivenTexts().erase(it);
        menu->Destroy(it);
        it = menu->Insert(pos, id, label, help, wxITEM_CHECK);
        RememberText(it, given);
        it->Enable(enabled);
    }
    it->Check((nCheck & MF_CHECKED) != 0);
    return old;
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
    for (UINT id = nIDFirst; id <= nIDLast; ++id)
        CheckMenuItem(id, (nFlags & MF_BYPOSITION) | (id == nIDItem ? MF_CHECKED : MF_UNCHECKED));
    return TRUE;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    MenuRec* r = MenuOf(m_hMenu);
    wxMenuItem* it = (nFlags & MF_BYPOSITION) ? FindPos(r, nID) : FindCmd(r, nID);
    if (!it)
        return static_cast<UINT>(-1);
    UINT s = 0;
    if (!it->IsEnabled())
        s |= MF_GRAYED;
    if (it->IsCheckable() && it->IsChecked())
        s |= MF_CHECKED;
    if (it->IsSeparator())
        s |= MF_SEPARATOR;
    if (it->IsSubMenu())
        s |= MF_POPUP | (static_cast<UINT>(it->GetSubMenu()->GetMenuItemCount()) << 8);
    return s;
}

UINT CMenu::GetMenuItemCount() const {
    MenuRec* r = MenuOf(m_hMenu);
    if (!r)
        return static_cast<UINT>(-1);
    if (r->isBar)
        return static_cast<UINT>(r->tops.size());
    return r->menu ? static_cast<UINT>(r->menu->GetMenuItemCount()) : 0;
}

UINT CMenu::GetMenuItemID(int nPos) const {
    MenuRec* r = MenuOf(m_hMenu);
    if (r && r->isBar)
        return static_cast<UINT>(-1);
    wxMenuItem* it = FindPos(r, static_cast<UINT>(nPos));
    if (!it)
        return 0;
    if (it->IsSubMenu())
        return static_cast<UINT>(-1);
    if (it->IsSeparator())
        return 0;
    return MenuIdFromWx(it->GetId());
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
    CString s;
    GetMenuString(nIDItem, s, nFlags);
    if (!lpString || nMaxCount <= 0)
        return s.GetLength();
    const int n = std::min(nMaxCount - 1, s.GetLength());
    std::memcpy(lpString, static_cast<LPCSTR>(s), static_cast<size_t>(n));
    lpString[n] = 0;
    return n;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    MenuRec* r = MenuOf(m_hMenu);
    rString.Empty();
    if (r && r->isBar && (nFlags & MF_BYPOSITION)) {
        if (nIDItem < r->tops.size())
            rString = FromWx(r->tops[nIDItem].first);
        return rString.GetLength();
    }
    wxMenuItem* it = (nFlags & MF_BYPOSITION) ? FindPos(r, nIDItem) : FindCmd(r, nIDItem);
    if (it)
        rString = TextOf(it);
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    MenuRec* r = MenuOf(m_hMenu);
    if (!r || nPos < 0)
        return nullptr;
    wxMenu* sub = nullptr;
    if (r->isBar) {
        if (static_cast<size_t>(nPos) < r->tops.size())
            sub = r->tops[static_cast<size_t>(nPos)].second;
    } else if (wxMenuItem* it = FindPos(r, static_cast<UINT>(nPos)); it && it->IsSubMenu()) {
        sub = it->GetSubMenu();
    }
    return sub ? FromHandle(HandleOfPopup(sub)) : nullptr;
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) {
    MenuRec* r = MenuOf(m_hMenu);
    if (!r || r->isBar || !r->menu)
        return FALSE;
    // -1 leaves the menu without a default.
    wxMenuItem* chosen = nullptr;
    if (uItem != static_cast<UINT>(-1)) {
        chosen = fByPos ? FindPos(r, uItem) : FindCmd(r, uItem);
        if (!chosen)
            return FALSE;
    }
    // A menu has one default: the others go back to the plain face.
    for (wxMenuItem* it : r->menu->GetMenuItems())
        if (!it->IsSeparator() && it != chosen)
            ShowMenuItemAsDefault(it, false);
    ShowMenuItemAsDefault(chosen, true);
    return TRUE;
}

static AfxPopupMenuHook& PopupHook() {
    static AfxPopupMenuHook hook;
    return hook;
}

void AfxSetPopupMenuHook(AfxPopupMenuHook hook) {
    PopupHook() = std::move(hook);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    (void)lpRect;
    MenuRec* r = MenuOf(m_hMenu);
    if (!r || !r->menu || !pWnd || !pWnd->m_hWnd)
        return FALSE;
    // The owner updates the items first, as it does for WM_INITMENUPOPUP.
    pWnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), 0);
    UINT cmd = 0;
    if (PopupHook()) {
        cmd = PopupHook()(this);
    } else {
        const wxPoint pt = pWnd->GetWx()->ScreenToClient(wxPoint(x, y));
        const int id = pWnd->GetWx()->GetPopupMenuSelectionFromUser(*r->menu, pt);
        cmd = id == wxID_NONE ? 0 : MenuIdFromWx(id);
    }
    if (nFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(cmd);
    if (cmd && !(nFlags & TPM_NONOTIFY))
        pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
    return TRUE;
}

// ---- the menus of frames ----

CMenu* CWnd::GetMenu() const {
    return m_hWnd && m_pState ? CMenu::FromHandle(m_pState->hMenu) : nullptr;
}

BOOL CWnd::SetMenu(CMenu* pMenu) {
    // Child windows have no menu of their own.
    if (!m_hWnd || (GetStyle() & WS_CHILD) || dynamic_cast<wxAuiMDIChildFrame*>(GetWx()))
        return FALSE;
    return PutMenuBar(this, pMenu ? pMenu->GetSafeHmenu() : nullptr) ? TRUE : FALSE;
}

void CWnd::DrawMenuBar() {
    if (wxFrame* f = FrameOf(this); f && f->GetMenuBar())
        f->GetMenuBar()->Refresh();
}

wxMenu* CMenu::GetWxMenu() const {
    return m_hMenu ? MenuOf(m_hMenu)->menu : nullptr;
}
wxMenuBar* CMenu::GetWxMenuBar() const {
    return m_hMenu ? MenuOf(m_hMenu)->bar : nullptr;
}

// ---- accelerators ----

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName) {
    const std::vector<AfxAccelEntry>* t = AfxFindAccelerators(hInstance, lpTableName);
    if (!t)
        return nullptr;
    return reinterpret_cast<HACCEL>(new std::vector<AfxAccelEntry>(*t));
}

BOOL DestroyAcceleratorTable(HACCEL hAccel) {
    delete reinterpret_cast<std::vector<AfxAccelEntry>*>(hAccel);
    return TRUE;
}

// The wx accelerator table of an accelerator handle (for the frames).
wxAcceleratorTable AfxAcceleratorsToWx(HACCEL hAccel) {
    auto* t = reinterpret_cast<std::vector<AfxAccelEntry>*>(hAccel);
    if (!t)
        return wxAcceleratorTable();
    std::vector<wxAcceleratorEntry> entries;
    for (const AfxAccelEntry& e : *t) {
        int flags = 0;
        if (e.fVirt & FSHIFT)
            flags |= wxACCEL_SHIFT;
        if (e.fVirt & FCONTROL)
            flags |= wxACCEL_CTRL;
        if (e.fVirt & FALT)
            flags |= wxACCEL_ALT;
        int key = e.key;
        if (!(e.fVirt & FVIRTKEY) && key > 0 && key < 32) {
            flags |= wxACCEL_CTRL; // "^C": a control character
            key += '@';
        }
        if (e.fVirt & FVIRTKEY) {
            switch (e.key) {
            case VK_F1:
            case VK_F1 + 1:
            case VK_F1 + 2:
            case VK_F1 + 3:
            case VK_F1 + 4:
            case VK_F1 + 5:
            case VK_F1 + 6:
            case VK_F1 + 7:
            case VK_F1 + 8:
            case VK_F1 + 9:
            case VK_F1 + 10:
            case VK_F1 + 11:
                key = WXK_F1 + (e.key - VK_F1);
                break;
            case VK_DELETE:
                key = WXK_DELETE;
                break;
            case VK_INSERT:
                key = WXK_INSERT;
                break;
            case VK_RETURN:
                key = WXK_RETURN;
                break;
            case VK_ESCAPE:
                key = WXK_ESCAPE;
                break;
            case VK_BACK:
                key = WXK_BACK;
                break;
            case VK_TAB:
                key = WXK_TAB;
                break;
            case VK_ADD:
                key = WXK_NUMPAD_ADD;
                break;
            case VK_SUBTRACT:
                key = WXK_NUMPAD_SUBTRACT;
                break;
            default:
                break;
            }
        }
        entries.emplace_back(flags, key, MenuIdToWx(e.cmd));
    }
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}
