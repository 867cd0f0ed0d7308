// Shell open for the application: the files that a second start of the program hands over
// (CShellOpenChannel) are opened in the running program by its OpenDocumentFile, with the main
// window brought to the front, as the shell's open of a registered file type reached the running
// program. A file that arrives while a modal window is up waits until the modal window ends, as
// the user's own File Open would have to.
#pragma once

#include "platform/afx/AfxDefs.h"

// Starts answering shell opens for this settings folder. FALSE when another program answers
// them already (or no socket can be made); the program then runs all the same.
BOOL AFXAPI AfxListenForShellOpen();
// Stops answering them; files that still wait are dropped.
void AFXAPI AfxStopShellOpen();
// Hands the file to the program that answers shell opens; TRUE once it has taken the file, and
// the caller then has nothing more to do with it.
BOOL AFXAPI AfxPassShellOpen(LPCTSTR lpszFileName);
