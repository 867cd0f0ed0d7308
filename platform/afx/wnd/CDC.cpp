// Device contexts over wx DCs, with the system's drawing rules.
#include "platform/afx/wnd/GdiExtents.h"
#include "platform/afx/wnd/GdiImpl.h"

#include "formats/Bytes.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

using namespace afxwnd;
using namespace afxgdi;

namespace afxgdi {
HGDIOBJ StockObject(int nIndex);

// The second argument of NewDC says whether the handle owns the wx DC. Here it does not, so the
// caller keeps pDC alive while the handle is in use and disposes of it afterwards.
HDC WrapWxDC(wxDC* pDC, BOOL bPrinting) {
    return NewDC(pDC, false, false, bPrinting);
}
void ReleaseWxDC(HDC hDC) {
    FreeDC(hDC);
}

// Takes a copy of the pixels in a memory DC's bitmap, or an invalid image when the DC is not a
// memory DC or has no bitmap. Each call converts the whole bitmap, so the raster code fetches the
// image once, works on it and hands it back to PutImage.
wxImage ImageOf(DCRec* r) {
    if (!r->memory || !r->bitmap)
        return wxImage();
    auto* mdc = static_cast<wxMemoryDC*>(r->dc);
    // wx wants a bitmap out of its memory DC before it is read or replaced, so it is deselected
    // here and selected again before returning.
    mdc->SelectObject(wxNullBitmap);
    wxImage img = Rec(r->bitmap)->bitmap.ConvertToImage();
    mdc->SelectObject(Rec(r->bitmap)->bitmap);
    return img;
}

// Puts an edited image back as the bitmap of a memory DC. The wxBitmap inside the record is
// replaced while the handle stays the same, so whoever holds the handle sees the new pixels.
void PutImage(DCRec* r, const wxImage& img) {
    if (!r->memory || !r->bitmap)
        return;
    auto* mdc = static_cast<wxMemoryDC*>(r->dc);
    mdc->SelectObject(wxNullBitmap);
    Rec(r->bitmap)->bitmap = wxBitmap(img, 24);
    mdc->SelectObject(Rec(r->bitmap)->bitmap);
}

// The image keeps red, green and blue one after another: a colour value read little-endian.
static std::span<unsigned char> PixelBytes(const wxImage& img) {
    // The span does not own the bytes: it is valid only while the image lives, and writes through
    // it change the image. The cast comes first so that the product is computed in size_t and not
    // in int.
    return {img.GetData(), static_cast<size_t>(img.GetWidth()) * img.GetHeight() * 3};
}

// Rows follow each other without padding: in an image 10 pixels wide, pixel (2, 1) starts at (1 *
// 10 + 2) * 3 = 36. An x equal to the width gives the first pixel of the next row, so x has to be
// tested before the call.
static size_t PixelOffset(const wxImage& img, int x, int y) {
    return (static_cast<size_t>(y) * img.GetWidth() + x) * 3;
}

// The callers stay inside the image; a pixel outside it reads as black.
static DWORD Pixel(const wxImage& img, int x, int y) {
    DWORD colour = 0;
    return ReadLE24(PixelBytes(img), PixelOffset(img, x, y), colour) ? colour : 0;
}

static void SetPixelOf(wxImage& img, int x, int y, DWORD c) {
    if (!PutLE24(PixelBytes(img), PixelOffset(img, x, y), c))
        return; // outside the image: nothing to colour
}

// The ternary raster operation: bit i of the index answers for pattern, source and destination
// bits (P << 2 | S << 1 | D), for all 24 colour bits at once.
static DWORD Rop3(BYTE index, DWORD p, DWORD s, DWORD d) {
    // Each set bit of the index adds the colour bits whose P, S and D match that bit's number.
    // Index 0xCC has bits 2, 3, 6 and 7 set, exactly those with S = 1, so the result is the
    // source. Index 0x55 has bits 0, 2, 4 and 6, those with D = 0, so the result is the inverted
    // destination.
    DWORD result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((index >> i) & 1))
            continue;
        const DWORD tp = (i & 4) ? p : ~p;
        const DWORD ts = (i & 2) ? s : ~s;
        const DWORD td = (i & 1) ? d : ~d;
        result |= tp & ts & td;
    }
    // The complements above also set bits 24 to 31, which must go before the result is compared
    // with or stored as a 24-bit colour.
    return result & 0xFFFFFF;
}

// Drops the high byte of a COLORREF, so that it can be compared with a pixel read from an image.
static DWORD Normalize(COLORREF c) {
    return c & 0xFFFFFF;
}

// A monochrome bitmap is still kept as a colour wxBitmap; only the record's flag tells it apart. A
// null record is allowed and answers false, as a blit may have no source.
static bool IsMonoDC(DCRec* r) {
    return r && r->memory && r->bitmap && Rec(r->bitmap)->mono;
}

// Source pixel as the destination sees it (monochrome conversion rules).
static DWORD SourcePixel(DCRec* src, const wxImage& si, int x, int y, DCRec* dst, bool dstMono) {
    DWORD s = Pixel(si, x, y);
    // Going from colour to monochrome, pixels in the source's background colour turn white and all
    // others black, which is how a mask is made. The other way, white becomes the destination's
    // background colour and black its text colour. Between two DCs of the same kind the pixel
    // passes unchanged.
    const bool srcMono = IsMonoDC(src);
    if (dstMono && !srcMono)
        return s == Normalize(src->bk) ? 0xFFFFFF : 0;
    if (!dstMono && srcMono)
        return s ? Normalize(dst->bk) : Normalize(dst->text);
    return s;
}

// The pattern operand is a single colour for the whole blit, taken from the selected brush, or
// white when there is no brush record.
static DWORD PatternOf(DCRec* dst, bool dstMono) {
    GdiRec* b = Rec(dst->brush);
    DWORD p = b ? Normalize(FromColour(b->brush.GetColour())) : 0xFFFFFF;
    if (dstMono) {
        // A monochrome destination has only black and white, so the brush colour is judged by its
        // brightness: pure red gives 255 * 30 / 100 = 76 and turns black, pure green gives 150 and
        // turns white.
        const int lum = (GetRValue(p) * 30 + GetGValue(p) * 59 + GetBValue(p) * 11) / 100;
        p = lum >= 128 ? 0xFFFFFF : 0;
    }
    return p;
}

