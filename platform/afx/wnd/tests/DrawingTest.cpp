// Drawing: owner-drawn list entries checked at sampled pixels, raster operations with monochrome
// masks (transparent bitmaps), text and shapes.
#include "platform/afx/wnd/GdiExtents.h"
#include "platform/afx/wnd/tests/WndTestSupport.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

namespace {

enum : UINT { IDD_OWNER = 9300, IDC_OWNER_LIST = 1200 };

// Each entry paints its own colour (the item data) over its rectangle; selected entries are
// framed in black; "-" entries are 5 pixels high.
class CColourList : public CListBox {
public:
    int drawn = 0;
    int deleted = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 12; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++drawn;
        CDC* dc = CDC::FromHandle(dis->hDC);
        dc->FillSolidRect(&dis->rcItem, static_cast<COLORREF>(dis->itemData));
        if (dis->itemState & ODS_SELECTED) {
            CBrush black(RGB(0, 0, 0));
            dc->FrameRect(&dis->rcItem, &black);
        }
    }
    void DeleteItem(LPDELETEITEMSTRUCT) override { ++deleted; }
};

class COwnerDlg : public CDialog {
public:
    COwnerDlg() : CDialog(IDD_OWNER) {}
    CColourList m_list;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_OWNER_LIST, m_list); }
};

TEST(Drawing, OwnerDrawnListEntriesAreMeasuredAndDrawnByTheControl) {
    wndtest::RegisterDialog(IDD_OWNER, "Owner", 120, 90,
                            {{"ListBox", "", IDC_OWNER_LIST,
                              LBS_OWNERDRAWVARIABLE | LBS_NOTIFY | WS_VSCROLL, 0, 0, 100, 80}});
    COwnerDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_OWNER));
    CColourList& list = dlg.m_list;
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (COLORREF c : colours) {
        const int i = list.AddString("");
        list.SetItemData(i, c);
    }
    list.SetItemHeight(1, 5); // a separator-like thin entry
    EXPECT_EQ(list.GetItemHeight(0), 12);
    EXPECT_EQ(list.GetItemHeight(1), 5);
    list.SetCurSel(2);

    CMemDC mem(120, 60, RGB(255, 255, 255));
    ASSERT_TRUE(AfxRenderWindow(&list, &mem));
    EXPECT_GE(list.drawn, 3);
    // Entry 0: rows 0-11, entry 1: rows 12-16, entry 2 (selected): rows 17-28 with a black frame.
    EXPECT_EQ(mem.GetPixel(20, 5), RGB(255, 0, 0));
    EXPECT_EQ(mem.GetPixel(20, 14), RGB(0, 255, 0));
    EXPECT_EQ(mem.GetPixel(20, 22), RGB(0, 0, 255));
    EXPECT_EQ(mem.GetPixel(20, 17), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(0, 22), RGB(0, 0, 0));
    const CString png = (kelotest::ArtifactsDir() / "afxwnd-ownerdraw.png").string().c_str();
    EXPECT_TRUE(mem.SavePng(png));

    // Deleting entries tells the owner (through the control) for each one.
    list.DeleteString(0);
    EXPECT_EQ(list.deleted, 1);
    dlg.DestroyWindow();
    EXPECT_EQ(list.deleted, 3);
    AfxPumpPending();
}

