// Resources: the tables that the resource compiler (kelorc) makes from a module's resource
// script, and the Win32 and class-library calls that read them.
//
// A module's HINSTANCE is its dynamic-loader handle: what LoadLibrary returns for a shared
// library and what GetModuleHandle(NULL) gives for the program. A module registers its tables
// when it is loaded (the generated code does this at static initialisation); a shared library
// built with tables, such as a language module, also exports them through the extern "C"
// function named by KELO_RESOURCE_TABLES_SYMBOL, which is how a handle from LoadLibrary finds
// them.
#pragma once

#include "platform/afx/AfxDefs.h"

#include <cstddef>

#define KELO_RESOURCE_TABLES_SYMBOL "KeloResourceTables"
#define KELO_RESOURCE_TABLES_VERSION 1

// One string of a string table; text is UTF-8 and terminated, length excludes the terminator.
// The class library's own texts, which the program's resources give in its language: the titles
// of the Open and Save As dialogs and the question before a changed document is closed ("%1" is
// the document's name). Without them the English texts are shown.
#define AFX_IDS_OPENFILE 0xF000
#define AFX_IDS_SAVEFILE 0xF001
#define AFX_IDP_ASK_TO_SAVE 0xF103

struct AfxStringResource {
    UINT id;
    UINT length;
    const char* text;
};

// The window resources of a script. A resource is named by a number (name null) or by a string
// (compared without regard to case). Dialog positions and sizes are in dialog units.
struct AfxDialogItemResource {
    const char* className; // "Button", "Edit", "Static", "ListBox", "ComboBox", "ScrollBar", ...
    const char* text;
    int id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

struct AfxDialogResource {
    UINT id;
    const char* name;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const char* caption;
    const char* fontName;
    WORD fontSize;
    const char* menu; // the menu's name ("#n" for a number), or null
    const AfxDialogItemResource* items;
    UINT itemCount;
};

// A menu as one flat list: a pop-up (flags with 0x10) is followed by its items; flags 0x80 marks
// the last item of each level. Other flags are the MF_ state bits (grayed 0x1, checked 0x8,
// separator 0x800).
struct AfxMenuItemResource {
    UINT flags;
    UINT id;
    const char* text;
};

struct AfxMenuResource {
    UINT id;
    const char* name;
    const AfxMenuItemResource* items;
    UINT itemCount;
};

struct AfxAccelResource {
    BYTE fVirt; // FVIRTKEY 0x01, FSHIFT 0x04, FCONTROL 0x08, FALT 0x10
    WORD key;
    WORD cmd;
};

struct AfxAccelTableResource {
    UINT id;
    const char* name;
    const AfxAccelResource* entries;
    UINT count;
};

// BITMAP and ICON resources: the bytes of the file the script names.
struct AfxBinaryResource {
    UINT id;
    const char* name;
    const unsigned char* data;
    UINT size;
};

struct AfxToolBarResource {
    UINT id;
    const char* name;
    WORD width;
    WORD height;
    const UINT* ids; // 0 for a separator
    UINT count;
};

struct AfxVersionString {
    const char* key;
    const char* value;
};

struct AfxVersionResource {
    DWORD fileVersionMS, fileVersionLS;
    DWORD productVersionMS, productVersionLS;
    DWORD fileFlags, fileOS, fileType;
    const AfxVersionString* strings; // of the first StringFileInfo block
    UINT stringCount;
    DWORD translation; // language in the low word, code page in the high word
};

// A module's resources. Tables are sorted by id. Later versions append members; a reader uses
// a member only when cbSize shows the module was built with it.
struct AfxResourceTables {
    UINT cbSize;
    UINT version;
    const AfxStringResource* strings;
    UINT stringCount;
    // Since the window resources came.
    const AfxDialogResource* dialogs;
    UINT dialogCount;
    const AfxMenuResource* menus;
    UINT menuCount;
    const AfxAccelTableResource* accelerators;
    UINT acceleratorCount;
    const AfxBinaryResource* bitmaps;
    UINT bitmapCount;
    const AfxBinaryResource* icons;
    UINT iconCount;
    const AfxToolBarResource* toolbars;
    UINT toolbarCount;
    const AfxVersionResource* versionInfo; // null when the script has none
};

// True when a module's tables were built with the member m (the window resources).
#define AFX_TABLES_HAVE(pTables, m)                                                                \
    ((pTables)->cbSize >= offsetof(AfxResourceTables, m) + sizeof((pTables)->m))

extern "C" {
using AfxResourceTablesProc = const AfxResourceTables* (*)();
}

// Registers the tables of the module that holds the address moduleAddress (any function or
// object of that module) and withdraws them when the registration object goes.
class AfxResourceRegistration {
public:
    AfxResourceRegistration(const void* moduleAddress, const AfxResourceTables* pTables);
    ~AfxResourceRegistration();
    AfxResourceRegistration(const AfxResourceRegistration&) = delete;
    AfxResourceRegistration& operator=(const AfxResourceRegistration&) = delete;

private:
    const AfxResourceTables* m_pTables;
};

// The program's own module.
HINSTANCE AFXAPI AfxGetInstanceHandle();
// The module whose tables the class library reads (the program's unless a language module was
// set); null restores the program's.
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
// The module that holds an address, or null.
HINSTANCE AFXAPI AfxGetModuleOfAddress(const void* address);

// The tables of a module, or null when it has none.
const AfxResourceTables* AFXAPI AfxFindResourceTables(HINSTANCE hInstance);
// A string of a module's table, or null when missing; *pLength (when given) receives its length.
LPCSTR AFXAPI AfxFindStringResource(HINSTANCE hInstance, UINT nID, UINT* pLength = nullptr);

// A string of the current resource module or, when that module lacks it (or has it empty), of
// the program's own table: a language module may translate only part of the program. Null when
// neither has it.
LPCSTR AFXAPI AfxFindCurrentString(UINT nID, UINT* pLength = nullptr);

// Win32 LoadString: copies at most nBufferMax - 1 bytes of string uID and terminates; returns
// the bytes copied, 0 when the string is missing (or the buffer has no room). Asked of the
// current resource module, it falls back to the program's table (AfxFindCurrentString);
// AfxFindStringResource answers for one module alone.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax);
// The same from the current resource module, falling back to the program's (AfxFindCurrentString).
int AFXAPI AfxLoadString(UINT nIDS, LPSTR lpszBuf, UINT nMaxBuf = 256);
