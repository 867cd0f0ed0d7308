// Views and printing.
#include "platform/afx/wnd/GdiImpl.h"

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <dlfcn.h>

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

using namespace afxwnd;

namespace {
CString& PrintFile() {
    static CString path;
    return path;
}
} // namespace

void AFXAPI AfxSetPrintToFile(LPCTSTR lpszPdfPath) {
    PrintFile() = lpszPdfPath;
}

CPrintInfo::CPrintInfo() = default;
CPrintInfo::~CPrintInfo() = default;

CView::CView() = default;

CView::~CView() {
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    return CWnd::PreCreateWindow(cs);
}

BOOL CView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID, void* pContext) {
    return CWnd::Create(lpszClassName ? lpszClassName : AFX_WND_CLASS, lpszWindowName, dwStyle,
                        rect, pParentWnd, nID, pContext);
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    auto* ctx = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : nullptr;
    if (ctx && ctx->m_pCurrentDoc)
        ctx->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this)
        f->SetActiveView(nullptr, FALSE);
    Default();
}

void CView::PostNcDestroy() {
    delete this;
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnSetFocus(CWnd* pOldWnd) {
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() != this)
        f->SetActiveView(this, FALSE);
    CWnd::OnSetFocus(pOldWnd);
}

LRESULT CView::OnCommandHelp(WPARAM, LPARAM) {
    return 0;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    (void)pSender;
    (void)lHint;
    (void)pHint;
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    (void)pActivateView;
    (void)pDeactiveView;
    if (bActivate && m_hWnd && !GetWx()->HasFocus())
        SetFocus();
}

void CView::OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd) {
    (void)nState;
    (void)pFrameWnd;
}

void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    (void)pDC;
    // Without a known page count only the first page prints.
    if (pInfo && pInfo->GetMaxPage() == 0xFFFF && pInfo->m_nCurPage != 1)
        pInfo->m_bContinuePrinting = FALSE;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) {
    return DoPreparePrinting(pInfo);
}
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    (void)pInfo;
    OnDraw(pDC);
}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}
void CView::OnEndPrintPreview(CDC*, CPrintInfo*, POINT, CPreviewView*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    // The print dialog comes with the job itself (RunPrintJob): the desktop's print system shows
    // it with its printers, print to file among them, and prints with what the user chose there.
    return pInfo != nullptr;
}

namespace {

// The pages of a job on one DC: begin, prepare and print each page, end.
class PrintJob {
public:
    PrintJob(CView* pView, CPrintInfo& info) : m_pView(pView), m_info(info) {}

    void Begin(CDC* pDC) { m_pView->OnBeginPrinting(pDC, &m_info); }
    // Prints page m_nCurPage; FALSE when the view says the document has ended.
    bool Page(CDC* pDC) {
        m_pView->OnPrepareDC(pDC, &m_info);
        if (!m_info.m_bContinuePrinting)
            return false;
        m_pView->OnPrint(pDC, &m_info);
        return true;
    }
    void End(CDC* pDC) { m_pView->OnEndPrinting(pDC, &m_info); }
    UINT FirstPage() const { return std::max(m_info.GetFromPage(), m_info.GetMinPage()); }
    UINT LastPage() const { return std::min(m_info.GetToPage(), m_info.GetMaxPage()); }

private:
    CView* m_pView;
    CPrintInfo& m_info;
};

// The few functions of the system's vector graphics library that make a PDF file.
struct PdfApi {
    void* (*surfaceCreate)(const char*, double, double) = nullptr;
    void* (*create)(void*) = nullptr;
    void (*showPage)(void*) = nullptr;
    void (*destroy)(void*) = nullptr;
    void (*surfaceFinish)(void*) = nullptr;
    void (*surfaceDestroy)(void*) = nullptr;
    bool ok = false;
};

const PdfApi& Pdf() {
    static PdfApi api;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (lib) {
            api.surfaceCreate = reinterpret_cast<void* (*)(const char*, double, double)>(
                dlsym(lib, "cairo_pdf_surface_create"));
            api.create = reinterpret_cast<void* (*)(void*)>(dlsym(lib, "cairo_create"));
            api.showPage = reinterpret_cast<void (*)(void*)>(dlsym(lib, "cairo_show_page"));
            api.destroy = reinterpret_cast<void (*)(void*)>(dlsym(lib, "cairo_destroy"));
            api.surfaceFinish =
                reinterpret_cast<void (*)(void*)>(dlsym(lib, "cairo_surface_finish"));
            api.surfaceDestroy =
                reinterpret_cast<void (*)(void*)>(dlsym(lib, "cairo_surface_destroy"));
            api.ok = api.surfaceCreate && api.create && api.showPage && api.destroy &&
                     api.surfaceFinish && api.surfaceDestroy;
        }
    }
    return api;
}

