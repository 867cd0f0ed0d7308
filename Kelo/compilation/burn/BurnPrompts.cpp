#include "Kelo/compilation/burn/BurnPrompts.h"

#include "Kelo/devices/DlgWaitForCD.h"
#include "platform/afx/wnd/CWinApp.h"

namespace {
WaitForDiscPrompt g_prompt = nullptr;
} // namespace

void SetWaitForDiscPrompt(WaitForDiscPrompt prompt) {
    g_prompt = prompt;
}

int RunWaitForDisc(UINT messageId, const CCDStamp* expected) {
    if (g_prompt)
        return g_prompt(messageId, expected);
    CDlgWaitForCD dialog(messageId, expected, AfxGetMainWnd());
    return static_cast<int>(dialog.DoModal());
}
