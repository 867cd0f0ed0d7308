#include "Kelo/compilations/iso/IsoListEntry.h"

#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoEntryVisitor.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "base/ObjectPool.h"
#include "base/WinPFile.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNCREATE(CIsoListEntry, CObject)

namespace {

// Never destroyed: an entry may be freed as late as the end of the process.
CObjectPool& EntryPool() {
    static CObjectPool* const pool = new CObjectPool(sizeof(CIsoListEntry));
    return *pool;
}

} // namespace

void* CIsoListEntry::operator new(std::size_t bytes) {
    return bytes == sizeof(CIsoListEntry) ? EntryPool().Allocate() : ::operator new(bytes);
}

void CIsoListEntry::operator delete(void* entry, std::size_t bytes) {
    if (bytes == sizeof(CIsoListEntry))
        EntryPool().Free(entry);
    else
        ::operator delete(entry);
}

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSeconds1601To1970 = 11644473600LL;

std::uint64_t Ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The extension of a name: from its last dot on, empty without one.
const char* ExtensionOf(const CString& name) {
    const int dot = name.ReverseFind('.');
    return dot < 0 ? "" : static_cast<LPCSTR>(name) + dot;
}

void StoreTime(CArchive& ar, const FILETIME& time) {
    ar << time.dwLowDateTime << time.dwHighDateTime;
}

void LoadTime(CArchive& ar, FILETIME& time) {
    ar >> time.dwLowDateTime >> time.dwHighDateTime;
}

} // namespace

namespace {
std::function<FILETIME()>& TestClock() {
    static std::function<FILETIME()> clock;
    return clock;
}
} // namespace

void SetIsoClockForTesting(std::function<FILETIME()> now) {
    TestClock() = std::move(now);
}

FILETIME NowFileTime() {
    if (TestClock())
        return TestClock()();
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return now;
}

std::int64_t FileTimeSeconds(const FILETIME& time) {
    return static_cast<std::int64_t>(Ticks(time) / kTicksPerSecond) - kSeconds1601To1970;
}

