// Document templates and the document manager: which document, frame and view classes make up one
// document type, its strings ("\n"-separated: window title, document name, file-new name, filter
// name, filter extension, registry type id, registry name), and the open documents of each type.
#pragma once

#include "platform/afx/wnd/CDocument.h"
#include "platform/afx/wnd/CFrameWnd.h"

#include <vector>

// Ties a document class to its frame and view classes and finds the right combination for a file.
// The base class holds the classes and strings and does the matching, while the two derived
// templates decide how open documents are stored and whether opening a file adds a document or
// reuses the one there. CDocManager works only through the base interface: it walks documents by
// POSITION, compares the Confidence values and calls OpenDocumentFile on the winner.
class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The values count the newlines GetDocString skips, so their order must match the order of the
    // pieces in the resource string.
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    // Ordered from weakest to strongest, because CDocManager compares the values with
    // greater-than. A new value must go in at its proper rank.
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen
    };

    ~CDocTemplate() override;
    virtual BOOL GetDocString(CString& rString, enum DocStringIndex index) const;
    // Returns null when no document is open; otherwise the position is passed to GetNextDoc until
    // that sets it to null.
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    // A null path asks for a new, empty document. The result is null on failure.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    virtual Confidence MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);
    virtual void LoadTemplate();

    // Names both the string resource and the resources the frame loads. With 0, GetDocString uses
    // m_strDocStrings.
    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                 CRuntimeClass* pViewClass);
};

// Keeps any number of documents open, each opened with a new frame.
class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                      CRuntimeClass* pViewClass);
    ~CMultiDocTemplate() override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;
    void LoadTemplate() override;

    // Numbers the untitled titles. It only grows, so closing a document does not free its number.
    int m_nUntitledCount = 0;

protected:
    // Not owned; a document removes itself when it is destroyed.
    std::vector<CDocument*> m_docList;
};

// Keeps one document and loads the next file into it, in the same frame.
class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                       CRuntimeClass* pViewClass);
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;

protected:
    // Not owned; null until the first document is made and again once it is destroyed.
    CDocument* m_pOnlyDoc = nullptr;
};

class CDocManager : public CObject {
public:
    CDocManager() = default;
    ~CDocManager() override; // deletes the templates
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    int GetOpenDocumentCount();
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    void OnFileNew();
    void OnFileOpen();
    // The Open/Save dialog with the filters of all templates (or only of pTemplate).
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate);

    // Owned, and kept in the order added, which settles ties and picks the type for a new file.
    std::vector<CDocTemplate*> m_templateList;
};
