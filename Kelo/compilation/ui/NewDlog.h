// The compilation sheet. One sheet serves three purposes: choosing the kind of a new compilation
// and setting it up (new mode), showing a compilation's properties (info mode), and confirming a
// write (write mode). Its left side lists the compilation types with large icons; its right side
// holds the pages that the document adds and, last, the Burn page, which edits the document's
// burn settings.
#pragma once

#include "Kelo/compilation/ui/BurnPageHost.h"
#include "Kelo/foundation/ui/HelpPropertySheet.h"

#include <vector>

class CBurnCDGeneral;
class CButton;
class CCompilationDoc;
class CCompilationTypeList;
class CDocTemplate;
class CNewPropertyPage;

class CNewDlog : public CHelpPropertySheet, public CBurnPageHost {
public:
    enum Mode { kModeInfo = 2, kModeNew = 4, kModeWrite = 8 };
    // The type of the CD copy, whose Burn page decides the main button and whose image page may
    // name a file to overwrite.
    static constexpr int kTypeCopy = 8;
    // The extra button's result in new mode: the caller shows its open-file dialog.
    static constexpr int kResultOpen = 165;
    // Where the pages start, right of the type list.
    static constexpr int kPageOffsetX = 134;

    // Without a document (new mode) the sheet makes one of the application's first template and
    // owns it.
    CNewDlog(int mode, CCompilationDoc* document, UINT captionId, CWnd* pParent = nullptr,
             UINT firstPage = 0);
    CNewDlog(int mode, CCompilationDoc* document, LPCTSTR caption, CWnd* pParent = nullptr,
             UINT firstPage = 0);
    ~CNewDlog() override;
    CNewDlog(const CNewDlog&) = delete;
    CNewDlog& operator=(const CNewDlog&) = delete;

    // Runs the sheet: IDOK, IDCANCEL or kResultOpen. Without a recorder driver the recorder
    // dialog comes first, and still no driver cancels.
    int Execute();

    CCompilationDoc* GetDocument(int* type = nullptr) const override;
    // The template of the selected type (one with a file-new name), or null.
    CDocTemplate* GetSelectedTemplate() const override;
    int GetMode() const { return m_nMode; }
    int GetType() const { return m_nType; }
    int IsChangingType() const { return m_bChangingType; }
    CBurnCDGeneral* GetBurnPage() const { return m_pBurnPage; }
    CCompilationTypeList* GetTypeList() const { return m_pTypeList; }
    CButton* GetExtraButton() const { return m_pExtraButton; }

    // The text of the OK button: "OK", "New", or what the Burn page's boxes ask for.
    void UpdateMainButton() override;
    // Switches a new-mode sheet to another compilation type: every page is validated first (a
    // refusal keeps the old type), then pages and document are replaced. TRUE when switched.
    BOOL ChangeType(int type);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTypeChanged(NMHDR* pNotify, LRESULT* pResult);

private:
    void Construct(int mode, CCompilationDoc* document);
    void AddPages();
    void DeletePages();
    void FillTypeList();
    void UpdateExtraButton();
    void OnExtraButton();
    BOOL ConfirmImageFiles();
    // The type flags of the selected template.
    int SelectedFlags() const;

    int m_nMode = kModeInfo;
    int m_nType = 0;
    CCompilationTypeList* m_pTypeList = nullptr;
    CButton* m_pExtraButton = nullptr;
    CCompilationDoc* m_pDocument = nullptr;
    bool m_bOwnsDocument = false;
    int m_bChangingType = 0;
    int m_bRebuilding = 0;
    CBurnCDGeneral* m_pBurnPage = nullptr;
    // The pages the sheet deletes: the document's and the Burn page.
    std::vector<CPropertyPage*> m_ownedPages;

    DECLARE_MESSAGE_MAP()
};
