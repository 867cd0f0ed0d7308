// What the file browser's panes share beyond drags: the Properties of their selection (the
// totals of the files and folders, in "File-Info" for a single item and "File/Folder Info" for
// several) and their context menus.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

#include <string>
#include <vector>

struct BrowserItem {
    std::string path;
    bool root = false; // a root of the folder tree: never shown as a single item
};

// Counts the items (an item whose statistics cannot be taken is left out, after the user has
// been told) and shows the totals over parent. One counted item that is not a root opens
// File-Info with its own data; otherwise File/Folder Info with the folders that hold the items,
// or listFolder when it is given. Nothing opens when no item was counted.
void ShowBrowserProperties(CWnd* parent, const std::vector<BrowserItem>& items,
                           const std::string& listFolder);

// A context menu of commands (id and the string id of its text) at the screen point; the chosen
// command goes to the main window as a menu command does, so that it reaches the active pane
// and its frame.
void ShowBrowserMenu(CWnd* pane, CPoint screen, const std::vector<std::pair<UINT, UINT>>& items);