// Carries out a raster operation pixel by pixel on images, for the cases a plain wx blit does not
// serve. The source may be null if the operation does not depend on it. A memory destination is
// read, changed and put back as a whole; any other destination gets the result drawn as a bitmap.
// An empty or negative size answers FALSE.
BOOL RasterBlt(DCRec* dst, int x, int y, int w, int h, DCRec* src, int xs, int ys, DWORD rop) {
    if (!dst || !dst->dc || w <= 0 || h <= 0)
        return FALSE;
    // The truth table for Rop3 sits in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
    const BYTE index = static_cast<BYTE>(rop >> 16);
    // An operand matters if the table's answers with its bit set differ from those with it clear.
    // For 0xCC the source halves are 0x33 and 0x00, so the source is needed; for PATCOPY's 0xF0
    // both are 0x30, so it is not. The destination is tested the same way on the next line, with
    // neighbouring bits.
    const bool usesSrc = ((index >> 2) & 0x33) != (index & 0x33);
    const bool usesDst = ((index >> 1) & 0x55) != (index & 0x55);
    const bool dstMono = IsMonoDC(dst);
    wxImage si;
    if (usesSrc) {
        if (!src || !src->dc)
            return FALSE;
        if (src->memory && src->bitmap)
            si = ImageOf(src);
        else {
            // A source without a bitmap of its own is copied into a temporary one first. The copy
            // begins at the source point, hence xs and ys start again from 0 below.
            wxBitmap grab(w, h, 24);
            wxMemoryDC m(grab);
            m.Blit(0, 0, w, h, src->dc, xs, ys);
            m.SelectObject(wxNullBitmap);
            si = grab.ConvertToImage();
            xs = 0;
            ys = 0;
        }
    }
    const DWORD pattern = PatternOf(dst, dstMono);
    if (dst->memory && dst->bitmap) {
        // The source image was taken before this one and is separate from it, so a copy within one
        // DC still reads the old pixels when the two areas overlap.
        wxImage di = ImageOf(dst);
        // The image is addressed in device pixels, so the DC's origin is added by hand: with the
        // logical origin at device (5, 5), x = 10 lands in column 15. Only the offset is used; w
        // and h count bitmap pixels one for one.
        const wxPoint org = dst->dc->LogicalToDevice(0, 0);
        for (int j = 0; j < h; ++j) {
            const int dy = y + j + org.y;
            if (dy < 0 || dy >= di.GetHeight())
                continue;
            for (int i = 0; i < w; ++i) {
                const int dx = x + i + org.x;
                if (dx < 0 || dx >= di.GetWidth())
                    continue;
                DWORD s = 0;
                if (usesSrc) {
                    const int sx = xs + i, sy = ys + j;
                    // Where the source has no pixel the destination keeps its own.
                    if (sx < 0 || sy < 0 || sx >= si.GetWidth() || sy >= si.GetHeight())
                        continue;
                    s = SourcePixel(src, si, sx, sy, dst, dstMono);
                }
                const DWORD d = usesDst ? Pixel(di, dx, dy) : 0;
                SetPixelOf(di, dx, dy, Rop3(index, pattern, s, d));
            }
        }
        // All pixels go back in one step, since every PutImage builds a new bitmap.
        PutImage(dst, di);
        return TRUE;
    }
    // A window or printer: the result is drawn as an image; operations that keep some
    // destination pixels draw only the others (the mask tricks of transparent drawing).
    wxImage out(w, h);
    wxImage keep(w, h, true); // white where the destination stays
    bool anyKeep = false;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            DWORD s = 0;
            if (usesSrc) {
                const int sx = xs + i, sy = ys + j;
                // A pixel without a source is marked to be kept, as the memory branch does by
                // skipping it.
                if (sx < 0 || sy < 0 || sx >= si.GetWidth() || sy >= si.GetHeight()) {
                    keep.SetRGB(i, j, 255, 255, 255);
                    anyKeep = true;
                    continue;
                }
                s = SourcePixel(src, si, sx, sy, dst, false);
            }
            // The destination stays where the result with D = 0 and D = all ones keeps D.
            const DWORD r0 = Rop3(index, pattern, s, 0);
            const DWORD r1 = Rop3(index, pattern, s, 0xFFFFFF);
            // SRCAND with a white source pixel gives 0 for D = 0 and all ones for D = 1, so the
            // destination shows through. With a black source pixel both results are 0, and black
            // is drawn.
            if (usesDst && r0 == 0 && r1 == 0xFFFFFF) {
                keep.SetRGB(i, j, 255, 255, 255);
                anyKeep = true;
                continue;
            }
            SetPixelOf(out, i, j, usesDst ? r0 : r0);
        }
    if (anyKeep) {
        // The kept pixels are painted in one reserved colour and that colour is declared the mask.
        // The bitmap made from the image inherits the mask, and the last argument of DrawBitmap
        // makes it count.
        out.SetMaskColour(1, 2, 3);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (keep.GetRed(i, j))
                    out.SetRGB(i, j, 1, 2, 3);
        out.SetMaskColour(1, 2, 3);
    }
    dst->dc->DrawBitmap(wxBitmap(out, 24), x, y, anyKeep);
    return TRUE;
}

} // namespace afxgdi

// Removes a clip. The PDF device has no size of its own, and the toolkit's way of removing a clip
// would clip it to nothing; there the graphics context's clip is reset instead.
static void ResetClip(DCRec* r) {
    // A page size in the record marks such a device; without a graphics context the usual way
    // below is taken. The record's own clip is not touched here, so callers that only lifted a
    // clip for a moment set it again from there.
    if (r->pageSize.x > 0)
        if (wxGraphicsContext* gc = r->dc->GetGraphicsContext()) {
            gc->ResetClip();
            return;
        }
    r->dc->DestroyClippingRegion();
}

// ---- CDC ----

CDC::~CDC() {
    // Only a handle marked as owned is freed. Attach does not set that mark; the code that creates
    // a DC sets it after attaching.
    if (m_hDC && m_bOwnsHandle)
        DeleteDC();
}

// Gives the CDC attached to the handle if there is one, otherwise a wrapper made on first demand
// and kept in the record, so repeated calls give the same pointer. The wrapper is not marked as
// owning the handle.
CDC* CDC::FromHandle(HDC hDC) {
    DCRec* r = DC(hDC);
    if (!r)
        return nullptr;
    if (r->owner)
        return r->owner;
    if (!r->wrapper) {
        r->wrapper = new CDC;
        r->wrapper->m_hDC = hDC;
        r->wrapper->m_hAttribDC = hDC;
    }
    return r->wrapper;
}

// Takes the handle without taking ownership and registers this object as the one FromHandle
// returns. A handle already held is simply overwritten, so it has to be detached or deleted
// before.
BOOL CDC::Attach(HDC hDC) {
    if (!hDC)
        return FALSE;
    m_hDC = m_hAttribDC = hDC;
    DC(hDC)->owner = this;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    // Another object may have attached the same handle since; its registration must survive.
    if (h && DC(h)->owner == this)
        DC(h)->owner = nullptr;
    m_hDC = m_hAttribDC = nullptr;
    m_bOwnsHandle = FALSE;
    return h;
}

// Frees the handle whether or not it is marked as owned. The object forgets it first, so the
// destructor finds nothing left to delete.
BOOL CDC::DeleteDC() {
    if (!m_hDC)
        return FALSE;
    HDC h = m_hDC;
    DC(h)->owner = nullptr;
    m_hDC = m_hAttribDC = nullptr;
    m_bOwnsHandle = FALSE;
    FreeDC(h);
    return TRUE;
}

// The model DC is not looked at: bitmaps are kept in 24-bit colour whatever the device. An object
// that already holds a DC is refused, so its handle is not lost.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    (void)pDC;
    if (m_hDC)
        return FALSE;
    EnsureApp();
    auto* mdc = new wxMemoryDC;
    HDC h = NewDC(mdc, true, true, false);
    // The system's new memory DC holds a 1x1 monochrome bitmap.
    static HBITMAP initial = nullptr;
    // One such bitmap is made on first use and shared by the memory DCs. As it is flagged
    // monochrome, a new DC counts as monochrome until a colour bitmap is selected into it, and it
    // has room for one pixel only.
    if (!initial) {
        wxImage img(1, 1, true);
        initial = NewBitmap(wxBitmap(img, 24), TRUE);
        Rec(initial)->stock = true;
    }
    DC(h)->bitmap = initial;
    mdc->SelectObject(Rec(initial)->bitmap);
    Attach(h);
    m_bOwnsHandle = TRUE;
    return TRUE;
}

BOOL CDC::IsPrinting() const {
    return m_hDC && DC(m_hDC)->printing;
}

