// Pens, brushes, fonts, bitmaps, regions and palettes over wx objects.
#include "platform/afx/wnd/GdiImpl.h"

#include <wx/graphics.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <set>

// Implements the GDI object layer on wx: a handle is the address of a heap record holding the
// matching wx pen, brush, font, bitmap, region or palette. The Create methods build a record with
// NewRec and bind it to the C++ object through Attach, which makes that object the owner whose
// destructor frees it. FromHandleImpl goes the other way, from a bare handle to its owner or to a
// cached wrapper. Device contexts have records too, listed in one shared set, so FreeRec can find
// those still using an object and switch them to a stock one. Stock records are cached and survive
// deletion. System colours and metrics are mapped to wx here as well.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

using namespace afxwnd;

namespace afxgdi {

namespace {
// The set of DC records between NewDC and FreeDC. It is a function-local static, so it is built on
// first use and does not depend on the initialisation order of other sources.
std::set<DCRec*>& LiveDCs() {
    static std::set<DCRec*> dcs;
    return dcs;
}
} // namespace

// A plain cast with no check: the handle must be null or come from NewRec and not yet be freed.
// Callers test the result for null and, where the kind matters, the type field.
GdiRec* Rec(HGDIOBJ h) {
    return reinterpret_cast<GdiRec*>(h);
}

// The new record has no owner yet. Whoever receives the handle must attach it, mark it as stock or
// pass it to FreeRec at some point, or the record leaks.
HGDIOBJ NewRec(GdiType type) {
    auto* r = new GdiRec;
    r->type = type;
    return reinterpret_cast<HGDIOBJ>(r);
}

HGDIOBJ StockObject(int nIndex);

// Destroys a record after removing the references to it from live DCs, from its wrapper and from
// its owner. Null and stock handles are ignored, so the shared stock records cannot be destroyed
// this way.
void FreeRec(HGDIOBJ h) {
    GdiRec* r = Rec(h);
    if (!r || r->stock)
        return;
    // A DC that still holds the object falls back to the stock object of its kind.
    for (DCRec* d : LiveDCs()) {
        if (d->pen == h)
            d->pen = StockObject(BLACK_PEN);
        if (d->brush == h)
            d->brush = StockObject(WHITE_BRUSH);
        if (d->font == h)
            d->font = StockObject(SYSTEM_FONT);
        if (d->bitmap == h) {
            // The wx memory DC has to let go of the bitmap before the record that holds it is
            // deleted. There is no stock bitmap to fall back on, so the handle becomes null.
            if (d->memory)
                static_cast<wxMemoryDC*>(d->dc)->SelectObject(wxNullBitmap);
            d->bitmap = nullptr;
        }
        // States saved on the DC hold handles of their own. They are patched too, because a later
        // restore would otherwise bring back the handle of a deleted record.
        for (SavedState& s : d->saved) {
            if (s.pen == h)
                s.pen = StockObject(BLACK_PEN);
            if (s.brush == h)
                s.brush = StockObject(WHITE_BRUSH);
            if (s.font == h)
                s.font = StockObject(SYSTEM_FONT);
            if (s.bitmap == h)
                s.bitmap = nullptr;
        }
    }
    // The wrapper's handle is cleared before the delete, so that its destructor finds nothing to
    // free and does not come back into this function for the same record.
    if (r->wrapper) {
        r->wrapper->m_hObject = nullptr;
        delete r->wrapper;
    }
    if (r->owner)
        r->owner->m_hObject = nullptr;
    delete r;
}

DCRec* DC(HDC h) {
    return reinterpret_cast<DCRec*>(h);
}

// The record starts with a black pen, a white brush and the default GUI font, and joins the live
// set so that FreeRec can reach it. With owns set, FreeDC also deletes the wx DC; otherwise the
// caller keeps it and must keep it alive as long as the record.
HDC NewDC(wxDC* dc, bool owns, bool memory, bool printing) {
    auto* r = new DCRec;
    r->dc = dc;
    r->ownsDC = owns;
    r->memory = memory;
    r->printing = printing;
    r->pen = StockObject(BLACK_PEN);
    r->brush = StockObject(WHITE_BRUSH);
    r->font = StockObject(DEFAULT_GUI_FONT);
    LiveDCs().insert(r);
    return reinterpret_cast<HDC>(r);
}

// Takes the record out of the live set first, then cuts its links to the bitmap, the wrapper and
// the owner, and deletes the wx DC last and only if it is owned. Pens, brushes, fonts and bitmaps
// selected here are not freed; they belong to others.
void FreeDC(HDC h) {
    DCRec* r = DC(h);
    if (!r)
        return;
    LiveDCs().erase(r);
    // The bitmap can outlive the DC, so its back pointer must not keep pointing at a deleted
    // record.
    if (r->bitmap && Rec(r->bitmap))
        Rec(r->bitmap)->selectedIn = nullptr;
    if (r->memory && r->dc)
        static_cast<wxMemoryDC*>(r->dc)->SelectObject(wxNullBitmap);
    if (r->wrapper) {
        r->wrapper->m_hDC = nullptr;
        delete r->wrapper;
    }
    if (r->owner)
        r->owner->m_hDC = nullptr;
    if (r->ownsDC)
        delete r->dc;
    delete r;
}

// Falls back to the system GUI font when the DC has no font or its wx font is not valid, so text
// drawing has a font to work with.
wxFont EffectiveFont(DCRec* r) {
    GdiRec* f = Rec(r->font);
    wxFont font = f && f->font.IsOk() ? f->font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    return font;
}

// Copies the whole drawing state of the record into the wx DC, with black and white defaults for a
// missing pen or brush. Only R2_XORPEN and R2_NOT have a wx counterpart here; other raster modes
// draw as a plain copy. Smoothing must be switched off last, after the logical function is set.
void ApplyState(DCRec* r) {
    wxDC* dc = r->dc;
    if (!dc)
        return;
    GdiRec* p = Rec(r->pen);
    dc->SetPen(p ? p->pen : *wxBLACK_PEN);
    GdiRec* b = Rec(r->brush);
    dc->SetBrush(b ? b->brush : *wxWHITE_BRUSH);
    dc->SetFont(EffectiveFont(r));
    dc->SetTextForeground(ToColour(r->text));
    dc->SetTextBackground(ToColour(r->bk));
    dc->SetBackgroundMode(r->bkMode == OPAQUE ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
    dc->SetLogicalFunction(r->rop2 == R2_XORPEN ? wxXOR : (r->rop2 == R2_NOT ? wxINVERT : wxCOPY));
    NoSmoothing(dc);
}

void NoSmoothing(wxDC* dc) {
    // The system draws lines and shapes without smoothing: pixels are exactly on or off. (The
    // toolkit turns smoothing back on whenever the logical function is set.)
    if (wxGraphicsContext* gc = dc->GetGraphicsContext())
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

// This and the four accessors below return a pointer into the record, or null for a null handle or
// one of another kind. The pointer is valid only until the record is freed.
wxPen* PenOf(HGDIOBJ h) {
    return Rec(h) && Rec(h)->type == kPen ? &Rec(h)->pen : nullptr;
}
wxBrush* BrushOf(HGDIOBJ h) {
    return Rec(h) && Rec(h)->type == kBrush ? &Rec(h)->brush : nullptr;
}
wxFont* FontOf(HGDIOBJ h) {
    return Rec(h) && Rec(h)->type == kFont ? &Rec(h)->font : nullptr;
}
wxBitmap* BitmapOf(HGDIOBJ h) {
    return Rec(h) && Rec(h)->type == kBitmap ? &Rec(h)->bitmap : nullptr;
}
wxRegion* RegionOf(HGDIOBJ h) {
    return Rec(h) && Rec(h)->type == kRegion ? &Rec(h)->region : nullptr;
}
// Reads a flag and not the pixel format: bitmaps created here are stored 24 bits deep even when
// they count as monochrome.
BOOL IsMonochrome(HGDIOBJ h) {
    return Rec(h) && Rec(h)->mono;
}

// The result has no owner, so the caller must attach it or free it. bMonochrome only sets the
// flag; the pixels are taken as they are.
HBITMAP NewBitmap(const wxBitmap& bmp, BOOL bMonochrome) {
    HGDIOBJ h = NewRec(kBitmap);
    Rec(h)->bitmap = bmp;
    Rec(h)->mono = bMonochrome;
    return h;
}

// Leaves the record's LOGFONT unfilled; CFont::GetLogFont works the values out from the wx font
// when it is asked.
HFONT NewFont(const wxFont& font) {
    HGDIOBJ h = NewRec(kFont);
    Rec(h)->font = font;
    return h;
}

// Only the low four bits carry the line style, so cap and join bits are masked off. Styles without
// a case here, such as PS_DASHDOTDOT, are drawn solid.
static wxPenStyle PenStyleOf(int nPenStyle) {
    switch (nPenStyle & 0x0F) {
    case PS_DASH:
        return wxPENSTYLE_SHORT_DASH;
    case PS_DOT:
        return wxPENSTYLE_DOT;
    case PS_DASHDOT:
        return wxPENSTYLE_DOT_DASH;
    case PS_NULL:
        return wxPENSTYLE_TRANSPARENT;
    default:
        return wxPENSTYLE_SOLID;
    }
}

// Makes each stock object on first request and returns the same handle afterwards. The stock flag
// set at the end is what makes FreeRec and both DeleteObject functions leave the record alone. An
// unknown index gives null and is not cached.
HGDIOBJ StockObject(int nIndex) {
    // Stock objects live as long as the process, as the system's do; the table is never taken
    // down, so that nothing looks lost at exit.
    static auto& stock = *new std::map<int, HGDIOBJ>;
    auto it = stock.find(nIndex);
    if (it != stock.end())
        return it->second;
    HGDIOBJ h = nullptr;
    switch (nIndex) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH: {
        // Indexed directly by nIndex, so the order must follow the stock numbers: WHITE_BRUSH is 0
        // and BLACK_BRUSH is 4. LTGRAY_BRUSH, 1, gives RGB(192, 192, 192).
        static const COLORREF colours[] = {RGB(255, 255, 255), RGB(192, 192, 192),
                                           RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
        h = NewRec(kBrush);
        Rec(h)->color = colours[nIndex];
        Rec(h)->brush = wxBrush(ToColour(colours[nIndex]));
        break;
    }
    case NULL_BRUSH:
        h = NewRec(kBrush);
        Rec(h)->brush = *wxTRANSPARENT_BRUSH;
        break;
    case WHITE_PEN:
    case BLACK_PEN:
        h = NewRec(kPen);
        Rec(h)->color = nIndex == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
        Rec(h)->pen = wxPen(ToColour(Rec(h)->color), 1);
        break;
    case NULL_PEN:
        h = NewRec(kPen);
        Rec(h)->pen = *wxTRANSPARENT_PEN;
        break;
    case ANSI_FIXED_FONT:
    case OEM_CHARSET:
        h = NewRec(kFont);
        Rec(h)->font = wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
        break;
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT:
        h = NewRec(kFont);
        Rec(h)->font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        break;
    default:
        return nullptr;
    }
    Rec(h)->stock = true;
    stock[nIndex] = h;
    return h;
}

// ---- icons and cursors ----

IconRec* Icon(HICON h) {
    return reinterpret_cast<IconRec*>(h);
}

// An invalid bitmap still yields a handle, but its icon stays empty, because the conversion runs
// only for a valid bitmap.
HICON NewIcon(const wxBitmap& bmp, bool shared) {
    auto* r = new IconRec;
    r->bitmap = bmp;
    if (bmp.IsOk())
        r->icon.CopyFromBitmap(bmp);
    r->shared = shared;
    return reinterpret_cast<HICON>(r);
}

// Cursors share the record type of icons; only the cursor member is filled, and the record is
// marked as shared.
HICON NewCursor(const wxCursor& cursor) {
    auto* r = new IconRec;
    r->cursor = cursor;
    r->shared = true;
    return reinterpret_cast<HICON>(r);
}

} // namespace afxgdi

using namespace afxgdi;

// Frees the record only when this object is its owner. Wrappers made by FromHandleImpl hold a
// handle without owning it, so destroying one leaves the record in place.
CGdiObject::~CGdiObject() {
    if (m_hObject && Rec(m_hObject)->owner == this)
        DeleteObject();
}

// Makes this object the owner: its destructor will free the record, and FromHandleImpl will return
// this object for the handle. It does not free a handle already held, which is why the Create
// methods refuse to run on an object that has one.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (!hObject)
        return FALSE;
    m_hObject = hObject;
    Rec(hObject)->owner = this;
    return TRUE;
}

// Gives the handle up without freeing it. From here on the caller is responsible for the record,
// since the destructor no longer sees it.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h && Rec(h)->owner == this)
        Rec(h)->owner = nullptr;
    m_hObject = nullptr;
    return h;
}

