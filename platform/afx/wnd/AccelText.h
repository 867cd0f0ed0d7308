// Accelerator texts of menu items. A menu item's text may name its keys after a tab
// ("&Open...\tCtrl+O"), in the language of the resource module it came from ("Ö&ffnen...\tStrg+O").
// The text is only a label: the keys themselves come from the accelerator table. The toolkit,
// though, reads the label and binds the keys it names, and it knows only its own English key
// names; an unknown modifier is dropped, so "Strg+O" became a plain O that opened the Open dialog
// while the user typed. The label is therefore read here with the key names of every language we
// ship and handed to the toolkit in its own names, and a label that names no key combination a
// menu may own (an unknown name, or a bare character, which would swallow typing) shows no keys.
#pragma once

#include <wx/string.h>

namespace afxwnd {

// The keys of an accelerator label ("Strg+Umschalt+Entf") in the toolkit's names
// ("Ctrl+Shift+Del"), or an empty string when the label names no usable keys.
wxString AccelKeysForWx(const wxString& keys);

// A menu item's text for the toolkit: the label before the tab as it is, the keys after it in
// the toolkit's names, or the label alone when its keys are not usable.
wxString MenuItemTextForWx(const wxString& text);

} // namespace afxwnd