int CDC::GetDeviceCaps(int nIndex) const {
    if (!m_hDC)
        return 0;
    DCRec* r = DC(m_hDC);
    wxDC* dc = r->dc;
    // Resolution and page size set in the record go before what the wx DC reports, as ApplyMapping
    // does for the resolution.
    const wxSize ppi = r->ppi.x > 0 ? r->ppi : dc->GetPPI();
    const wxSize size = r->pageSize.x > 0 ? r->pageSize : dc->GetSize();
    switch (nIndex) {
    case LOGPIXELSX:
        return ppi.x > 0 ? ppi.x : 96;
    case LOGPIXELSY:
        return ppi.y > 0 ? ppi.y : 96;
    case HORZRES:
        return size.x;
    case VERTRES:
        return size.y;
    case 12:
        return 24; // BITSPIXEL
    case 14:
        return 1; // PLANES
    case 4:
        return dc->GetSizeMM().x; // HORZSIZE
    case 6:
        return dc->GetSizeMM().y; // VERTSIZE
    case 110:
        return size.x; // PHYSICALWIDTH
    case 111:
        return size.y; // PHYSICALHEIGHT
    // The whole page counts as printable: the physical size equals HORZRES by VERTRES and the
    // offsets are 0. Indexes not listed here answer 0 as well.
    case 112:
    case 113:
        return 0; // PHYSICALOFFSETX/Y
    default:
        return 0;
    }
}

// Exchanges one handle in the DC's record and answers the object that was there. The wx DC is not
// touched: the drawing methods carry the record over with ApplyState. The cast to T relies on each
// member holding only handles of its own kind. With nothing to select, the DC stays as it is and
// the answer is null.
template <class T> static T* SwapSelected(HDC hDC, HGDIOBJ DCRec::*member, CGdiObject* pNew) {
    if (!hDC || !pNew || !pNew->m_hObject)
        return nullptr;
    DCRec* r = DC(hDC);
    HGDIOBJ old = r->*member;
    r->*member = pNew->m_hObject;
    return static_cast<T*>(CGdiObject::FromHandle(old));
}

CPen* CDC::SelectObject(CPen* pPen) {
    return SwapSelected<CPen>(m_hDC, &DCRec::pen, pPen);
}
CBrush* CDC::SelectObject(CBrush* pBrush) {
    return SwapSelected<CBrush>(m_hDC, &DCRec::brush, pBrush);
}
CFont* CDC::SelectObject(CFont* pFont) {
    return SwapSelected<CFont>(m_hDC, &DCRec::font, pFont);
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    if (!m_hDC || !pBitmap || !pBitmap->m_hObject)
        return nullptr;
    // Bitmaps take the way through the handle version, because the wx memory DC has to switch at
    // once and not at the next drawing call.
    return static_cast<CBitmap*>(CGdiObject::FromHandle(SelectObject(pBitmap->m_hObject)));
}

int CDC::SelectObject(CRgn* pRgn) {
    return SelectClipRgn(pRgn);
}

// Selects by the type stored in the object's record and answers the previous handle of that type.
// Pens, brushes and fonts are only noted; bitmaps and regions take effect immediately.
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) {
    if (!m_hDC || !hObject)
        return nullptr;
    DCRec* r = DC(m_hDC);
    GdiRec* g = Rec(hObject);
    HGDIOBJ old = nullptr;
    switch (g->type) {
    case kPen:
        old = r->pen;
        r->pen = hObject;
        break;
    case kBrush:
        old = r->brush;
        r->brush = hObject;
        break;
    case kFont:
        old = r->font;
        r->font = hObject;
        break;
    case kBitmap: {
        if (!r->memory)
            return nullptr;
        // The caller must first select something else into the other DC, or the call fails with
        // null and nothing changes.
        if (g->selectedIn && g->selectedIn != r)
            return nullptr; // a bitmap is in one DC at a time
        auto* mdc = static_cast<wxMemoryDC*>(r->dc);
        old = r->bitmap;
        // The old bitmap is released before the new one is marked, so selecting the bitmap that is
        // already in the DC ends with the right mark.
        if (old)
            Rec(old)->selectedIn = nullptr;
        mdc->SelectObject(wxNullBitmap);
        r->bitmap = hObject;
        g->selectedIn = r;
        // A record without valid pixels is noted as selected, but the wx DC is left with no
        // bitmap.
        if (g->bitmap.IsOk())
            mdc->SelectObject(g->bitmap);
        break;
    }
    case kRegion: {
        CRgn* rgn = static_cast<CRgn*>(CGdiObject::FromHandle(hObject));
        // For a region the answer is the region kind, such as SIMPLEREGION, carried in a handle;
        // it must not be used or selected as an object.
        return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(SelectClipRgn(rgn)));
    }
    default:
        return nullptr;
    }
    return old;
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    HGDIOBJ h = StockObject(nIndex);
    // The answer is the object that was selected before, ready to be put back, and not the stock
    // object.
    return h ? CGdiObject::FromHandle(SelectObject(h)) : nullptr;
}

CPen* CDC::GetCurrentPen() const {
    return m_hDC ? static_cast<CPen*>(CGdiObject::FromHandle(DC(m_hDC)->pen)) : nullptr;
}
CBrush* CDC::GetCurrentBrush() const {
    return m_hDC ? static_cast<CBrush*>(CGdiObject::FromHandle(DC(m_hDC)->brush)) : nullptr;
}
CFont* CDC::GetCurrentFont() const {
    return m_hDC ? static_cast<CFont*>(CGdiObject::FromHandle(DC(m_hDC)->font)) : nullptr;
}
CBitmap* CDC::GetCurrentBitmap() const {
    return m_hDC && DC(m_hDC)->bitmap
               ? static_cast<CBitmap*>(CGdiObject::FromHandle(DC(m_hDC)->bitmap))
               : nullptr;
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    (void)bForceBackground;
    return pPalette; // true colour: nothing to select
}

UINT CDC::RealizePalette() {
    return 0;
}

// Sets one piece of a DC's drawing state and answers what it was (0 without a DC).
template <class T> static T ExchangeState(HDC hDC, T DCRec::*field, T value) {
    // Only the record changes. Text colour, background colour and background mode are read from it
    // when text is drawn, so setting them costs no wx call.
    return hDC ? std::exchange(DC(hDC)->*field, value) : T();
}

COLORREF CDC::SetTextColor(COLORREF c) {
    return ExchangeState(m_hDC, &DCRec::text, COLORREF(c & 0xFFFFFF));
}
COLORREF CDC::GetTextColor() const {
    return m_hDC ? DC(m_hDC)->text : 0;
}
COLORREF CDC::SetBkColor(COLORREF c) {
    return ExchangeState(m_hDC, &DCRec::bk, COLORREF(c & 0xFFFFFF));
}
COLORREF CDC::GetBkColor() const {
    return m_hDC ? DC(m_hDC)->bk : 0;
}
int CDC::SetBkMode(int nBkMode) {
    return ExchangeState(m_hDC, &DCRec::bkMode, nBkMode);
}
int CDC::GetBkMode() const {
    return m_hDC ? DC(m_hDC)->bkMode : 0;
}
UINT CDC::SetTextAlign(UINT nFlags) {
    return ExchangeState(m_hDC, &DCRec::align, nFlags);
}
UINT CDC::GetTextAlign() const {
    return m_hDC ? DC(m_hDC)->align : 0;
}
int CDC::SetROP2(int nDrawMode) {
    return ExchangeState(m_hDC, &DCRec::rop2, nDrawMode);
}
int CDC::GetROP2() const {
    return m_hDC ? DC(m_hDC)->rop2 : 0;
}

