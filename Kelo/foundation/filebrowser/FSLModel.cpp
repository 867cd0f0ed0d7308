#include "Kelo/foundation/filebrowser/FSLModel.h"

#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/HomeFolder.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Calls visit(findData) for every name the folder lists; false when it cannot be read.
template <typename Visit> bool ForEachName(const std::string& folder, Visit visit) {
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(LiteralPath(JoinBrowserPath(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND; // an empty folder
    do {
        visit(found);
    } while (FindNextFile(search, &found));
    FindClose(search);
    return true;
}

bool IsRealSubfolder(const WIN32_FIND_DATA& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0;
}

std::string Extension(const CString& name) {
    const std::string s = name.Str();
    const size_t dot = s.rfind('.');
    return dot == std::string::npos ? std::string() : s.substr(dot);
}

// "/a/b/" and "/a/b" are one folder; "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// True when folder is root or lies below it.
bool Holds(const std::string& root, const std::string& path) {
    if (root == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

} // namespace

std::string JoinBrowserPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// ---- the folder tree

int CFSLTreeListEntry::Compare(const CString& a, const CString& b) {
    if (const int c = strcasecmp(a.Str().c_str(), b.Str().c_str()); c != 0)
        return c;
    return std::strcmp(a.Str().c_str(), b.Str().c_str());
}

int CFSLTreeList::InsertSorted(int i, const CFSLTreeListEntry& entry) {
    if (m_rows.empty()) {
        m_rows.push_back(entry);
        return 0;
    }
    i = std::clamp(i, 1, GetSize());
    while (i > 1 && (*this)[i - 1].m_nDepth == entry.m_nDepth &&
           CFSLTreeListEntry::Compare((*this)[i - 1].m_strName, entry.m_strName) > 0)
        --i;
    m_rows.insert(m_rows.begin() + i, entry);
    return i;
}

int CFSLTreeList::SubtreeEnd(int row) const {
    if (row < 0 || row >= GetSize())
        return row;
    int end = row + 1;
    while (end < GetSize() && (*this)[end].m_nDepth > (*this)[row].m_nDepth)
        ++end;
    return end;
}

bool CFSLTreeList::IsExpanded(int row) const {
    return row >= 0 && row + 1 < GetSize() && (*this)[row + 1].m_nDepth > (*this)[row].m_nDepth;
}

bool CFSLTreeList::Collapse(int row) {
    if (!IsExpanded(row))
        return false;
    m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + SubtreeEnd(row));
    return true;
}

CString CFSLTreeList::GetEntryPath(int row) const {
    if (row < 0 || row >= GetSize())
        return CString();
    std::string path = (*this)[row].m_strName.Str();
    int depth = (*this)[row].m_nDepth;
    for (int r = row - 1; r >= 0 && depth > 0; --r) {
        if ((*this)[r].m_nDepth >= depth)
            continue;
        depth = (*this)[r].m_nDepth;
        path = JoinBrowserPath((*this)[r].m_strName.Str(), path);
    }
    return CString(path.c_str());
}

std::vector<CFSLTreeListEntry> BrowserRoots() {
    std::vector<CFSLTreeListEntry> roots;
    auto add = [&](const std::string& path, int type) {
        if (path.empty() || path[0] != '/')
            return;
        const std::string p = WithoutTrailingSlash(path);
        for (const CFSLTreeListEntry& r : roots)
            if (r.m_strName.Str() == p)
                return;
        CFSLTreeListEntry e;
        e.m_nDriveType = type;
        e.m_strName = p.c_str();
        e.m_bHasSubfolders = TRUE; // a root always shows its marker, even when empty
        roots.push_back(e);
    };
    add("/", DRIVE_FIXED);
    add(GetHomeFolder(), DRIVE_FIXED);
    for (const VolumeEntry& v : GetVolumeTable())
        add(v.mountPoint, static_cast<int>(v.driveType));
    return roots;
}

bool ListSubfolders(const std::string& folder, std::vector<std::string>* names) {
    return ForEachName(folder, [&](const WIN32_FIND_DATA& found) {
        if (IsRealSubfolder(found))
            names->push_back(found.cFileName);
    });
}

bool HasSubfolder(const std::string& folder) {
    bool any = false;
    ForEachName(folder, [&](const WIN32_FIND_DATA& found) { any = any || IsRealSubfolder(found); });
    return any;
}

bool ExpandTreeRow(CFSLTreeList& list, int row) {
    if (row < 0 || row >= list.GetSize())
        return false;
    const std::string path = list.GetEntryPath(row).Str();
    std::vector<std::string> names;
    if (!ListSubfolders(path, &names))
        return false;
    const int depth = list[row].m_nDepth + 1;
    int at = row + 1;
    for (const std::string& name : names) {
        CFSLTreeListEntry e;
        e.m_strName = name.c_str();
        e.m_nDepth = depth;
        e.m_bHasSubfolders = HasSubfolder(JoinBrowserPath(path, name)) ? TRUE : FALSE;
        list.InsertSorted(at, e);
        ++at;
    }
    return true;
}

std::vector<std::string> OuterSelectedPaths(const CFSLTreeList& list) {
    std::vector<std::string> paths;
    for (int row = 0; row < list.GetSize();) {
        if (list[row].m_bSelected) {
            paths.push_back(list.GetEntryPath(row).Str());
            row = list.SubtreeEnd(row); // what lies inside goes with it
        } else {
            ++row;
        }
    }
    return paths;
}

int FindTreePath(CFSLTreeList& list, const CString& pathText, bool* complete) {
    if (complete)
        *complete = false;
    const std::string path = WithoutTrailingSlash(pathText.Str());
    int found = -1;
    size_t rootLength = 0;
    for (int r = 0; r < list.GetSize(); ++r) {
        const std::string root = list[r].m_strName.Str();
        if (list[r].m_nDepth == 0 && Holds(root, path) && (found < 0 || root.size() > rootLength)) {
            found = r;
            rootLength = root.size();
        }
    }
    if (found < 0)
        return -1;
    std::vector<std::string> components;
    for (size_t at = rootLength; at < path.size();) {
        const size_t next = path.find('/', at);
        const std::string c =
            path.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!c.empty())
            components.push_back(c);
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    for (const std::string& c : components) {
        if (!list.IsExpanded(found) && !ExpandTreeRow(list, found))
            return found;
        int match = -1;
        const int depth = list[found].m_nDepth + 1;
        for (int r = found + 1; r < list.SubtreeEnd(found); ++r)
            if (list[r].m_nDepth == depth && list[r].m_strName.Str() == c) {
                match = r;
                break;
            }
        if (match < 0)
            return found;
        found = match;
    }
    if (complete)
        *complete = true;
    return found;
}

// ---- the entries of one folder

bool CFSLListEntry::IsFolder() const {
    return (m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int CFSLListEntry::Compare(const CFSLListEntry& other, int mode) const {
    if (mode == kSortByName || mode == kSortByType || mode == kSortByDate) {
        if (IsFolder() != other.IsFolder())
            return IsFolder() ? -1 : 0;
    }
    switch (mode) {
    case kSortByName:
        return strcasecmp(m_strName.Str().c_str(), other.m_strName.Str().c_str()) < 0 ? -1 : 0;
    case kSortByType: {
        const int c = strcasecmp(Extension(m_strName).c_str(), Extension(other.m_strName).c_str());
        if (c != 0)
            return c < 0 ? -1 : 0;
        return strcasecmp(m_strName.Str().c_str(), other.m_strName.Str().c_str()) < 0 ? -1 : 0;
    }
    case kSortByDate:
        return CompareFileTime(&other.m_ftLastWrite, &m_ftLastWrite);
    case kSortBySize: {
        // Folders all rank above every file; larger files come first.
        if (IsFolder() || other.IsFolder())
            return IsFolder() && !other.IsFolder() ? -1 : 0;
        return m_nSize > other.m_nSize ? -1 : 0;
    }
    default:
        return 0;
    }
}

CString CFSLListEntry::AttributeLetters() const {
    std::string s;
    if (m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY)
        s += 'D';
    if (m_dwAttributes & FILE_ATTRIBUTE_HIDDEN)
        s += 'H';
    if (m_dwAttributes & FILE_ATTRIBUTE_ARCHIVE)
        s += 'A';
    if (m_dwAttributes & FILE_ATTRIBUTE_SYSTEM)
        s += 'S';
    if (m_dwAttributes & FILE_ATTRIBUTE_READONLY)
        s += 'R';
    return CString(s.c_str());
}

void CFSLList::AddSorted(const CFSLListEntry& entry) {
    if (m_nSortMode == kSortByPosition || m_entries.empty()) {
        m_entries.push_back(entry);
        return;
    }
    size_t at = m_entries.size();
    while (at > 0 && entry.Compare(m_entries[at - 1], m_nSortMode) < 0)
        --at;
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

bool IsListedName(const char* name) {
    return name && name[0] != 0 && name[0] != '.';
}

namespace {
CFSLListEntry EntryOf(const WIN32_FIND_DATA& found) {
    CFSLListEntry e;
    e.m_strName = found.cFileName;
    e.m_dwAttributes = found.dwFileAttributes;
    e.m_ftCreation = found.ftCreationTime;
    e.m_ftLastWrite = found.ftLastWriteTime;
    e.m_nSize = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    return e;
}
} // namespace

bool ReadEntry(const std::string& path, CFSLListEntry* entry) {
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(LiteralPath(WithoutTrailingSlash(path)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    *entry = EntryOf(found);
    return true;
}

std::string ContainingFolder(const std::string& path) {
    const std::string p = WithoutTrailingSlash(path);
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return p;
    return slash == 0 ? "/" : p.substr(0, slash);
}

bool ReadFolder(const std::string& folder, CFSLList& list) {
    list.RemoveAll();
    return ForEachName(folder, [&](const WIN32_FIND_DATA& found) {
        if (!IsListedName(found.cFileName))
            return;
        list.AddSorted(EntryOf(found));
    });
}
