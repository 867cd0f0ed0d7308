#include "Kelo/compilation/ui/NewDlog.h"

#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/CompilationTypeList.h"
#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewPropertyPage.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/LoadSubString.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/ButtonLabel.h"
#include "platform/afx/wnd/CButton.h"
#include "platform/afx/wnd/CTabCtrl.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/FileApi.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CNewDlog, CHelpPropertySheet)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_SHEET_TYPE_LIST, OnTypeChanged)
END_MESSAGE_MAP()

namespace {

// Geometry of the sheet around its tab strip.
constexpr int kMargin = 8;
constexpr int kListWidth = 125;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
// The type list: child, visible, border, vertical scroll bar, tab stop, single selection.
constexpr DWORD kTypeListStyle = 1352728836;

std::vector<CDocTemplate*> AppTemplates() {
    std::vector<CDocTemplate*> templates;
    CWinApp* app = AfxGetApp();
    if (!app)
        return templates;
    POSITION pos = app->GetFirstDocTemplatePosition();
    while (pos)
        if (CDocTemplate* t = app->GetNextDocTemplate(pos))
            templates.push_back(t);
    return templates;
}

CString NewFileName(CDocTemplate* pTemplate) {
    CString name;
    if (pTemplate)
        pTemplate->GetDocString(name, CDocTemplate::fileNewName);
    return name;
}

CCompilationDoc* MakeDocument(CDocTemplate* pTemplate) {
    if (!pTemplate || !pTemplate->m_pDocClass)
        return nullptr;
    CObject* object = pTemplate->m_pDocClass->CreateObject();
    auto* document = dynamic_cast<CCompilationDoc*>(object);
    if (!document)
        delete object;
    return document;
}

CAPVALUE Capability(CDRDriver* driver, int id) {
    CAPVALUE value = 0;
    if (!driver || driver->GetCapability(id, &value) != 0)
        return 0;
    return value;
}

// The current recorder can read discs: it can be a copy source, or it can copy on the fly and
// there is a reader to copy from.
bool RecorderReads() {
    CRecorder* recorder = GetCurrentRecorder();
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    if (Capability(driver, CDRCAP_COPYSOURCE) != 0)
        return true;
    return Capability(driver, CDRCAP_COPYONTHEFLY) != 0 && GetReaderCount() > 0;
}

// The width of the column of buttons: 80, or what the widest label its buttons may show asks
// for under the theme. The main button's label follows the passes chosen on the sheet, so every
// label it may take counts: the column keeps its width while the sheet is open.
int ButtonColumnWidth(CWnd* button) {
    wxWindow* window = button ? button->GetWx() : nullptr;
    int width = kButtonWidth;
    if (!window)
        return width;
    for (UINT id : {IDS_OK, IDS_NEW_BUTTON, IDS_COPY_CD, IDS_WRITE_BUTTON, IDS_SIMULATE_BUTTON,
                    IDS_SPEED_TEST_BUTTON, IDS_CANCEL, IDS_CD_INFO_BUTTON, IDS_OPEN_BUTTON}) {
        const wxString label = wxString::FromUTF8(LoadText(id).Str());
        width = std::max(width, window->GetTextExtent(label).x + afxwnd::PushButtonLabelRoom());
    }
    return width;
}

// The sheet's layout: the type list on the left (125 wide), the tab strip in the middle at its
// own size, and the column of buttons on the right (80 x 25 each, wider where a label needs it;
// the extra button at the bottom, level with the tab strip's bottom), all 8 apart. The toolkit's
// layout keeps it so whenever the sheet changes its size.
void ArrangeSheet(CWnd* sheet, CWnd* list, CWnd* tab, CWnd* ok, CWnd* cancel, CWnd* extra) {
    wxWindow* window = sheet->GetWx();
    if (!window || !list->GetWx() || !tab->GetWx())
        return;
    const int buttonWidth = ButtonColumnWidth(ok);
    // The sheet's own layout holds the tab strip and the buttons already; a window belongs to
    // one layout at a time, so that one goes first.
    window->SetSizer(nullptr);
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (CWnd* button : {ok, cancel}) {
        if (!button || !button->GetWx())
            continue;
        button->GetWx()->SetMinSize(wxSize(buttonWidth, kButtonHeight));
        column->Add(button->GetWx(), 0, wxBOTTOM, kMargin);
    }
    column->AddStretchSpacer();
    if (extra && extra->GetWx()) {
        extra->GetWx()->SetMinSize(wxSize(buttonWidth, kButtonHeight));
        column->Add(extra->GetWx(), 0);
    }
    list->GetWx()->SetMinSize(wxSize(kListWidth, -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(list->GetWx(), 0, wxEXPAND | wxALL, kMargin);
    row->Add(tab->GetWx(), 1, wxEXPAND | wxTOP | wxBOTTOM, kMargin);
    row->Add(column, 0, wxEXPAND | wxALL, kMargin);
    window->SetSizer(row);
    window->Fit();
    window->Layout();
}

} // namespace

CNewDlog::CNewDlog(int mode, CCompilationDoc* document, UINT captionId, CWnd* pParent,
                   UINT firstPage)
    : CHelpPropertySheet(captionId, pParent, firstPage) {
    Construct(mode, document);
}

CNewDlog::CNewDlog(int mode, CCompilationDoc* document, LPCTSTR caption, CWnd* pParent,
                   UINT firstPage)
    : CHelpPropertySheet(caption, pParent, firstPage) {
    Construct(mode, document);
}

void CNewDlog::Construct(int mode, CCompilationDoc* document) {
    m_pTypeList = new CCompilationTypeList;
    m_pExtraButton = new CButton;
    m_nMode = mode;
    m_pDocument = document;
    if (m_pDocument) {
        if (CDocTemplate* pTemplate = m_pDocument->GetDocTemplate())
            m_nType = static_cast<int>(pTemplate->m_nIDResource);
        // Compilation Info names the compilation's kind, which for a document of several
        // kinds need not be its template's.
        if (m_nMode == kModeInfo && m_pDocument->GetInfoType() != 0)
            m_nType = m_pDocument->GetInfoType();
    } else {
        const std::vector<CDocTemplate*> templates = AppTemplates();
        CDocTemplate* first = nullptr;
        for (CDocTemplate* t : templates)
            if (!first && (GetTemplateTypeFlags(t) & kTypeListedAsNew))
                first = t;
        if (!first && !templates.empty())
            first = templates.front();
        if (first) {
            m_nType = static_cast<int>(first->m_nIDResource);
            m_pDocument = MakeDocument(first);
            m_bOwnsDocument = m_pDocument != nullptr;
            if (m_pDocument)
                m_pDocument->SetCompilationType(m_nType);
        }
    }
    AddPages();
}

CNewDlog::~CNewDlog() {
    if (m_hWnd)
        DestroyWindow();
    DeletePages();
    delete m_pTypeList;
    delete m_pExtraButton;
    if (m_bOwnsDocument)
        delete m_pDocument;
}

// ---- Pages --------------------------------------------------------------------------------

void CNewDlog::AddPages() {
    // The new pages go behind any that are still there, which the caller removes afterwards.
    const int first = GetPageCount();
    if (m_pDocument)
        m_pDocument->AddPropertyPages(this, m_nMode == kModeNew ? 1 : 0);
    m_pBurnPage = new CBurnCDGeneral(m_pDocument ? &m_pDocument->GetBurnSettings() : nullptr);
    m_pBurnPage->SetCaptionMode(m_nMode == kModeWrite ||
                                (m_nMode == kModeNew && (SelectedFlags() & kTypeBurnAtOnce)));
    AddPage(m_pBurnPage);
    m_ownedPages.clear();
    for (int i = first; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        m_ownedPages.push_back(page);
        if (auto* newPage = dynamic_cast<CNewPropertyPage*>(page)) {
            newPage->SetXOffset(kPageOffsetX);
            newPage->SetYOffset(0);
        }
    }
    const int count = GetPageCount() - first;
    int active = 0;
    if (m_nMode == kModeWrite)
        active = count - 1;
    else if (m_nMode == kModeNew)
        active = m_nType == kTypeCopy ? count - 1 : (count > 1 ? 1 : 0);
    SetActivePage(first + active);
}

void CNewDlog::DeletePages() {
    while (GetPageCount() > 0)
        RemovePage(GetPageCount() - 1);
    for (CPropertyPage* page : m_ownedPages)
        delete page;
    m_ownedPages.clear();
    m_pBurnPage = nullptr;
}

CCompilationDoc* CNewDlog::GetDocument(int* type) const {
    if (type)
        *type = m_nType;
    return m_pDocument;
}

CDocTemplate* CNewDlog::GetSelectedTemplate() const {
    for (CDocTemplate* t : AppTemplates())
        if (static_cast<int>(t->m_nIDResource) == m_nType && !NewFileName(t).IsEmpty())
            return t;
    return nullptr;
}

int CNewDlog::SelectedFlags() const {
    CDocTemplate* pTemplate = GetSelectedTemplate();
    return pTemplate ? GetTemplateTypeFlags(pTemplate) : 0;
}

// ---- Running ------------------------------------------------------------------------------

int CNewDlog::Execute() {
    CRecorder* recorder = GetCurrentRecorder();
    if (!recorder || !recorder->GetDriver()) {
        if (RunRecorderDialog() != IDOK)
            return IDCANCEL;
        recorder = GetCurrentRecorder();
        if (!recorder || !recorder->GetDriver())
            return IDCANCEL;
    }
    const int result = static_cast<int>(DoModal());
    if (result == IDOK)
        for (int i = 0; i < GetPageCount(); ++i)
            if (auto* page = dynamic_cast<CNewPropertyPage*>(GetPage(i)))
                if (!page->ConfirmWrite())
                    return IDCANCEL;
    return result;
}

BOOL CNewDlog::OnInitDialog() {
    CHelpPropertySheet::OnInitDialog();
    m_pTypeList->CreateEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, nullptr, kTypeListStyle,
                          CRect(kMargin, kMargin, kMargin + kListWidth, kMargin + 100), this,
                          IDC_SHEET_TYPE_LIST);
    for (int id : {IDHELP, ID_APPLY_NOW})
        if (CWnd* button = GetDlgItem(id)) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText(LoadText(IDS_CANCEL));
    if (m_nMode == kModeNew || m_nMode == kModeWrite) {
        m_pExtraButton->Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                               CRect(0, 0, kButtonWidth, kButtonHeight), this,
                               IDC_SHEET_EXTRA_BUTTON);
        UpdateExtraButton();
    }
    ArrangeSheet(this, m_pTypeList, GetTabControl(), GetDlgItem(IDOK), GetDlgItem(IDCANCEL),
                 m_pExtraButton->m_hWnd ? m_pExtraButton : nullptr);
    UpdateMainButton();
    FillTypeList();
    return TRUE;
}

