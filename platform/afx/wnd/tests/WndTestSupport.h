// Test support of the window layer: the test application, dialog templates built in code, and
// reading pixels back from memory DCs.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

#include <initializer_list>
#include <string>

namespace wndtest {

// One control line of a template: class, text, id, style, position and size in dialog units.
struct Item {
    const char* cls;
    const char* text;
    int id;
    DWORD style;
    short x, y, cx, cy;
};

// Registers a dialog template under a numeric id for the rest of the run.
void RegisterDialog(UINT id, const char* caption, short cx, short cy,
                    std::initializer_list<Item> items,
                    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);

// A frame of the given title and place, shown and active, with pad made as a child over its whole
// client area (the window a test clicks into); nullptr when either could not be made or shown.
CFrameWnd* ShowFrameWithPad(const char* title, const CRect& place, CWnd& pad);

// The colour of a pixel of a memory DC's bitmap.
COLORREF PixelAt(CDC& dc, int x, int y);

} // namespace wndtest