TEST(Drawing, MonochromeMaskMakesTheTransparentColourShowTheBackground) {
    // The picture: blue (the transparent colour) on the left half, yellow on the right.
    CMemDC picture(8, 4, RGB(0, 0, 255));
    picture.FillSolidRect(4, 0, 4, 4, RGB(255, 255, 0));

    // A monochrome mask: white where the picture has the transparent colour.
    CDC maskDC;
    maskDC.CreateCompatibleDC(&picture);
    CBitmap mask;
    ASSERT_TRUE(mask.CreateBitmap(8, 4, 1, 1, nullptr));
    CBitmap* oldMask = maskDC.SelectObject(&mask);
    picture.SetBkColor(RGB(0, 0, 255));
    ASSERT_TRUE(maskDC.BitBlt(0, 0, 8, 4, &picture, 0, 0, SRCCOPY));
    EXPECT_EQ(maskDC.GetPixel(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(maskDC.GetPixel(6, 1), RGB(0, 0, 0));

    // Paint the masked pixels with the target's background colour (pattern through the mask).
    CMemDC target(8, 4, RGB(0, 0, 0));
    CBrush bk(RGB(10, 200, 30));
    CBrush* oldBrush = picture.SelectObject(&bk);
    picture.SetBkColor(RGB(255, 255, 255));
    picture.SetTextColor(RGB(0, 0, 0));
    ASSERT_TRUE(picture.BitBlt(0, 0, 8, 4, &maskDC, 0, 0, DSPDxax));
    picture.SelectObject(oldBrush);
    ASSERT_TRUE(target.BitBlt(0, 0, 8, 4, &picture, 0, 0, SRCCOPY));
    EXPECT_EQ(target.GetPixel(1, 1), RGB(10, 200, 30));
    EXPECT_EQ(target.GetPixel(6, 2), RGB(255, 255, 0));

    // A monochrome source on a colour target: white takes the background, black the text colour.
    target.SetBkColor(RGB(200, 0, 0));
    target.SetTextColor(RGB(0, 0, 100));
    ASSERT_TRUE(target.BitBlt(0, 0, 8, 4, &maskDC, 0, 0, SRCCOPY));
    EXPECT_EQ(target.GetPixel(1, 1), RGB(200, 0, 0));
    EXPECT_EQ(target.GetPixel(6, 1), RGB(0, 0, 100));

    // The other classic operations, pixel for pixel.
    struct Case {
        DWORD rop;
        COLORREF expect;
    } const cases[] = {
        {SRCAND, RGB(0x0F & 0xF0, 0x33 & 0x3C, 0x55 & 0x5A)},
        {SRCPAINT, RGB(0x0F | 0xF0, 0x33 | 0x3C, 0x55 | 0x5A)},
        {SRCINVERT, RGB(0x0F ^ 0xF0, 0x33 ^ 0x3C, 0x55 ^ 0x5A)},
        {NOTSRCCOPY, RGB(0xFF - 0xF0, 0xFF - 0x3C, 0xFF - 0x5A)},
        {DSTINVERT, RGB(0xFF - 0x0F, 0xFF - 0x33, 0xFF - 0x55)},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        CMemDC dst(2, 2, RGB(0x0F, 0x33, 0x55));
        CMemDC src(2, 2, RGB(0xF0, 0x3C, 0x5A));
        ASSERT_TRUE(dst.BitBlt(0, 0, 2, 2, &src, 0, 0, c.rop));
        EXPECT_EQ(dst.GetPixel(1, 1), c.expect) << std::hex << c.rop;
    }
    maskDC.SelectObject(oldMask);
}

TEST(Drawing, TextShapesAndTheDeviceContextsState) {
    CMemDC dc(100, 40, RGB(255, 255, 255));
    // Rectangles leave out their right and bottom edges.
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush fill(RGB(0, 255, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&fill);
    dc.Rectangle(10, 10, 20, 20);
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 15), RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(19, 19), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(20, 20), RGB(255, 255, 255));
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);

    // An opaque text cell: the background colour fills the rectangle, the text is drawn in it.
    dc.SetBkColor(RGB(0, 0, 255));
    dc.SetTextColor(RGB(255, 255, 255));
    CRect cell(30, 0, 90, 20);
    dc.ExtTextOut(32, 2, ETO_OPAQUE | ETO_CLIPPED, &cell, "WWW", nullptr);
    EXPECT_EQ(dc.GetPixel(88, 18), RGB(0, 0, 255));
    int white = 0;
    for (int x = 32; x < 60; ++x)
        for (int y = 2; y < 18; ++y)
            white += dc.GetPixel(x, y) == RGB(255, 255, 255);
    EXPECT_GT(white, 5);

    // DrawText measures with DT_CALCRECT and aligns single lines.
    CRect calc(0, 0, 0, 0);
    const int h = dc.DrawText("Hello", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(h, 5);
    EXPECT_GT(calc.Width(), 10);
    EXPECT_EQ(dc.GetTextExtent("Hello").cx, calc.Width());
    EXPECT_EQ(dc.GetTextExtent("&Hello").cx, dc.GetTextExtent("&Hello", 6).cx);

    // SaveDC and RestoreDC bring the colours back.
    const int saved = dc.SaveDC();
    dc.SetTextColor(RGB(1, 2, 3));
    dc.SetBkMode(TRANSPARENT);
    EXPECT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.GetTextColor(), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_FALSE(dc.RestoreDC(5));
}

// The window and viewport extents scale logical units to device units each on its own axis;
// each setter hands back the extent it replaced, and a zero extent is refused and changes nothing.
TEST(Drawing, WindowAndViewportExtentsScaleEachAxis) {
    CMemDC dc(100, 40);
    dc.SetMapMode(MM_ANISOTROPIC);
    SIZE old{};
    EXPECT_TRUE(SetWindowExtEx(dc.m_hDC, 10, 10, nullptr));
    EXPECT_TRUE(SetViewportExtEx(dc.m_hDC, 20, 40, nullptr));
    CPoint p(5, 5);
    dc.LPtoDP(&p);
    EXPECT_EQ(p, CPoint(10, 20));

    const struct {
        const char* name;
        BOOL (*set)(HDC, int, int, LPSIZE);
        SIZE before;
    } setters[] = {{"window", SetWindowExtEx, {10, 10}}, {"viewport", SetViewportExtEx, {20, 40}}};
    for (const auto& s : setters) {
        SCOPED_TRACE(s.name);
        old = SIZE{-1, -1};
        EXPECT_FALSE(s.set(dc.m_hDC, 0, 7, &old));
        EXPECT_FALSE(s.set(dc.m_hDC, 7, 0, &old));
        EXPECT_EQ(old.cx, -1);
        EXPECT_TRUE(s.set(dc.m_hDC, s.before.cx, s.before.cy, &old));
        EXPECT_EQ(old.cx, s.before.cx);
        EXPECT_EQ(old.cy, s.before.cy);
    }
    p = CPoint(5, 5);
    dc.LPtoDP(&p);
    EXPECT_EQ(p, CPoint(10, 20));
    EXPECT_FALSE(SetWindowExtEx(nullptr, 1, 1, &old));
}

} // namespace