// For a stock object only the handle is dropped and the shared record stays. Otherwise both links
// are cleared before FreeRec, which would else write back into this object. Returns FALSE when
// there is no handle.
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    HGDIOBJ h = m_hObject;
    if (Rec(h)->stock) {
        m_hObject = nullptr;
        return TRUE;
    }
    Rec(h)->owner = nullptr;
    m_hObject = nullptr;
    FreeRec(h);
    return TRUE;
}

// Returns the owning object when there is one, otherwise a wrapper of the class that fits the
// record type. The wrapper is made once and kept in the record, so repeated calls give the same
// pointer. FreeRec deletes it with the record, so callers must neither delete it nor keep it
// longer.
CGdiObject* CGdiObject::FromHandleImpl(HGDIOBJ h) {
    GdiRec* r = Rec(h);
    if (!r)
        return nullptr;
    if (r->owner)
        return r->owner;
    if (!r->wrapper) {
        CGdiObject* w = nullptr;
        switch (r->type) {
        case kPen:
            w = new CPen;
            break;
        case kBrush:
            w = new CBrush;
            break;
        case kFont:
            w = new CFont;
            break;
        case kBitmap:
            w = new CBitmap;
            break;
        case kRegion:
            w = new CRgn;
            break;
        case kPalette:
            w = new CPalette;
            break;
        }
        // The handle is set directly and not through Attach: with no owner recorded, the wrapper
        // does not free the record when it is deleted.
        w->m_hObject = h;
        r->wrapper = w;
    }
    return r->wrapper;
}