// Works out the whole wx mapping from the mode, origins and extents in the record. Nothing is
// added to the former mapping, so a setter changes its field and calls this, in whatever order the
// fields were set.
static void ApplyMapping(DCRec* r) {
    wxDC* dc = r->dc;
    double scale = 1.0;
    bool yUp = false;
    const wxSize ppi = r->ppi.x > 0 ? r->ppi : dc->GetPPI();
    const double dpi = ppi.y > 0 ? ppi.y : 96;
    switch (r->mapMode) {
    case MM_LOMETRIC:
        // A unit is a tenth of a millimetre, 254 to the inch: at 96 dpi, 254 units make 96 pixels.
        // The other fixed modes differ only in the divisor. In these modes y grows upwards.
        scale = dpi / 254.0;
        yUp = true;
        break;
    case MM_HIMETRIC:
        scale = dpi / 2540.0;
        yUp = true;
        break;
    case MM_LOENGLISH:
        scale = dpi / 100.0;
        yUp = true;
        break;
    case MM_HIENGLISH:
        scale = dpi / 1000.0;
        yUp = true;
        break;
    case MM_TWIPS:
        // There are 1440 twips to the inch: at 96 dpi, 240 twips are 240 * 96 / 1440 = 16 pixels.
        scale = dpi / 1440.0;
        yUp = true;
        break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // In MM_ANISOTROPIC, a window extent of 1000 x 1000 and a viewport extent of 500 x -500
        // give a scale of 0.5 with y growing upwards. A zero window extent cannot be divided by
        // and falls through to a scale of 1.
        if (r->winExt.x != 0 && r->winExt.y != 0) {
            double sx = static_cast<double>(r->vpExt.x) / r->winExt.x;
            double sy = static_cast<double>(r->vpExt.y) / r->winExt.y;
            // Isotropic keeps one unit the same length both ways: the smaller scale serves.
            if (r->mapMode == MM_ISOTROPIC)
                sx = sy = std::min(std::abs(sx), std::abs(sy));
            dc->SetUserScale(std::abs(sx), std::abs(sy));
            // The user scale is given without a sign, so a negative ratio has to be expressed as
            // the direction of the axis.
            dc->SetAxisOrientation(sx >= 0, sy < 0);
            dc->SetLogicalOrigin(r->winOrg.x, r->winOrg.y);
            dc->SetDeviceOrigin(r->vpOrg.x, r->vpOrg.y);
            return;
        }
        break;
    default:
        break;
    }
    // MM_TEXT and unknown modes arrive here with a scale of 1 and y growing downwards; the fixed
    // modes with the values set above.
    dc->SetUserScale(scale, scale);
    dc->SetAxisOrientation(true, yUp);
    dc->SetLogicalOrigin(r->winOrg.x, r->winOrg.y);
    dc->SetDeviceOrigin(r->vpOrg.x, r->vpOrg.y);
}

int CDC::SetMapMode(int nMapMode) {
    if (!m_hDC)
        return 0;
    DCRec* r = DC(m_hDC);
    int old = r->mapMode;
    r->mapMode = nMapMode;
    ApplyMapping(r);
    return old;
}
int CDC::GetMapMode() const {
    return m_hDC ? DC(m_hDC)->mapMode : 0;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    if (!m_hDC)
        return CPoint();
    DCRec* r = DC(m_hDC);
    CPoint old(r->vpOrg.x, r->vpOrg.y);
    r->vpOrg = wxPoint(x, y);
    ApplyMapping(r);
    return old;
}
// The shift is in device pixels and adds to the present origin. The answer is the origin before
// the shift, which SetViewportOrg can restore.
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    CPoint old = GetViewportOrg();
    SetViewportOrg(old.x + dx, old.y + dy);
    return old;
}
CPoint CDC::GetViewportOrg() const {
    return m_hDC ? CPoint(DC(m_hDC)->vpOrg.x, DC(m_hDC)->vpOrg.y) : CPoint();
}
CPoint CDC::SetWindowOrg(int x, int y) {
    if (!m_hDC)
        return CPoint();
    DCRec* r = DC(m_hDC);
    CPoint old(r->winOrg.x, r->winOrg.y);
    r->winOrg = wxPoint(x, y);
    ApplyMapping(r);
    return old;
}
CPoint CDC::GetWindowOrg() const {
    return m_hDC ? CPoint(DC(m_hDC)->winOrg.x, DC(m_hDC)->winOrg.y) : CPoint();
}

// The extents count only in MM_ISOTROPIC and MM_ANISOTROPIC, as the system's; a zero extent is
// refused.
static BOOL SetExtent(HDC hdc, wxSize DCRec::*extent, int x, int y, LPSIZE lpsz) {
    if (!hdc || x == 0 || y == 0)
        return FALSE;
    DCRec* r = DC(hdc);
    // The former extent is reported before it is overwritten, and only for an accepted call; a
    // refused one leaves *lpsz alone.
    if (lpsz)
        *lpsz = SIZE{(r->*extent).x, (r->*extent).y};
    r->*extent = wxSize(x, y);
    ApplyMapping(r);
    return TRUE;
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return SetExtent(hdc, &DCRec::winExt, x, y, lpsz);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return SetExtent(hdc, &DCRec::vpExt, x, y, lpsz);
}

void CDC::DPtoLP(LPPOINT pts, int n) const {
    if (!m_hDC || !pts)
        return;
    for (int i = 0; i < n; ++i) {
        const wxPoint p = DC(m_hDC)->dc->DeviceToLogical(pts[i].x, pts[i].y);
        pts[i] = {p.x, p.y};
    }
}
void CDC::DPtoLP(LPRECT r) const {
    // A RECT is four numbers in the order of two points, so its corners are converted as an array
    // of two. In a mode where y grows upwards, top can be greater than bottom afterwards.
    DPtoLP(reinterpret_cast<LPPOINT>(r), 2);
}
void CDC::LPtoDP(LPPOINT pts, int n) const {
    if (!m_hDC || !pts)
        return;
    for (int i = 0; i < n; ++i) {
        const wxPoint p = DC(m_hDC)->dc->LogicalToDevice(pts[i].x, pts[i].y);
        pts[i] = {p.x, p.y};
    }
}
void CDC::LPtoDP(LPRECT r) const {
    LPtoDP(reinterpret_cast<LPPOINT>(r), 2);
}

// Only notes the position, in logical units. LineTo starts from it, and so does TextOut with
// TA_UPDATECP.
CPoint CDC::MoveTo(int x, int y) {
    if (!m_hDC)
        return CPoint();
    DCRec* r = DC(m_hDC);
    CPoint old(r->pos.x, r->pos.y);
    r->pos = wxPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    if (!m_hDC)
        return FALSE;
    DCRec* r = DC(m_hDC);
    // The selected pen, brush and modes exist only in the record until now, and earlier helpers
    // may have left others in the wx DC. Every shape method therefore applies the state before it
    // draws.
    ApplyState(r);
    r->dc->DrawLine(r->pos, wxPoint(x, y));
    r->pos = wxPoint(x, y);
    return TRUE;
}

CPoint CDC::GetCurrentPosition() const {
    return m_hDC ? CPoint(DC(m_hDC)->pos.x, DC(m_hDC)->pos.y) : CPoint();
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    if (!m_hDC)
        return FALSE;
    DCRec* r = DC(m_hDC);
    ApplyState(r);
    CRect rc(x1, y1, x2, y2);
    // Corners may come in any order. The right and bottom edges are excluded from the width: (0,
    // 0, 10, 10) is 10 units wide.
    rc.NormalizeRect();
    r->dc->DrawRectangle(rc.left, rc.top, rc.Width(), rc.Height());
    return TRUE;
}

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    if (!m_hDC)
        return FALSE;
    DCRec* r = DC(m_hDC);
    ApplyState(r);
    // x3 and y3 are the full width and height of the corner ellipse, while wx takes a single
    // radius: 20 x 10 gives 5.
    r->dc->DrawRoundedRectangle(x1, y1, x2 - x1, y2 - y1, std::min(x3, y3) / 2.0);
    return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
    if (!m_hDC)
        return FALSE;
    DCRec* r = DC(m_hDC);
    ApplyState(r);
    r->dc->DrawEllipse(x1, y1, x2 - x1, y2 - y1);
    return TRUE;
}

