/*
 * Implements a folder item that owns the children added to it and lets callers walk them one at a
 * time. The walk has one cursor, kept in the folder itself: GetFirstChild sets it to 0 and
 * GetNextChild moves it on, so a folder supports one walk at a time. GetTreeSize therefore copies
 * the children out first, then adds file sizes and descends into the rest.
 */
#include "items/CompDirItem.h"

#include <new>
#include <vector>

CCompItemList::~CCompItemList() {
    for (int i = 0; i < GetSize(); ++i)
        delete static_cast<CIsoItem*>(GetAt(i));
    RemoveAll();
}

CCompDirItem::CCompDirItem() {
    GetSystemTimeAsFileTime(&m_time);
}

// A copy is a new item: it is stamped with now like any other.
CCompDirItem::CCompDirItem(const CCompDirItem& other)
    : CItemKind(), CIsoFileItem(), CIsoItem(), CCompItemList(), m_nextFile(other.m_nextFile),
      m_name(other.m_name), m_location(other.m_location), m_discBlock(other.m_discBlock),
      m_spare(other.m_spare) {
    GetSystemTimeAsFileTime(&m_time);
}

CCompDirItem::~CCompDirItem() = default;

CIsoItem* CCompDirItem::Clone() {
    return new (std::nothrow) CCompDirItem(*this);
}

CIsoItem* CCompDirItem::GetFirstChild() {
    m_childCursor = 0;
    if (CCompItemList::GetSize() == 0)
        return nullptr;
    return GetAt(0);
}

// The argument is ignored; the cursor alone decides. With two children it goes from 0 to 1, then 2
// is past the end, and -1 keeps the answer null until GetFirstChild starts over.
CIsoItem* CCompDirItem::GetNextChild(CIsoItem* /*child*/) {
    if (m_childCursor < 0)
        return nullptr;
    ++m_childCursor;
    if (m_childCursor >= CCompItemList::GetSize()) {
        m_childCursor = -1;
        return nullptr;
    }
    return GetAt(m_childCursor);
}

CIsoName* CCompDirItem::GetName(int /*kind*/) {
    return nullptr;
}

int CCompDirItem::GetDate(ISOTM* date) {
    SYSTEMTIME t{};
    if (!date)
        return 0;
    *date = ISOTM{};
    if (!FileTimeToSystemTime(&m_time, &t)) {
        // Month -1 marks a time that could not be converted; the other fields stay zero.
        date->tm_mon = -1;
        return 0;
    }
    date->tm_sec = t.wSecond;
    date->tm_min = t.wMinute;
    date->tm_hour = t.wHour;
    date->tm_mday = t.wDay;
    // Months count from 0 and years from 1900: December 1999 becomes 11 and 99.
    date->tm_mon = t.wMonth - 1;
    date->tm_year = t.wYear - 1900;
    date->tm_wday = t.wDayOfWeek;
    return date->tm_year;
}

int CCompDirItem::GetTreeSize(CIsoItem* folder, int* size) {
    if (!folder)
        return -1;
    int count = folder->GetChildCount();
    CIsoItem* child = folder->GetFirstChild();
    // The child cursor is single: collect the children before walking into any of them.
    std::vector<CIsoItem*> children;
    for (int i = 0; child && i < count; ++i) {
        children.push_back(child);
        child = folder->GetNextChild(child);
    }
    for (CIsoItem* c : children) {
        if (CIsoFileItem* file = c->GetFileItem()) {
            *size += file->GetSize();
            continue;
        }
        if (int result = GetTreeSize(c, size))
            return result;
    }
    return 0;
}