// Fills a BITMAP or a LOGFONT, depending on the record type, and returns the number of bytes
// written. It returns 0 for other kinds, for a missing handle or buffer, and when nCount is
// smaller than the structure.
int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    GdiRec* r = Rec(m_hObject);
    if (!r || !lpObject)
        return 0;
    if (r->type == kBitmap && nCount >= static_cast<int>(sizeof(BITMAP))) {
        auto* bm = static_cast<BITMAP*>(lpObject);
        *bm = BITMAP{};
        bm->bmWidth = r->bitmap.IsOk() ? r->bitmap.GetWidth() : 0;
        bm->bmHeight = r->bitmap.IsOk() ? r->bitmap.GetHeight() : 0;
        bm->bmPlanes = 1;
        bm->bmBitsPixel = r->mono ? 1 : 24;
        // Monochrome rows are padded to two bytes and 24-bit rows to four. A monochrome width of
        // 17 gives (17 + 15) / 16 * 2 = 4 bytes; a colour width of 5 needs 15 bytes and gives 16.
        bm->bmWidthBytes = r->mono ? ((bm->bmWidth + 15) / 16) * 2 : ((bm->bmWidth * 3 + 3) & ~3);
        return sizeof(BITMAP);
    }
    if (r->type == kFont && nCount >= static_cast<int>(sizeof(LOGFONT))) {
        return static_cast<const CFont*>(this)->GetLogFont(static_cast<LOGFONT*>(lpObject))
                   ? sizeof(LOGFONT)
                   : 0;
    }
    return 0;
}