// Needs at least two points. The outline is closed from the last point to the first, unlike that
// of Polyline.
BOOL CDC::Polygon(const POINT* pts, int n) {
    if (!m_hDC || !pts || n < 2)
        return FALSE;
    DCRec* r = DC(m_hDC);
    ApplyState(r);
    std::vector<wxPoint> v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(pts[i].x, pts[i].y);
    r->dc->DrawPolygon(n, v.data());
    return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int n) {
    if (!m_hDC || !pts || n < 2)
        return FALSE;
    DCRec* r = DC(m_hDC);
    ApplyState(r);
    std::vector<wxPoint> v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(pts[i].x, pts[i].y);
    r->dc->DrawLines(n, v.data());
    return TRUE;
}

// Fills without a border, overwriting whatever was there. Pen, brush and drawing mode are changed
// in the wx DC behind the record's back, so ApplyState has to run again before anything is drawn
// with the selected objects.
static void FillWith(DCRec* r, const CRect& rcIn, const wxBrush& brush) {
    CRect rc(rcIn);
    rc.NormalizeRect();
    // The corners were put in order above, so only a rectangle without width or height is left
    // out.
    if (rc.IsRectEmpty())
        return;
    r->dc->SetPen(*wxTRANSPARENT_PEN);
    r->dc->SetBrush(brush);
    r->dc->SetLogicalFunction(wxCOPY);
    NoSmoothing(r->dc);
    r->dc->DrawRectangle(rc.left, rc.top, rc.Width(), rc.Height());
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    if (!m_hDC || !lpRect)
        return;
    // A missing brush, or one whose handle gives no wx brush, fills with white.
    wxBrush* b = pBrush ? BrushOf(pBrush->m_hObject) : nullptr;
    FillWith(DC(m_hDC), CRect(lpRect), b ? *b : *wxWHITE_BRUSH);
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
    if (!m_hDC || !lpRect || !pBrush)
        return;
    wxBrush* b = BrushOf(pBrush->m_hObject);
    if (!b)
        return;
    const CRect rc(lpRect);
    DCRec* r = DC(m_hDC);
    // The frame is four fills one unit thick, all inside the rectangle: with a right edge of 10,
    // the right side covers 9 to 10. The brush gives the colour; the selected pen plays no part.
    FillWith(r, CRect(rc.left, rc.top, rc.right, rc.top + 1), *b);
    FillWith(r, CRect(rc.left, rc.bottom - 1, rc.right, rc.bottom), *b);
    FillWith(r, CRect(rc.left, rc.top, rc.left + 1, rc.bottom), *b);
    FillWith(r, CRect(rc.right - 1, rc.top, rc.right, rc.bottom), *b);
}

void CDC::InvertRect(LPCRECT lpRect) {
    if (!m_hDC || !lpRect)
        return;
    const CRect rc(lpRect);
    // No source is needed, as the table of DSTINVERT depends on the destination alone.
    RasterBlt(DC(m_hDC), rc.left, rc.top, rc.Width(), rc.Height(), nullptr, 0, 0, DSTINVERT);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    if (!m_hDC || !lpRect)
        return;
    // The background colour stays changed after the call, as the system's function does it. A
    // caller that needs the former one has to save and set it again.
    SetBkColor(clr);
    FillWith(DC(m_hDC), CRect(lpRect), wxBrush(ToColour(clr)));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    const CRect rc(x, y, x + cx, y + cy);
    FillSolidRect(&rc, clr);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
    if (r)
        Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}

// The top and left lines end one unit early, so the corners at the top right and bottom left
// belong to the second colour. With cx = 10 the top line covers 0 to 8 and the right line column
// 9. The fills go through FillSolidRect, so br remains as the background colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF tl, COLORREF br) {
    FillSolidRect(x, y, cx - 1, 1, tl);
    FillSolidRect(x, y, 1, cy - 1, tl);
    FillSolidRect(x + cx - 1, y, 1, cy, br);
    FillSolidRect(x, y + cy - 1, cx, 1, br);
}

void CDC::DrawFocusRect(LPCRECT lpRect) {
    if (!m_hDC || !lpRect)
        return;
    DCRec* r = DC(m_hDC);
    const CRect rc(lpRect);
    // The dotted pen goes straight to the wx DC; the pen and brush selected in the record remain
    // selected.
    r->dc->SetPen(wxPen(ToColour(r->text), 1, wxPENSTYLE_DOT));
    r->dc->SetBrush(*wxTRANSPARENT_BRUSH);
    r->dc->DrawRectangle(rc.left, rc.top, rc.Width(), rc.Height());
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) {
    return DrawIconEx(x, y, hIcon, 0, 0);
}

// A size of 0 in either direction means the icon's own size; DrawIcon relies on that. The image is
// scaled only when both sizes are positive and one differs. The mask is honoured, so transparent
// parts leave the background.
BOOL CDC::DrawIconEx(int x, int y, HICON hIcon, int cx, int cy) {
    if (!m_hDC || !hIcon)
        return FALSE;
    IconRec* ic = Icon(hIcon);
    wxBitmap bmp = ic->bitmap.IsOk() ? ic->bitmap : wxBitmap(ic->icon);
    if (!bmp.IsOk())
        return FALSE;
    if (cx > 0 && cy > 0 && (bmp.GetWidth() != cx || bmp.GetHeight() != cy))
        bmp = wxBitmap(bmp.ConvertToImage().Scale(cx, cy, wxIMAGE_QUALITY_HIGH));
    DC(m_hDC)->dc->DrawBitmap(bmp, x, y, true);
    return TRUE;
}

// On a memory DC this converts the whole bitmap to an image and back for one pixel, so it is
// costly in a loop. A point outside the bitmap, or a missing DC, answers -1 and changes nothing.
COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    if (!m_hDC)
        return static_cast<COLORREF>(-1);
    DCRec* r = DC(m_hDC);
    if (r->memory && r->bitmap) {
        wxImage img = ImageOf(r);
        // The image is in device pixels, so the mapping is applied by hand here; the window branch
        // below leaves it to wx.
        const wxPoint d = r->dc->LogicalToDevice(x, y);
        if (d.x < 0 || d.y < 0 || d.x >= img.GetWidth() || d.y >= img.GetHeight())
            return static_cast<COLORREF>(-1);
        img.SetRGB(d.x, d.y, GetRValue(c), GetGValue(c), GetBValue(c));
        PutImage(r, img);
        return c;
    }
    r->dc->SetPen(wxPen(ToColour(c)));
    r->dc->DrawPoint(x, y);
    return c;
}

// Reads through the same image copy as SetPixel on a memory DC and asks wx otherwise. -1 means no
// DC, a point outside or a pixel that cannot be read.
COLORREF CDC::GetPixel(int x, int y) const {
    if (!m_hDC)
        return static_cast<COLORREF>(-1);
    DCRec* r = DC(m_hDC);
    if (r->memory && r->bitmap) {
        wxImage img = ImageOf(r);
        const wxPoint d = r->dc->LogicalToDevice(x, y);
        if (d.x < 0 || d.y < 0 || d.x >= img.GetWidth() || d.y >= img.GetHeight())
            return static_cast<COLORREF>(-1);
        return RGB(img.GetRed(d.x, d.y), img.GetGreen(d.x, d.y), img.GetBlue(d.x, d.y));
    }
    wxColour c;
    if (!r->dc->GetPixel(x, y, &c))
        return static_cast<COLORREF>(-1);
    return FromColour(c);
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* pSrcDC, int xs, int ys, DWORD rop) {
    if (!m_hDC)
        return FALSE;
    DCRec* dst = DC(m_hDC);
    // A missing source is passed on as null; RasterBlt refuses it only if the operation needs one.
    DCRec* src = pSrcDC && pSrcDC->m_hDC ? DC(pSrcDC->m_hDC) : nullptr;
    // wx does the copy itself only for colour pixels drawn unchanged onto a window or printer.
    // Monochrome bitmaps need their colour conversion, and other operations need Rop3, so they go
    // to RasterBlt.
    const bool plainCopy =
        rop == SRCCOPY && src && !IsMonoDC(src) && !IsMonoDC(dst) && !(dst->memory && dst == src);
    if (plainCopy && !dst->memory) {
        return dst->dc->Blit(x, y, w, h, src->dc, xs, ys, wxCOPY);
    }
    return RasterBlt(dst, x, y, w, h, src, xs, ys, rop);
}

