// The compilation's questions put on screen: the Replace File and Replace Folder prompts of
// adding, the Refresh Compilation prompt about a missing source, and the file filter of a
// right-button drop. The ISO window installs them; without them the model asks nobody.
#pragma once

class CWnd;

void InstallIsoQuestions(CWnd* parent);
void RemoveIsoQuestions();
