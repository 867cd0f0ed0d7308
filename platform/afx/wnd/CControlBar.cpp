// Tool bars, status bars and dialog bars of frames.
#include "platform/afx/wnd/GdiImpl.h"

#include <wx/statusbr.h>
#include <wx/toolbar.h>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

using namespace afxwnd;

// The second line of a command's string is its tool tip.
static CString ToolTipOf(UINT nID) {
    CString s;
    if (!s.LoadString(nID))
        return CString();
    const int nl = static_cast<int>(s.Str().find('\n'));
    return nl >= 0 ? s.Mid(nl + 1) : CString();
}

CToolBar::~CToolBar() {
    if (m_hStrip)
        ::DeleteObject(m_hStrip);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, CRect(), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders,
                        UINT nID) {
    (void)dwCtrlStyle;
    (void)rcBorders;
    if (m_hWnd || !pParentWnd || !pParentWnd->m_hWnd)
        return FALSE;
    auto* frame = dynamic_cast<wxFrame*>(pParentWnd->GetWx());
    auto* tb = new wxToolBar(pParentWnd->GetWx(), ToWxId(static_cast<int>(nID)), wxDefaultPosition,
                             wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    SetInitialStyle(tb, dwStyle | WS_CHILD, 0);
    SetWin32Id(tb, static_cast<int>(nID));
    RegisterWindow(this, tb);
    m_dwStyle = dwStyle;
    if (frame)
        frame->SetToolBar(tb);
    if (auto* f = dynamic_cast<CFrameWnd*>(pParentWnd)) {
        m_pDockSite = f;
        f->m_bars.push_back(this);
    }
    if (!(dwStyle & WS_VISIBLE))
        tb->Hide();
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    const AfxToolBarTemplate* t = AfxFindToolBarTemplate(nullptr, MAKEINTRESOURCE(nIDResource));
    if (!t)
        return FALSE;
    m_sizeImage = CSize(t->width, t->height);
    if (!LoadBitmap(nIDResource))
        return FALSE;
    return SetButtons(t->ids.data(), static_cast<int>(t->ids.size()));
}

BOOL CToolBar::LoadBitmap(UINT nIDResource) {
    HBITMAP h = ::LoadBitmap(nullptr, MAKEINTRESOURCE(nIDResource));
    if (!h)
        return FALSE;
    if (m_hStrip)
        ::DeleteObject(m_hStrip);
    m_hStrip = h;
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    if (!lpIDArray || nIDCount < 0)
        return FALSE;
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    m_styles.assign(m_ids.size(), 0);
    for (size_t i = 0; i < m_ids.size(); ++i)
        m_styles[i] = m_ids[i] == ID_SEPARATOR ? TBBS_SEPARATOR : TBBS_BUTTON;
    Rebuild();
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    (void)sizeButton;
    m_sizeImage = sizeImage;
    Rebuild();
}

void CToolBar::Rebuild() {
    auto* tb = m_hWnd ? dynamic_cast<wxToolBar*>(GetWx()) : nullptr;
    if (!tb)
        return;
    tb->ClearTools();
    tb->SetToolBitmapSize(wxSize(m_sizeImage.cx, m_sizeImage.cy));
    wxImage strip;
    if (wxBitmap* b = afxgdi::BitmapOf(m_hStrip); b && b->IsOk())
        strip = b->ConvertToImage();
    int image = 0;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == ID_SEPARATOR) {
            tb->AddSeparator();
            continue;
        }
        wxBitmap bmp;
        if (strip.IsOk() && (image + 1) * m_sizeImage.cx <= strip.GetWidth()) {
            wxImage part =
                strip.GetSubImage(wxRect(image * m_sizeImage.cx, 0, m_sizeImage.cx,
                                         std::min<int>(m_sizeImage.cy, strip.GetHeight())));
            // Light grey is the tool bitmaps' background, as in the system's tool bars.
            part.SetMaskColour(192, 192, 192);
            bmp = wxBitmap(part);
        } else {
            bmp = wxBitmap(m_sizeImage.cx, m_sizeImage.cy);
        }
        ++image;
        const wxItemKind kind = (m_styles[i] & TBBS_CHECKBOX) ? wxITEM_CHECK : wxITEM_NORMAL;
        tb->AddTool(MenuIdToWx(m_ids[i]), wxEmptyString, bmp, ToWx(ToolTipOf(m_ids[i])), kind);
    }
    tb->Realize();
    if (auto* f = dynamic_cast<wxFrame*>(tb->GetParent()))
        f->SendSizeEvent();
}

int CToolBar::GetCount() const {
    return static_cast<int>(m_ids.size());
}
UINT CToolBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_ids[static_cast<size_t>(nIndex)] : 0;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == nIDFind)
            return static_cast<int>(i);
    return -1;
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_styles[static_cast<size_t>(nIndex)] : 0;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_styles[static_cast<size_t>(nIndex)] = nStyle;
    if (auto* tb = m_hWnd ? dynamic_cast<wxToolBar*>(GetWx()) : nullptr) {
        const int id = MenuIdToWx(m_ids[static_cast<size_t>(nIndex)]);
        tb->EnableTool(id, !(nStyle & TBBS_DISABLED));
        if (nStyle & TBBS_CHECKBOX)
            tb->ToggleTool(id, (nStyle & TBBS_CHECKED) != 0);
    }
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    auto* tb = m_hWnd ? dynamic_cast<wxToolBar*>(GetWx()) : nullptr;
    if (!tb || !pTarget)
        return;
    for (UINT id : m_ids) {
        if (id == ID_SEPARATOR)
            continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
        tb->EnableTool(MenuIdToWx(id), ui.m_bEnabled != FALSE);
        if (ui.m_nCheck >= 0)
            tb->ToggleTool(MenuIdToWx(id), ui.m_nCheck != 0);
    }
}

