// CFSLFileView: the right pane of the file browser, the files and folders of one folder in four
// columns (name, size, last modified, attributes), sorted by the View menu's choice. Names that
// start with a dot are not listed. Selected entries can be dragged into compilation windows.
#pragma once

#include "Kelo/foundation/filebrowser/BrowserPane.h"
#include "Kelo/foundation/filebrowser/FSLModel.h"
#include "platform/afx/wnd/FolderWatch.h"

class CFSLFileView : public CBrowserPane {
    DECLARE_DYNCREATE(CFSLFileView)
public:
    CFSLFileView();
    ~CFSLFileView() override;

    CFSLList& GetList() { return m_list; }
    const CString& GetCurrentFolder() const { return m_strCurrentFolder; }

    // Shows a folder (null: reads the current one again). The folder is watched while it is
    // shown: when its entries change (a file deleted, made or renamed, by this program or
    // another), the list is read again with the entries still there kept selected.
    void ShowFolder(const char* path);
    // 0 nothing, 1 a file's picture, 2 a folder's picture, 3 the name.
    int HitTestPart(CPoint point);
    // Exactly one entry selected, and it is a folder.
    BOOL CanOpen();
    // The texts of a row's cells as they are drawn (columns 1 to 4).
    CString CellText(int row, int column);
    // A title of the header as it shows it: 0 the caption line (the folder), 1 to 4 the columns.
    CString ColumnTitle(int column) const {
        return column >= 0 && column < static_cast<int>(m_titles.size()) ? m_titles[column]
                                                                         : CString();
    }
    // The full paths of the selected entries in list order.
    std::vector<std::string> DraggedPaths() override;

    int GetEntryCount() const override { return m_list.GetSize(); }

    // ---- row view
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void SetRowSelected(int row, BOOL selected) override;
    BOOL IsRowSelected(int row) override;
    BOOL HitTestItem(int x, int y) override;
    CPoint* GetRowAnchor(CPoint* out, int row) override;
    void OnActivateRow(int x, int y) override;
    void OnDrawRow(CDC* pDC, int row, int x, int y, BOOL active) override;

protected:
    afx_msg void OnDestroy();
    afx_msg LRESULT OnFolderChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnOpen();
    afx_msg void OnUpdateOpen(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNeedsRows(CCmdUI* pCmdUI);
    afx_msg void OnProperties();
    afx_msg void OnUpdateProperties(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    void Press(UINT nFlags, CPoint point, BOOL rightButton) override;
    void OpenActiveFolder();
    CRect NameRect(CDC* pDC, int row, int x0, int y);
    void SetStatus(UINT id);

    CFSLList m_list;
    CString m_strCurrentFolder;
    CBitmap m_pictures[3];
    CFolderWatch m_watch;
    CString m_strWatched;
};
