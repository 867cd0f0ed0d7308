// Document templates and the document manager.
#include "platform/afx/wnd/WndImpl.h"

// Creates the document, frame and view of a document type from their runtime classes, tracks the
// open documents and picks a template for a path. CDocManager asks its templates how well a path
// suits them and lets the best one open it. OpenDocumentFile then makes the document, builds a
// frame around it, fills the document and updates the frame last, so the views first see finished
// contents. The manager owns its templates, but a template only lists its documents: a document
// takes itself off the list in its destructor.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {
    // This copy is the fallback for GetDocString when the resource cannot be loaded.
    m_strDocStrings.LoadString(nIDResource);
}

CDocTemplate::~CDocTemplate() = default;

BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex index) const {
    rString.Empty();
    // The strings are read anew from the resources, so that they follow a change of language
    // while the program runs; a template whose strings were given it directly keeps them.
    CString current;
    if (m_nIDResource == 0 || !current.LoadString(m_nIDResource))
        current = m_strDocStrings;
    const std::string& s = current.Str();
    size_t start = 0;
    // Each round skips one piece. For "App\nDoc\nNew", index 1 moves start to 4 and the next
    // newline is at 7, giving "Doc"; index 3 runs out of newlines and returns FALSE.
    for (int i = 0; i < index; ++i) {
        const size_t nl = s.find('\n', start);
        if (nl == std::string::npos)
            return FALSE;
        start = nl + 1;
    }
    // The last piece has no newline after it and runs to the end of the string.
    const size_t end = s.find('\n', start);
    rString = CString(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    // A document that has since moved to another template keeps that link.
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass)
        return nullptr;
    CObject* obj = m_pDocClass->CreateObject();
    auto* pDoc = dynamic_cast<CDocument*>(obj);
    // The class made no object, or one that is not a document; deleting null does nothing, so both
    // cases end here.
    if (!pDoc) {
        delete obj;
        return nullptr;
    }
    // The document is listed before it has a frame or contents. If a later step fails, deleting it
    // also removes it from the list.
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    // The context travels through LoadFrame to tell the new frame which view class to create and
    // which document to attach.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!m_pFrameClass)
        return nullptr;
    CObject* obj = m_pFrameClass->CreateObject();
    auto* pFrame = dynamic_cast<CFrameWnd*>(obj);
    if (!pFrame) {
        delete obj;
        return nullptr;
    }
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr,
                           &context)) {
        if (!pFrame->m_hWnd)
            delete pFrame; // a frame that had a window deleted itself with it
        return nullptr;
    }
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Rates how well the path suits this type. An open document with that path beats an extension
// match, and any other path still counts as a foreign file, so no path is refused outright.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch) {
    rpDocMatch = nullptr;
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        if (pDoc->GetPathName().CompareNoCase(lpszPathName) == 0) {
            rpDocMatch = pDoc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        const std::string path(lpszPathName ? lpszPathName : "");
        const std::string e = ext.Str();
        // Compares the tail of the path without regard to case: for "report.TXT" and ".txt" the
        // last four characters match. The length test comes first because the subtraction is
        // unsigned and would wrap for a shorter path.
        if (path.size() >= e.size() &&
            CString(path.substr(path.size() - e.size())).CompareNoCase(e.c_str()) == 0)
            return yesAttemptNative;
    }
    return yesAttemptForeign;
}

