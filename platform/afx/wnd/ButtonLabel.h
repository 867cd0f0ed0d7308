// How the label of a push button, check box or radio button fits its rectangle.
#pragma once

class wxWindow;

namespace afxwnd {

// Lets the button's label end in an ellipsis where the button is narrower than the label, as the
// system clips it, instead of the toolkit asking for the label's whole width.
void LetButtonLabelShrink(wxWindow* button);

} // namespace afxwnd
