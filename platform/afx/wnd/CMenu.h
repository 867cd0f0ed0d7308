// CMenu: menu bars and pop-up menus over wx menus. A menu comes from a MENU resource (LoadMenu) or
// is built with CreateMenu/CreatePopupMenu and AppendMenu. TrackPopupMenu shows a pop-up at a
// screen point; the chosen command reaches the owner window as WM_COMMAND (or is returned with
// TPM_RETURNCMD). Tests can answer pop-ups without showing them (AfxSetPopupMenuHook).
#pragma once

#include "platform/afx/wnd/CWnd.h"

#include <functional>

class wxMenu;
class wxMenuBar;

class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu() = default;
    ~CMenu() override;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreateMenu();      // a menu bar
    BOOL CreatePopupMenu(); // a pop-up
    BOOL LoadMenu(UINT nIDResource);
    BOOL LoadMenu(LPCTSTR lpszResourceName);
    BOOL DestroyMenu();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0,
                    LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0,
                    LPCTSTR lpszNewItem = nullptr);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    // The previous state (MF_ENABLED / MF_GRAYED, MF_CHECKED / MF_UNCHECKED), -1 when missing.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const; // 0 for a separator, -1 for a pop-up
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE);

    // Shows the pop-up at screen point (x, y). With TPM_RETURNCMD the chosen command (0 for none)
    // is returned and not sent; otherwise it goes to pWnd as WM_COMMAND and TRUE is returned.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    wxMenu* GetWxMenu() const;
    wxMenuBar* GetWxMenuBar() const;
};

// A test answer for TrackPopupMenu: gets the pop-up and returns the command to choose (0: none).
using AfxPopupMenuHook = std::function<UINT(CMenu* pMenu)>;
void AfxSetPopupMenuHook(AfxPopupMenuHook hook);

namespace afxmsg {
template <auto F> BOOL InitMenuPopup(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(CMenu::FromHandle(reinterpret_cast<HMENU>(w)), LOWORD(l), HIWORD(l));
    *r = 0;
    return TRUE;
}
} // namespace afxmsg
#define ON_WM_INITMENUPOPUP() _AFX_WM(WM_INITMENUPOPUP, InitMenuPopup, OnInitMenuPopup)

// Accelerator tables of ACCELERATORS resources; the frame applies its table to its wx window.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
