/*
 * Gives the document class a factory for its refresh progress dialog, which returns null if the
 * dialog has no window.
 */
#include "Kelo/iso/ui/IsoDocDialogs.h"

#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/ui/RefreshProgressDlg.h"

#include <memory>

void InstallIsoDocDialogs() {
    CIsoDoc::SetRefreshProgressFactory([](CWnd* parent) -> std::shared_ptr<CProgressCallback> {
        auto dialog = std::make_shared<CDlgRefreshProgress>(parent);
        return dialog->GetSafeHwnd() ? dialog : nullptr;
    });
}
