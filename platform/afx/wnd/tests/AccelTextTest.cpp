// Accelerator texts of menu items in the language of the menu: the toolkit must bind the keys the
// text names, never a bare character (a German "Strg+O" once became a plain O).
#include "platform/afx/wnd/AccelText.h"
#include "platform/afx/wnd/CMenu.h"

#include <wx/accel.h>
#include <wx/menu.h>

#include <gtest/gtest.h>

using afxwnd::AccelKeysForWx;
using afxwnd::MenuItemTextForWx;

namespace {

struct AccelCase {
    const char* text; // the keys as a resource script writes them
    int flags;        // what the toolkit must bind; key 0: no keys at all
    int key;
};

// clang-format off
const AccelCase kCases[] = {
    {"Ctrl+O",              wxACCEL_CTRL, 'O'},
    {"Strg+O",              wxACCEL_CTRL, 'O'},
    {"strg+o",              wxACCEL_CTRL, 'O'},
    {"Strg+Umschalt+S",     wxACCEL_CTRL | wxACCEL_SHIFT, 'S'},
    {"Umsch+F1",            wxACCEL_SHIFT, WXK_F1},
    {"Alt+Rücktaste",       wxACCEL_ALT, WXK_BACK},
    {"Umschalt+Entf",       wxACCEL_SHIFT, WXK_DELETE},
    {"Strg+Einfg",          wxACCEL_CTRL, WXK_INSERT},
    {"Entf",                wxACCEL_NORMAL, WXK_DELETE},
    {"Pos1",                wxACCEL_NORMAL, WXK_HOME},
    {"Ende",                wxACCEL_NORMAL, WXK_END},
    {"Bild auf",            wxACCEL_NORMAL, WXK_PAGEUP},
    {"Strg+Bild ab",        wxACCEL_CTRL, WXK_PAGEDOWN},
    {"Strg+Nach-links",     wxACCEL_CTRL, WXK_LEFT},
    {"F5",                  wxACCEL_NORMAL, WXK_F5},
    {" Strg + E ",          wxACCEL_CTRL, 'E'},
    {"Strg++",              wxACCEL_CTRL, '+'},
    // Nothing bound: a bare character takes the key from text fields; unknown names bind nothing.
    {"O",                   0, 0},
    {"Foo+O",               0, 0},
    {"Strg+Ö",              0, 0},
    {"Strg+",               0, 0},
    {"Strg+Taste",          0, 0},
    {"F13",                 0, 0},
    {"",                    0, 0},
};
// clang-format on

TEST(AccelText, LanguageKeyNamesReachTheToolkitAsTheKeysTheyName) {
    for (const AccelCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const wxString keys = AccelKeysForWx(wxString::FromUTF8(c.text));
        if (c.key == 0) {
            EXPECT_TRUE(keys.empty()) << keys;
            continue;
        }
        // The toolkit's own parser judges what it will bind.
        wxAcceleratorEntry entry;
        ASSERT_TRUE(entry.FromString(keys)) << keys;
        EXPECT_EQ(entry.GetFlags(), c.flags) << keys;
        EXPECT_EQ(entry.GetKeyCode(), c.key) << keys;
    }
}

TEST(AccelText, ItemTextKeepsItsLabelAndDropsKeysItCannotBind) {
    EXPECT_EQ(MenuItemTextForWx(wxString::FromUTF8("Ö&ffnen...\tStrg+O")),
              wxString::FromUTF8("Ö&ffnen...\tCtrl+O"));
    EXPECT_EQ(MenuItemTextForWx("&Open...\tO"), "&Open...");
    EXPECT_EQ(MenuItemTextForWx("&Open..."), "&Open...");
}

// A menu built from language texts binds the keys of its texts, and hands the texts back as the
// program wrote them.
TEST(AccelText, MenuItemsBindTheirKeysAndKeepTheirTexts) {
    constexpr UINT kOpen = 32800, kDelete = 32801, kPlain = 32802;
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, kOpen, "Ö&ffnen...\tStrg+O"));
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, kDelete, "&Löschen\tEntf"));
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, kPlain, "&Nur O\tO"));

    wxMenu* wx = menu.GetWxMenu();
    ASSERT_NE(wx, nullptr);
    std::unique_ptr<wxAcceleratorEntry> open(wx->FindItemByPosition(0)->GetAccel());
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetFlags(), wxACCEL_CTRL);
    EXPECT_EQ(open->GetKeyCode(), 'O');
    std::unique_ptr<wxAcceleratorEntry> del(wx->FindItemByPosition(1)->GetAccel());
    ASSERT_TRUE(del);
    EXPECT_EQ(del->GetKeyCode(), WXK_DELETE);
    EXPECT_EQ(std::unique_ptr<wxAcceleratorEntry>(wx->FindItemByPosition(2)->GetAccel()), nullptr);

    CString text;
    menu.GetMenuString(kOpen, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Ö&ffnen...\tStrg+O");
    menu.GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Nur O\tO");

    // A changed text and a plain item turned into a check item keep the program's text.
    ASSERT_TRUE(
        menu.ModifyMenu(kDelete, MF_BYCOMMAND | MF_STRING, kDelete, "&Entfernen\tUmschalt+Entf"));
    menu.GetMenuString(kDelete, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "&Entfernen\tUmschalt+Entf");
    menu.CheckMenuItem(kOpen, MF_BYCOMMAND | MF_CHECKED);
    menu.GetMenuString(kOpen, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Ö&ffnen...\tStrg+O");
}

} // namespace
