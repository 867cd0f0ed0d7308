#include "Kelo/compilation/CompilationFrame.h"

#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/RecorderDlg.h"
#include "platform/afx/wnd/CView.h"
#include "platform/afx/wnd/CWinApp.h"

IMPLEMENT_DYNCREATE(CCompilationFrame, CHelpMDIChildWnd)

BEGIN_MESSAGE_MAP(CCompilationFrame, CHelpMDIChildWnd)
ON_WM_MDIACTIVATE()
ON_COMMAND(ID_COMPILATION_WRITE_CD, OnWriteCD)
ON_UPDATE_COMMAND_UI(ID_COMPILATION_WRITE_CD, OnUpdateWriteCD)
ON_COMMAND(ID_COMPILATION_INFO, OnCompilationInfo)
ON_UPDATE_COMMAND_UI(ID_COMPILATION_INFO, OnUpdateCompilationInfo)
END_MESSAGE_MAP()

namespace {
CCompilationFrame* g_pLastActive = nullptr;
} // namespace

CCompilationFrame::CCompilationFrame() = default;

CCompilationFrame::~CCompilationFrame() {
    if (g_pLastActive == this)
        g_pLastActive = nullptr;
}

CCompilationFrame* CCompilationFrame::GetLastActive() {
    return g_pLastActive && g_pLastActive->m_hWnd ? g_pLastActive : nullptr;
}

void CCompilationFrame::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    CHelpMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    if (bActivate)
        g_pLastActive = this;
}

CCompilationDoc* CCompilationFrame::GetCompilationDoc() {
    if (CView* view = GetActiveView())
        return dynamic_cast<CCompilationDoc*>(view->GetDocument());
    auto* view = m_hWnd ? dynamic_cast<CView*>(GetDlgItem(AFX_IDW_PANE_FIRST)) : nullptr;
    return view ? dynamic_cast<CCompilationDoc*>(view->GetDocument()) : nullptr;
}

void CCompilationFrame::WriteCompilation(CCompilationDoc& doc) {
    // No recorder was chosen because the bus has several: the user says which before the sheet
    // (which shows that recorder's modes and speeds); without one nothing is written.
    if (RecorderChoiceAwaited() && !RunChooseRecorder(AfxGetMainWnd()))
        return;
    doc.BeforeWriteSheet();
    {
        CNewDlog sheet(CNewDlog::kModeWrite, &doc, IDS_WRITE_CD);
        if (sheet.Execute() != IDOK)
            return;
    }
    doc.AfterWriteSheet();
    // With none of the three passes the sheet only kept its settings.
    const CBurnSettings& settings = doc.GetBurnSettings();
    if (!settings.m_bDetermineSpeed && !settings.m_bSimulate && !settings.m_bWrite)
        return;
    if (!doc.PrepareWrite())
        return;
    CCompilationInterface* compilation = doc.GetWriteCompilation();
    if (compilation == nullptr)
        return;
    doc.BurnCD(compilation);
    doc.AfterWrite();
}

void CCompilationFrame::ShowCompilationInfo(CCompilationDoc& doc) {
    CNewDlog sheet(CNewDlog::kModeInfo, &doc, "Info");
    sheet.Execute();
}

void CCompilationFrame::OnWriteCD() {
    if (CCompilationDoc* doc = GetCompilationDoc())
        WriteCompilation(*doc);
}

void CCompilationFrame::OnUpdateWriteCD(CCmdUI* pCmdUI) {
    CCompilationDoc* doc = GetCompilationDoc();
    pCmdUI->Enable(doc != nullptr && doc->CanWriteCD());
}

void CCompilationFrame::OnCompilationInfo() {
    if (CCompilationDoc* doc = GetCompilationDoc())
        ShowCompilationInfo(*doc);
}

void CCompilationFrame::OnUpdateCompilationInfo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetCompilationDoc() != nullptr);
}
