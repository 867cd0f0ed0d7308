// What both panes of the file browser answer alike: the browser's help topic and its font. The
// font is class-wide: a browser opens with the one chosen last (the settings keep it as text).
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

// The help topic of the file browser window.
constexpr DWORD_PTR kBrowserHelpContext = 0x2000B;
void ShowBrowserHelp();

// The panes' font: Arial, 12 pixels, until one is chosen.
const LOGFONT& GetBrowserFont();
void SetBrowserFont(const LOGFONT& font);
// The font as the settings keep it: "face;height;weight;italic" (height in pixels, negative for
// the character height). Parse answers false, and leaves out untouched, for a text that is no
// such font (empty, damaged, an unreasonable size or weight, a face longer than LOGFONT takes).
CString FormatBrowserFont(const LOGFONT& font);
bool ParseBrowserFont(const CString& text, LOGFONT* out);

// The font dialog, opened from a browser pane with the font the pane shows; on OK the font becomes
// the browser font and both panes of the pane's window take it. TRUE when one was chosen.
BOOL ChooseBrowserFont(CWnd* pane, const LOGFONT& shown);
