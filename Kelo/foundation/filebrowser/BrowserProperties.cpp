/*
 * Adds up sizes and counts over a list of paths, shows them in one of two modal dialogs, and puts
 * up the panes' popup menu. ShowBrowserProperties measures the items first, with a status message
 * meanwhile, and picks the dialog by how many could be measured. ShowBrowserMenu leaves the chosen
 * command to the main window.
 */
#include "Kelo/foundation/filebrowser/BrowserProperties.h"

#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/filebrowser/FSLModel.h"
#include "Kelo/foundation/filebrowser/FileBrowserResource.h"
#include "Kelo/foundation/filebrowser/FileInfoDialogs.h"
#include "Kelo/foundation/ui/PathStatistics.h"
#include "platform/win32/FileApi.h"

#include <algorithm>

namespace {

void SetStatus(UINT id) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(id);
}

CString TimeText(const FILETIME& time) {
    CString text;
    FormatFileTime(&time, text);
    return text;
}

} // namespace

void ShowBrowserProperties(CWnd* parent, const std::vector<BrowserItem>& items,
                           const std::string& listFolder) {
    SetStatus(IDS_FSL_CALCULATING);
    LONGLONG bytes = 0, onDisc = 0;
    int files = 0, folders = 0;
    std::vector<const BrowserItem*> counted;
    std::vector<std::string> holders;
    for (const BrowserItem& item : items) {
        LONGLONG b = 0, d = 0;
        int f = 0, g = 0;
        // A result other than 0 keeps the item out of the totals, counted and holders alike. If
        // two of three items fail, the third is treated as a single item.
        if (GetPathStatistics(item.path.c_str(), &b, &d, &f, &g) != 0)
            continue;
        bytes += b;
        onDisc += d;
        files += f;
        folders += g;
        counted.push_back(&item);
        // A root stands for itself, other items for the folder around them. The search keeps each
        // holder once, in the order first met.
        const std::string holder = item.root ? item.path : ContainingFolder(item.path);
        if (std::find(holders.begin(), holders.end(), holder) == holders.end())
            holders.push_back(holder);
    }
    SetStatus(AFX_IDS_IDLEMESSAGE);
    if (counted.empty())
        return;
    // long is 64 bits wide here: totals of 4 GiB and more keep every digit.
    static_assert(sizeof(long) >= 8);
    // Disc space is passed in whole kilobytes, rounded down, and the size in bytes: 10239 bytes on
    // disc become 9.
    const CString size = FormatSizeKB(static_cast<long>(onDisc / 1024), static_cast<long>(bytes));
    const CString contents = FormatFileFolderCount(files, folders);
    CFSLListEntry entry;
    // ReadEntry is tried last, for a single item that is no root; if it fails, the dialog with the
    // totals opens instead.
    if (counted.size() == 1 && !counted[0]->root && ReadEntry(counted[0]->path, &entry)) {
        CDlgFileInfo dialog(parent);
        dialog.m_strName = entry.m_strName;
        dialog.m_strPath = ContainingFolder(counted[0]->path).c_str();
        dialog.m_strSize = size;
        dialog.m_strContents = contents;
        dialog.m_strCreated = TimeText(entry.m_ftCreation);
        dialog.m_strChanged = TimeText(entry.m_ftLastWrite);
        dialog.m_bReadOnly = (entry.m_dwAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        dialog.m_bArchive = (entry.m_dwAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
        dialog.m_bHidden = (entry.m_dwAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        dialog.m_bSystem = (entry.m_dwAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
        dialog.m_strIconPath = counted[0]->path.c_str();
        dialog.DoModal();
        return;
    }
    CDlgFileFolderInfo dialog(parent);
    dialog.m_strContents = contents;
    dialog.m_strSize = size;
    std::string path = listFolder;
    // Only without a given folder are the holders listed, joined by a comma and a space.
    if (path.empty())
        for (const std::string& holder : holders)
            path += (path.empty() ? "" : ", ") + holder;
    dialog.m_strPath = path.c_str();
    dialog.DoModal();
}

void ShowBrowserMenu(CWnd* pane, CPoint screen, const std::vector<std::pair<UINT, UINT>>& items) {
    CWnd* owner = AfxGetMainWnd();
    if (owner == nullptr || items.empty())
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (const auto& [id, text] : items) {
        CString label;
        label.LoadString(text);
        menu.AppendMenu(MF_STRING, id, label);
    }
    (void)pane;
    // Without TPM_RETURNCMD the choice reaches owner as WM_COMMAND; TPM_RIGHTBUTTON lets either
    // mouse button pick an entry.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, owner);
}