// Scales the source part into a temporary memory DC and then lets BitBlt apply the operation at
// equal sizes, so colour conversion and raster codes are handled in one place. With equal sizes
// the detour is skipped.
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* pSrcDC, int xs, int ys, int ws, int hs,
                     DWORD rop) {
    if (!m_hDC || !pSrcDC || !pSrcDC->m_hDC || ws <= 0 || hs <= 0 || w == 0 || h == 0)
        return FALSE;
    if (w == ws && h == hs)
        return BitBlt(x, y, w, h, pSrcDC, xs, ys, rop);
    DCRec* src = DC(pSrcDC->m_hDC);
    wxImage si;
    // The source rectangle has to lie inside the bitmap, as GetSubImage takes no part outside it.
    if (src->memory && src->bitmap)
        si = ImageOf(src).GetSubImage(wxRect(xs, ys, ws, hs));
    else {
        wxBitmap grab(ws, hs, 24);
        wxMemoryDC m(grab);
        m.Blit(0, 0, ws, hs, src->dc, xs, ys);
        m.SelectObject(wxNullBitmap);
        si = grab.ConvertToImage();
    }
    si.Rescale(std::abs(w), std::abs(h));
    CDC tmp;
    tmp.CreateCompatibleDC(this);
    CBitmap bmp;
    // The scaled copy keeps the monochrome flag of its source, otherwise BitBlt would treat a mask
    // as plain colour.
    bmp.Attach(NewBitmap(wxBitmap(si, 24), IsMonoDC(src)));
    CBitmap* old = tmp.SelectObject(&bmp);
    // When the destination is monochrome, the source's background colour decides what turns white,
    // so the temporary DC must have the same one.
    DC(tmp.m_hDC)->bk = src->bk;
    const BOOL ok = BitBlt(x, y, std::abs(w), std::abs(h), &tmp, 0, 0, rop);
    // bmp is destroyed before tmp, as it was declared later, so it has to leave the DC first.
    tmp.SelectObject(old);
    return ok;
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
    if (!m_hDC)
        return FALSE;
    DCRec* r = DC(m_hDC);
    // A plain fill of a window or printer needs no images. All other operations, and memory DCs,
    // go through RasterBlt without a source.
    if (rop == PATCOPY && !r->memory) {
        GdiRec* b = Rec(r->brush);
        FillWith(r, CRect(x, y, x + w, y + h), b ? b->brush : *wxWHITE_BRUSH);
        return TRUE;
    }
    return RasterBlt(r, x, y, w, h, nullptr, 0, 0, rop);
}

// Text drawing with the system's alignment and background rules.
static wxSize Extent(DCRec* r, const wxString& s) {
    // An empty text still has the height of a line, measured with a space, but no width. The font
    // set in the wx DC is used, so callers apply the state or set the font before.
    wxCoord w = 0, h = 0;
    r->dc->GetTextExtent(s.IsEmpty() ? wxString(" ") : s, &w, &h);
    if (s.IsEmpty())
        w = 0;
    return wxSize(w, h);
}

// Draws with (x, y) as the top left corner. In OPAQUE mode the background is painted here as a
// rectangle of the text's size, so wx is told to leave it transparent.
static void DrawTextAt(DCRec* r, const wxString& s, int x, int y) {
    if (r->bkMode == OPAQUE) {
        const wxSize e = Extent(r, s);
        r->dc->SetPen(*wxTRANSPARENT_PEN);
        r->dc->SetBrush(wxBrush(ToColour(r->bk)));
        r->dc->DrawRectangle(x, y, e.x, e.y);
    }
    r->dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    r->dc->SetTextForeground(ToColour(r->text));
    r->dc->DrawText(s, x, y);
}

static wxPoint AlignedOrigin(DCRec* r, const wxString& s, int x, int y) {
    const wxSize e = Extent(r, s);
    const UINT a = r->align;
    // The alignment flags share bits: TA_CENTER is 6 and contains TA_RIGHT, which is 2, and
    // TA_BASELINE is 24 and contains TA_BOTTOM, which is 8. The larger value is therefore compared
    // as a whole and tested first.
    if ((a & TA_CENTER) == TA_CENTER)
        x -= e.x / 2;
    else if (a & TA_RIGHT)
        x -= e.x;
    if ((a & TA_BASELINE) == TA_BASELINE) {
        wxCoord w, h, descent;
        // The baseline lies at the height less the descent: with a height of 16 and a descent of 4
        // the text starts 12 above y.
        r->dc->GetTextExtent("Ag", &w, &h, &descent);
        y -= h - descent;
    } else if (a & TA_BOTTOM) {
        y -= e.y;
    }
    return wxPoint(x, y);
}

// A negative n takes the text up to its terminating zero. The given point is turned into a top
// left corner by the alignment flags before drawing.
BOOL CDC::TextOut(int x, int y, LPCTSTR s, int n) {
    if (!m_hDC || !s)
        return FALSE;
    DCRec* r = DC(m_hDC);
    ApplyState(r);
    const wxString text = ToWx(CString(s, n < 0 ? static_cast<int>(std::strlen(s)) : n));
    // With TA_UPDATECP the given point is ignored and the current position used; after drawing it
    // moves on by the text's width, so the next call continues the line.
    if (r->align & TA_UPDATECP) {
        x = r->pos.x;
        y = r->pos.y;
    }
    const wxPoint o = AlignedOrigin(r, text, x, y);
    DrawTextAt(r, text, o.x, o.y);
    if (r->align & TA_UPDATECP)
        r->pos.x += Extent(r, text).x;
    return TRUE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR s, UINT n, LPINT lpDx) {
    (void)lpDx;
    if (!m_hDC)
        return FALSE;
    DCRec* r = DC(m_hDC);
    ApplyState(r);
    // The rectangle is filled even when there is no text, so a call with an empty string serves as
    // a plain fill.
    if ((nOptions & ETO_OPAQUE) && lpRect)
        FillWith(r, CRect(lpRect), wxBrush(ToColour(r->bk)));
    if (!s || n == 0)
        return TRUE;
    const wxString text = ToWx(CString(s, static_cast<int>(n)));
    const bool clip = (nOptions & ETO_CLIPPED) && lpRect;
    if (clip) {
        r->dc->SetClippingRegion(ToRect(*lpRect));
    }
    // The fill above has replaced pen, brush and drawing mode in the wx DC.
    ApplyState(r);
    const wxPoint o = AlignedOrigin(r, text, x, y);
    // With ETO_OPAQUE the rectangle already holds the background.
    const int savedMode = r->bkMode;
    if ((nOptions & ETO_OPAQUE) && lpRect)
        r->bkMode = TRANSPARENT;
    DrawTextAt(r, text, o.x, o.y);
    r->bkMode = savedMode;
    // The temporary clip cannot be taken off alone: all clipping is lifted and the one the record
    // remembers, if there is one, is set again.
    if (clip) {
        ResetClip(r);
        if (r->clip)
            r->dc->SetClippingRegion(*r->clip);
    }
    return TRUE;
}