// Stops at the first document whose user cancels or whose save fails. Documents saved before that
// stay saved.
BOOL CDocTemplate::SaveAllModified() {
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        if (!pDoc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL bEndSession) {
    (void)bEndSession;
    POSITION pos = GetFirstDocPosition();
    // Closing a document can delete it and shorten the list the positions index, so all pointers
    // are gathered before the first one closes.
    std::vector<CDocument*> docs;
    while (pos)
        docs.push_back(GetNextDoc(pos));
    for (CDocument* d : docs)
        d->OnCloseDocument();
}

void CDocTemplate::LoadTemplate() {}

// ---- CMultiDocTemplate ----

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass,
                                     CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

// Documents that outlive the template must not call back into it from their destructors.
CMultiDocTemplate::~CMultiDocTemplate() {
    for (CDocument* d : m_docList)
        d->m_pDocTemplate = nullptr;
}

// A POSITION here is a 1-based index disguised as a pointer, which leaves null free to mean the
// end.
POSITION CMultiDocTemplate::GetFirstDocPosition() const {
    return m_docList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
    const auto i = reinterpret_cast<std::uintptr_t>(rPos);
    // Catches the end and also a position left stale because the list has shrunk.
    if (i == 0 || i > m_docList.size()) {
        rPos = nullptr;
        return nullptr;
    }
    CDocument* d = m_docList[i - 1];
    // With two documents, position 1 returns the first and moves on to 2; position 2 returns the
    // second and becomes null.
    rPos = i < m_docList.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return d;
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_docList.push_back(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), pDoc), m_docList.end());
}

// A null path makes a new untitled document. Returns null when any step fails, with the frame
// already taken down.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDoc = CreateNewDocument();
    if (!pDoc)
        return nullptr;
    const BOOL bAutoDelete = pDoc->m_bAutoDelete;
    pDoc->m_bAutoDelete = FALSE; // a failed frame must not take the document with it
    CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
    // Restored before the contents load. From here on, destroying the frame removes the last view,
    // and that deletes an auto-delete document, so the failure paths below do not delete it
    // themselves.
    pDoc->m_bAutoDelete = bAutoDelete;
    if (!pFrame) {
        delete pDoc;
        return nullptr;
    }
    if (!lpszPathName) {
        SetDefaultTitle(pDoc);
        if (!pDoc->OnNewDocument()) {
            pFrame->DestroyWindow();
            return nullptr;
        }
        // Counted only after success, so a failed attempt does not use up a number.
        ++m_nUntitledCount;
    } else {
        if (!pDoc->OnOpenDocument(lpszPathName)) {
            pFrame->DestroyWindow();
            return nullptr;
        }
        // Set after the load has succeeded; this also replaces the title with the file name.
        pDoc->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = "Untitled";
    CString title;
    // With the name "Doc" and a count of 0 the title is "Doc1", and the next new document becomes
    // "Doc2".
    title.Format("%s%d", static_cast<LPCSTR>(name), m_nUntitledCount + 1);
    pDocument->SetTitle(title);
}

void CMultiDocTemplate::LoadTemplate() {}

// ---- CSingleDocTemplate ----

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass,
                                       CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
    // There is at most one document, so any position is used up after one step.
    CDocument* d = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return d;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

// Reuses the open document and its frame when there is one, and builds both only the first time.
// The old contents are offered for saving before they are replaced.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDoc = m_pOnlyDoc;
    CFrameWnd* pFrame = nullptr;
    if (pDoc) {
        if (!pDoc->SaveModified())
            return nullptr;
        POSITION pos = pDoc->GetFirstViewPosition();
        // The existing frame is found through the first view; a document without views leaves
        // pFrame null and skips the update at the end.
        if (CView* v = pDoc->GetNextView(pos))
            pFrame = v->GetParentFrame();
    } else {
        pDoc = CreateNewDocument();
        if (!pDoc)
            return nullptr;
        // Keeps the document alive while a failing frame takes its views down, so that the delete
        // below is the only one.
        pDoc->m_bAutoDelete = FALSE;
        pFrame = CreateNewFrame(pDoc, nullptr);
        pDoc->m_bAutoDelete = TRUE;
        if (!pFrame) {
            delete pDoc;
            return nullptr;
        }
    }
    if (!lpszPathName) {
        SetDefaultTitle(pDoc);
        if (!pDoc->OnNewDocument())
            return nullptr;
    } else {
        if (!pDoc->OnOpenDocument(lpszPathName))
            return nullptr;
        pDoc->SetPathName(lpszPathName);
    }
    if (pFrame)
        InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = "Untitled";
    // No number is added, as this template holds one document at a time.
    pDocument->SetTitle(name);
}