void CNewDlog::UpdateExtraButton() {
    if (!m_pExtraButton->m_hWnd)
        return;
    if (m_nMode == kModeWrite) {
        m_pExtraButton->SetWindowText(LoadText(IDS_CD_INFO_BUTTON));
        CRecorder* recorder = GetCurrentRecorder();
        m_pExtraButton->EnableWindow(recorder && recorder->HasDiscInfo());
    } else {
        m_pExtraButton->SetWindowText(LoadText(IDS_OPEN_BUTTON));
        m_pExtraButton->EnableWindow(TRUE);
    }
}

void CNewDlog::FillTypeList() {
    if (!m_pTypeList->m_hWnd)
        return;
    m_bChangingType = 1;
    m_pTypeList->RemoveAllTypes();
    const bool reads = RecorderReads();
    for (CDocTemplate* t : AppTemplates()) {
        const int flags = GetTemplateTypeFlags(t);
        const int type = static_cast<int>(t->m_nIDResource);
        if (m_nMode == kModeNew ? !(flags & kTypeListedAsNew) : type != m_nType)
            continue;
        if ((flags & kTypeNeedsReader) && !reads)
            continue;
        // (The boot template would be left out under Win32s, which the platform never is.)
        m_pTypeList->AddType(CCompilationTypeItem(NewFileName(t), type, nullptr));
    }
    int row = 0;
    if (m_nMode == kModeNew) {
        row = GetOpenFilterIndex() - 1;
        if (row < 0 || row >= m_pTypeList->GetItemCount())
            row = 0;
    }
    m_pTypeList->SelectRow(row);
    m_bChangingType = 0;
    // The selected row may name another type than the one the sheet began with.
    if (m_nMode == kModeNew)
        if (const CCompilationTypeItem* item = m_pTypeList->GetTypeItem(row))
            if (item->m_nType != m_nType)
                ChangeType(item->m_nType);
}

