// How the toolkit's widgets fit the rectangles the program gives them: the label of a push
// button, check box or radio button, and a window with scroll bars.
#pragma once

#include <wx/gdicmn.h>

#include <string_view>

class wxWindow;

namespace afxwnd {

// Lets the button's label end in an ellipsis where the button is narrower than the label, as the
// system clips it, instead of the toolkit asking for the label's whole width.
void LetButtonLabelShrink(wxWindow* button);

// Whether a label is of marks alone, such as a browse button's "...": it says the same in an
// ellipsis, so its button may be narrower than it without the label being cut.
bool IsLabelOfMarks(std::string_view text);

// Whether the label of a push button, check box or radio button is cut short (the button is
// narrower than its whole label asks, so the label ends in the ellipsis); false for a label of
// marks alone, whose ellipsis says the same, and for any other window.
bool IsButtonLabelCut(wxWindow* button);

// The room a push button takes beside its label's text (its border and padding under the theme),
// in pixels: a button is as wide as its label's text extent and this, or its label is cut.
int PushButtonLabelRoom();

// The same for a check box or radio button: its mark and the gap before the label.
int CheckButtonLabelRoom();

// Whether the toolkit knows where the window is on the screen: only once its top-level window has
// been shown (realized); before, it cannot map a point and says so on the terminal.
bool KnowsScreenPlace(const wxWindow* window);

// The smallest size the toolkit can lay out a window with scroll bars in (the room of its scroll
// bars); 0x0 for any other window.
wxSize ScrollBarRoom(wxWindow* window);

} // namespace afxwnd
