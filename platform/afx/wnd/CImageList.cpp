// Image lists over wx image lists.
#include "platform/afx/wnd/GdiImpl.h"

#include <wx/imaglist.h>

IMPLEMENT_DYNAMIC(CImageList, CObject)

using namespace afxwnd;

namespace {
struct ImageListRec {
    wxImageList list;
    COLORREF bk = 0xFFFFFFFF;
    CImageList* owner = nullptr;
    CImageList* wrapper = nullptr;
    bool masked = false;
};
ImageListRec* RecOf(HIMAGELIST h) {
    return reinterpret_cast<ImageListRec*>(h);
}
} // namespace

CImageList::~CImageList() {
    DeleteImageList();
}

CImageList* CImageList::FromHandle(HIMAGELIST h) {
    ImageListRec* r = RecOf(h);
    if (!r)
        return nullptr;
    if (r->owner)
        return r->owner;
    if (!r->wrapper) {
        r->wrapper = new CImageList;
        r->wrapper->m_hImageList = h;
    }
    return r->wrapper;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    (void)nGrow;
    if (m_hImageList || cx <= 0 || cy <= 0)
        return FALSE;
    EnsureApp();
    auto* r = new ImageListRec;
    r->list.Create(cx, cy, (nFlags & ILC_MASK) != 0, std::max(1, nInitial));
    r->masked = (nFlags & ILC_MASK) != 0;
    r->owner = this;
    m_hImageList = reinterpret_cast<HIMAGELIST>(r);
    return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
    CBitmap bmp;
    if (!bmp.LoadBitmap(lpszBitmapID))
        return FALSE;
    const CSize s = bmp.GetBitmapDimension();
    if (!Create(cx, s.cy, ILC_MASK | ILC_COLOR24, std::max(1, s.cx / std::max(1, cx)), nGrow))
        return FALSE;
    return Add(&bmp, crMask) >= 0;
}

BOOL CImageList::DeleteImageList() {
    ImageListRec* r = RecOf(m_hImageList);
    if (!r)
        return FALSE;
    m_hImageList = nullptr;
    if (r->owner == this) {
        if (r->wrapper) {
            r->wrapper->m_hImageList = nullptr;
            delete r->wrapper;
        }
        delete r;
    }
    return TRUE;
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
    if (!hImageList || m_hImageList)
        return FALSE;
    m_hImageList = hImageList;
    RecOf(hImageList)->owner = this;
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    if (h && RecOf(h)->owner == this)
        RecOf(h)->owner = nullptr;
    m_hImageList = nullptr;
    return h;
}

int CImageList::GetImageCount() const {
    return m_hImageList ? RecOf(m_hImageList)->list.GetImageCount() : 0;
}

BOOL CImageList::GetImageSize(int& cx, int& cy) const {
    if (!m_hImageList)
        return FALSE;
    return RecOf(m_hImageList)->list.GetSize(0, cx, cy) ||
           (RecOf(m_hImageList)->list.GetSize().x > 0 &&
            (cx = RecOf(m_hImageList)->list.GetSize().x, cy = RecOf(m_hImageList)->list.GetSize().y,
             true));
}