// ---- CStatusBar ----

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (m_hWnd || !pParentWnd || !pParentWnd->m_hWnd)
        return FALSE;
    auto* frame = dynamic_cast<wxFrame*>(pParentWnd->GetWx());
    auto* sb = new wxStatusBar(pParentWnd->GetWx(), ToWxId(static_cast<int>(nID)));
    SetInitialStyle(sb, dwStyle | WS_CHILD, 0);
    SetWin32Id(sb, static_cast<int>(nID));
    RegisterWindow(this, sb);
    m_dwStyle = dwStyle;
    if (frame)
        frame->SetStatusBar(sb);
    if (auto* f = dynamic_cast<CFrameWnd*>(pParentWnd)) {
        m_pDockSite = f;
        f->m_bars.push_back(this);
    }
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    auto* sb = m_hWnd ? dynamic_cast<wxStatusBar*>(GetWx()) : nullptr;
    if (!sb || !lpIDArray || nIDCount <= 0)
        return FALSE;
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    m_styles.assign(m_ids.size(), SBPS_NORMAL);
    m_widths.assign(m_ids.size(), 0);
    m_texts.assign(m_ids.size(), CString());
    sb->SetFieldsCount(nIDCount);
    wxClientDC dc(sb);
    dc.SetFont(sb->GetFont());
    for (size_t i = 0; i < m_ids.size(); ++i) {
        CString text;
        if (m_ids[i] != ID_SEPARATOR)
            text.LoadString(m_ids[i]);
        if (i == 0) {
            m_styles[i] = SBPS_STRETCH | SBPS_NOBORDERS;
            m_widths[i] = -1;
        } else {
            m_widths[i] = dc.GetTextExtent(ToWx(text)).x + 8;
        }
        m_texts[i] = text;
        if (i > 0)
            sb->SetStatusText(ToWx(text), static_cast<int>(i));
    }
    ApplyWidths();
    return TRUE;
}

void CStatusBar::ApplyWidths() {
    auto* sb = m_hWnd ? dynamic_cast<wxStatusBar*>(GetWx()) : nullptr;
    if (!sb || m_widths.empty())
        return;
    std::vector<int> widths(m_widths.size());
    for (size_t i = 0; i < m_widths.size(); ++i)
        widths[i] = (m_styles[i] & SBPS_STRETCH) ? -1 : std::max(1, m_widths[i]);
    sb->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
    auto* sb = m_hWnd ? dynamic_cast<wxStatusBar*>(GetWx()) : nullptr;
    if (!sb || nIndex < 0 || nIndex >= sb->GetFieldsCount())
        return FALSE;
    if (static_cast<size_t>(nIndex) < m_texts.size())
        m_texts[static_cast<size_t>(nIndex)] = lpszNewText;
    sb->SetStatusText(ToWx(lpszNewText), nIndex);
    if (bUpdate)
        sb->Update();
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
    auto* sb = m_hWnd ? dynamic_cast<wxStatusBar*>(GetWx()) : nullptr;
    if (!sb || nIndex < 0 || nIndex >= sb->GetFieldsCount())
        return CString();
    return FromWx(sb->GetStatusText(nIndex));
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == nIDFind)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_ids[static_cast<size_t>(nIndex)] : 0;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_ids[static_cast<size_t>(nIndex)] = nID;
    m_styles[static_cast<size_t>(nIndex)] = nStyle;
    m_widths[static_cast<size_t>(nIndex)] = cxWidth;
    ApplyWidths();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = nStyle = 0;
        cxWidth = 0;
        return;
    }
    nID = m_ids[static_cast<size_t>(nIndex)];
    nStyle = m_styles[static_cast<size_t>(nIndex)];
    cxWidth = m_widths[static_cast<size_t>(nIndex)];
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    (void)pTarget;
    (void)bDisableIfNoHndler;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    (void)bStretch;
    (void)bHorz;
    return CSize(0, 0);
}

// ---- dialog bars ----

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID) {
    if (m_hWnd || !pParentWnd || !pParentWnd->m_hWnd)
        return FALSE;
    const AfxDialogTemplate* tmpl = FindTemplate(lpszTemplateName);
    if (!tmpl)
        return FALSE;
    const wxRect size = TemplateToPixels(*tmpl, 0, 0, tmpl->cx, tmpl->cy);
    m_sizeDefault = CSize(size.width, size.height);
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | (nStyle & WS_VISIBLE),
                      CRect(0, 0, size.width, size.height), pParentWnd, nID))
        return FALSE;
    m_dwStyle = nStyle;
    GetWx()->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    if (!BuildTemplateControls(*tmpl, GetWx())) {
        DestroyWindow();
        return FALSE;
    }
    if (auto* f = dynamic_cast<CFrameWnd*>(pParentWnd)) {
        m_pDockSite = f;
        f->m_bars.push_back(this);
        f->RecalcLayout();
    }
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    (void)bStretch;
    (void)bHorz;
    return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    if (IsWindowVisible())
        UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A button of the bar commands the frame, as its menu does.
    if (m_pDockSite && m_pDockSite->m_hWnd) {
        m_pDockSite->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CControlBar::OnCommand(wParam, lParam);
}
