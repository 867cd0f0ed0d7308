// What the file browser shows, apart from any window: the rows of the folder tree (the roots and
// the folders the user has opened, flattened in display order) and the sorted entries of one
// folder. Paths are POSIX paths; no operation here changes the process's current folder.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/Clock.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- the folder tree

struct CFSLTreeListEntry {
    int m_nDriveType = 0; // of a root: the volume's drive type; not used for folders
    CString m_strName;    // a root's whole path, else the folder's own name
    BOOL m_bSelected = FALSE;
    BOOL m_bHasSubfolders = FALSE;
    int m_nDepth = 0; // 0 for a root, one more than the parent for a folder

    // Name order without case (byte order breaks a tie, so the order is total).
    static int Compare(const CString& a, const CString& b);
};

// The tree flattened: every row is followed by its shown descendants, so the children of row r
// are the following rows one deeper, up to the first row that is not deeper than r.
class CFSLTreeList {
public:
    int GetSize() const { return static_cast<int>(m_rows.size()); }
    CFSLTreeListEntry& operator[](int i) { return m_rows[static_cast<size_t>(i)]; }
    const CFSLTreeListEntry& operator[](int i) const { return m_rows[static_cast<size_t>(i)]; }
    void Add(const CFSLTreeListEntry& e) { m_rows.push_back(e); }
    void RemoveAll() { m_rows.clear(); }

    // Puts entry at position i among its siblings in name order: i first moves back while the
    // row before it is a sibling whose name sorts after the new one. An i of 0 or less is 1
    // (nothing goes above the first root); into an empty list the entry is appended.
    int InsertSorted(int i, const CFSLTreeListEntry& entry);
    // One past the last row of row's subtree.
    int SubtreeEnd(int row) const;
    // True when row shows its children.
    bool IsExpanded(int row) const;
    // Removes the rows of row's subtree below it; false when it had none shown.
    bool Collapse(int row);
    // The whole POSIX path of a row: its root's path followed by the names of the folders on the
    // way, "/" between them; empty outside the list.
    CString GetEntryPath(int row) const;

private:
    std::vector<CFSLTreeListEntry> m_rows;
};

// The tree's roots: the file-system root, the home folder and the mounted volumes of the volume
// table, each once, in that order.
std::vector<CFSLTreeListEntry> BrowserRoots();

// The real sub-folders of a folder ("." and ".." are not), unsorted; false when the folder
// cannot be read.
bool ListSubfolders(const std::string& folder, std::vector<std::string>* names);
// True when the folder can be read and holds at least one real sub-folder.
bool HasSubfolder(const std::string& folder);

// The sub-folders of the folder at row inserted below it in name order, each with its
// sub-folder marker. false when the folder cannot be read; true (and nothing inserted) for a
// folder without sub-folders.
bool ExpandTreeRow(CFSLTreeList& list, int row);

// The paths of the selected rows in display order, leaving out rows inside the subtree of a
// row already taken: a folder dragged with its own sub-folder is dropped once.
std::vector<std::string> OuterSelectedPaths(const CFSLTreeList& list);

// Finds the row of path, expanding the folders on the way. The root is the one with the longest
// path that holds path; each further component is searched among the children of the row found
// so far (names match exactly: on this system "Docs" and "docs" are two folders). The row of
// the deepest component found, or -1 when not even a root holds the path. *complete tells
// whether every component was found.
int FindTreePath(CFSLTreeList& list, const CString& path, bool* complete = nullptr);

// ---- the entries of one folder

enum FSLSortMode {
    kSortByPosition = 0, // directory order
    kSortByName = 1,
    kSortByType = 2,
    kSortByDate = 3,
    kSortBySize = 4,
};

struct CFSLListEntry {
    BOOL m_bSelected = FALSE;
    CString m_strName;
    DWORD m_dwAttributes = 0;
    FILETIME m_ftCreation{};
    FILETIME m_ftLastWrite{};
    std::uint64_t m_nSize = 0; // 64-bit: files of 4 GiB and more keep their size

    bool IsFolder() const;
    // < 0 when this entry sorts before other in mode. In the name, type and date modes folders
    // come before files; by date the newest first; by size the largest first with folders ranked
    // above every file.
    int Compare(const CFSLListEntry& other, int mode) const;
    // The attribute letters "D", "H", "A", "S", "R" of the entry, in that order.
    CString AttributeLetters() const;
};

class CFSLList {
public:
    int m_nSortMode = kSortByName;

    int GetSize() const { return static_cast<int>(m_entries.size()); }
    CFSLListEntry& operator[](int i) { return m_entries[static_cast<size_t>(i)]; }
    const CFSLListEntry& operator[](int i) const { return m_entries[static_cast<size_t>(i)]; }
    void RemoveAll() { m_entries.clear(); }
    // Inserts entry after the last entry it does not sort before; entries that compare equal
    // keep their reading order. In directory order it is appended.
    void AddSorted(const CFSLListEntry& entry);

private:
    std::vector<CFSLListEntry> m_entries;
};

// Whether the list shows a name: a name that starts with a dot is hidden, "." and ".." with it.
bool IsListedName(const char* name);
// Reads the folder into list in its sort mode (emptied first); false when the folder cannot
// be read (the list stays empty).
bool ReadFolder(const std::string& folder, CFSLList& list);
// The entry of one path (a file or a folder, named as the path's last component); false when
// the path names nothing.
bool ReadEntry(const std::string& path, CFSLListEntry* entry);
// The folder that holds path ("/" for a name directly under the root); the root holds itself.
std::string ContainingFolder(const std::string& path);
// folder and name joined with one "/".
std::string JoinBrowserPath(const std::string& folder, const std::string& name);
