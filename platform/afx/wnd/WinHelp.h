// WinHelp over an HTML help book. Every call is recorded in a sink first (tests read it); when a
// book for the help file is installed (the help path with ".htb" or ".zip" in place of its
// extension, or a folder of that name holding a .hhp project) the call opens it: contexts map to
// the book's topics by the numeric ids of its map (or "ctx<id>" anchors).
#pragma once

#include "platform/afx/CString.h"
#include "platform/afx/wnd/WinUser.h"

#include <vector>

struct AfxHelpCall {
    HWND hWnd = nullptr;
    CString helpFile;
    UINT command = 0;
    DWORD_PTR data = 0;
    // For HELP_WM_HELP and HELP_CONTEXTMENU: the {control id, help id} pairs up to the first
    // pair with a 0, copied at the call.
    std::vector<std::pair<DWORD, DWORD>> helpIds;
};

// FALSE when no help book is installed for the help file (the call is recorded all the same).
BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD_PTR dwData);
// TRUE when a help book for the help file is installed, so that a help request can open it.
BOOL AFXAPI AfxHelpBookInstalled(LPCSTR lpszHelp);

// The recorded calls since the last clear.
const std::vector<AfxHelpCall>& AFXAPI AfxGetHelpLog();
void AFXAPI AfxClearHelpLog();
// Off by default in tests: with FALSE the calls are only recorded and no book is opened.
void AFXAPI AfxEnableHelpViewer(BOOL bEnable);
