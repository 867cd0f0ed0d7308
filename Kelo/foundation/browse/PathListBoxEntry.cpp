#include "Kelo/foundation/browse/PathListBoxEntry.h"

#include "Kelo/foundation/browse/PathHelpers.h"
#include "base/ItemArray.h"
#include "platform/win32/Volume.h"

#include <deque>

int CPathListBoxEntry::Compare(const CPathListBoxEntry& other) const {
    if (m_nDepth != other.m_nDepth)
        return m_nDepth < other.m_nDepth ? -1 : 1;
    return m_strPath.CompareNoCase(other.m_strPath);
}

namespace {

bool EntryHasDrive(const CString& path) {
    return path.GetLength() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

int DepthOf(const CString& path) {
    int namePos = 0;
    int depth = 0;
    GetPathDepth(&namePos, &depth, path);
    return depth;
}

// A place in the sorted array for an entry kept elsewhere: the array holds plain records only.
struct EntryRef {
    const CPathListBoxEntry* p = nullptr;
    bool operator<(const EntryRef& other) const { return *p < *other.p; }
    bool operator>(const EntryRef& other) const { return *p > *other.p; }
    bool operator>=(const EntryRef& other) const { return *p >= *other.p; }
};

} // namespace

BOOL SetCurrentPath(LPCTSTR path) {
    CString s(path);
    if (EntryHasDrive(s)) {
        if (GetDriveType(s.Left(2) + "\\") == DRIVE_NO_ROOT_DIR)
            return FALSE;
        return SetCurrentDirectory(s);
    }
    // A POSIX path is rooted at "/", the drive it always has.
    if (!s.IsEmpty() && s[0] == '/')
        return SetCurrentDirectory(s);
    return FALSE;
}

int ListPathEntries(LPCTSTR path, std::vector<CPathListBoxEntry>& entries) {
    entries.clear();
    CString remembered;
    GetCurrentFolder(remembered);

    CString p(path);
    const bool posix = !p.IsEmpty() && p[0] == '/';
    const char separator = posix ? '/' : '\\';
    if (p.IsEmpty() || !IsPathSeparator(p[p.GetLength() - 1]))
        p += separator;

    std::deque<CPathListBoxEntry> found;
    CSortedItemArray<EntryRef> subfolders;
    int pos = 0;
    for (;;) {
        // The next folder ends at the next separator; the root "/" of a POSIX path is a folder
        // of its own, as "C:\" is of a drive path.
        int end = pos;
        while (end < p.GetLength() && !IsPathSeparator(p[end]))
            ++end;
        if (posix && pos == 0 && (p.GetLength() == 1 || !IsPathSeparator(p[1])))
            end = 0;
        else if (end >= p.GetLength() || end == pos)
            break; // no further folder, or an empty one such as in a network path
        pos = end + 1;
        const CString prefix = p.Left(pos);
        if (!SetCurrentPath(prefix)) {
            SetCurrentFolder(remembered);
            return 0;
        }
        entries.emplace_back(prefix, DepthOf(prefix));
        if (pos < p.GetLength())
            continue;

        // The whole path is listed and is the current folder: its subfolders follow.
        WIN32_FIND_DATA data;
        HANDLE hSearch = FindFirstFolder("*.*", &data);
        if (hSearch == INVALID_HANDLE_VALUE)
            break;
        do {
            CString sub = prefix + data.cFileName + separator;
            found.emplace_back(sub, DepthOf(sub));
            if (!subfolders.Add(EntryRef{&found.back()}))
                break;
        } while (FindNextFolder(hSearch, &data));
        FindClose(hSearch);
    }

    SetCurrentFolder(remembered);
    if (subfolders.GetSize() > 1)
        subfolders.Sort(0, subfolders.GetSize() - 1);
    for (int i = 0; i < subfolders.GetSize(); ++i)
        entries.push_back(*subfolders.GetAt(i).p);
    return 1;
}
