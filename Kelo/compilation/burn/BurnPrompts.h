// The disc prompt of the burn routine: the "Waiting for CD" dialog on the current recorder with a
// text of the run and, for a multisession continuation, the stamp of the disc to continue.
#pragma once

#include "platform/win32/WinTypes.h"

class CCDStamp;

// The dialog's answer once a (right) disc is ready.
constexpr int kWaitDiscReady = 1;

// Runs the dialog modally; kWaitDiscReady, or anything else when the user cancelled.
int RunWaitForDisc(UINT messageId, const CCDStamp* expected);

// What a program without windows asks instead of the dialog (a command-line program answers from
// one poll of its recorder); null brings the dialog back.
using WaitForDiscPrompt = int (*)(UINT messageId, const CCDStamp* expected);
void SetWaitForDiscPrompt(WaitForDiscPrompt prompt);
