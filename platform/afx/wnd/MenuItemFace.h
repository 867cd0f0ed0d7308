// How a menu item is drawn beyond its text: the default item of a menu in bold.
#pragma once

class wxMenuItem;

namespace afxwnd {

// Draws item in bold as its menu's default, or in the plain face again.
void ShowMenuItemAsDefault(wxMenuItem* item, bool isDefault);

} // namespace afxwnd
