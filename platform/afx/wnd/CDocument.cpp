// Documents: views, modification, open, save and close.
#include "platform/afx/wnd/WndImpl.h"
#include "platform/win32/ReplacementFile.h"

#include <sys/stat.h>

// Connects a document to its views and moves its contents to and from disk. Opening and saving
// both run Serialize over an archive; a save writes to a replacement file that takes the real name
// only at the end. The document and its views point at each other, and AddView, RemoveView and the
// destructor keep both sides in step. When the last view leaves, an auto-delete document closes
// and deletes itself, so code that removes views or closes the document must not touch it
// afterwards.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views may outlive the document and must not keep a pointer to it.
    for (CView* v : m_viewList)
        v->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle;
    for (CView* v : m_viewList)
        if (CFrameWnd* f = v->GetParentFrame())
            f->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
    m_strPathName = lpszPathName;
    const std::string& p = m_strPathName.Str();
    // Accepts both kinds of separator: "/docs/plan.txt" has its last one at 5, so the title is
    // "plan.txt". A bare name is used whole.
    const size_t slash = p.find_last_of("/\\");
    SetTitle(CString(slash == std::string::npos ? p : p.substr(slash + 1)));
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(lpszPathName);
}

BOOL CDocument::IsModified() {
    return m_bModified;
}
void CDocument::SetModifiedFlag(BOOL bModified) {
    m_bModified = bModified;
}

void CDocument::AddView(CView* pView) {
    // A view is listed once at most, so adding it again changes nothing and sends no notice.
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
    // This can delete the document, so it has to remain the last statement.
    OnChangedViewList();
}

// POSITION is the 1-based index of the next view.
POSITION CDocument::GetFirstViewPosition() const {
    return m_viewList.empty() ? nullptr
                              : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
    const auto i = reinterpret_cast<std::uintptr_t>(rPosition);
    if (i == 0 || i > m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    CView* v = m_viewList[i - 1];
    rPosition = i < m_viewList.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return v;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    // Works on a copy, since an OnUpdate that adds or removes views would invalidate the
    // iteration.
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        if (v != pSender)
            v->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving,
                                        UINT nIDPDefault) {
    (void)nIDPDefault;
    char buf[512] = {};
    CString text;
    // The exception's own text is preferred; the general sentence stands in when there is none.
    if (e && e->GetErrorMessage(buf, sizeof(buf)))
        text = buf;
    else
        text.Format(bSaving ? "Failed to save document %s." : "Failed to open document %s.",
                    lpszPathName ? lpszPathName : "");
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// The caller owns the file returned and hands it back through ReleaseFile. On failure the result
// is null and pError holds the cause.
CFile* CDocument::GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    auto* f = new CFile;
    if (!f->Open(lpszFileName, nOpenFlags, pError)) {
        delete f;
        return nullptr;
    }
    return f;
}

void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort) {
    if (!pFile)
        return;
    if (bAbort)
        pFile->Abort();
    else
        pFile->Close();
    delete pFile;
}