// A4 in points; the PDF device counts 72 units to the inch.
constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;

BOOL PrintToPdf(CView* pView, CPrintInfo& info, const CString& path) {
    const PdfApi& api = Pdf();
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
    if (!api.ok || !renderer)
        return FALSE;
    void* surface = api.surfaceCreate(path, kPageWidth, kPageHeight);
    void* cr = api.create(surface);
    wxGraphicsContext* gc = renderer->CreateContextFromNativeContext(cr);
    if (!gc) {
        api.destroy(cr);
        api.surfaceDestroy(surface);
        return FALSE;
    }
    BOOL completed = TRUE;
    {
        wxGCDC dc(gc);
        HDC h = afxgdi::NewDC(&dc, false, false, true);
        afxgdi::DC(h)->pageSize = wxSize(kPageWidth, kPageHeight);
        afxgdi::DC(h)->ppi = wxSize(72, 72);
        CDC cdc;
        cdc.Attach(h);
        info.m_rectDraw = CRect(0, 0, kPageWidth, kPageHeight);
        PrintJob job(pView, info);
        job.Begin(&cdc);
        UINT printed = 0;
        for (info.m_nCurPage = job.FirstPage();
             info.m_nCurPage <= job.LastPage() && printed < 100000; ++info.m_nCurPage) {
            info.m_rectDraw = CRect(0, 0, kPageWidth, kPageHeight);
            const int saved = cdc.SaveDC();
            const bool more = job.Page(&cdc);
            cdc.RestoreDC(saved);
            if (!more)
                break;
            gc->Flush();
            api.showPage(cr);
            ++printed;
        }
        job.End(&cdc);
        cdc.Detach();
        afxgdi::FreeDC(h);
        completed = printed > 0;
    }
    api.destroy(cr);
    api.surfaceFinish(surface);
    api.surfaceDestroy(surface);
    return completed;
}

// Printing through the desktop's print system.
class ViewPrintout : public wxPrintout {
public:
    ViewPrintout(CView* pView, CPrintInfo& info)
        : wxPrintout("Kelo"), m_job(pView, info), m_info(info) {}
    // The toolkit asks for the page range (GetPageInfo) right after this and before
    // OnBeginPrinting, and the print system makes that many pages: the view learns its page count
    // in its OnBeginPrinting, so it runs here, with the printer's DC already there.
    void OnPreparePrinting() override {
        Attach();
        if (m_cdc.m_hDC && !m_begun) {
            m_begun = true;
            m_job.Begin(&m_cdc);
        }
    }
    void OnBeginPrinting() override { OnPreparePrinting(); }
    void OnEndPrinting() override {
        if (m_begun)
            m_job.End(&m_cdc);
        m_begun = false;
        Detach();
    }
    bool HasPage(int page) override {
        return page >= static_cast<int>(m_job.FirstPage()) &&
               page <= static_cast<int>(m_job.LastPage()) && !m_ended;
    }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override {
        *minPage = static_cast<int>(m_info.GetMinPage());
        *maxPage = static_cast<int>(std::min<UINT>(m_info.GetMaxPage(), 0x7FFF));
        *pageFrom = static_cast<int>(m_job.FirstPage());
        *pageTo = static_cast<int>(std::min<UINT>(m_job.LastPage(), 0x7FFF));
    }
    bool OnPrintPage(int page) override {
        Attach();
        m_info.m_nCurPage = static_cast<UINT>(page);
        int w = 0, h = 0;
        GetPageSizePixels(&w, &h);
        m_info.m_rectDraw = CRect(0, 0, w, h);
        const int saved = m_cdc.SaveDC();
        const bool more = m_job.Page(&m_cdc);
        m_cdc.RestoreDC(saved);
        if (!more)
            m_ended = true;
        return true;
    }
    ~ViewPrintout() override { Detach(); }

private:
    void Attach() {
        if (m_cdc.m_hDC || !GetDC())
            return;
        HDC h = afxgdi::NewDC(GetDC(), false, false, true);
        int pw = 0, ph = 0;
        GetPPIPrinter(&pw, &ph);
        afxgdi::DC(h)->ppi = wxSize(pw, ph);
        m_cdc.Attach(h);
    }
    void Detach() {
        if (HDC h = m_cdc.Detach())
            afxgdi::FreeDC(h);
    }
    PrintJob m_job;
    CPrintInfo& m_info;
    CDC m_cdc;
    bool m_begun = false;
    bool m_ended = false;
};