// Stores the shared handle without Attach, so this object is not recorded as the owner of a record
// that others use as well.
BOOL CGdiObject::CreateStockObject(int nIndex) {
    m_hObject = StockObject(nIndex);
    return m_hObject != nullptr;
}

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
    CreatePen(nPenStyle, nWidth, crColor);
}

// Fails if the object already holds a handle, as the other Create methods do; call DeleteObject
// first. Widths below 1 become 1, so width 0 gives a one-pixel line.
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    if (m_hObject)
        return FALSE;
    HGDIOBJ h = NewRec(kPen);
    Rec(h)->color = crColor;
    Rec(h)->penWidth = std::max(1, nWidth);
    Rec(h)->pen = wxPen(ToColour(crColor), std::max(1, nWidth), PenStyleOf(nPenStyle));
    // A null pen must draw nothing whatever its colour and width, so the pen built above is
    // replaced by wx's transparent one.
    if ((nPenStyle & 0x0F) == PS_NULL)
        Rec(h)->pen = *wxTRANSPARENT_PEN;
    return Attach(h);
}

CBrush::CBrush(COLORREF crColor) {
    CreateSolidBrush(crColor);
}
CBrush::CBrush(int nIndex, COLORREF crColor) {
    CreateHatchBrush(nIndex, crColor);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    if (m_hObject)
        return FALSE;
    HGDIOBJ h = NewRec(kBrush);
    Rec(h)->color = crColor;
    Rec(h)->brush = wxBrush(ToColour(crColor));
    return Attach(h);
}

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
    if (m_hObject)
        return FALSE;
    // Indexed by the hatch number, 0 to 5. The clamp below turns a number outside that range into
    // the nearest end, so 9 draws as the diagonal cross.
    static const wxBrushStyle styles[] = {
        wxBRUSHSTYLE_HORIZONTAL_HATCH, wxBRUSHSTYLE_VERTICAL_HATCH, wxBRUSHSTYLE_FDIAGONAL_HATCH,
        wxBRUSHSTYLE_BDIAGONAL_HATCH,  wxBRUSHSTYLE_CROSS_HATCH,    wxBRUSHSTYLE_CROSSDIAG_HATCH};
    HGDIOBJ h = NewRec(kBrush);
    Rec(h)->color = crColor;
    Rec(h)->brush = wxBrush(ToColour(crColor), styles[std::clamp(nIndex, 0, 5)]);
    return Attach(h);
}

