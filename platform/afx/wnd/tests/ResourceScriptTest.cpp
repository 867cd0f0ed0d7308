// Window resources compiled from a resource script (data/WndTest.rc) by the resource compiler.
#include "platform/afx/wnd/tests/WndTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Resources compiled from the script are looked up by number and compared with what the script
// declares, first as templates and then, for the dialog, as live windows. IDR_SCRIPTED stands for
// a menu, an accelerator table and a tool bar at once, as each kind of resource is looked up
// separately. These constants are this file's own copies, so they have to agree with the numbers
// in the script.
constexpr UINT IDD_SCRIPTED = 400, IDR_SCRIPTED = 401, IDB_STRIP = 402, IDC_NAME = 1000,
               IDC_LIST = 1001;
constexpr UINT ID_DO_THIS = 32771, ID_DO_THAT = 32772;

TEST(ResourceScript, DialogTemplateBuildsItsControlsWithTheScriptsIdsAndStyles) {
    const AfxDialogTemplate* t = AfxFindDialogTemplate(nullptr, MAKEINTRESOURCE(IDD_SCRIPTED));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, "Scripted");
    EXPECT_EQ(t->cx, 200);
    EXPECT_TRUE(t->exStyle & WS_EX_CONTEXTHELP);
    ASSERT_EQ(t->items.size(), 5u);
    EXPECT_EQ(t->items[0].className, "Static");
    EXPECT_EQ(t->items[0].id, IDC_STATIC);
    // The list box's own default LBS_NOTIFY was taken away by NOT.
    EXPECT_EQ(t->items[2].style & (LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_BORDER),
              static_cast<DWORD>(LBS_OWNERDRAWFIXED | WS_BORDER));

    CDialog dlg(IDD_SCRIPTED);
    ASSERT_TRUE(dlg.Create(IDD_SCRIPTED));
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "Scripted");
    ASSERT_NE(dlg.GetDlgItem(IDC_NAME), nullptr);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_NAME)->GetStyle() & WS_TABSTOP);
    // The cast succeeds only if the dialog made a CListBox object for the control by itself, as
    // nothing here attaches one.
    EXPECT_NE(dynamic_cast<CListBox*>(dlg.GetDlgItem(IDC_LIST)), nullptr);
    EXPECT_TRUE(dlg.GetExStyle() & WS_EX_CONTEXTHELP);
    dlg.DestroyWindow();
    AfxPumpPending();
}

TEST(ResourceScript, MenusAcceleratorsToolBarsAndBitmaps) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_SCRIPTED));
    EXPECT_EQ(menu.GetMenuItemCount(), 1u);
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Do");
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 3u);
    EXPECT_EQ(popup->GetMenuItemID(0), ID_DO_THIS);
    EXPECT_EQ(popup->GetMenuItemID(1), 0u); // the separator
    EXPECT_EQ(popup->GetMenuState(ID_DO_THAT, MF_BYCOMMAND) & MF_GRAYED,
              static_cast<UINT>(MF_GRAYED));
    // The return value is the state before the call: the item was grayed, so MF_GRAYED comes back
    // although the call enables it. CheckMenuItem below works alike.
    EXPECT_EQ(popup->EnableMenuItem(ID_DO_THAT, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(popup->GetMenuState(ID_DO_THAT, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(popup->CheckMenuItem(ID_DO_THIS, MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(popup->GetMenuState(ID_DO_THIS, MF_BYCOMMAND) & MF_CHECKED,
              static_cast<UINT>(MF_CHECKED));
    // An id that is not in the menu gives -1, which cannot be mistaken for an earlier state.
    EXPECT_EQ(popup->EnableMenuItem(9999, MF_GRAYED), static_cast<UINT>(-1));

    const auto* accel = AfxFindAccelerators(nullptr, MAKEINTRESOURCE(IDR_SCRIPTED));
    ASSERT_NE(accel, nullptr);
    ASSERT_EQ(accel->size(), 1u);
    EXPECT_EQ((*accel)[0].key, 'T');
    EXPECT_EQ((*accel)[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ((*accel)[0].cmd, ID_DO_THIS);

    const AfxToolBarTemplate* tb = AfxFindToolBarTemplate(nullptr, MAKEINTRESOURCE(IDR_SCRIPTED));
    ASSERT_NE(tb, nullptr);
    // The 0 keeps the separator's place among the buttons.
    EXPECT_EQ(tb->ids, (std::vector<UINT>{ID_DO_THIS, 0, ID_DO_THAT}));

    // The bitmap's pixels, by number and by name.
    for (LPCSTR name : {MAKEINTRESOURCE(IDB_STRIP), static_cast<LPCSTR>("unknown")}) {
        CBitmap bmp;
        ASSERT_TRUE(bmp.LoadBitmap(name));
        EXPECT_EQ(bmp.GetBitmapDimension(), CSize(4, 2));
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&bmp);
        EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
        EXPECT_EQ(dc.GetPixel(1, 0), RGB(0, 255, 0));
        EXPECT_EQ(dc.GetPixel(2, 0), RGB(0, 0, 255));
        // The second row is checked because bitmap files usually store the bottom row first; rows
        // loaded upside down would swap this black pixel with the red one at (0, 0).
        EXPECT_EQ(dc.GetPixel(0, 1), RGB(0, 0, 0));
        // The earlier bitmap goes back in so that bmp is not destroyed while it is still selected.
        dc.SelectObject(old);
    }
    CBitmap none;
    EXPECT_FALSE(none.LoadBitmap(31999));

    CString tip;
    ASSERT_TRUE(tip.LoadString(ID_DO_THIS));
    // By the class library's convention the part before the newline is the status-bar prompt and
    // the part after it is the tool tip.
    EXPECT_EQ(tip, "Does this\nThis");
}

} // namespace
