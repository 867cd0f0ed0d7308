// Joins the compilation user interface to the program's application shell: Burn Image makes an
// image document (CImageDoc) with its write sheet and status dialog, and the sheet, the Burn page
// and the status dialog reach the application's settings, templates, error report and recorder
// choice through it. The program installs it once at start-up, before the application object
// initialises itself.
#pragma once

#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/shell/BurnImage.h"

#include <memory>

class CImageDoc;
class CForeignImageFile;

// Burn Image's document: an image document over the raw file, read through a foreign-image view
// so that a foreign image's header and trailer can be skipped once the user described them.
class CImageDocBurnDocument : public CBurnImageDocument {
public:
    CImageDocBurnDocument();
    ~CImageDocBurnDocument() override;

    int ReadImage(PFile* rawFile) override;
    int GetTrackCount() override;
    int GetTrackRecord(int index, BYTE record[12]) override;
    int SetForeignImageParameters(const CForeignImageParameters& parameters) override;
    void MarkForeignImage() override;
    int GetWriteModeSupport() override;
    void WriteCD() override;

    CImageDoc& GetDocument() { return *m_pDocument; }

private:
    // The view goes after the document, which reads through it.
    std::unique_ptr<CForeignImageFile> m_view;
    std::unique_ptr<CImageDoc> m_pDocument;
};

// The application shell's answers to the compilation user interface.
class CShellCompilationUi : public CCompilationUiApp {
public:
    int GetPrintOrSaveLog() override;
    void SetPrintOrSaveLog(int print) override;
    BOOL WriteErrorReport(CKeloError* first, LPCSTR text, LPCSTR path) override;
    int GetTemplateTypeFlags(CDocTemplate* pTemplate) override;
    CDocTemplate* GetImageTemplate() override;
    CDocTemplate* GetHfsTemplate() override;
    CDocTemplate* GetCopyTemplate() override;
    int AskForSourceDisc(CDRDriver* driver, UINT messageId) override;
    int GetOpenFilterIndex() override;
    CForeignImageChoice GetForeignImageChoice() override;
    void SetForeignImageChoice(const CForeignImageChoice& choice) override;
    int GetReaderCount() override;
    CDiscCopyChoice GetDiscCopyChoice() override;
    void SetDiscCopyChoice(const CDiscCopyChoice& choice) override;
    void SetCacheDefaults(int cacheNetFiles, int cacheSmallFiles, int smallFileLimit) override;
    int RunRecorderDialog() override;
};

// Installs the image document as Burn Image's document and the shell's answers as the
// compilation user interface's services.
void InstallShellCompilationUi();
