// Modules: the program, and the libraries and plug-ins loaded beside it. Every library of Kelo
// lies in the program folder as <Name>.so; a Win32 module name such as "ISOSOURCE.DLL" finds the
// file there whose stem matches without case, and nothing outside that folder is ever loaded.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

// Loads a library of the program folder (RTLD_NOW | RTLD_LOCAL). Accepts a bare name or a path
// whose folder is the program folder, with or without the ".dll" or ".so" ending; a name with
// another extension ("German.nls") names the file itself. Returns null with ERROR_MOD_NOT_FOUND
// when no such file is there, ERROR_ACCESS_DENIED for a name that points anywhere else,
// ERROR_BAD_EXE_FORMAT when the file does not load.
HMODULE LoadLibrary(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);

// The address of a function the module itself exports, or null with ERROR_PROC_NOT_FOUND (also
// for a name that only a library the module links defines).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// The .so path of a loaded module, or of the running binary for a null module; returns the
// characters placed (cut to size - 1, ERROR_INSUFFICIENT_BUFFER when cut) or 0 on failure.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

// Null gives the program's own module; a name gives a module already loaded by LoadLibrary
// (matched like LoadLibrary), or null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandle(LPCSTR moduleName);

// The module whose code holds an address (a library's own function, for instance), without
// loading anything; null with ERROR_MOD_NOT_FOUND when no module holds it.
HMODULE GetModuleOfAddress(const void* address);

// "KERNEL32.DLL" names this layer itself: GetProcAddress on it answers the few kernel entry
// points that Kelo looks up at run time (by their "...A" names), and no others.

// The folder of the running binary (/proc/self/exe), without a trailing '/'.
std::string GetProgramFolder();
// Replaces the program folder for a test; an empty string goes back to the binary's folder.
void SetProgramFolderForTesting(const std::string& folder);

// The shared libraries (*.so) of a folder, as file names, sorted; FindFirstFile uses this to
// answer "*.dll" in the program folder.
std::vector<std::string> ListModuleFiles(const std::string& folder);
