// The Open and Save As dialogs.
#include "platform/afx/wnd/WndImpl.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include <cctype>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

using namespace afxwnd;

namespace {
AfxFileDialogHook& FileHook() {
    static AfxFileDialogHook hook;
    return hook;
}
// The patterns of an Open dialog's filter, matched as the system's own dialog matches them:
// whatever the case of the name. The toolkit's dialog compares letters exactly, so each letter of
// a pattern becomes the class of its two cases ("*.WAV" lists a.wav, b.Wav and c.WAV alike); the
// names of the filters (the fields before each pattern) stay as they are.
std::string CaseFreePatterns(const std::string& filter) {
    std::string out;
    out.reserve(filter.size() * 2);
    bool pattern = false;
    for (const char c : filter) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '|') {
            pattern = !pattern;
            out += c;
        } else if (pattern && std::isalpha(u)) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void AFXAPI AfxSetFileDialogHook(AfxFileDialogHook hook) {
    FileHook() = std::move(hook);
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strFilter(lpszFilter), m_strDefExt(lpszDefExt) {
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof(m_szFileName);
    m_ofn.lpstrDefExt = lpszDefExt;
    m_ofn.nFilterIndex = 1;
    if (lpszFileName)
        std::snprintf(m_szFileName, sizeof(m_szFileName), "%s", lpszFileName);
}

INT_PTR CFileDialog::DoModal() {
    m_paths.clear();
    if (m_ofn.lpstrTitle)
        m_strTitle = m_ofn.lpstrTitle;
    if (m_ofn.lpstrInitialDir)
        m_strInitialDir = m_ofn.lpstrInitialDir;
    int result = IDCANCEL;
    if (FileHook()) {
        result = FileHook()(this);
    } else {
        EnsureApp();
        long style = m_bOpenFileDialog ? wxFD_OPEN : wxFD_SAVE;
        if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST))
            style |= wxFD_FILE_MUST_EXIST;
        if (m_bOpenFileDialog && (m_ofn.Flags & OFN_ALLOWMULTISELECT))
            style |= wxFD_MULTIPLE;
        if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT))
            style |= wxFD_OVERWRITE_PROMPT;
        // The filter keeps its "name|pattern|...||" form; wx takes it without the final bars.
        std::string filter = m_strFilter.Str();
        while (!filter.empty() && filter.back() == '|')
            filter.pop_back();
        // A Save As dialog keeps its patterns as written: the toolkit takes the extension it
        // adds to a name from them.
        if (m_bOpenFileDialog)
            filter = CaseFreePatterns(filter);
        wxFileName initial(ToWx(m_szFileName));
        CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
        // Without a title of its own the dialog takes the program's title for its kind, in the
        // program's language.
        CString title = m_strTitle;
        if (title.IsEmpty() &&
            !title.LoadString(m_bOpenFileDialog ? AFX_IDS_OPENFILE : AFX_IDS_SAVEFILE))
            title = m_bOpenFileDialog ? "Open" : "Save As";
        wxFileDialog dlg(parent && parent->m_hWnd ? parent->GetWx() : nullptr, ToWx(title),
                         m_strInitialDir.IsEmpty() ? initial.GetPath() : ToWx(m_strInitialDir),
                         initial.GetFullName(),
                         filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                        : ToWx(filter.c_str()),
                         style);
        if (m_ofn.nFilterIndex > 0)
            dlg.SetFilterIndex(static_cast<int>(m_ofn.nFilterIndex) - 1);
        if (dlg.ShowModal() == wxID_OK) {
            wxArrayString paths;
            if (style & wxFD_MULTIPLE)
                dlg.GetPaths(paths);
            else
                paths.Add(dlg.GetPath());
            for (const wxString& p : paths)
                m_paths.push_back(FromWx(p));
            m_ofn.nFilterIndex = static_cast<DWORD>(dlg.GetFilterIndex() + 1);
            result = IDOK;
        }
    }
    if (result == IDOK && !m_paths.empty()) {
        // A name without extension gets the default one, as the system's dialog adds it.
        if (!m_bOpenFileDialog && !m_strDefExt.IsEmpty()) {
            CString& p = m_paths.front();
            const std::string& s = p.Str();
            const size_t slash = s.find_last_of('/');
            if (s.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
                p += "." + m_strDefExt;
        }
        std::snprintf(m_szFileName, sizeof(m_szFileName), "%s",
                      static_cast<LPCSTR>(m_paths.front()));
    }
    return result == IDOK && !m_paths.empty() ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    return m_paths.empty() ? CString(m_szFileName) : m_paths.front();
}

CString CFileDialog::GetFileName() const {
    const std::string s = GetPathName().Str();
    const size_t slash = s.find_last_of('/');
    return CString(slash == std::string::npos ? s : s.substr(slash + 1));
}

CString CFileDialog::GetFileExt() const {
    const std::string s = GetFileName().Str();
    const size_t dot = s.find_last_of('.');
    return dot == std::string::npos ? CString() : CString(s.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const {
    const std::string s = GetFileName().Str();
    const size_t dot = s.find_last_of('.');
    return CString(dot == std::string::npos ? s : s.substr(0, dot));
}

CString CFileDialog::GetFolderPath() const {
    const std::string s = GetPathName().Str();
    const size_t slash = s.find_last_of('/');
    return slash == std::string::npos ? CString() : CString(s.substr(0, slash));
}

POSITION CFileDialog::GetStartPosition() const {
    return m_paths.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    const auto i = reinterpret_cast<std::uintptr_t>(pos);
    if (i == 0 || i > m_paths.size()) {
        pos = nullptr;
        return CString();
    }
    pos = i < m_paths.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return m_paths[i - 1];
}