BOOL CBrush::CreateSysColorBrush(int nIndex) {
    return CreateSolidBrush(GetSysColor(nIndex));
}

// Builds a wx font from the LOGFONT and also keeps a copy of it, so that GetLogFont can return the
// caller's own values. Width, escapement and orientation are kept in that copy but have no effect
// on the wx font.
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (m_hObject || !lf)
        return FALSE;
    // Heights are in screen pixels: negative for the character height, positive for the cell.
    int px = std::abs(static_cast<int>(lf->lfHeight));
    // A height of 0 asks for a default size, taken here as 13 pixels.
    if (px == 0)
        px = 13;
    // A cell height includes the space above the letters, so it is cut to four fifths: lfHeight 20
    // gives 16 pixels, while -20 stays at 20.
    if (lf->lfHeight > 0)
        px = px * 4 / 5;
    wxFontInfo info;
    info.Family(wxFONTFAMILY_SWISS);
    const std::string face = lf->lfFaceName;
    // Fixed pitch is tested first and so wins over a roman family. The family only guides the
    // choice of font; a face name, if given, is applied afterwards.
    if ((lf->lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf->lfPitchAndFamily & 0xF0) == FF_MODERN)
        info.Family(wxFONTFAMILY_TELETYPE);
    else if ((lf->lfPitchAndFamily & 0xF0) == FF_ROMAN)
        info.Family(wxFONTFAMILY_ROMAN);
    wxFont font(info);
    if (!face.empty())
        font.SetFaceName(ToWx(face.c_str()));
    // If the requested face leaves the font invalid, a plain sans-serif font takes its place, so
    // the size and style calls that follow work on a usable font.
    if (!font.IsOk())
        font = wxFont(wxFontInfo().Family(wxFONTFAMILY_SWISS));
    // The toolkit finds the size by measuring text: once, for the face the font ends with.
    font.SetPixelSize(wxSize(0, px));
    // A weight of 0 or less means that the caller did not choose one, and 400 is the normal
    // weight.
    font.SetNumericWeight(lf->lfWeight > 0 ? static_cast<int>(lf->lfWeight) : 400);
    font.SetStyle(lf->lfItalic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    font.SetUnderlined(lf->lfUnderline != 0);
    font.SetStrikethrough(lf->lfStrikeOut != 0);
    HGDIOBJ h = NewRec(kFont);
    Rec(h)->font = font;
    Rec(h)->logFont = *lf;
    return Attach(h);
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                       LPCTSTR lpszFacename) {
    // Zeroed first, so that the face name is an empty string when none is passed. A longer name
    // than the field holds is cut by snprintf, which still writes the terminating zero.
    LOGFONT lf{};
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nOrientation;
    lf.lfWeight = nWeight;
    lf.lfItalic = bItalic;
    lf.lfUnderline = bUnderline;
    lf.lfStrikeOut = cStrikeOut;
    lf.lfCharSet = nCharSet;
    lf.lfOutPrecision = nOutPrecision;
    lf.lfClipPrecision = nClipPrecision;
    lf.lfQuality = nQuality;
    lf.lfPitchAndFamily = nPitchAndFamily;
    if (lpszFacename)
        std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", lpszFacename);
    return CreateFontIndirect(&lf);
}

// nPointSize is in tenths of a point, with a minimum of 1. A value of 120 makes a 12-point font.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    if (m_hObject)
        return FALSE;
    wxFont font(wxFontInfo(std::max(1, nPointSize) / 10.0).Family(wxFONTFAMILY_SWISS));
    if (lpszFaceName && *lpszFaceName)
        font.SetFaceName(ToWx(lpszFaceName));
    if (!font.IsOk())
        font = wxFont(wxFontInfo(std::max(1, nPointSize) / 10.0).Family(wxFONTFAMILY_SWISS));
    (void)pDC; // wx fonts are in points for every device
    HGDIOBJ h = NewRec(kFont);
    Rec(h)->font = font;
    // Records the matching pixel height at 96 dots per inch, negative because it is a character
    // height: 120 gives -(120 * 96 / 720) = -16.
    Rec(h)->logFont.lfHeight = -(nPointSize * 96 / 720);
    Rec(h)->logFont.lfWeight = FW_NORMAL;
    if (lpszFaceName)
        std::snprintf(Rec(h)->logFont.lfFaceName, sizeof(Rec(h)->logFont.lfFaceName), "%s",
                      lpszFaceName);
    return Attach(h);
}

