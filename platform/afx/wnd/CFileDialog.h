// CFileDialog: the Open and Save As dialogs over the wx file dialog, with the filter string of the
// class library ("Text files (*.txt)|*.txt|All files (*.*)|*.*||"). Tests answer it with
// AfxSetFileDialogHook instead of showing it.
#pragma once

#include "platform/afx/wnd/CDialog.h"

#include <functional>
#include <vector>

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLEHOOK 0x00000020

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    LPCSTR lpstrFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    LPCSTR lpstrDefExt;
};

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr,
                         LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAME m_ofn{};
    BOOL m_bOpenFileDialog;
    CString m_strFilter; // with '|' separators as given
    CString m_strDefExt;
    CString m_strInitialDir;
    CString m_strTitle;
    std::vector<CString> m_paths; // the chosen files

private:
    char m_szFileName[MAX_PATH * 4] = {};
};

// The test answer: gets the dialog (with its flags, filter and initial name) and fills
// m_paths (one or more full paths); returns IDOK or IDCANCEL.
using AfxFileDialogHook = std::function<int(CFileDialog* pDlg)>;
void AFXAPI AfxSetFileDialogHook(AfxFileDialogHook hook);
