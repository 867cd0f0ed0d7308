// CVCDFrame: the window of a Video-CD compilation, an MDI child holding one CVCDView. It
// carries the compilation's one command, Write CD.
#pragma once

#include "Kelo/foundation/ui/HelpMDIChildWnd.h"

#include <functional>

class CVCDDoc;
class CVCDView;

class CVCDFrame : public CHelpMDIChildWnd {
    DECLARE_DYNCREATE(CVCDFrame)
public:
    CVCDFrame();

    CVCDView* GetVcdView();
    CVCDDoc* GetVcdDoc();

    // The program's rules of placing a new child window and remembering the place of a closing
    // one (the main frame installs them).
    using PlacementHook = std::function<void(CWnd* child)>;
    static void SetPlacementHooks(PlacementHook place, PlacementHook remember);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnWriteCD();
    afx_msg void OnUpdateWriteCD(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// Write CD of a Video-CD compilation: the write sheet; when it is confirmed with speed test,
// simulation or writing on, the burn routine runs with the compilation's interface (a write
// marks the document modified).
void WriteVideoCD(CVCDDoc& doc);