// Returns the LOGFONT stored at creation. A stored height of 0 means none was recorded, as for
// stock fonts and those from NewFont, or that the caller left the height open; the main values are
// then read from the wx font.
int CFont::GetLogFont(LOGFONT* pLogFont) const {
    GdiRec* r = Rec(m_hObject);
    if (!r || !pLogFont)
        return 0;
    LOGFONT lf = r->logFont;
    if (lf.lfHeight == 0) {
        lf.lfHeight = -r->font.GetPixelSize().GetHeight();
        // If wx reports no pixel height, it is worked out from the point size at 96 dots per inch:
        // 9 points give -(9 * 96 / 72) = -12.
        if (lf.lfHeight == 0)
            lf.lfHeight = -(r->font.GetPointSize() * 96 / 72);
        lf.lfWeight = r->font.GetNumericWeight();
        lf.lfItalic = r->font.GetStyle() == wxFONTSTYLE_ITALIC;
        lf.lfUnderline = r->font.GetUnderlined();
        std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s",
                      static_cast<const char*>(r->font.GetFaceName().utf8_str()));
    }
    *pLogFont = lf;
    return sizeof(LOGFONT);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    return LoadBitmap(MAKEINTRESOURCE(nIDResource));
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
    if (m_hObject)
        return FALSE;
    // The leading :: is needed, because inside the class the plain name finds the member
    // functions.
    HBITMAP h = ::LoadBitmap(nullptr, lpszResourceName);
    if (!h)
        return FALSE;
    return Attach(h);
}

// Copies the caller's pixels into a wx image, so lpBits is not needed after the call. Without
// bits, or with a depth other than 1, 24 or 32, the bitmap starts out black. Depth 1 sets the
// monochrome flag.
BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount,
                           const void* lpBits) {
    if (m_hObject || nWidth <= 0 || nHeight <= 0)
        return FALSE;
    (void)nPlanes;
    wxImage img(nWidth, nHeight, true);
    if (lpBits && nBitcount == 1) {
        // Rows of WORD-aligned bits, most significant bit first.
        const auto* bits = static_cast<const BYTE*>(lpBits);
        const int stride = ((nWidth + 15) / 16) * 2;
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x) {
                // At width 10 a row takes 2 bytes; pixel 9 is in byte 1, and the shift 7 - 9 % 8 =
                // 6 picks its second-highest bit.
                const bool on = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
                const unsigned char v = on ? 255 : 0;
                img.SetRGB(x, y, v, v, v);
            }
    } else if (lpBits && (nBitcount == 24 || nBitcount == 32)) {
        const auto* bits = static_cast<const BYTE*>(lpBits);
        const int bpp = static_cast<int>(nBitcount / 8);
        // Rows are padded to an even number of bytes: 3 pixels of 24 bits take 9 bytes and the
        // stride is 10.
        const int stride = ((nWidth * bpp + 1) / 2) * 2;
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x) {
                const BYTE* p = bits + y * stride + x * bpp;
                // The source holds blue, green, red in that order, so the bytes are swapped for
                // wx. The fourth byte of a 32-bit pixel is ignored.
                img.SetRGB(x, y, p[2], p[1], p[0]);
            }
    }
    return Attach(NewBitmap(wxBitmap(img, 24), nBitcount == 1));
}

// The DC only decides the monochrome flag. With no DC, or one that is not a memory DC, the result
// is a colour bitmap; its pixels start black.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    if (m_hObject || nWidth <= 0 || nHeight <= 0)
        return FALSE;
    // A memory DC still holding its initial 1x1 bitmap is monochrome, as in the system.
    bool mono = false;
    if (pDC && pDC->m_hDC) {
        DCRec* r = DC(pDC->m_hDC);
        mono = r->memory && (!r->bitmap || Rec(r->bitmap)->mono);
    }
    wxImage img(nWidth, nHeight, true);
    return Attach(NewBitmap(wxBitmap(img, 24), mono));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const {
    return GetObject(sizeof(BITMAP), pBitMap);
}

CSize CBitmap::GetBitmapDimension() const {
    wxBitmap* b = BitmapOf(m_hObject);
    return b && b->IsOk() ? CSize(b->GetWidth(), b->GetHeight()) : CSize();
}

// The right and bottom edges are exclusive: x from 2 to 5 covers 3 columns. Reversed corners give
// a zero size and not a negative one.
BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    if (m_hObject)
        return FALSE;
    HGDIOBJ h = NewRec(kRegion);
    Rec(h)->region = wxRegion(wxRect(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)));
    return Attach(h);
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : FALSE;
}

