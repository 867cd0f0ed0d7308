// CMixModeFrame: the window of a mixed-mode compilation. A splitter of two rows: above, the ISO
// part as the ISO window shows it (a nested splitter of the folder tree and the folder's files),
// below, the audio part's track list, and the audio play panel at the bottom. The views show the
// parts themselves; the frame answers the mixed document as its document, so Save, Close and the
// title are the mixed compilation's.
#pragma once

#include "Kelo/compilation/CompilationFrame.h"
#include "Kelo/compilations/audio/play/AudioViewPanel.h"
#include "platform/afx/wnd/CSplitterWnd.h"

class CAudioView;
class CIsoFileView;
class CIsoTreeView;
class CMixModeDoc;

// The splitters of the mixed-mode window: a drag released on one of their bars is the frame's to
// place, so they take drops and hand the drag's messages to it.
class CMixModeSplitter : public CSplitterWnd {
public:
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID);

protected:
    afx_msg LRESULT OnDragQuery(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIsoDrop(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDropFiles(HDROP hDrop);
    DECLARE_MESSAGE_MAP()
};

class CMixModeFrame : public CCompilationFrame {
    DECLARE_DYNCREATE(CMixModeFrame)
public:
    CMixModeFrame();

    CMixModeDoc* GetMixDoc() { return m_pDoc; }
    CSplitterWnd& GetRows() { return m_wndRows; }
    CSplitterWnd& GetIsoSplitter() { return m_wndIso; }
    CIsoTreeView* GetIsoTreeView();
    CIsoFileView* GetIsoFileView();
    CAudioView* GetAudioView();
    CAudioViewPanel* GetPanel() { return m_wndPanel.m_hWnd ? &m_wndPanel : nullptr; }

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    CDocument* GetActiveDocument() override;
    // The mixed compilation answers first: Save, Save As and Close are its own (the views'
    // documents are its parts, which are no files of their own); then the views and the frame;
    // the play panel's buttons go to the track list whichever pane has the focus.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Write CD and Compilation Info are the mixed compilation's.
    CCompilationDoc* GetCompilationDoc() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnRefreshCompilation();
    // Find in the ISO part; its names shown as the originals or as ISO 9660 names; the file
    // list's order (by name only).
    afx_msg void OnFind();
    afx_msg void OnUpdateFind(CCmdUI* pCmdUI);
    afx_msg void OnViewOriginal();
    afx_msg void OnUpdateViewOriginal(CCmdUI* pCmdUI);
    afx_msg void OnViewIso9660();
    afx_msg void OnUpdateViewIso9660(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSortByName(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSortOther(CCmdUI* pCmdUI);
    // Edit > Properties while an ISO pane has the focus: the information of its selected
    // entries (the track list answers the command itself while it has the focus).
    afx_msg void OnEntryProperties();
    afx_msg void OnUpdateEntryProperties(CCmdUI* pCmdUI);
    // A drag that reaches the frame (released on a bar of the window) is passed on to the upper
    // row, the ISO part: to its file list, which takes it at the row nearest the pointer as if
    // it had been released there.
    afx_msg LRESULT OnDragQuery(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIsoDrop(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDropFiles(HDROP hDrop);
    DECLARE_MESSAGE_MAP()

private:
    CMixModeDoc* m_pDoc = nullptr;
    CMixModeSplitter m_wndRows;
    CMixModeSplitter m_wndIso;
    CAudioViewPanel m_wndPanel;
};