// ---- CDocManager ----

CDocManager::~CDocManager() {
    for (CDocTemplate* t : m_templateList)
        delete t;
}

// Takes ownership: the destructor deletes every template in the list, so each must come from new
// and be added once.
void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
    if (!pTemplate)
        return;
    pTemplate->LoadTemplate();
    m_templateList.push_back(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const {
    return m_templateList.empty() ? nullptr
                                  : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const {
    const auto i = reinterpret_cast<std::uintptr_t>(pos);
    if (i == 0 || i > m_templateList.size()) {
        pos = nullptr;
        return nullptr;
    }
    CDocTemplate* t = m_templateList[i - 1];
    pos = i < m_templateList.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
    return t;
}

// Counts by walking the positions, because the base class offers no document count.
int CDocManager::GetOpenDocumentCount() {
    int n = 0;
    for (CDocTemplate* t : m_templateList) {
        POSITION pos = t->GetFirstDocPosition();
        while (pos) {
            t->GetNextDoc(pos);
            ++n;
        }
    }
    return n;
}

CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName) {
    if (!lpszFileName)
        return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (CDocTemplate* t : m_templateList) {
        CDocument* pOpen = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(lpszFileName, pOpen);
        // The file is already open: its frame is brought forward and the document returned without
        // reading the file again.
        if (c == CDocTemplate::yesAlreadyOpen && pOpen) {
            POSITION pos = pOpen->GetFirstViewPosition();
            if (CView* v = pOpen->GetNextView(pos))
                if (CFrameWnd* f = v->GetParentFrame())
                    f->ActivateFrame();
            return pOpen;
        }
        // Strictly greater, so on a tie the template added first wins. Two templates that both
        // rate a path yesAttemptForeign leave it to the earlier one.
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
        }
    }
    return best ? best->OpenDocumentFile(lpszFileName) : nullptr;
}

BOOL CDocManager::SaveAllModified() {
    for (CDocTemplate* t : m_templateList)
        if (!t->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
    for (CDocTemplate* t : m_templateList)
        t->CloseAllDocuments(bEndSession);
}

void CDocManager::OnFileNew() {
    // New documents come from the first template added, so the order of the AddDocTemplate calls
    // decides the default type.
    if (!m_templateList.empty())
        m_templateList.front()->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen() {
    CString name;
    if (!DoPromptFileName(name, 0, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr))
        return;
    // Goes through the application rather than straight to this class, so that an application's
    // own way of opening files applies.
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(name);
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                                   BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
    CString filter;
    CString defExt;
    auto addTemplate = [&](CDocTemplate* t) {
        CString name, ext;
        // A type lacking a filter name or an extension gets no entry of its own in the dialog.
        if (t->GetDocString(name, CDocTemplate::filterName) && !name.IsEmpty() &&
            t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
            // The name "Text Files" and the extension ".txt" add "Text Files|*.txt|".
            filter += name + "|*" + ext + "|";
            if (defExt.IsEmpty())
                defExt = ext.Mid(ext[0] == '.' ? 1 : 0);
        }
    };
    if (pTemplate)
        addTemplate(pTemplate);
    else
        for (CDocTemplate* t : m_templateList)
            addTemplate(t);
    // The doubled bar ends the filter list, so this entry has to come last.
    filter += "All Files (*.*)|*.*||";
    CFileDialog dlg(bOpenFileDialog, defExt.IsEmpty() ? nullptr : static_cast<LPCSTR>(defExt),
                    fileName, lFlags, filter);
    CString title;
    if (nIDSTitle && title.LoadString(nIDSTitle))
        dlg.m_strTitle = title;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    // Written only after OK, so a cancelled dialog leaves the caller's name unchanged.
    fileName = dlg.GetPathName();
    return TRUE;
}
