// The window resources of a module: dialog templates, menus, accelerator tables, bitmaps, icons,
// tool bars and version information. They come from the module's compiled resource script or are
// registered in code (AfxRegister...). Lookups search the current resource module first, then
// the program's own module, as the class library does; a lookup that names the current resource
// module falls back to the program's too, so that a partly translated language module never
// leaves a resource missing.
//
// Dialog templates keep the units of the script: positions and sizes in dialog units, which the
// window layer turns into pixels with the dialog font's base units.
#pragma once

#include "platform/afx/Resources.h"
#include "platform/afx/wnd/WinUser.h"

#include <string>
#include <vector>

// One control of a dialog template. className is the window class: "Button", "Edit", "Static",
// "ListBox", "ComboBox", "ScrollBar", "SysListView32", "SysTreeView32", "msctls_progress32",
// "SysTabControl32" (or a registered custom class).
struct AfxDialogItem {
    std::string className;
    std::string text;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
};

struct AfxDialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string fontName;
    WORD fontSize = 8;
    std::string menu;
    std::vector<AfxDialogItem> items;
    // How much wider than their dialog units the labels of the font on screen need the controls
    // (1 to 2); 0 until first measured.
    mutable double widthScale = 0;
};

struct AfxMenuItem {
    UINT flags = 0; // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, ...
    UINT id = 0;
    std::string text;
    std::vector<AfxMenuItem> children; // of a pop-up
};
struct AfxMenuTemplate {
    std::vector<AfxMenuItem> items;
};

#define FVIRTKEY 0x01
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
struct AfxAccelEntry {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

struct AfxToolBarTemplate {
    WORD width = 16;
    WORD height = 15;
    std::vector<UINT> ids; // 0 = separator
};

// A resource name: MAKEINTRESOURCE(id) or a string. Equal when both ids or both strings are equal
// (strings case-insensitively).
std::string AfxResourceKey(LPCSTR lpszName);

// Registration in code (a test or a module without a script); the template is copied.
void AFXAPI AfxRegisterDialogTemplate(HINSTANCE hInst, LPCSTR lpszName,
                                      const AfxDialogTemplate& tmpl);
void AFXAPI AfxRegisterMenuTemplate(HINSTANCE hInst, LPCSTR lpszName, const AfxMenuTemplate& tmpl);
void AFXAPI AfxRegisterAccelerators(HINSTANCE hInst, LPCSTR lpszName,
                                    const std::vector<AfxAccelEntry>& table);
// Bitmap and icon files (.bmp, .ico, .png bytes) as the script references them.
void AFXAPI AfxRegisterBitmapResource(HINSTANCE hInst, LPCSTR lpszName,
                                      std::vector<BYTE> fileBytes);
void AFXAPI AfxRegisterIconResource(HINSTANCE hInst, LPCSTR lpszName, std::vector<BYTE> fileBytes);
void AFXAPI AfxRegisterToolBarTemplate(HINSTANCE hInst, LPCSTR lpszName,
                                       const AfxToolBarTemplate& tmpl);

// Lookups (null when missing). With a null hInst (or the current resource module's) the current
// resource module, then the program's.
const AfxDialogTemplate* AFXAPI AfxFindDialogTemplate(HINSTANCE hInst, LPCSTR lpszName);
const AfxMenuTemplate* AFXAPI AfxFindMenuTemplate(HINSTANCE hInst, LPCSTR lpszName);
const std::vector<AfxAccelEntry>* AFXAPI AfxFindAccelerators(HINSTANCE hInst, LPCSTR lpszName);
const std::vector<BYTE>* AFXAPI AfxFindBitmapResource(HINSTANCE hInst, LPCSTR lpszName);
const std::vector<BYTE>* AFXAPI AfxFindIconResource(HINSTANCE hInst, LPCSTR lpszName);
const AfxToolBarTemplate* AFXAPI AfxFindToolBarTemplate(HINSTANCE hInst, LPCSTR lpszName);

// Bitmap and icon handles from the resources.
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName);
