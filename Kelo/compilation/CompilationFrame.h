// The frame of every compilation window. It holds the two commands every kind shares: Write CD
// (the write sheet, the choice of at least one pass, the kind's own checks, the burn routine)
// and Compilation Info (the compilation's pages in a sheet of their own), asking the compilation
// document at each step what is its own. Placement comes with the document window's frame.
// A kind's window derives from it for its own layout and commands; a window of one view names it
// in its template as it is.
#pragma once

#include "Kelo/foundation/ui/HelpMDIChildWnd.h"

class CCompilationDoc;

class CCompilationFrame : public CHelpMDIChildWnd {
    DECLARE_DYNCREATE(CCompilationFrame)
public:
    CCompilationFrame();
    ~CCompilationFrame() override;

    // The compilation the window shows: the active view's document; a window of a two-part
    // compilation answers the whole.
    virtual CCompilationDoc* GetCompilationDoc();

    // Write CD of a compilation, with or without its window (Burn Image, CD copy and Burn HFS
    // Partition have none).
    static void WriteCompilation(CCompilationDoc& doc);
    // Compilation Info of a compilation.
    static void ShowCompilationInfo(CCompilationDoc& doc);

    // The compilation window the user worked in last (activated last), null when it is gone:
    // Write CD and Compilation Info are its commands while another window, the file browser, is
    // the active one.
    static CCompilationFrame* GetLastActive();

protected:
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    afx_msg void OnWriteCD();
    afx_msg void OnUpdateWriteCD(CCmdUI* pCmdUI);
    afx_msg void OnCompilationInfo();
    afx_msg void OnUpdateCompilationInfo(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
