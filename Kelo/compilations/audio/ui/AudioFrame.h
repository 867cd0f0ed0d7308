// CAudioFrame: the window of an audio-CD compilation, an MDI child with the play panel docked at
// its top and one CAudioView below it.
#pragma once

#include "Kelo/compilations/audio/play/AudioViewPanel.h"
#include "Kelo/foundation/ui/HelpMDIChildWnd.h"

#include <functional>

class CAudioDoc;
class CAudioView;

class CAudioFrame : public CHelpMDIChildWnd {
    DECLARE_DYNCREATE(CAudioFrame)
public:
    CAudioFrame();

    CAudioView* GetAudioView();
    CAudioDoc* GetAudioDoc();
    // The play panel, null before it is made.
    CAudioViewPanel* GetPanel() { return m_wndPanel.m_hWnd ? &m_wndPanel : nullptr; }

    // The program's rules of placing a new child window and remembering the place of a closing
    // one (the main frame installs them).
    using PlacementHook = std::function<void(CWnd* child)>;
    static void SetPlacementHooks(PlacementHook place, PlacementHook remember);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnRowDragQuery(WPARAM wParam, LPARAM lParam);
    // The document's commands: Write CD and Compilation Info.
    afx_msg void OnWriteCD();
    afx_msg void OnUpdateWriteCD(CCmdUI* pCmdUI);
    afx_msg void OnCompilationInfo();
    afx_msg void OnUpdateCompilationInfo(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    CAudioViewPanel m_wndPanel;
};