FILETIME FileTimeOfSeconds(std::int64_t seconds) {
    const std::int64_t since1601 = std::max<std::int64_t>(0, seconds + kSeconds1601To1970);
    const auto ticks = static_cast<std::uint64_t>(since1601) * kTicksPerSecond;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

ISOTM CalendarOfSeconds(std::int64_t seconds) {
    // Days from 1970 to the civil date (proleptic Gregorian), valid far beyond 2038 and before
    // 1970 alike.
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    ISOTM tm{};
    tm.tm_hour = static_cast<int>(rest / 3600);
    tm.tm_min = static_cast<int>(rest % 3600 / 60);
    tm.tm_sec = static_cast<int>(rest % 60);
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_year = static_cast<int>(year - 1900);
    static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    tm.tm_yday = kBefore[month - 1] + static_cast<int>(day) - 1 + (leap && month > 2 ? 1 : 0);
    return tm;
}

CIsoListEntry::CIsoListEntry() : m_ftAdded(NowFileTime()) {}

CIsoListEntry::CIsoListEntry(CIsoDoc* doc) : m_ftAdded(NowFileTime()), m_pDoc(doc) {}

CIsoListEntry::CIsoListEntry(CIsoDoc* doc, CPathTreeNode* folder, const WIN32_FIND_DATA& found)
    : m_ftAdded(NowFileTime()),
      m_nSize((static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow),
      m_pSourceFolder(folder), m_strLongName(found.cFileName), m_pDoc(doc),
      m_dwAttributes(found.dwFileAttributes) {
    FileTimeToLocalFileTime(&found.ftCreationTime, &m_ftCreation);
    FileTimeToLocalFileTime(&found.ftLastWriteTime, &m_ftWrite);
}

CIsoListEntry::~CIsoListEntry() = default;

int CIsoListEntry::GetChildCount() {
    return m_pChildren ? m_pChildren->GetSize() : 0;
}

CIsoItem* CIsoListEntry::GetFirstChild() {
    m_nCursor = -1;
    if (!m_pChildren || m_pChildren->GetSize() == 0)
        return nullptr;
    m_nCursor = 0;
    return m_pChildren->GetEntry(0);
}

CIsoItem* CIsoListEntry::GetNextChild(CIsoItem* child) {
    if (!m_pChildren || !child)
        return nullptr;
    const int count = m_pChildren->GetSize();
    int at = m_nCursor;
    if (at < 0 || at >= count || static_cast<CIsoItem*>(m_pChildren->GetEntry(at)) != child)
        at = m_pChildren->IndexOfItem(child);
    if (at < 0)
        return nullptr;
    m_nCursor = at + 1;
    if (m_nCursor >= count)
        return nullptr;
    return m_pChildren->GetEntry(m_nCursor);
}

CIsoName* CIsoListEntry::GetName(int kind) {
    if (kind == kIsoNameIso)
        return &m_isoName;
    if (kind == kIsoNameJoliet)
        return &m_jolietName;
    return nullptr;
}

int CIsoListEntry::GetDate(ISOTM* date) {
    const int mode = m_pDoc ? m_pDoc->GetSettings().m_nFileDateMode : kDateOfFile;
    switch (mode) {
    case kDateOfFile:
        *date = CalendarOfSeconds(FileTimeSeconds(m_ftWrite));
        return 0;
    case kDateFixed:
    case kDateOfWrite: {
        const std::int64_t utc = mode == kDateFixed ? m_pDoc->GetSettings().m_fixedFileDate
                                                    : m_pDoc->GetSettings().m_writeDate;
        const FILETIME universal = FileTimeOfSeconds(utc);
        FILETIME local{};
        FileTimeToLocalFileTime(&universal, &local);
        *date = CalendarOfSeconds(FileTimeSeconds(local));
        return 0;
    }
    default:
        return mode;
    }
}

int CIsoListEntry::GetFlags() {
    return (m_dwAttributes & FILE_ATTRIBUTE_HIDDEN) ? kIsoItemHidden : 0;
}

CIsoFileItem* CIsoListEntry::GetFileItem() {
    return m_pChildren ? nullptr : this;
}

CIsoFileItem* CIsoListEntry::GetNextItem() {
    return m_pNext;
}

int CIsoListEntry::GetSize() {
    // Larger files are refused when added; a folder's sum is only shown, never written.
    return static_cast<int>(std::min<std::uint64_t>(m_nSize, kMaxIsoFileSize));
}

PFile* CIsoListEntry::OpenData() {
    return new (std::nothrow) WinPFile(LiteralPath(GetSourcePath().Str()).c_str(), kPFileRead);
}

bool CIsoListEntry::GetDiskFile(std::string* folder, std::string* name) const {
    if (!m_pSourceFolder || !m_pDoc || m_pChildren || m_strLongName.IsEmpty())
        return false;
    // As GetSourcePath puts it together, without the separator after the folder.
    *folder = m_pDoc->GetPathTree().GetNodePosixPath(m_pSourceFolder);
    if (folder->size() > 1 && folder->back() == '/')
        folder->pop_back();
    *name = m_strLongName.Str();
    return name->find('/') == std::string::npos;
}

int CIsoListEntry::SetNextItem(CIsoFileItem* next) {
    m_pNext = dynamic_cast<CIsoListEntry*>(next);
    return 0;
}

int CIsoListEntry::Compare(CIsoListEntry* other, int sortKind) {
    if (IsFolder() != other->IsFolder())
        return IsFolder() ? -1 : 1;
    auto byName = [&] { return m_strLongName.CompareNoCase(other->m_strLongName); };
    switch (sortKind) {
    case kSortName:
        return byName();
    case kSortExtension:
        if (int c = CString(ExtensionOf(m_strLongName))
                        .CompareNoCase(ExtensionOf(other->m_strLongName)))
            return c;
        return byName();
    case kSortDate:
        if (int c = CompareFileTime(&other->m_ftWrite, &m_ftWrite))
            return c;
        return byName();
    case kSortSize:
        if (m_nSize != other->m_nSize)
            return m_nSize > other->m_nSize ? -1 : 1;
        return byName();
    default:
        return 0;
    }
}

int CIsoListEntry::SetState(int state) {
    const int previous = m_wFlags;
    m_wFlags = static_cast<WORD>((m_wFlags & ~kEntryPriorityMask) | (state & kEntryPriorityMask));
    return previous;
}

int CIsoListEntry::SetFlags(BOOL on, WORD mask) {
    m_wFlags = static_cast<WORD>(on ? (m_wFlags | mask) : (m_wFlags & ~mask));
    return m_wFlags;
}

int CIsoListEntry::SetDiscState(int state) {
    m_wFlags = static_cast<WORD>(m_wFlags & ~(kEntryOnDisc | kEntryDiscState1));
    if (state == 1)
        m_wFlags |= kEntryDiscState1;
    else if (state == 2)
        m_wFlags |= kEntryOnDisc;
    return state;
}

CIsoList* CIsoListEntry::MakeChildList() {
    if (!m_pChildren) {
        m_pChildren = new CIsoList;
        m_dwAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    return m_pChildren;
}

int CIsoListEntry::AddFolderContents() {
    if (!m_pDoc)
        return 0;
    MakeChildList();
    return m_pDoc->ScanFolderInto(GetSourcePath().Str(), m_pChildren);
}

void CIsoListEntry::Archive(CArchive& ar, CIsoDoc* doc) {
    if (ar.IsStoring()) {
        // A folder's size is a sum that may pass 32 bits; it is only shown, so it is held.
        // A file larger than the loader takes is not written either.
        if (!m_pChildren && m_nSize > kMaxIsoFileSize)
            AfxThrowArchiveException(CArchiveException::generic);
        const auto size = static_cast<DWORD>(std::min<std::uint64_t>(m_nSize, 0xFFFFFFFFu));
        ar << m_strOverride << m_strLongName << m_dwAttributes << size;
        ar << static_cast<DWORD>(m_pSourceFolder ? m_pSourceFolder->GetId() : 0);
        ar << static_cast<BYTE>(m_pChildren ? 1 : 0);
        StoreTime(ar, m_ftCreation);
        StoreTime(ar, m_ftWrite);
        StoreTime(ar, m_ftAdded);
        ar << m_wLastBurn << m_wFlags << static_cast<DWORD>(m_nLocation)
           << static_cast<DWORD>(m_nDiscBlock);
        return;
    }
    DWORD size = 0;
    DWORD folderId = 0;
    BYTE hasChildren = 0;
    ar >> m_strOverride >> m_strLongName >> m_dwAttributes >> size >> folderId >> hasChildren;
    LoadTime(ar, m_ftCreation);
    LoadTime(ar, m_ftWrite);
    LoadTime(ar, m_ftAdded);
    DWORD location = 0;
    DWORD block = 0;
    ar >> m_wLastBurn >> m_wFlags >> location >> block;
    if (hasChildren > 1 || (hasChildren == 0 && size > kMaxIsoFileSize))
        AfxThrowArchiveException(CArchiveException::generic);
    m_nSize = size;
    m_nLocation = static_cast<int>(location);
    m_nDiscBlock = static_cast<int>(block);
    m_pDoc = doc;
    m_pSourceFolder =
        folderId ? doc->GetArchivePathTree().FindNode(static_cast<int>(folderId)) : nullptr;
    m_isoName.Clear();
    m_jolietName.Clear();
    m_nDuplicate = 0;
    m_nStatus = kStatusNormal;
    m_pNext = nullptr;
    m_bCopyMark = 0;
    if (hasChildren)
        MakeChildList();
}

CString CIsoListEntry::GetIsoNameText() {
    return CString(m_isoName.Bytes());
}

CString CIsoListEntry::GetSourcePath() const {
    if (!m_pSourceFolder || !m_pDoc)
        return m_strLongName;
    return CString(m_pDoc->GetPathTree().GetNodePosixPath(m_pSourceFolder) + m_strLongName.Str());
}

bool CIsoListEntry::HasLocalSource() const {
    return m_pSourceFolder && m_pDoc &&
           GetFileAttributes(LiteralPath(GetSourcePath().Str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int CIsoListEntry::RefreshStatus() {
    if (m_nDiscBlock == 0 || (IsFolder() && !m_pSourceFolder))
        m_nStatus = kStatusNormal;
    else
        m_nStatus = HasLocalSource() ? kStatusChanged : kStatusMissing;
    return 1;
}

void CIsoListEntry::CopyFrom(const CIsoListEntry& other) {
    m_ftCreation = other.m_ftCreation;
    m_ftWrite = other.m_ftWrite;
    m_ftAdded = other.m_ftAdded;
    m_nSize = other.m_nSize;
    m_dwAttributes = other.m_dwAttributes;
    m_isoName.Set(other.m_isoName.Bytes());
    m_strOverride = other.m_strOverride;
    m_pSourceFolder = other.m_pSourceFolder;
    m_strLongName = other.m_strLongName;
    m_wLastBurn = other.m_wLastBurn;
    m_pChildren = other.m_pChildren;
    m_wFlags = other.m_wFlags;
    m_bCopyMark = other.m_bCopyMark;
    m_nDuplicate = other.m_nDuplicate;
    m_nLocation = other.m_nLocation;
    m_nDiscBlock = other.m_nDiscBlock;
    m_pNext = other.m_pNext;
    m_nStatus = other.m_nStatus;
}

CIsoListEntry* CIsoListEntry::FindParentFolder(CIsoListEntry* entry) {
    if (!m_pChildren)
        return nullptr;
    if (m_pChildren->IndexOfEntry(entry) >= 0)
        return this;
    for (int i = 0; i < m_pChildren->GetSize(); ++i)
        if (CIsoListEntry* found = m_pChildren->GetEntry(i)->FindParentFolder(entry))
            return found;
    return nullptr;
}

int CIsoListEntry::Walk(CIsoEntryVisitor& visitor) {
    if (!m_pChildren)
        return 1;
    for (int i = 0; i < m_pChildren->GetSize(); ++i) {
        CIsoListEntry* child = m_pChildren->GetEntry(i);
        if (!visitor.Visit(this, child))
            return 0;
        if (child->m_pChildren && visitor.WantsChildren() && !child->Walk(visitor))
            return 0;
    }
    return 1;
}
