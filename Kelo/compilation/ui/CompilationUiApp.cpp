#include "Kelo/compilation/ui/CompilationUiApp.h"

#include "platform/afx/wnd/CWinApp.h"

namespace {

// The values kept for a process without an application object.
CCompilationUiApp& Fallback() {
    static CCompilationUiApp fallback;
    return fallback;
}

CCompilationUiApp*& Services() {
    static CCompilationUiApp* services = nullptr;
    return services;
}

CCompilationUiApp& App() {
    CCompilationUiApp* app = GetCompilationUiApp();
    return app ? *app : Fallback();
}

} // namespace

BOOL CCompilationUiApp::WriteErrorReport(CKeloError*, LPCSTR, LPCSTR) {
    return FALSE;
}

int CCompilationUiApp::GetTemplateTypeFlags(CDocTemplate*) {
    return 0;
}

int CCompilationUiApp::RunRecorderDialog() {
    return IDCANCEL;
}

void CCompilationUiApp::RunCDInfoDialog(CCDRomReader*) {}

int CCompilationUiApp::AskForSourceDisc(CDRDriver*, UINT) {
    return IDCANCEL;
}

CCompilationUiApp* GetCompilationUiApp() {
    if (auto* app = dynamic_cast<CCompilationUiApp*>(AfxGetApp()))
        return app;
    return Services();
}

void SetCompilationUiServices(CCompilationUiApp* services) {
    Services() = services;
}

int GetPrintOrSaveLog() {
    return App().GetPrintOrSaveLog();
}

void SetPrintOrSaveLog(int print) {
    App().SetPrintOrSaveLog(print);
}

BOOL WriteErrorReport(CKeloError* first, LPCSTR text, LPCSTR path) {
    return App().WriteErrorReport(first, text, path);
}

int GetTemplateTypeFlags(CDocTemplate* pTemplate) {
    return pTemplate ? App().GetTemplateTypeFlags(pTemplate) : 0;
}

CDocTemplate* GetImageTemplate() {
    return App().GetImageTemplate();
}

CDocTemplate* GetHfsTemplate() {
    return App().GetHfsTemplate();
}

CDocTemplate* GetCopyTemplate() {
    return App().GetCopyTemplate();
}

int AskForSourceDisc(CDRDriver* driver, UINT messageId) {
    return App().AskForSourceDisc(driver, messageId);
}

int GetOpenFilterIndex() {
    return App().GetOpenFilterIndex();
}

CForeignImageChoice GetForeignImageChoice() {
    return App().GetForeignImageChoice();
}

void SetForeignImageChoice(const CForeignImageChoice& choice) {
    App().SetForeignImageChoice(choice);
}

int GetReaderCount() {
    return App().GetReaderCount();
}

void SetCacheDefaults(int cacheNetFiles, int cacheSmallFiles, int smallFileLimit) {
    App().SetCacheDefaults(cacheNetFiles, cacheSmallFiles, smallFileLimit);
}

int RunRecorderDialog() {
    return App().RunRecorderDialog();
}

void RunCDInfoDialog(CCDRomReader* drive) {
    App().RunCDInfoDialog(drive);
}
