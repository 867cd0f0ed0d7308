// The records behind GDI handles and DC handles; private to the window layer.
#pragma once

#include "platform/afx/wnd/WndImpl.h"

#include <optional>

namespace afxgdi {

enum GdiType { kPen = 1, kBrush, kFont, kBitmap, kRegion, kPalette };

struct GdiRec {
    GdiType type;
    wxPen pen;
    wxBrush brush;
    wxFont font;
    wxBitmap bitmap;
    bool mono = false;
    wxRegion region;
    std::vector<PALETTEENTRY> palette;
    bool stock = false;
    COLORREF color = 0; // pen, brush: the colour as given
    int penWidth = 1;
    LOGFONT logFont{};
    CGdiObject* owner = nullptr;
    CGdiObject* wrapper = nullptr;
    struct DCRec* selectedIn = nullptr; // a bitmap's memory DC
};

GdiRec* Rec(HGDIOBJ h);
HGDIOBJ NewRec(GdiType type);
void FreeRec(HGDIOBJ h);

struct SavedState {
    HGDIOBJ pen, brush, font, bitmap;
    COLORREF text, bk;
    int bkMode, rop2, mapMode;
    UINT align;
    std::optional<wxRect> clip;
    wxPoint vpOrg, winOrg;
    wxSize vpExt, winExt;
};

struct DCRec {
    wxDC* dc = nullptr;
    bool ownsDC = false;
    bool memory = false;
    bool printing = false;
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
    COLORREF text = RGB(0, 0, 0), bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int mapMode = MM_TEXT;
    UINT align = 0;
    wxPoint pos;
    wxPoint vpOrg, winOrg;
    // MM_ISOTROPIC and MM_ANISOTROPIC: a window extent of winExt logical units shows as vpExt
    // device units.
    wxSize vpExt{1, 1}, winExt{1, 1};
    std::optional<wxRect> clip;
    std::vector<SavedState> saved;
    CDC* wrapper = nullptr;
    CDC* owner = nullptr;
    HWND hWnd = nullptr;
    wxSize ppi;      // printing: the device's resolution (0: ask the wx DC)
    wxSize pageSize; // printing: the page in device units (0: ask the wx DC)
};

DCRec* DC(HDC h);
HDC NewDC(wxDC* dc, bool owns, bool memory, bool printing);
void FreeDC(HDC h);
// Puts the record's pen, brush, font, colours and modes on the wx DC.
void ApplyState(DCRec* r);
void NoSmoothing(wxDC* dc);
wxFont EffectiveFont(DCRec* r);

// Pixel-exact raster operations on memory DCs.
BOOL RasterBlt(DCRec* dst, int x, int y, int w, int h, DCRec* src, int xs, int ys, DWORD rop);
wxImage ImageOf(DCRec* r); // the selected bitmap of a memory DC
void PutImage(DCRec* r, const wxImage& img);

// Icons and cursors.
struct IconRec {
    wxIcon icon;
    wxBitmap bitmap;
    wxCursor cursor;
    bool shared = false;
};
IconRec* Icon(HICON h);
HICON NewIcon(const wxBitmap& bmp, bool shared);
HICON NewCursor(const wxCursor& cursor);
// A shared font handle for a wx font (never deleted).
HFONT NewFontCached(const wxFont& font);

} // namespace afxgdi