// What the user chose in the last print dialog that printed: the next job starts from it.
wxPrintDialogData& LastPrintChoice() {
    static wxPrintDialogData data;
    return data;
}
bool g_printerChosen = false;

// The window a print dialog belongs to: the view's own, or for a view without a window (a report
// printed from a dialog) the window the user works in.
wxWindow* PrintParent(CView* pView) {
    if (pView->m_hWnd)
        return wxGetTopLevelParent(pView->GetWx());
    return wxGetActiveWindow();
}

// Runs a job through the desktop's print system; TRUE when it printed. A direct job (no print
// dialog) goes to the printer chosen last; before one has been chosen it shows the dialog all the
// same: without a chosen printer the print system looks for a default printer, which never ends
// on a machine that has none. A job the print system refuses is told to the user.
BOOL RunPrintJob(CView* pView, CPrintInfo& info) {
    const bool prompt = !info.m_bDirect || !g_printerChosen;
    wxPrinter printer(&LastPrintChoice());
    ViewPrintout printout(pView, info);
    const bool printed = printer.Print(PrintParent(pView), &printout, prompt);
    if (printed) {
        LastPrintChoice() = printer.GetPrintDialogData();
        g_printerChosen = true;
        return TRUE;
    }
    if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
        AfxMessageBox("The document could not be printed: no printer took the job. Set up a "
                      "printer, or choose \"Print to File\" in the print dialog.",
                      MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

} // namespace

void CView::OnFilePrint() {
    CPrintInfo info;
    const MSG* m = GetCurrentMessage();
    info.m_bDirect = m && m->message == WM_COMMAND && LOWORD(m->wParam) == ID_FILE_PRINT_DIRECT;
    if (!OnPreparePrinting(&info))
        return;
    if (!PrintFile().IsEmpty()) {
        PrintToPdf(this, info, PrintFile());
        return;
    }
    RunPrintJob(this, info);
}

void CView::OnFilePrintPreview() {
    auto* info1 = new CPrintInfo;
    auto* info2 = new CPrintInfo;
    info1->m_bPreview = info2->m_bPreview = TRUE;
    if (!OnPreparePrinting(info1)) {
        delete info1;
        delete info2;
        return;
    }
    *info2 = *info1;
    // The print-outs keep references to the infos for the preview's lifetime.
    auto* preview =
        new wxPrintPreview(new ViewPrintout(this, *info1), new ViewPrintout(this, *info2));
    if (!preview->IsOk()) {
        delete preview;
        return;
    }
    auto* frame = new wxPreviewFrame(preview, m_hWnd ? wxGetTopLevelParent(GetWx()) : nullptr,
                                     "Print Preview");
    frame->Initialize();
    frame->Show();
}

BOOL AFXAPI AfxPrintView(CView* pView, BOOL bDirect) {
    if (!pView)
        return FALSE;
    CPrintInfo info;
    info.m_bDirect = bDirect;
    if (!pView->OnPreparePrinting(&info))
        return FALSE;
    if (!PrintFile().IsEmpty())
        return PrintToPdf(pView, info, PrintFile());
    return RunPrintJob(pView, info);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CFormView ----

CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)) {}
CFormView::CFormView(LPCTSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName) {}

BOOL CFormView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext) {
    const AfxDialogTemplate* tmpl = FindTemplate(m_lpszTemplateName);
    if (!tmpl)
        return FALSE;
    if (!CView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    GetWx()->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    BuildTemplateControls(*tmpl, GetWx());
    return TRUE;
}

void CFormView::OnInitialUpdate() {
    UpdateData(FALSE);
    CView::OnInitialUpdate();
}

void CFormView::OnDraw(CDC* pDC) {
    (void)pDC;
}
