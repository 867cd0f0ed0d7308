// CFSLTreeView: the left pane of the file browser, the roots (the file-system root, the home
// folder, the mounted volumes) and the folders the user has opened, as an indented row list.
// Clicking a folder shows it in the file list; selected folders can be dragged into compilation
// windows. The folder last shown by any browser is remembered for the next one.
#pragma once

#include "Kelo/foundation/filebrowser/BrowserPane.h"
#include "Kelo/foundation/filebrowser/FSLModel.h"

// The folder the tree hands to the file list.
class CFSLTreeViewHint : public CObject {
public:
    explicit CFSLTreeViewHint(const CString& path) : m_strPath(path) {}
    CString m_strPath;
};

class CFSLTreeView : public CBrowserPane {
    DECLARE_DYNCREATE(CFSLTreeView)
public:
    CFSLTreeView();
    ~CFSLTreeView() override;

    CFSLTreeList& GetList() { return m_list; }
    const CString& GetCurrentPath() const { return m_strCurrentPath; }

    void AddDrives();
    // Selects the folder of path (expanding the folders above it) and shows it in the file list.
    void NavigateTo(const CString& path);
    // Selects the row of path, expanding the folders on the way; the row, or -1.
    int SelectPath(const CString& path);
    CString GetEntryPath(int row) const { return m_list.GetEntryPath(row); }
    BOOL ExpandRow(int row);
    BOOL CollapseRow(int row);
    // 0 nothing, 1 the marker, 2 a root's picture, 3 a folder's picture, 4 the name.
    int HitTestPart(CPoint point);
    // The paths of the selected rows, without those inside a subtree already taken.
    std::vector<std::string> DraggedPaths() override;

    static int SetBrowserDir(const CString& path);
    static CString GetBrowserDir();

    int GetEntryCount() const override { return m_list.GetSize(); }

    // ---- row view
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void SetRowSelected(int row, BOOL selected) override;
    BOOL IsRowSelected(int row) override;
    BOOL HitTestItem(int x, int y) override;
    CPoint* GetRowAnchor(CPoint* out, int row) override;
    void ClickRow(int row, BOOL exclusive) override;
    void OnDrawRow(CDC* pDC, int row, int x, int y, BOOL active) override;

protected:
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnProperties();
    afx_msg void OnUpdateProperties(CCmdUI* pCmdUI);
    afx_msg void OnAddNetworkDrive();
    DECLARE_MESSAGE_MAP()

    void Press(UINT nFlags, CPoint point, BOOL rightButton) override;
    void ShowActiveFolder();
    void ToggleActiveRow();
    void AfterChange(int row);
    CRect NameRect(CDC* pDC, int row, int x0);
    int IconSize() const { return 16; }

    CFSLTreeList m_list;
    CString m_strCurrentPath;
    CBitmap m_pictures[8];
    // The folders added with Add Network Drive, kept when the drives are read again.
    std::vector<CFSLTreeListEntry> m_networkRoots;

    static CString s_strBrowserDir;
};
