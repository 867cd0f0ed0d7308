#include "Kelo/compilations/vcd/ui/VcdFrame.h"

#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "Kelo/compilations/vcd/ui/VcdUiResource.h"
#include "Kelo/compilations/vcd/ui/VcdView.h"

namespace {

CVCDFrame::PlacementHook g_place;
CVCDFrame::PlacementHook g_remember;

} // namespace

void WriteVideoCD(CVCDDoc& doc) {
    {
        CNewDlog sheet(CNewDlog::kModeWrite, &doc, IDS_WRITE_CD);
        if (sheet.Execute() != IDOK)
            return;
    }
    const CBurnSettings& settings = doc.GetBurnSettings();
    if (!settings.m_bDetermineSpeed && !settings.m_bSimulate && !settings.m_bWrite)
        return;
    if (settings.m_bWrite)
        doc.SetModifiedFlag(TRUE);
    doc.BurnCD(doc.GetInterface());
}

IMPLEMENT_DYNCREATE(CVCDFrame, CHelpMDIChildWnd)

BEGIN_MESSAGE_MAP(CVCDFrame, CHelpMDIChildWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(ID_VCD_WRITE_CD, OnWriteCD)
ON_UPDATE_COMMAND_UI(ID_VCD_WRITE_CD, OnUpdateWriteCD)
END_MESSAGE_MAP()

CVCDFrame::CVCDFrame() = default;

void CVCDFrame::SetPlacementHooks(PlacementHook place, PlacementHook remember) {
    g_place = std::move(place);
    g_remember = std::move(remember);
}

int CVCDFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (g_place)
        g_place(this);
    return CHelpMDIChildWnd::OnCreate(lpcs) == -1 ? -1 : 0;
}

void CVCDFrame::OnDestroy() {
    if (g_remember)
        g_remember(this);
    CHelpMDIChildWnd::OnDestroy();
}

CVCDView* CVCDFrame::GetVcdView() {
    if (auto* view = dynamic_cast<CVCDView*>(GetActiveView()))
        return view;
    return m_hWnd ? dynamic_cast<CVCDView*>(GetDlgItem(AFX_IDW_PANE_FIRST)) : nullptr;
}

CVCDDoc* CVCDFrame::GetVcdDoc() {
    CVCDView* view = GetVcdView();
    return view ? view->GetVcdDoc() : nullptr;
}

void CVCDFrame::OnWriteCD() {
    if (CVCDDoc* doc = GetVcdDoc())
        WriteVideoCD(*doc);
}

void CVCDFrame::OnUpdateWriteCD(CCmdUI* pCmdUI) {
    // A Video-CD without an MPEG track has nothing to play: the generator would refuse it.
    CVCDDoc* doc = GetVcdDoc();
    pCmdUI->Enable(doc && doc->GetMPEGPart() && doc->GetMPEGPart()->GetTrackCount() > 0);
}