namespace {

// A failure named by the document's file: the one the user saves, not the temporary one beside
// it; the one opened, not "an unnamed file" of an archive that knows no name.
void NameTheTarget(CException* e, LPCTSTR lpszPathName) {
    if (auto* fe = dynamic_cast<CFileException*>(e))
        fe->m_strFileName = lpszPathName;
    else if (auto* ae = dynamic_cast<CArchiveException*>(e); ae && ae->m_strFileName.IsEmpty())
        ae->m_strFileName = lpszPathName;
}

} // namespace

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
    CFileException fe;
    CFile* pFile = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
    if (!pFile) {
        ReportSaveLoadException(lpszPathName, &fe, FALSE, 0);
        return FALSE;
    }
    // A document is a file: a device of that name (a link to /dev/zero) would be read for ever.
    struct stat st {};
    // Asks about the opened handle, not the path, so the file tested is the very one that will be
    // read.
    if (pFile->m_hFile != CFile::hFileNull &&
        (fstat(static_cast<int>(pFile->m_hFile), &st) != 0 || !S_ISREG(st.st_mode))) {
        ReleaseFile(pFile, TRUE);
        fe.m_cause = CFileException::accessDenied;
        fe.m_lOsError = 5; // access denied
        fe.m_strFileName = lpszPathName;
        ReportSaveLoadException(lpszPathName, &fe, FALSE, 0);
        return FALSE;
    }
    // The old contents are dropped only now, so a file that cannot be opened leaves the document
    // as it was.
    DeleteContents();
    // Set for the duration of the load and cleared only when it has succeeded.
    SetModifiedFlag(TRUE);
    try {
        CArchive ar(pFile, CArchive::load | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        ReleaseFile(pFile, TRUE);
        // Throws away whatever was read before the failure, so no half-loaded document remains.
        DeleteContents();
        NameTheTarget(e, lpszPathName);
        ReportSaveLoadException(lpszPathName, e, FALSE, 0);
        e->Delete();
        return FALSE;
    }
    ReleaseFile(pFile, FALSE);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
    // The new version is written beside the file and takes its name only when it is whole: a
    // full disk, a failed write or a killed program leaves the file as it was.
    CReplacementFile replacement(lpszPathName ? lpszPathName : "");
    CFileException fe;
    if (!replacement.Made()) {
        // The replacement could not be made; its system error is reported under the name the user
        // chose.
        fe.m_lOsError = static_cast<LONG>(replacement.GetError());
        fe.m_cause = CFileException::OsErrorToException(fe.m_lOsError);
        fe.m_strFileName = lpszPathName;
        ReportSaveLoadException(lpszPathName, &fe, TRUE, 0);
        return FALSE;
    }
    CFile* pFile = GetFile(replacement.Path().c_str(),
                           CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
    if (!pFile) {
        fe.m_strFileName = lpszPathName;
        ReportSaveLoadException(lpszPathName, &fe, TRUE, 0);
        return FALSE;
    }
    try {
        // With bNoFlushOnDelete an exception that unwinds past the archive does not write its
        // remaining buffer; on success Close does that explicitly.
        CArchive ar(pFile, CArchive::store | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
        // The file is closed before Commit, so that all data is written by the time the new file
        // takes the name.
        ReleaseFile(pFile, FALSE);
        // Cleared so that a failing Commit does not make the handler release the file a second
        // time.
        pFile = nullptr;
        if (!replacement.Commit())
            CFileException::ThrowOsError(static_cast<LONG>(replacement.GetError()), lpszPathName);
    } catch (CException* e) {
        if (pFile)
            ReleaseFile(pFile, TRUE);
        replacement.Discard();
        NameTheTarget(e, lpszPathName);
        ReportSaveLoadException(lpszPathName, e, TRUE, 0);
        e->Delete();
        return FALSE;
    }
    // Reached only after Commit, so a failed save leaves the document marked as modified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // Destroy every frame of the document; the last view going does not delete it meanwhile.
    const BOOL bAutoDelete = m_bAutoDelete;
    // While this is off, OnChangedViewList does not call back into this method when the last view
    // goes.
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty()) {
        CView* v = m_viewList.front();
        CFrameWnd* f = v->GetParentFrame();
        if (f) {
            PreCloseFrame(f);
            f->DestroyWindow();
        } else {
            RemoveView(v);
        }
        // Destroying the frame normally takes the view off the list. Removing a leftover here
        // makes the list shorter in each round, so the loop ends. The pointer is only compared, as
        // the view may be gone.
        if (!m_viewList.empty() && m_viewList.front() == v)
            RemoveView(v); // a view that outlived its frame
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    // A caller must not use the document after this. One with auto-delete off survives, empty and
    // without views.
    if (m_bAutoDelete)
        delete this;
}

void CDocument::DeleteContents() {}

// TRUE means the caller may go on and discard the contents: nothing had changed, the user answered
// No, or the save succeeded. Cancel and a failed save both return FALSE.
BOOL CDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    // The question comes from the program's resources, in its language; "%1" is the name.
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    // Used when the program's resources hold no such text.
    if (prompt.IsEmpty())
        prompt.Format("Save changes to %s?", static_cast<LPCSTR>(name));
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
    (void)pFrame;
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd* pFrame) {
    (void)pFrame;
}

void CDocument::OnChangedViewList() {
    // A document with auto-delete off stays open without views.
    if (m_viewList.empty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
}

// An empty or null path asks the user for one. FALSE covers both a cancelled prompt and a failed
// save.
BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
    CString path = lpszPathName;
    if (path.IsEmpty()) {
        // The prompt starts from the present path, or from the title if the document was never
        // saved.
        path = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        CWinApp* app = AfxGetApp();
        if (!app || !app->m_pDocManager ||
            !app->m_pDocManager->DoPromptFileName(path, 0, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                                                  FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(path))
        return FALSE;
    // With bReplace off this writes a copy, and the document keeps its old path and title.
    if (bReplace)
        SetPathName(path);
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    // A document without a path passes null, which makes DoSave prompt as it does for Save As.
    return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strPathName));
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands the document does not handle go on to its template, if it has one.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose() {
    if (!SaveModified())
        return;
    // May delete this document, so nothing can follow it.
    OnCloseDocument();
}

void CDocument::OnFileSave() {
    DoFileSave();
}
void CDocument::OnFileSaveAs() {
    // Null forces the prompt even when the document already has a path.
    DoSave(nullptr);
}
