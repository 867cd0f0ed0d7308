#include "GuiTestSupport.h"

#include "Kelo/foundation/ui/GenComboBox.h"
#include "Kelo/foundation/ui/GenListBox.h"
#include "formats/Bytes.h"
#include "testing/TestSupport.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr UINT kTestBitmapId = 9001;

// A 16 by 16 bitmap file, 24 bits a pixel: pure blue (transparent) with a red square from
// (4, 4) to (11, 11).
std::vector<BYTE> TestBitmapFile() {
    std::vector<BYTE> file(54 + 16 * 16 * 3);
    // The headers' numbers are little-endian; every one lies inside the file.
    auto put32 = [&](size_t at, DWORD v) { EXPECT_TRUE(PutLE32(file, at, v)) << at; };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<DWORD>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 16);
    put32(22, 16);
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            BYTE* p = &file[54 + ((15 - y) * 16 + x) * 3]; // bottom-up, blue green red
            bool red = x >= 4 && x < 12 && y >= 4 && y < 12;
            p[0] = red ? 0 : 255;
            p[1] = 0;
            p[2] = red ? 255 : 0;
        }
    }
    return file;
}

// The dialog with the headings, the list box and the combo box.
class CListDialog : public CDialog {
public:
    CListDialog() : CDialog(kListDialogId) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.SubclassDlgItem(kList, this);
        m_list.SetDialog(this);
        m_list.SetTabsFromControls(kHeading1, kHeading3, kList);
        m_combo.SubclassDlgItem(kCombo, this);
        m_combo.SetDialog(this);
        m_combo.SetTabsFromControls(kHeading1, kHeading3, kCombo);
        return TRUE;
    }
    CGenListBox m_list;
    CGenComboBox m_combo;
};

