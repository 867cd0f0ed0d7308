// CAudioFrame: the window of an audio-CD compilation, an MDI child holding one CAudioView. The
// play panel docks at its top once the player is part of the program.
#pragma once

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
};
