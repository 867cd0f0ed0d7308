// The font dialog.
#include "platform/afx/wnd/CFontDialog.h"

#include "platform/afx/wnd/CGdiObject.h"
#include "platform/afx/wnd/WndImpl.h"

#include <wx/fontdlg.h>

#include <cmath>
#include <cstdio>

IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

using namespace afxwnd;

namespace {

// Screen pixels of a point size where no screen says otherwise.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

LOGFONT LogFontOf(const wxFont& font, const LOGFONT& base) {
    LOGFONT lf = base;
    // The character height in pixels as the toolkit maps the points to this screen, the way the
    // fonts of this layer map it back; without a screen, 96 pixels to the inch.
    int pixels = font.GetPixelSize().GetHeight();
    if (pixels <= 0)
        pixels = static_cast<int>(std::lround(font.GetFractionalPointSize() * kPixelsPerPoint));
    lf.lfHeight = -pixels;
    lf.lfWidth = 0;
    lf.lfWeight = font.GetNumericWeight();
    lf.lfItalic = font.GetStyle() != wxFONTSTYLE_NORMAL ? 1 : 0;
    lf.lfUnderline = font.GetUnderlined() ? 1 : 0;
    lf.lfStrikeOut = font.GetStrikethrough() ? 1 : 0;
    std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s",
                  static_cast<const char*>(font.GetFaceName().utf8_str()));
    return lf;
}

} // namespace

CFontDialog::CFontDialog(LOGFONT* lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd) {
    (void)pdcPrinter; // screen fonts only: every font of the toolkit prints
    m_pParentWnd = pParentWnd;
    m_cf.lStructSize = sizeof(m_cf);
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    if (lplfInitial) {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal() {
    EnsureApp();
    wxFontData data;
    if (m_cf.Flags & CF_INITTOLOGFONTSTRUCT) {
        CFont initial;
        if (initial.CreateFontIndirect(&m_lf))
            if (const wxFont* font = afxgdi::FontOf(initial.m_hObject))
                data.SetInitialFont(*font);
    }
    data.EnableEffects((m_cf.Flags & CF_EFFECTS) != 0);
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    wxFontDialog dlg(parent && parent->m_hWnd ? parent->GetWx() : nullptr, data);
    dlg.SetTitle(AFX_FONT_DIALOG_TITLE);
    if (dlg.ShowModal() != wxID_OK)
        return IDCANCEL;
    const wxFont chosen = dlg.GetFontData().GetChosenFont();
    if (!chosen.IsOk())
        return IDCANCEL;
    m_lf = LogFontOf(chosen, m_lf);
    m_cf.iPointSize = static_cast<INT>(std::lround(chosen.GetFractionalPointSize() * 10));
    return IDOK;
}
