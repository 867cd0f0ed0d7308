// The pointer the screen shows while a window of the program holds the mouse.
#pragma once

class wxCursor;
class wxWindow;

namespace afxwnd {

// Shows cursor on the screen for as long as captured holds the mouse; an empty cursor gives the
// window's own pointer back. The window hears every move of the mouse meanwhile, not hints. Does
// nothing when captured does not hold the mouse.
void ShowCursorWhileCaptured(wxWindow* captured, const wxCursor& cursor);

} // namespace afxwnd
