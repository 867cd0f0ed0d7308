#include "Kelo/compilations/mixed/ui/MixModeFrame.h"

#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/play/AudioPlayResource.h"
#include "Kelo/compilations/audio/ui/AudioUiResource.h"
#include "Kelo/compilations/audio/ui/AudioView.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/ui/IsoDocDialogs.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoPaneEdit.h"
#include "Kelo/compilations/iso/ui/IsoQuestions.h"
#include "Kelo/compilations/iso/ui/IsoTreeList.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/compilations/iso/ui/IsoViewsResource.h"
#include "Kelo/compilations/mixed/MixModeDoc.h"

namespace {

// "&Refresh Compilation": both parts checked against their source files.
constexpr UINT kRefreshCommand = 32797;
constexpr int kRowHeight = 100;
constexpr int kRowMinimum = 20;
constexpr int kTreeWidth = 150;

} // namespace

IMPLEMENT_DYNCREATE(CMixModeFrame, CCompilationFrame)

BEGIN_MESSAGE_MAP(CMixModeFrame, CCompilationFrame)
ON_WM_CREATE()
ON_COMMAND(kRefreshCommand, OnRefreshCompilation)
ON_COMMAND(ID_ISO_FIND, OnFind)
ON_UPDATE_COMMAND_UI(ID_ISO_FIND, OnUpdateFind)
ON_COMMAND(ID_ISO_VIEW_ORIGINAL, OnViewOriginal)
ON_UPDATE_COMMAND_UI(ID_ISO_VIEW_ORIGINAL, OnUpdateViewOriginal)
ON_COMMAND(ID_ISO_VIEW_ISO9660, OnViewIso9660)
ON_UPDATE_COMMAND_UI(ID_ISO_VIEW_ISO9660, OnUpdateViewIso9660)
ON_UPDATE_COMMAND_UI(ID_ISO_SORT_BY_NAME, OnUpdateSortByName)
ON_UPDATE_COMMAND_UI(ID_ISO_SORT_BY_TYPE, OnUpdateSortOther)
ON_UPDATE_COMMAND_UI(ID_ISO_SORT_BY_SIZE, OnUpdateSortOther)
ON_UPDATE_COMMAND_UI(ID_ISO_SORT_BY_DATE, OnUpdateSortOther)
ON_COMMAND(ID_ISO_PROPERTIES, OnEntryProperties)
ON_UPDATE_COMMAND_UI(ID_ISO_PROPERTIES, OnUpdateEntryProperties)
ON_MESSAGE(WM_ISODRAGQUERY, OnDragQuery)
ON_MESSAGE(WM_ISODROP, OnIsoDrop)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMixModeSplitter, CSplitterWnd)
ON_MESSAGE(WM_ISODRAGQUERY, OnDragQuery)
ON_MESSAGE(WM_ISODROP, OnIsoDrop)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

BOOL CMixModeSplitter::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle,
                                    UINT nID) {
    if (!CSplitterWnd::CreateStatic(pParentWnd, nRows, nCols, dwStyle, nID))
        return FALSE;
    DragAcceptFiles(TRUE);
    return TRUE;
}

LRESULT CMixModeSplitter::OnDragQuery(WPARAM wParam, LPARAM lParam) {
    CFrameWnd* frame = GetParentFrame();
    return frame ? frame->SendMessage(WM_ISODRAGQUERY, wParam, lParam) : 0;
}

LRESULT CMixModeSplitter::OnIsoDrop(WPARAM wParam, LPARAM lParam) {
    // The drop record's point is in this window's coordinates; the frame's are what it expects.
    if (std::unique_ptr<CIsoDropMessage> record = TakeIsoDrop(lParam)) {
        CFrameWnd* frame = GetParentFrame();
        if (!frame)
            return 0;
        ClientToScreen(&record->point);
        frame->ScreenToClient(&record->point);
        PostIsoDrop(frame, std::move(record));
    }
    (void)wParam;
    return 0;
}

void CMixModeSplitter::OnDropFiles(HDROP hDrop) {
    if (CFrameWnd* frame = GetParentFrame())
        frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
}

CMixModeFrame::CMixModeFrame() = default;

BOOL CMixModeFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    m_pDoc = pContext ? dynamic_cast<CMixModeDoc*>(pContext->m_pCurrentDoc) : nullptr;
    if (!m_pDoc || !m_pDoc->GetIsoDoc() || !m_pDoc->GetAudioDoc())
        return FALSE;
    if (!m_wndRows.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    if (!m_wndIso.CreateStatic(&m_wndRows, 1, 2, WS_CHILD | WS_VISIBLE,
                               static_cast<UINT>(m_wndRows.IdFromRowCol(0, 0))))
        return FALSE;
    // Each view shows its part: the ISO views the ISO part, the track list the audio part.
    CCreateContext iso = *pContext;
    iso.m_pCurrentDoc = m_pDoc->GetIsoDoc();
    if (!m_wndIso.CreateView(0, 0, RUNTIME_CLASS(CIsoTreeView), CSize(kTreeWidth, kRowHeight),
                             &iso))
        return FALSE;
    if (!m_wndIso.CreateView(0, 1, RUNTIME_CLASS(CIsoFileView), CSize(20, kRowHeight), &iso))
        return FALSE;
    m_wndIso.SetColumnInfo(0, kTreeWidth, 50);
    CCreateContext audio = *pContext;
    audio.m_pCurrentDoc = m_pDoc->GetAudioDoc();
    if (!m_wndRows.CreateView(1, 0, RUNTIME_CLASS(CAudioView), CSize(20, kRowHeight), &audio))
        return FALSE;
    m_wndRows.SetRowInfo(0, kRowHeight, kRowMinimum);
    m_wndRows.SetRowInfo(1, kRowHeight, kRowMinimum);
    m_wndRows.RecalcLayout();
    m_wndIso.RecalcLayout();
    return TRUE;
}

