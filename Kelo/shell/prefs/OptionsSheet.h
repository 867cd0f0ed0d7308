// The "Preferences" sheet: how the program starts and whether it shows the shell's icons
// (General), the folder and reserve of the burn cache with a read-speed test of the drives
// (Cache), the language (Language) and the abbreviation rules of ISO names (Abbreviations).
#pragma once

#include "Kelo/foundation/browse/DriveComboBox.h"
#include "Kelo/foundation/browse/PathListBox.h"
#include "Kelo/foundation/lang/LanguagePage.h"
#include "Kelo/foundation/ui/HelpPropertyPage.h"
#include "Kelo/foundation/ui/HelpPropertySheet.h"
#include "platform/afx/Arrays.h"
#include "platform/afx/wnd/CListBox.h"

class COptionsPropertyPage1 : public CHelpPropertyPage {
public:
    COptionsPropertyPage1();
    const DWORD* GetHelpIDs() override;
    BOOL OnInitDialog() override;
    BOOL OnApply() override;

    int m_bDisplayShellIcons = 0;
    int m_bStartWithIso = 0;
    int m_bStartWithNew = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnChanged();
    DECLARE_MESSAGE_MAP()
};

class COptionsPropertyPage2 : public CHelpPropertyPage {
public:
    COptionsPropertyPage2();
    const DWORD* GetHelpIDs() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;

    CString m_strPath;
    int m_nReservedMB = 16;
    BOOL m_bCacheAll = FALSE;
    DWORD m_nMaxFileKB = 32;

    CDriveComboBox& GetDriveBox() { return m_drives; }
    CPathListBox& GetFolderList() { return m_folders; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnTestSpeeds();
    afx_msg void OnDriveChosen();
    afx_msg void OnChanged();
    afx_msg LRESULT OnFolderChosen(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void FillDrives();

    CDriveComboBox m_drives;
    CPathListBox m_folders;
};

class COptionsPropertyPage3 : public CHelpPropertyPage {
public:
    COptionsPropertyPage3();
    const DWORD* GetHelpIDs() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The application's conversion lists, given before the sheet runs; OK writes them back.
    CStringArray* m_pTexts = nullptr;
    CStringArray* m_pAbbreviations = nullptr;
    int m_bAllowDosCharacters = 0;
    CString m_strText;
    CString m_strAbbreviation;

    CListBox& GetRules() { return m_rules; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnRuleChosen();
    afx_msg void OnInsert();
    afx_msg void OnDelete();
    afx_msg void OnChange();
    DECLARE_MESSAGE_MAP()

private:
    CListBox m_rules;
};

class COptionsPropertySheet : public CHelpPropertySheet {
public:
    explicit COptionsPropertySheet(CWnd* pParent = nullptr);
    const DWORD* GetHelpIDs() override;
    BOOL OnInitDialog() override;

    COptionsPropertyPage1 m_page1;
    COptionsPropertyPage2 m_page2;
    COptionsPropertyPage3 m_page3;
    CLanguagePage m_languagePage;
};

// The main frame's Preferences command: the sheet over the application's settings and its
// conversion table, which is written again after OK.
void RunPreferences(CWnd* pParent);