// Paints the ellipse white on a black mask, turns the mask into a region with black as the
// outside, and moves it to x1, y1. The mask is at least 1 by 1, so an empty rectangle still has an
// image to convert; the loops then do not run and nothing is divided by a zero radius.
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    if (m_hObject)
        return FALSE;
    const int w = std::max(0, x2 - x1), h = std::max(0, y2 - y1);
    wxImage mask(std::max(1, w), std::max(1, h), true);
    const double rx = w / 2.0, ry = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Tests the pixel's centre, hence the 0.5. In a 4 by 4 box the corner pixel gives
            // 0.75² + 0.75² = 1.125 and stays out, while its neighbour gives 0.25² + 0.75² = 0.625
            // and is in.
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            if (dx * dx + dy * dy <= 1.0)
                mask.SetRGB(x, y, 255, 255, 255);
        }
    HGDIOBJ hr = NewRec(kRegion);
    Rec(hr)->region = wxRegion(wxBitmap(mask, 24), *wxBLACK);
    Rec(hr)->region.Offset(x1, y1);
    return Attach(hr);
}

// This object must already hold a region, which is overwritten. The work is done on a copy, so
// either source may be this same object, and an error leaves the old region unchanged. RGN_COPY
// needs only the first source.
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
    wxRegion* mine = RegionOf(m_hObject);
    wxRegion* a = pRgn1 ? RegionOf(pRgn1->m_hObject) : nullptr;
    wxRegion* b = pRgn2 ? RegionOf(pRgn2->m_hObject) : nullptr;
    if (!mine || !a)
        return RGN_ERROR;
    wxRegion result = *a;
    switch (nCombineMode) {
    case RGN_COPY:
        break;
    case RGN_AND:
        if (!b)
            return RGN_ERROR;
        result.Intersect(*b);
        break;
    case RGN_OR:
        if (!b)
            return RGN_ERROR;
        result.Union(*b);
        break;
    case RGN_XOR:
        if (!b)
            return RGN_ERROR;
        result.Xor(*b);
        break;
    case RGN_DIFF:
        if (!b)
            return RGN_ERROR;
        result.Subtract(*b);
        break;
    default:
        return RGN_ERROR;
    }
    *mine = result;
    if (mine->IsEmpty())
        return NULLREGION;
    // Counts the rectangles wx splits the region into: one means a simple region, more mean a
    // complex one.
    wxRegionIterator it(*mine);
    int n = 0;
    for (; it; ++it)
        ++n;
    return n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CRgn::PtInRegion(int x, int y) const {
    wxRegion* r = RegionOf(m_hObject);
    return r && r->Contains(x, y) == wxInRegion;
}

// A partial overlap is enough; only a rectangle wholly outside gives FALSE.
BOOL CRgn::RectInRegion(LPCRECT lpRect) const {
    wxRegion* r = RegionOf(m_hObject);
    return r && lpRect && r->Contains(ToRect(*lpRect)) != wxOutRegion;
}

int CRgn::GetRgnBox(LPRECT lpRect) const {
    wxRegion* r = RegionOf(m_hObject);
    if (!r || !lpRect)
        return RGN_ERROR;
    *lpRect = FromRect(r->GetBox());
    return r->IsEmpty() ? NULLREGION : SIMPLEREGION;
}

int CRgn::OffsetRgn(int x, int y) {
    wxRegion* r = RegionOf(m_hObject);
    if (!r)
        return RGN_ERROR;
    r->Offset(x, y);
    return r->IsEmpty() ? NULLREGION : SIMPLEREGION;
}

// Replaces the shape inside the existing record, so the handle stays the same. Does nothing when
// no region has been created.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
    if (wxRegion* r = RegionOf(m_hObject))
        *r = wxRegion(wxRect(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)));
}

// Copies palNumEntries entries out of the caller's structure, which must really hold that many; it
// can be released afterwards.
BOOL CPalette::CreatePalette(LOGPALETTE* lpLogPalette) {
    if (m_hObject || !lpLogPalette)
        return FALSE;
    HGDIOBJ h = NewRec(kPalette);
    Rec(h)->palette.assign(lpLogPalette->palPalEntry,
                           lpLogPalette->palPalEntry + lpLogPalette->palNumEntries);
    return Attach(h);
}

int CPalette::GetEntryCount() const {
    GdiRec* r = Rec(m_hObject);
    return r ? static_cast<int>(r->palette.size()) : 0;
}