// The text of a DrawText call after prefix and tab processing.
static std::string PrepareText(const std::string& in, UINT fmt) {
    // "&File" becomes "File" and "A&&B" becomes "A&B"; the marked letter gets no underline. With
    // DT_NOPREFIX the ampersands stay.
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (!(fmt & DT_NOPREFIX) && c == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        if (c == '\t' && (fmt & DT_EXPANDTABS)) {
            // Tabs go to the next multiple of 8, counted from the last line break: after "ab" the
            // column is 2 and 6 spaces follow; at column 8 a full 8 are added.
            const size_t col =
                out.size() - (out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
            out.append(8 - col % 8, ' ');
            continue;
        }
        out += c;
    }
    return out;
}

// Prepares the text, splits it into lines, measures them, and then either reports the size
// (DT_CALCRECT) or draws line by line. The answer is the height of all lines together, whether or
// not they fit the rectangle.
int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    if (!m_hDC || !lpszString || !lpRect)
        return 0;
    DCRec* r = DC(m_hDC);
    ApplyState(r);
    const std::string raw(lpszString,
                          nCount < 0 ? std::strlen(lpszString) : static_cast<size_t>(nCount));
    const std::string text = PrepareText(raw, nFormat);
    const CRect rc(lpRect);
    // One height serves for all lines, taken from letters that reach above and below, so spacing
    // does not depend on the content and empty lines count in full.
    const int lineH = Extent(r, "Ag").y;

    // Split into lines; word-break wraps at the rectangle's width.
    std::vector<wxString> lines;
    if (nFormat & DT_SINGLELINE) {
        std::string one = text;
        // Each break character becomes a space, so a carriage return with a line feed leaves two.
        for (char& c : one)
            if (c == '\n' || c == '\r')
                c = ' ';
        lines.push_back(ToWx(one.c_str()));
    } else {
        size_t start = 0;
        // The comparison includes the end, so a text ending in a line break gets one more empty
        // line, and an empty text still has one line.
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            std::string para =
                text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!para.empty() && para.back() == '\r')
                para.pop_back();
            if ((nFormat & DT_WORDBREAK) && rc.Width() > 0) {
                wxString line;
                wxString word;
                const wxString wpara = ToWx(para.c_str());
                // Adds the finished word to the line if both fit, otherwise closes the line and
                // starts the next with the word. At a width of 100, words of 60 and 30 with a
                // space of 5 share a line, and a following 40 begins a new one. A word wider than
                // the rectangle stays whole on its own line.
                auto flushWord = [&](bool force) {
                    (void)force;
                    wxString candidate = line.IsEmpty() ? word : line + " " + word;
                    if (!line.IsEmpty() && Extent(r, candidate).x > rc.Width()) {
                        lines.push_back(line);
                        line = word;
                    } else {
                        line = candidate;
                    }
                    word.clear();
                };
                for (wxUniChar ch : wpara) {
                    if (ch == ' ') {
                        flushWord(false);
                    } else {
                        word += ch;
                    }
                }
                // No space follows the last word, so it would be lost without this call.
                flushWord(true);
                // An empty line is added too, which keeps blank lines between paragraphs.
                lines.push_back(line);
            } else {
                lines.push_back(ToWx(para.c_str()));
            }
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }
    int maxW = 0;
    for (const wxString& l : lines)
        maxW = std::max(maxW, Extent(r, l).x);
    const int totalH = lineH * static_cast<int>(lines.size());
    // Only right and bottom change, and nothing is drawn. With word break the width never shrinks,
    // but grows for a long word: from 100, a widest line of 70 leaves 100 and one of 130 gives
    // 130. Without it the width becomes that of the widest line.
    if (nFormat & DT_CALCRECT) {
        lpRect->right = lpRect->left + ((nFormat & DT_WORDBREAK) && !(nFormat & DT_SINGLELINE)
                                            ? std::max(rc.Width(), maxW)
                                            : maxW);
        lpRect->bottom = lpRect->top + totalH;
        return totalH;
    }
    int y = rc.top;
    // Vertical placement counts only for a single line: in a height of 40, a line of 16 is centred
    // 12 below the top. Several lines start at the top.
    if (nFormat & DT_SINGLELINE) {
        if (nFormat & DT_VCENTER)
            y = rc.top + (rc.Height() - lineH) / 2;
        else if (nFormat & DT_BOTTOM)
            y = rc.bottom - lineH;
    }
    const bool clip = !(nFormat & DT_NOCLIP);
    if (clip)
        r->dc->SetClippingRegion(ToRect(rc));
    for (wxString line : lines) {
        if ((nFormat & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) && Extent(r, line).x > rc.Width()) {
            // Characters are taken from the end until the rest fits together with the dots. If not
            // even the dots fit, they remain alone. The loop works on a copy of the line.
            while (!line.IsEmpty() && Extent(r, line + "...").x > rc.Width())
                line.RemoveLast();
            line += "...";
        }
        const int w = Extent(r, line).x;
        int x = rc.left;
        if (nFormat & DT_CENTER)
            x = rc.left + (rc.Width() - w) / 2;
        else if (nFormat & DT_RIGHT)
            x = rc.right - w;
        DrawTextAt(r, line, x, y);
        y += lineH;
    }
    if (clip) {
        // As in ExtTextOut, the clip for this call is removed by lifting all clipping and setting
        // the remembered one again.
        ResetClip(r);
        if (r->clip)
            r->dc->SetClippingRegion(*r->clip);
    }
    return totalH;
}

