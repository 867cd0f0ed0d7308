// The file browser's small dialogs: "File-Info" (one file or folder of the disc), "File/Folder
// Info" (the totals of several) and "Add Network Drive" (a folder the browser adds to its roots).
// The browser fills the values before showing one and reads the path after Add Network Drive;
// the dialogs change nothing themselves.
#pragma once

#include "Kelo/foundation/ui/HelpDialog.h"

class CDlgFileInfo : public CHelpDialog {
public:
    explicit CDlgFileInfo(CWnd* pParent = nullptr);

    const DWORD* GetHelpIDs() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strName, m_strPath, m_strSize, m_strContents, m_strCreated, m_strChanged;
    // The attributes; the boxes only show them.
    int m_bReadOnly = 0;
    int m_bArchive = 0;
    int m_bHidden = 0;
    int m_bSystem = 0;
    // The file whose picture replaces the template's; empty keeps the template's.
    CString m_strIconPath;
};

class CDlgFileFolderInfo : public CHelpDialog {
public:
    explicit CDlgFileFolderInfo(CWnd* pParent = nullptr);

    const DWORD* GetHelpIDs() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strContents, m_strPath, m_strSize;
};

class CDlgAddNetworkDrive : public CHelpDialog {
public:
    explicit CDlgAddNetworkDrive(CWnd* pParent = nullptr);

    const DWORD* GetHelpIDs() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The typed path after OK (IDOK); an empty one too: the browser decides.
    CString m_strPath;
};