// Draws one entry of the box into a bitmap of the entry's size.
class EntryPicture {
public:
    EntryPicture(CListBox& box, int index, UINT state, UINT action = ODA_DRAWENTIRE) {
        CRect client;
        box.GetClientRect(&client);
        m_width = client.Width();
        m_height = box.GetItemHeight(index);
        m_dc = std::make_unique<CMemDC>(m_width, m_height, RGB(1, 2, 3));
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = box.GetDlgCtrlID();
        dis.itemID = index;
        dis.itemAction = action;
        dis.itemState = state;
        dis.hwndItem = box.GetSafeHwnd();
        dis.hDC = m_dc->GetSafeHdc();
        dis.rcItem = {0, 0, m_width, m_height};
        dis.itemData = box.GetItemData(index);
        box.DrawItem(&dis);
    }
    COLORREF At(int x, int y) const { return m_dc->GetPixel(x, y); }
    // Pixels in columns [left, right) that differ from colour.
    int InkBetween(int left, int right, COLORREF background) const {
        int ink = 0;
        for (int x = std::max(0, left); x < std::min(m_width, right); ++x)
            for (int y = 0; y < m_height; ++y)
                if (At(x, y) != background)
                    ++ink;
        return ink;
    }
    void Save(const char* name) { m_dc->SavePng((kelotest::ArtifactsDir() / name).c_str()); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    std::unique_ptr<CMemDC> m_dc;
    int m_width = 0;
    int m_height = 0;
};

struct Tab {
    int left, right, alignment;
    BOOL clip;
};

Tab TabOf(const CTabs& tabs, int index) {
    Tab tab{};
    EXPECT_TRUE(tabs.GetTab(index, tab.left, tab.right, tab.alignment, tab.clip));
    return tab;
}

void RunListDialog(const std::function<void(CListDialog&)>& check) {
    CListDialog dlg;
    AfxSetDialogHook([&](CDialog* pDlg) {
        if (pDlg == &dlg) {
            check(dlg);
            pDlg->EndDialog(IDOK);
        }
    });
    dlg.DoModal();
}

using GenListBoxTest = GuiTest;

TEST_F(GenListBoxTest, TabStopsFollowTheHeadings) {
    RunListDialog([](CListDialog& dlg) {
        const CTabs& tabs = dlg.m_list.GetTabs();
        ASSERT_EQ(3, tabs.GetCount());
        int l = 0, r = 0, a = 0;
        BOOL c = 0;
        EXPECT_FALSE(tabs.GetTab(3, l, r, a, c));
        EXPECT_FALSE(tabs.GetTab(-1, l, r, a, c));

        CRect heading[3];
        for (int i = 0; i < 3; ++i) {
            dlg.GetDlgItem(kHeading1 + i)->GetWindowRect(&heading[i]);
            dlg.ScreenToClient(&heading[i]);
        }
        Tab tab[3] = {TabOf(tabs, 0), TabOf(tabs, 1), TabOf(tabs, 2)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(heading[i].Width(), tab[i].right - tab[i].left) << i;
            if (i > 0) {
                EXPECT_EQ(heading[i].left - heading[0].left, tab[i].left - tab[0].left) << i;
            }
        }
        // The list box lies 3 dialog units left of the first heading, inside its border.
        EXPECT_GT(tab[0].left, -4);
        EXPECT_LT(tab[0].left, 12);
        EXPECT_EQ(CTab::alignLeft, tab[0].alignment);
        EXPECT_EQ(CTab::alignRight, tab[1].alignment);
        EXPECT_EQ(CTab::alignCenter, tab[2].alignment);
        EXPECT_TRUE(tab[0].clip);
        EXPECT_FALSE(tab[1].clip);
        EXPECT_TRUE(tab[2].clip);

        // A second call appends.
        dlg.m_list.SetTabsFromControls(kHeading1, kHeading1, kList);
        EXPECT_EQ(4, tabs.GetCount());
        // A last id outside the group stops when the group comes round again.
        dlg.m_list.SetTabsFromControls(kHeading1, 4242, kList);
        EXPECT_EQ(7, tabs.GetCount());
    });
}

TEST_F(GenListBoxTest, DrawsColumnsSeparatorsAndSelection) {
    AfxRegisterBitmapResource(AfxGetInstanceHandle(), MAKEINTRESOURCE(kTestBitmapId),
                              TestBitmapFile());
    RunListDialog([](CListDialog& dlg) {
        CGenListBox& box = dlg.m_list;
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        Tab tab[3] = {TabOf(box.GetTabs(), 0), TabOf(box.GetTabs(), 1), TabOf(box.GetTabs(), 2)};

        const int columns = box.AddString("WWW\t\tWWW");
        const int single = box.AddString("-");
        const int dbl = box.AddString("=");
        const CString wideText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        const int wideFirst = box.AddString(wideText);
        const int wideSecond = box.AddString("\t" + wideText);
        const int wideThird = box.AddString("\t\t" + wideText);
        const int picture = box.AddItem("", kTestBitmapId);
        EXPECT_EQ(5, box.GetItemHeight(single));
        EXPECT_EQ(7, box.GetItemHeight(dbl));
        EXPECT_GT(box.GetItemHeight(columns), 5);

        // a, an empty column, c: the empty column uses up the second tab stop.
        EntryPicture plain(box, columns, 0);
        plain.Save("genlistbox_columns.png");
        EXPECT_EQ(window, plain.At(plain.Width() - 2, plain.Height() - 1));
        EXPECT_GT(plain.InkBetween(tab[0].left, tab[0].right, window), 0);
        EXPECT_EQ(0, plain.InkBetween(tab[1].left, tab[1].right, window));
        EXPECT_GT(plain.InkBetween(tab[2].left, tab[2].right, window), 0);
        EXPECT_EQ(0, plain.InkBetween(tab[2].right + 1, plain.Width(), window));

        // Selected: the highlight; disabled: no highlight.
        EntryPicture selected(box, columns, ODS_SELECTED);
        EXPECT_EQ(highlight, selected.At(plain.Width() - 2, 0));
        box.Disable();
        EntryPicture disabled(box, columns, ODS_SELECTED);
        EXPECT_EQ(window, disabled.At(plain.Width() - 2, 0));
        box.Enable();

        // Separators: one line in the middle of 5 pixels; two lines two pixels apart in 7.
        EntryPicture line(box, single, ODS_SELECTED);
        line.Save("genlistbox_single.png");
        const int x = line.Width() / 2;
        EXPECT_EQ(RGB(0, 0, 0), line.At(x, 2));
        EXPECT_EQ(window, line.At(x, 1));
        EXPECT_EQ(window, line.At(x, 3));
        EntryPicture lines(box, dbl, 0);
        EXPECT_EQ(RGB(0, 0, 0), lines.At(x, 2));
        EXPECT_EQ(window, lines.At(x, 3));
        EXPECT_EQ(RGB(0, 0, 0), lines.At(x, 4));

        // A clipped column stops at its tab; the heading with bit 0x80 lets its text run over.
        EntryPicture first(box, wideFirst, 0);
        first.Save("genlistbox_clip.png");
        EXPECT_GT(first.InkBetween(tab[0].left, tab[0].right, window), 0);
        EXPECT_EQ(0, first.InkBetween(tab[0].right, first.Width(), window));
        EntryPicture second(box, wideSecond, 0);
        second.Save("genlistbox_noclip.png");
        EXPECT_GT(second.InkBetween(0, tab[1].left, window), 0) << "right-aligned, not clipped";
        EntryPicture third(box, wideThird, 0);
        EXPECT_EQ(0, third.InkBetween(0, tab[2].left, window));
        EXPECT_EQ(0, third.InkBetween(tab[2].right, third.Width(), window));

        // The picture: a bitmap drawn at half its width, its blue pixels showing the entry's
        // background.
        EntryPicture pic(box, picture, 0);
        pic.Save("genlistbox_bitmap.png");
        EXPECT_EQ(RGB(255, 0, 0), pic.At(8 + 6, 6));
        EXPECT_EQ(window, pic.At(8 + 1, 1));

        // Item texts.
        CString text("unchanged");
        EXPECT_FALSE(box.GetItemText(99, text));
        EXPECT_STREQ("unchanged", text);
        EXPECT_TRUE(box.GetItemText(single, text));
        EXPECT_STREQ("-", text);
        EXPECT_TRUE(box.SetItemText(single, "changed"));
        EXPECT_TRUE(box.GetItemText(single, text));
        EXPECT_STREQ("changed", text);
        EXPECT_FALSE(box.SetItemText(99, "x"));

        // Deleting an entry deletes its element (the sanitizer watches the rest).
        EXPECT_EQ(6, box.DeleteString(single));
        box.ResetContent();
        EXPECT_EQ(0, box.GetCount());
    });
}

TEST_F(GenListBoxTest, BoxWithoutTabStopsDrawsNoText) {
    RunListDialog([](CListDialog& dlg) {
        CGenListBox other;
        CRect rect(0, 0, 200, 100);
        ASSERT_TRUE(other.Create(LBS_OWNERDRAWVARIABLE | WS_CHILD, rect, &dlg, 4000));
        int index = other.AddString("WWW\tWWW");
        EntryPicture picture(other, index, 0);
        EXPECT_EQ(0, picture.InkBetween(0, picture.Width(), GetSysColor(COLOR_WINDOW)));
        other.DestroyWindow();
    });
}

TEST_F(GenListBoxTest, ComboBoxFindsByCaseSensitivePrefix) {
    RunListDialog([](CListDialog& dlg) {
        CGenComboBox& combo = dlg.m_combo;
        EXPECT_EQ(-1, combo.FindString(-1, ""));
        EXPECT_EQ(-1, combo.FindString(-1, "a"));
        for (const char* text : {"abc", "abd", "ABx", "zz"})
            combo.AddString(text);
        struct Case {
            int start;
            const char* prefix;
            int found;
        } cases[] = {
            {-1, "ab", 0}, {0, "ab", 1}, {1, "ab", 0},     {-1, "AB", 2},
            {-1, "", 0},   {3, "zz", 3}, {2, "ABx", 2},    {-1, "q", -1},
            {-2, "a", -1}, {4, "a", -1}, {-1, "abcd", -1}, {-1, nullptr, -1},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.found, combo.FindString(c.start, c.prefix))
                << c.start << " " << (c.prefix ? c.prefix : "(null)");

        EXPECT_EQ(3, combo.SelectString(-1, "z"));
        EXPECT_EQ(3, combo.GetCurSel());
        EXPECT_EQ(-1, combo.SelectString(-1, "Z"));
        EXPECT_EQ(3, combo.GetCurSel());

        char buffer[16] = {};
        EXPECT_EQ(3, combo.GetLBText(2, buffer));
        EXPECT_STREQ("ABx", buffer);
        EXPECT_EQ(2, combo.GetLBTextLen(3));
        EXPECT_EQ(-1, combo.GetLBTextLen(9));
        CString text("kept");
        combo.GetLBText(9, text);
        EXPECT_STREQ("kept", text);
        combo.GetLBText(1, text);
        EXPECT_STREQ("abd", text);
        EXPECT_EQ(3, combo.GetTabs().GetCount());
    });
}

} // namespace
