// CIsoFrame: the window of an ISO, boot or hybrid compilation, split into the folder tree on the
// left and the folder's files on the right. It owns the View commands of the compilation (names
// shown as the originals or in their ISO 9660 form, the sort order).
#pragma once

#include "Kelo/compilation/CompilationFrame.h"
#include "platform/afx/wnd/CSplitterWnd.h"

class CIsoDoc;
class CIsoFileView;
class CIsoTreeView;

class CIsoFrame : public CCompilationFrame {
    DECLARE_DYNCREATE(CIsoFrame)
public:
    CIsoFrame();

    CSplitterWnd& GetSplitter() { return m_wndSplitter; }
    // The ISO document of the tree pane, or null.
    CIsoDoc* GetIsoDoc();
    // The file list of the right pane, or null.
    CIsoFileView* GetFileView();
    // Orders the file list as the sort command id says.
    void SortFileList(UINT id);

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    // The document of the tree pane.
    CCompilationDoc* GetCompilationDoc() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnViewOriginal();
    afx_msg void OnUpdateViewOriginal(CCmdUI* pCmdUI);
    afx_msg void OnViewIso9660();
    afx_msg void OnUpdateViewIso9660(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSortByName(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSortOther(CCmdUI* pCmdUI);
    // The document's Refresh Compilation (Write CD and Compilation Info are every compilation
    // window's).
    afx_msg void OnRefreshCompilation();
    afx_msg void OnUpdateRefreshCompilation(CCmdUI* pCmdUI);
    afx_msg void OnSortByName();
    afx_msg void OnSortByType();
    afx_msg void OnSortBySize();
    afx_msg void OnSortByDate();
    // Find, and the properties of the selected entries (IsoFrameCommands.cpp).
    afx_msg void OnFind();
    afx_msg void OnUpdateFind(CCmdUI* pCmdUI);
    afx_msg void OnEntryProperties();
    afx_msg void OnUpdateEntryProperties(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

protected:
    CSplitterWnd m_wndSplitter;
};

// The commands of a compilation's ISO panes, for every window that shows them. The caller repaints
// the views of the document the window shows afterwards (ISOHINT_REPAINT).
//
// View > Original: the names as they were.
void ShowOriginalNames(CIsoDoc& iso);
// View > ISO 9660: the ISO names of the compilation's level; the levels without ISO names of their
// own keep the names they show.
void ShowIso9660Names(CIsoDoc& iso);
// The radio marks of the two, off and disabled without a document.
void UpdateOriginalNamesUI(CCmdUI* pCmdUI, const CIsoDoc* iso);
void UpdateIso9660NamesUI(CCmdUI* pCmdUI, const CIsoDoc* iso);
// Edit > Find: the find dialog over iso; a hit is shown in the tree and the file list as the one
// selected row.
void FindInIsoPanes(CIsoDoc* iso, CIsoTreeView* tree, CIsoFileView* files, CWnd* parent);
// Edit > Properties: the information of the entries selected in the pane that has the focus
// (the tree's when fromTree, else the file list's; the active row's entry when none is
// selected); whether there is any.
void ShowIsoPaneProperties(CIsoDoc* iso, CIsoTreeView* tree, CIsoFileView* files, bool fromTree,
                           CWnd* parent);
bool CanShowIsoPaneProperties(CIsoDoc* iso, CIsoTreeView* tree, CIsoFileView* files, bool fromTree);