void CNewDlog::UpdateMainButton() {
    CWnd* ok = m_hWnd ? GetDlgItem(IDOK) : nullptr;
    if (!ok)
        return;
    UINT text = IDS_OK;
    const bool burnDecides =
        m_nMode == kModeWrite || (m_nMode == kModeNew && (SelectedFlags() & kTypeBurnAtOnce));
    if (m_nMode == kModeNew && !burnDecides) {
        text = IDS_NEW_BUTTON;
    } else if (burnDecides && m_pBurnPage) {
        if (m_pBurnPage->IsWriteChecked())
            text = m_nType == kTypeCopy ? IDS_COPY_CD : IDS_WRITE_BUTTON;
        else if (m_pBurnPage->IsSimulateChecked())
            text = IDS_SIMULATE_BUTTON;
        else if (m_pBurnPage->IsDetermineSpeedChecked())
            text = IDS_SPEED_TEST_BUTTON;
    }
    ok->SetWindowText(LoadText(text));
}

// ---- Type change --------------------------------------------------------------------------

void CNewDlog::OnTypeChanged(NMHDR* pNotify, LRESULT* pResult) {
    *pResult = 0;
    auto* change = reinterpret_cast<NMLISTVIEW*>(pNotify);
    if (m_bChangingType || m_nMode != kModeNew || !change || !(change->uNewState & LVIS_SELECTED))
        return;
    const CCompilationTypeItem* item = m_pTypeList->GetTypeItem(change->iItem);
    if (item && item->m_nType != m_nType)
        ChangeType(item->m_nType);
}