// Translates the index to the wx system colour and returns the current value. An index with no
// case below gets the window background colour.
COLORREF GetSysColor(int nIndex) {
    EnsureApp();
    wxSystemColour c = wxSYS_COLOUR_WINDOW;
    switch (nIndex) {
    case COLOR_SCROLLBAR:
        c = wxSYS_COLOUR_SCROLLBAR;
        break;
    case COLOR_BACKGROUND:
        c = wxSYS_COLOUR_DESKTOP;
        break;
    case COLOR_ACTIVECAPTION:
        c = wxSYS_COLOUR_ACTIVECAPTION;
        break;
    case COLOR_INACTIVECAPTION:
        c = wxSYS_COLOUR_INACTIVECAPTION;
        break;
    case COLOR_MENU:
        c = wxSYS_COLOUR_MENU;
        break;
    case COLOR_WINDOW:
        c = wxSYS_COLOUR_WINDOW;
        break;
    case COLOR_WINDOWFRAME:
        c = wxSYS_COLOUR_WINDOWFRAME;
        break;
    case COLOR_MENUTEXT:
        c = wxSYS_COLOUR_MENUTEXT;
        break;
    case COLOR_WINDOWTEXT:
        c = wxSYS_COLOUR_WINDOWTEXT;
        break;
    case COLOR_CAPTIONTEXT:
        c = wxSYS_COLOUR_CAPTIONTEXT;
        break;
    case COLOR_ACTIVEBORDER:
        c = wxSYS_COLOUR_ACTIVEBORDER;
        break;
    case COLOR_INACTIVEBORDER:
        c = wxSYS_COLOUR_INACTIVEBORDER;
        break;
    case COLOR_APPWORKSPACE:
        c = wxSYS_COLOUR_APPWORKSPACE;
        break;
    case COLOR_HIGHLIGHT:
        c = wxSYS_COLOUR_HIGHLIGHT;
        break;
    case COLOR_HIGHLIGHTTEXT:
        c = wxSYS_COLOUR_HIGHLIGHTTEXT;
        break;
    case COLOR_BTNFACE:
        c = wxSYS_COLOUR_BTNFACE;
        break;
    case COLOR_BTNSHADOW:
        c = wxSYS_COLOUR_BTNSHADOW;
        break;
    case COLOR_GRAYTEXT:
        c = wxSYS_COLOUR_GRAYTEXT;
        break;
    case COLOR_BTNTEXT:
        c = wxSYS_COLOUR_BTNTEXT;
        break;
    case COLOR_INACTIVECAPTIONTEXT:
        c = wxSYS_COLOUR_INACTIVECAPTIONTEXT;
        break;
    case COLOR_BTNHIGHLIGHT:
        c = wxSYS_COLOUR_BTNHIGHLIGHT;
        break;
    case COLOR_3DDKSHADOW:
        c = wxSYS_COLOUR_3DDKSHADOW;
        break;
    case COLOR_3DLIGHT:
        c = wxSYS_COLOUR_3DLIGHT;
        break;
    case COLOR_INFOTEXT:
        c = wxSYS_COLOUR_INFOTEXT;
        break;
    case COLOR_INFOBK:
        c = wxSYS_COLOUR_INFOBK;
        break;
    default:
        break;
    }
    return FromColour(wxSystemSettings::GetColour(c));
}

// One brush is kept for each index and marked as stock, so callers may pass it to DeleteObject
// without harm to other users. Its colour is the one read at the first request; a later change of
// the system colours does not reach a cached brush.
HBRUSH GetSysColorBrush(int nIndex) {
    static std::map<int, HGDIOBJ> brushes;
    auto it = brushes.find(nIndex);
    if (it != brushes.end())
        return it->second;
    HGDIOBJ h = NewRec(kBrush);
    Rec(h)->color = GetSysColor(nIndex);
    Rec(h)->brush = wxBrush(ToColour(Rec(h)->color));
    Rec(h)->stock = true;
    brushes[nIndex] = h;
    return h;
}

HGDIOBJ GetStockObject(int nIndex) {
    return StockObject(nIndex);
}

// Deletes by bare handle. The owning object, if there is one, loses its handle first, so its
// destructor will not free the record again. A stock handle reports success and stays alive.
BOOL DeleteObject(HGDIOBJ hObject) {
    GdiRec* r = Rec(hObject);
    if (!r)
        return FALSE;
    if (r->stock)
        return TRUE;
    if (r->owner) {
        r->owner->m_hObject = nullptr;
        r->owner = nullptr;
    }
    FreeRec(hObject);
    return TRUE;
}

// Sizes are in pixels. The scroll bar and caption sizes have lower limits because wx returns -1
// for a metric the platform does not supply, and layout code needs a usable size. An index without
// a case gives 0.
int GetSystemMetrics(int nIndex) {
    EnsureApp();
    switch (nIndex) {
    case SM_CXSCREEN:
        return wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    case SM_CYSCREEN:
        return wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    case SM_CXVSCROLL:
        return std::max(8, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X));
    case SM_CYHSCROLL:
        return std::max(8, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y));
    case SM_CYCAPTION:
        return std::max(18, wxSystemSettings::GetMetric(wxSYS_CAPTION_Y));
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}