CSize CDC::GetTextExtent(LPCTSTR s, int n) const {
    if (!m_hDC || !s)
        return CSize();
    DCRec* r = DC(m_hDC);
    // Measuring needs the font and nothing else, so the rest of the state is not applied. The
    // selected font must be set here, since it may have changed since the last drawing call.
    r->dc->SetFont(EffectiveFont(r));
    const wxSize e = Extent(r, ToWx(CString(s, n < 0 ? static_cast<int>(std::strlen(s)) : n)));
    return CSize(e.x, e.y);
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!m_hDC || !tm)
        return FALSE;
    DCRec* r = DC(m_hDC);
    r->dc->SetFont(EffectiveFont(r));
    const wxFontMetrics fm = r->dc->GetFontMetrics();
    *tm = TEXTMETRIC{};
    tm->tmHeight = fm.height;
    tm->tmAscent = fm.ascent;
    tm->tmDescent = fm.descent;
    tm->tmInternalLeading = fm.internalLeading;
    tm->tmExternalLeading = fm.externalLeading;
    tm->tmAveCharWidth = fm.averageWidth;
    // The width of a "W" stands for the widest character.
    tm->tmMaxCharWidth = Extent(r, "W").x;
    tm->tmWeight = EffectiveFont(r).GetNumericWeight();
    return TRUE;
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    if (!m_hDC)
        return RGN_ERROR;
    DCRec* r = DC(m_hDC);
    // Reversed corners give an empty rectangle and not a negative size. A clip can only become
    // smaller here: the new rectangle is cut with the remembered one before it replaces it.
    wxRect rc(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
    if (r->clip)
        rc.Intersect(*r->clip);
    r->clip = rc;
    // wx would cut a new clipping rectangle with the one in force. The result is already complete,
    // so the old one is lifted first.
    ResetClip(r);
    r->dc->SetClippingRegion(rc);
    return rc.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::SelectClipRgn(CRgn* pRgn) {
    if (!m_hDC)
        return RGN_ERROR;
    DCRec* r = DC(m_hDC);
    ResetClip(r);
    r->clip.reset();
    // A null region means no clip at all, and the record forgets its own as well.
    if (!pRgn)
        return SIMPLEREGION;
    wxRegion* rg = RegionOf(pRgn->m_hObject);
    if (!rg)
        return RGN_ERROR;
    // The record remembers the region's bounding box, which GetClipBox reports. The region itself
    // goes to wx in device pixels, while IntersectClipRect works in logical units.
    r->clip = rg->GetBox();
    r->dc->SetDeviceClippingRegion(*rg);
    return rg->IsEmpty() ? NULLREGION : SIMPLEREGION;
}

// Without a clip the answer is the whole area of the DC.
int CDC::GetClipBox(LPRECT lpRect) const {
    if (!m_hDC || !lpRect)
        return RGN_ERROR;
    DCRec* r = DC(m_hDC);
    if (r->clip) {
        *lpRect = FromRect(*r->clip);
        return SIMPLEREGION;
    }
    const wxSize s = r->dc->GetSize();
    *lpRect = CRect(0, 0, s.x, s.y);
    return SIMPLEREGION;
}

int CDC::SaveDC() {
    if (!m_hDC)
        return 0;
    DCRec* r = DC(m_hDC);
    // The values must stand in the order of SavedState's members. Selected objects are saved as
    // handles and not copied, so they must still exist when RestoreDC selects them. The answer is
    // the level to pass to RestoreDC, starting at 1.
    r->saved.push_back({r->pen, r->brush, r->font, r->bitmap, r->text, r->bk, r->bkMode, r->rop2,
                        r->mapMode, r->align, r->clip, r->vpOrg, r->winOrg, r->vpExt, r->winExt});
    return static_cast<int>(r->saved.size());
}

BOOL CDC::RestoreDC(int nSavedDC) {
    if (!m_hDC)
        return FALSE;
    DCRec* r = DC(m_hDC);
    const int n = static_cast<int>(r->saved.size());
    // Negative numbers count back from the newest level: with 3 saved, -1 is level 3 and -3 is
    // level 1. Anything outside 1 to 3, including 0, is refused and changes nothing.
    const int target = nSavedDC < 0 ? n + nSavedDC + 1 : nSavedDC;
    if (target < 1 || target > n)
        return FALSE;
    // The state is copied, because the next line removes it together with all levels saved after
    // it.
    const SavedState s = r->saved[target - 1];
    r->saved.resize(target - 1);
    r->pen = s.pen;
    r->brush = s.brush;
    r->font = s.font;
    // A bitmap has to be switched in the wx DC too, so it goes through SelectObject; pen, brush
    // and font need only the record.
    if (s.bitmap && s.bitmap != r->bitmap)
        SelectObject(s.bitmap);
    r->text = s.text;
    r->bk = s.bk;
    r->bkMode = s.bkMode;
    r->rop2 = s.rop2;
    r->mapMode = s.mapMode;
    r->align = s.align;
    r->vpOrg = s.vpOrg;
    r->winOrg = s.winOrg;
    r->vpExt = s.vpExt;
    r->winExt = s.winExt;
    // The mapping comes back before the clip, as the clipping rectangle is given to wx in logical
    // units.
    ApplyMapping(r);
    ResetClip(r);
    r->clip = s.clip;
    if (r->clip)
        r->dc->SetClippingRegion(*r->clip);
    return TRUE;
}

wxDC* CDC::GetWxDC() const {
    return m_hDC ? DC(m_hDC)->dc : nullptr;
}

// ---- the window DCs ----

CPaintDC::CPaintDC(CWnd* pWnd) {
    // Without a window the object stays without a DC, and drawing calls on it answer FALSE or do
    // nothing.
    m_hWnd = pWnd ? pWnd->m_hWnd : nullptr;
    if (!m_hWnd)
        return;
    wxWindow* w = WxOf(m_hWnd);
    wxDC* dc = nullptr;
    bool owns = true;
    // While the window's painting is redirected, the drawing goes to the given DC. It belongs to
    // whoever set it, so the handle must not own it.
    if (pWnd->m_pState && pWnd->m_pState->pPaintRedirect) {
        dc = pWnd->m_pState->pPaintRedirect;
        owns = false;
    } else {
        // wx allows this DC only inside the window's paint event.
        dc = new wxPaintDC(w);
    }
    HDC h = NewDC(dc, owns, false, false);
    DC(h)->hWnd = m_hWnd;
    DC(h)->bk = GetSysColor(COLOR_WINDOW);
    DC(h)->font = pWnd->m_pState && pWnd->m_pState->hFont ? pWnd->m_pState->hFont : DC(h)->font;
    Attach(h);
    m_bOwnsHandle = TRUE;
    m_ps.hdc = h;
    m_ps.fErase = TRUE;
    const wxSize s = w->GetClientSize();
    // The whole client area is reported as the part to paint, not just the part that became
    // invalid.
    m_ps.rcPaint = CRect(0, 0, s.x, s.y);
}

CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* pWnd) {
    m_hWnd = pWnd ? pWnd->m_hWnd : nullptr;
    wxDC* dc = nullptr;
    if (m_hWnd) {
        if (pWnd->m_pState && pWnd->m_pState->pPaintRedirect)
            dc = nullptr;
        dc = new wxClientDC(WxOf(m_hWnd));
    } else {
        // Without a window the DC covers the screen.
        dc = new wxScreenDC;
    }
    HDC h = NewDC(dc, true, false, false);
    DC(h)->hWnd = m_hWnd;
    if (pWnd && pWnd->m_pState && pWnd->m_pState->hFont)
        DC(h)->font = pWnd->m_pState->hFont;
    Attach(h);
    m_bOwnsHandle = TRUE;
}

CClientDC::~CClientDC() = default;

CWindowDC::CWindowDC(CWnd* pWnd) {
    m_hWnd = pWnd ? pWnd->m_hWnd : nullptr;
    // This DC covers the whole window with its frame and title, or the screen when there is no
    // window. Unlike the two above, it does not start with the window's font. The casts give both
    // branches one type.
    wxDC* dc = m_hWnd ? static_cast<wxDC*>(new wxWindowDC(WxOf(m_hWnd)))
                      : static_cast<wxDC*>(new wxScreenDC);
    HDC h = NewDC(dc, true, false, false);
    DC(h)->hWnd = m_hWnd;
    Attach(h);
    m_bOwnsHandle = TRUE;
}

CWindowDC::~CWindowDC() = default;

CMemDC::CMemDC(int nWidth, int nHeight, COLORREF crFill) {
    CreateCompatibleDC(nullptr);
    // A width or height below 1 is raised to 1, so there is always a valid bitmap to draw into.
    wxImage img(std::max(1, nWidth), std::max(1, nHeight));
    img.SetRGB(wxRect(0, 0, img.GetWidth(), img.GetHeight()), GetRValue(crFill), GetGValue(crFill),
               GetBValue(crFill));
    m_bitmap.Attach(NewBitmap(wxBitmap(img, 24), FALSE));
    // The first bitmap is kept for the destructor to put back.
    m_pOldBitmap = SelectObject(&m_bitmap);
}

CMemDC::~CMemDC() {
    // Members are destroyed before the base class, so m_bitmap would go while still selected. The
    // old bitmap is put back and the DC deleted here; the base destructor then finds no handle.
    if (m_hDC && m_pOldBitmap)
        SelectObject(m_pOldBitmap);
    DeleteDC();
}

// Writes the current pixels; the DC can be drawn into afterwards, as ImageOf works on a copy. wx
// needs its PNG handler registered, or saving fails and the answer is FALSE.
BOOL CMemDC::SavePng(LPCTSTR lpszPath) {
    if (!m_hDC || !lpszPath)
        return FALSE;
    wxImage img = ImageOf(DC(m_hDC));
    return img.IsOk() && img.SaveFile(ToWx(lpszPath), wxBITMAP_TYPE_PNG);
}