BOOL CNewDlog::ChangeType(int type) {
    if (m_bChangingType)
        return FALSE;
    CDocTemplate* target = nullptr;
    for (CDocTemplate* t : AppTemplates())
        if (static_cast<int>(t->m_nIDResource) == type)
            target = t;
    if (!target)
        return FALSE;
    m_bChangingType = 1;
    // Every page keeps its values or refuses to let the type go.
    for (CPropertyPage* page : m_ownedPages) {
        if (!page->m_hWnd)
            continue;
        if (!page->UpdateData(TRUE) || !page->OnApply()) {
            m_pTypeList->SelectRow(m_pTypeList->FindType(m_nType));
            m_bChangingType = 0;
            return FALSE;
        }
    }
    CCompilationDoc* document = MakeDocument(target);
    if (!document) {
        m_pTypeList->SelectRow(m_pTypeList->FindType(m_nType));
        m_bChangingType = 0;
        return FALSE;
    }
    m_bRebuilding = 1;
    // The new pages come first and one of them becomes active; only then do the old ones go, so
    // that the tab strip never loses the page it shows.
    const std::vector<CPropertyPage*> oldPages = m_ownedPages;
    CCompilationDoc* oldDocument = m_bOwnsDocument ? m_pDocument : nullptr;
    m_pDocument = document;
    m_bOwnsDocument = true;
    m_nType = type;
    m_pDocument->SetCompilationType(type);
    AddPages();
    for (CPropertyPage* page : oldPages) {
        RemovePage(page);
        delete page;
    }
    delete oldDocument;
    m_bRebuilding = 0;
    m_bChangingType = 0;
    UpdateMainButton();
    UpdateExtraButton();
    return TRUE;
}

// ---- Buttons ------------------------------------------------------------------------------

BOOL CNewDlog::ConfirmImageFiles() {
    if (m_nType != kTypeCopy)
        return TRUE;
    for (int i = 0; i < GetPageCount(); ++i) {
        auto* newPage = dynamic_cast<CNewPropertyPage*>(GetPage(i));
        CString name;
        if (!newPage || !newPage->GetImageFileName(name) || name.IsEmpty())
            continue;
        if (GetFileAttributes(name) == INVALID_FILE_ATTRIBUTES)
            continue;
        SetActivePage(newPage);
        if (AfxMessageBox(IDS_IMAGE_EXISTS_OVERWRITE, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        DeleteFile(name);
    }
    return TRUE;
}

void CNewDlog::OnExtraButton() {
    const bool cdInfo =
        m_nMode == kModeWrite || (m_nMode == kModeNew && (SelectedFlags() & kTypeBurnAtOnce));
    if (cdInfo)
        RunCDInfoDialog(m_pDocument ? m_pDocument->GetSourceDrive() : nullptr);
    else
        EndDialog(kResultOpen);
}

BOOL CNewDlog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        switch (LOWORD(wParam)) {
        case IDOK:
            if (!ConfirmImageFiles())
                return TRUE;
            break;
        case IDC_SHEET_EXTRA_BUTTON:
            OnExtraButton();
            return TRUE;
        default:
            break;
        }
    }
    return CHelpPropertySheet::OnCommand(wParam, lParam);
}