CDocument* CMixModeFrame::GetActiveDocument() {
    return m_pDoc;
}

BOOL CMixModeFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_pDoc && m_pDoc->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CCompilationFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (nID != ID_AUDIO_PLAY && nID != ID_AUDIO_STOP)
        return FALSE;
    CAudioView* tracks = GetAudioView();
    return tracks && tracks != GetActiveView() &&
           tracks->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CMixModeFrame::OnCreate(LPCREATESTRUCT lpcs) {
    // The ISO part's questions and progress windows go on screen while a window shows it.
    InstallIsoQuestions(nullptr);
    InstallIsoDocDialogs();
    if (CCompilationFrame::OnCreate(lpcs) == -1)
        return -1;
    // The audio part's play panel at the bottom, under the id the track list looks for.
    return m_wndPanel.Create(this, IDD_AUDIO_PANEL, CBRS_BOTTOM) ? 0 : -1;
}

CIsoTreeView* CMixModeFrame::GetIsoTreeView() {
    return m_wndIso.m_hWnd ? dynamic_cast<CIsoTreeView*>(m_wndIso.GetPane(0, 0)) : nullptr;
}

CIsoFileView* CMixModeFrame::GetIsoFileView() {
    return m_wndIso.m_hWnd ? dynamic_cast<CIsoFileView*>(m_wndIso.GetPane(0, 1)) : nullptr;
}

CAudioView* CMixModeFrame::GetAudioView() {
    return m_wndRows.m_hWnd ? dynamic_cast<CAudioView*>(m_wndRows.GetPane(1, 0)) : nullptr;
}

CCompilationDoc* CMixModeFrame::GetCompilationDoc() {
    return m_pDoc;
}

void CMixModeFrame::OnRefreshCompilation() {
    if (m_pDoc)
        m_pDoc->RefreshCompilation();
}

// ---- the ISO part's commands

void CMixModeFrame::OnFind() {
    FindInIsoPanes(m_pDoc ? m_pDoc->GetIsoDoc() : nullptr, GetIsoTreeView(), GetIsoFileView(),
                   this);
}

void CMixModeFrame::OnUpdateFind(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pDoc && m_pDoc->GetIsoDoc() && !m_pDoc->GetIsoDoc()->IsEmpty());
}

void CMixModeFrame::OnViewOriginal() {
    if (CIsoDoc* iso = m_pDoc ? m_pDoc->GetIsoDoc() : nullptr) {
        ShowOriginalNames(*iso);
        m_pDoc->UpdateAllViews(nullptr, ISOHINT_REPAINT, nullptr);
    }
}

void CMixModeFrame::OnUpdateViewOriginal(CCmdUI* pCmdUI) {
    UpdateOriginalNamesUI(pCmdUI, m_pDoc ? m_pDoc->GetIsoDoc() : nullptr);
}

void CMixModeFrame::OnViewIso9660() {
    if (CIsoDoc* iso = m_pDoc ? m_pDoc->GetIsoDoc() : nullptr) {
        ShowIso9660Names(*iso);
        m_pDoc->UpdateAllViews(nullptr, ISOHINT_REPAINT, nullptr);
    }
}

void CMixModeFrame::OnUpdateViewIso9660(CCmdUI* pCmdUI) {
    UpdateIso9660NamesUI(pCmdUI, m_pDoc ? m_pDoc->GetIsoDoc() : nullptr);
}

// The window keeps its files in name order: the other orders are not offered.
void CMixModeFrame::OnUpdateSortByName(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetRadio(TRUE);
}

void CMixModeFrame::OnUpdateSortOther(CCmdUI* pCmdUI) {
    pCmdUI->Enable(FALSE);
}

// ---- the ISO part's entries

void CMixModeFrame::OnEntryProperties() {
    CIsoTreeView* tree = GetIsoTreeView();
    CIsoFileView* files = GetIsoFileView();
    CView* active = GetActiveView();
    if (active && (active == tree || active == files))
        ShowIsoPaneProperties(m_pDoc ? m_pDoc->GetIsoDoc() : nullptr, tree, files, active == tree,
                              this);
}

void CMixModeFrame::OnUpdateEntryProperties(CCmdUI* pCmdUI) {
    CIsoTreeView* tree = GetIsoTreeView();
    CIsoFileView* files = GetIsoFileView();
    CView* active = GetActiveView();
    pCmdUI->Enable(active && (active == tree || active == files) &&
                   CanShowIsoPaneProperties(m_pDoc ? m_pDoc->GetIsoDoc() : nullptr, tree, files,
                                            active == tree));
}

// ---- drags passed on to the upper row

LRESULT CMixModeFrame::OnDragQuery(WPARAM wParam, LPARAM lParam) {
    CIsoFileView* files = GetIsoFileView();
    return files ? files->SendMessage(WM_ISODRAGQUERY, wParam, lParam) : 0;
}

LRESULT CMixModeFrame::OnIsoDrop(WPARAM, LPARAM lParam) {
    std::unique_ptr<CIsoDropMessage> record = TakeIsoDrop(lParam);
    CIsoFileView* files = GetIsoFileView();
    if (!record || !files)
        return 0;
    ClientToScreen(&record->point);
    files->ScreenToClient(&record->point);
    PostIsoDrop(files, std::move(record));
    return 0;
}

void CMixModeFrame::OnDropFiles(HDROP hDrop) {
    // The file list takes dropped files into the folder it shows.
    if (CIsoFileView* files = GetIsoFileView())
        files->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
    else
        DragFinish(hDrop);
}
