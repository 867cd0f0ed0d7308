#include "Kelo/compilations/audio/ui/AudioFrame.h"

#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/ui/AudioUiResource.h"
#include "Kelo/compilations/audio/ui/AudioView.h"

namespace {

CAudioFrame::PlacementHook g_place;
CAudioFrame::PlacementHook g_remember;

} // namespace

IMPLEMENT_DYNCREATE(CAudioFrame, CHelpMDIChildWnd)

BEGIN_MESSAGE_MAP(CAudioFrame, CHelpMDIChildWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_MESSAGE(WM_ROWDRAGQUERY, OnRowDragQuery)
ON_COMMAND(ID_AUDIO_WRITE_CD, OnWriteCD)
ON_UPDATE_COMMAND_UI(ID_AUDIO_WRITE_CD, OnUpdateWriteCD)
ON_COMMAND(ID_AUDIO_COMPILATION_INFO, OnCompilationInfo)
ON_UPDATE_COMMAND_UI(ID_AUDIO_COMPILATION_INFO, OnUpdateCompilationInfo)
END_MESSAGE_MAP()

CAudioFrame::CAudioFrame() = default;

void CAudioFrame::SetPlacementHooks(PlacementHook place, PlacementHook remember) {
    g_place = std::move(place);
    g_remember = std::move(remember);
}

int CAudioFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (g_place)
        g_place(this);
    if (CHelpMDIChildWnd::OnCreate(lpcs) == -1)
        return -1;
    // The play panel at the top, from its dialog; its buttons command this frame, which hands
    // them to the view.
    if (!m_wndPanel.Create(this, IDD_AUDIO_PANEL))
        return -1;
    return 0;
}

void CAudioFrame::OnDestroy() {
    if (g_remember)
        g_remember(this);
    CHelpMDIChildWnd::OnDestroy();
}

LRESULT CAudioFrame::OnRowDragQuery(WPARAM, LPARAM) {
    return 0;
}

CAudioView* CAudioFrame::GetAudioView() {
    if (auto* view = dynamic_cast<CAudioView*>(GetActiveView()))
        return view;
    return m_hWnd ? dynamic_cast<CAudioView*>(GetDlgItem(AFX_IDW_PANE_FIRST)) : nullptr;
}

CAudioDoc* CAudioFrame::GetAudioDoc() {
    CAudioView* view = GetAudioView();
    return view ? view->GetAudioDoc() : nullptr;
}

void CAudioFrame::OnWriteCD() {
    if (CAudioDoc* doc = GetAudioDoc())
        doc->OnWriteCD();
}

void CAudioFrame::OnUpdateWriteCD(CCmdUI* pCmdUI) {
    CAudioDoc* doc = GetAudioDoc();
    pCmdUI->Enable(doc && doc->CanWriteCD());
}

void CAudioFrame::OnCompilationInfo() {
    if (CAudioDoc* doc = GetAudioDoc())
        doc->OnCompilationInfo();
}

void CAudioFrame::OnUpdateCompilationInfo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetAudioDoc() != nullptr);
}
