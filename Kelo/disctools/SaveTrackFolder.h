// The folder in which the file dialogs of Save Track start: that of the file the user chose
// last, kept in the settings beside the save-track options, so that one save after another
// (and after a restart) goes on where the user left off.
#pragma once

#include "platform/afx/CString.h"

// The remembered folder; empty when none was chosen yet, without an application, or when the
// folder is no longer there (the dialog then starts where it always did).
CString GetSaveTrackFolder();
// Remembers the folder of a chosen file (a full path).
void RememberSaveTrackFolder(const CString& chosenFile);