static int AddStrip(ImageListRec* r, const wxImage& strip, const wxImage* maskImg,
                    const wxColour* maskColour) {
    const wxSize is = r->list.GetSize();
    if (is.x <= 0 || !strip.IsOk())
        return -1;
    const int n = std::max(1, strip.GetWidth() / is.x);
    int first = -1;
    for (int i = 0; i < n; ++i) {
        wxImage part =
            strip.GetSubImage(wxRect(i * is.x, 0, std::min(is.x, strip.GetWidth() - i * is.x),
                                     std::min(is.y, strip.GetHeight())));
        if (part.GetWidth() != is.x || part.GetHeight() != is.y)
            part.Resize(is, wxPoint(0, 0), 255, 255, 255);
        if (maskColour && r->masked)
            part.SetMaskColour(maskColour->Red(), maskColour->Green(), maskColour->Blue());
        if (maskImg && r->masked) {
            wxImage m = maskImg->GetSubImage(wxRect(i * is.x, 0,
                                                    std::min(is.x, maskImg->GetWidth() - i * is.x),
                                                    std::min(is.y, maskImg->GetHeight())));
            // White mask pixels are transparent.
            part.SetMaskColour(1, 2, 3);
            for (int y = 0; y < m.GetHeight(); ++y)
                for (int x = 0; x < m.GetWidth(); ++x)
                    if (m.GetRed(x, y) > 127)
                        part.SetRGB(x, y, 1, 2, 3);
        }
        const int at = r->list.Add(wxBitmap(part, 24));
        if (first < 0)
            first = at;
    }
    return first;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    ImageListRec* r = RecOf(m_hImageList);
    wxBitmap* b = pbmImage ? afxgdi::BitmapOf(pbmImage->m_hObject) : nullptr;
    if (!r || !b || !b->IsOk())
        return -1;
    wxBitmap* m = pbmMask ? afxgdi::BitmapOf(pbmMask->m_hObject) : nullptr;
    wxImage mi = m && m->IsOk() ? m->ConvertToImage() : wxImage();
    return AddStrip(r, b->ConvertToImage(), mi.IsOk() ? &mi : nullptr, nullptr);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    ImageListRec* r = RecOf(m_hImageList);
    wxBitmap* b = pbmImage ? afxgdi::BitmapOf(pbmImage->m_hObject) : nullptr;
    if (!r || !b || !b->IsOk())
        return -1;
    const wxColour c = ToColour(crMask);
    return AddStrip(r, b->ConvertToImage(), nullptr, &c);
}

int CImageList::Add(HICON hIcon) {
    ImageListRec* r = RecOf(m_hImageList);
    if (!r || !hIcon)
        return -1;
    afxgdi::IconRec* ic = afxgdi::Icon(hIcon);
    wxBitmap bmp = ic->bitmap.IsOk() ? ic->bitmap : wxBitmap(ic->icon);
    if (!bmp.IsOk())
        return -1;
    const wxSize is = r->list.GetSize();
    wxImage img = bmp.ConvertToImage();
    if (img.GetWidth() != is.x || img.GetHeight() != is.y)
        img.Rescale(is.x, is.y, wxIMAGE_QUALITY_HIGH);
    return r->list.Add(wxBitmap(img));
}

BOOL CImageList::Remove(int nImage) {
    ImageListRec* r = RecOf(m_hImageList);
    if (!r)
        return FALSE;
    if (nImage == -1)
        return r->list.RemoveAll();
    return r->list.Remove(nImage);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    (void)pbmMask;
    ImageListRec* r = RecOf(m_hImageList);
    wxBitmap* b = pbmImage ? afxgdi::BitmapOf(pbmImage->m_hObject) : nullptr;
    return r && b && r->list.Replace(nImage, *b);
}

int CImageList::Replace(int nImage, HICON hIcon) {
    ImageListRec* r = RecOf(m_hImageList);
    if (!r || !hIcon)
        return -1;
    if (nImage == -1)
        return Add(hIcon);
    return r->list.Replace(nImage, afxgdi::Icon(hIcon)->icon) ? nImage : -1;
}

HICON CImageList::ExtractIcon(int nImage) {
    ImageListRec* r = RecOf(m_hImageList);
    if (!r || nImage < 0 || nImage >= r->list.GetImageCount())
        return nullptr;
    return afxgdi::NewIcon(r->list.GetBitmap(nImage), false);
}

COLORREF CImageList::SetBkColor(COLORREF cr) {
    ImageListRec* r = RecOf(m_hImageList);
    if (!r)
        return 0xFFFFFFFF;
    const COLORREF old = r->bk;
    r->bk = cr;
    return old;
}

COLORREF CImageList::GetBkColor() const {
    return m_hImageList ? RecOf(m_hImageList)->bk : 0xFFFFFFFF;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    ImageListRec* r = RecOf(m_hImageList);
    if (!r || !pDC || !pDC->GetWxDC() || nImage < 0 || nImage >= r->list.GetImageCount())
        return FALSE;
    (void)nStyle;
    return r->list.Draw(nImage, *pDC->GetWxDC(), pt.x, pt.y, wxIMAGELIST_DRAW_TRANSPARENT);
}

wxImageList* CImageList::GetWx() const {
    return m_hImageList ? &RecOf(m_hImageList)->list : nullptr;
}
