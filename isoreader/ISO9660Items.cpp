#include "isoreader/ISO9660Items.h"

#include "formats/Bytes.h"
#include "formats/IsoFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kSectorBytes = SectorPosition::kSectorBytes;

// The words behind LocationRef and DiscBlockRef: shared by every item, never read here.
int g_locationWord = 0;
int g_discBlockWord = 0;

[[noreturn]] void Throw(CFileSystem::Exception failure) {
    throw failure;
}

std::uint32_t SectorsOf(std::uint32_t bytes) {
    return std::uint32_t((std::uint64_t(bytes) + kSectorBytes - 1) / kSectorBytes);
}

// The extent and its sectors lie inside the sectors a position can name.
bool Addressable(std::uint32_t extent, std::uint32_t dataLength) {
    return std::uint64_t(extent) + SectorsOf(dataLength) <= SectorPosition::kMaxSectors;
}

// The record at p, at offset offset of its sector, bounded by that sector: empty when its length
// is zero; *damaged when it runs past the sector or is too short for its identifier.
std::span<const unsigned char> RecordAt(const unsigned char* p, std::uint32_t offset,
                                        bool* damaged) {
    *damaged = false;
    if (!p || p[0] == 0)
        return {};
    const std::uint32_t length = p[0];
    const std::uint32_t room = kSectorBytes - offset;
    if (length < iso::kDrFixedBytes + 1 || length > room ||
        std::uint32_t(iso::kDrFixedBytes) + p[iso::kDrNameLength] > length) {
        *damaged = true;
        return {};
    }
    return {p, length};
}

std::uint32_t Field32(std::span<const unsigned char> record, int offset) {
    std::uint32_t value = 0;
    (void)ReadLE32(record, std::size_t(offset), value);
    return value;
}

std::uint32_t ExtentOf(std::span<const unsigned char> record) {
    return Field32(record, iso::kDrExtent);
}
std::uint32_t DataLengthOf(std::span<const unsigned char> record) {
    return Field32(record, iso::kDrDataLength);
}
int FlagsOf(std::span<const unsigned char> record) {
    return record[iso::kDrFlags];
}

// A pin on one record for the time of a query.
class PinnedRecord {
public:
    PinnedRecord(CSectorCache& cache, const SectorPosition& position)
        : m_cache(cache), m_position(position), m_bytes(LockPosition(cache, position)) {}
    ~PinnedRecord() { m_cache.Release(m_position); }
    PinnedRecord(const PinnedRecord&) = delete;
    PinnedRecord& operator=(const PinnedRecord&) = delete;

    const unsigned char* Bytes() const { return m_bytes; }
    // The record bounded by its sector; throws kDamagedRecord when it does not fit.
    std::span<const unsigned char> Record() const {
        bool damaged = false;
        std::span<const unsigned char> record = RecordAt(m_bytes, m_position.Offset(), &damaged);
        if (damaged || record.empty())
            Throw(CFileSystem::kDamagedRecord);
        return record;
    }
    // The record if it is one, else empty.
    std::span<const unsigned char> RecordIfSound() const {
        bool damaged = false;
        return RecordAt(m_bytes, m_position.Offset(), &damaged);
    }

private:
    CSectorCache& m_cache;
    SectorPosition m_position;
    const unsigned char* m_bytes;
};

// The Apple extension field ("AA", 14 bytes) of a record, or empty. It stands right after the
// identifier and its padding byte and fills the record to its end.
std::span<const unsigned char> AppleExtension(std::span<const unsigned char> record) {
    const std::size_t nameLength = record[iso::kDrNameLength];
    std::size_t start = iso::kDrFixedBytes + nameLength + (nameLength % 2 == 0 ? 1 : 0);
    if (start > record.size() || record.size() - start != iso::kAppleFieldBytes)
        return {};
    std::span<const unsigned char> field = record.subspan(start);
    if (field[0] != 'A' || field[1] != 'A' || field[2] != iso::kAppleFieldBytes || field[3] != 2)
        return {};
    return field;
}

bool BothEndianAgree(std::span<const unsigned char> record) {
    std::uint32_t le32 = 0, be32 = 0;
    std::uint16_t le16 = 0, be16 = 0;
    for (int offset : {iso::kDrExtent, iso::kDrDataLength}) {
        if (!ReadLE32(record, std::size_t(offset), le32) ||
            !ReadBE32(record, std::size_t(offset) + 4, be32) || le32 != be32)
            return false;
    }
    return ReadLE16(record, iso::kDrSequence, le16) &&
           ReadBE16(record, iso::kDrSequence + 2, be16) && le16 == be16;
}

bool RealDate(std::span<const unsigned char> record) {
    const unsigned char* d = record.data() + iso::kDrDate;
    return d[1] >= 1 && d[1] <= 12 && d[2] >= 1 && d[2] <= 31 && d[3] <= 23 && d[4] <= 59 &&
           d[5] <= 59;
}

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar; day may run past the
// month's end and counts on into the next.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const int shifted = month > 2 ? month - 3 : month + 9;
    const std::int64_t dayOfYear = (153 * shifted + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The calendar date of a day count (the inverse of DaysFromCivil).
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

unsigned char* LockPosition(CSectorCache& cache, const SectorPosition& position) {
    try {
        return cache.Lock(position);
    } catch (CSectorCache::Exception failure) {
        switch (failure) {
        case CSectorCache::kNoMemory:
        case CSectorCache::kAllPinned:
            Throw(CFileSystem::kNoMemory);
        case CSectorCache::kReadFailed:
            Throw(CFileSystem::kReadFailed);
        }
        Throw(CFileSystem::kCacheFailed);
    }
}

bool IsValidDirectoryRecord(std::span<const unsigned char> record) {
    if (record.size() < std::size_t(iso::kDrFixedBytes) + 1 || record[0] == 0)
        return false;
    const std::size_t length = record[0];
    if (length > record.size() ||
        std::size_t(iso::kDrFixedBytes) + record[iso::kDrNameLength] > length)
        return false;
    record = record.first(length);
    // The date says nothing of the record's soundness: writers leave dates that cannot be a
    // date, and GetDate reads those as unknown.
    if (BothEndianAgree(record))
        return true;
    const unsigned char* date = record.data() + iso::kDrDate;
    return std::all_of(date, date + 7, [](unsigned char b) { return b == 0; });
}

// ---------------------------------------------------------------------------------------------
// DirRecordCursor

DirRecordCursor::DirRecordCursor(CSectorCache& cache, std::uint32_t extent,
                                 std::uint32_t dataLength)
    : m_cache(cache), m_bytesLeft(dataLength) {
    if (!Addressable(extent, dataLength))
        Throw(CFileSystem::kDamagedRecord);
    m_endSector = extent + SectorsOf(dataLength);
    m_position.Set(0, extent);
    if (dataLength == 0)
        return; // no sectors: the walk is over before it starts
    m_record = LockPosition(cache, m_position);
    m_pinned = true;
}

DirRecordCursor::~DirRecordCursor() {
    if (m_pinned)
        m_cache.Release(m_position);
}

std::span<const unsigned char> DirRecordCursor::Peek(bool* damaged) const {
    return RecordAt(m_record, m_position.Offset(), damaged);
}

std::span<const unsigned char> DirRecordCursor::Current() const {
    bool damaged = false;
    std::span<const unsigned char> record = Peek(&damaged);
    if (damaged)
        Throw(CFileSystem::kDamagedRecord);
    return record;
}

void DirRecordCursor::Step() {
    std::span<const unsigned char> record = Current();
    if (record.empty()) {
        m_record = nullptr;
        return;
    }
    const std::uint32_t length = std::uint32_t(record.size());
    const std::uint32_t offset = m_position.Offset();
    // Records never straddle a sector end: the next one is in this sector unless the rest of the
    // sector is padding or the record ended exactly at its end.
    if (offset + length < kSectorBytes && m_record[length] != 0) {
        m_position.Advance(length);
        m_record += length;
        return;
    }
    if (m_bytesLeft < kSectorBytes || m_bytesLeft - kSectorBytes == 0) {
        m_record = nullptr;
        return;
    }
    SectorPosition next(0, m_position.Sector() + 1);
    // The new sector is pinned before the old one is released, so the cursor always holds its
    // pin; a failed read leaves the cursor where it was.
    const unsigned char* bytes = LockPosition(m_cache, next);
    m_cache.Release(m_position);
    m_position = next;
    m_record = bytes;
    m_bytesLeft -= kSectorBytes;
}

// ---------------------------------------------------------------------------------------------
// ISO9660FileSystemItem

ISO9660FileSystemItem::ISO9660FileSystemItem(CTreeContext* context, SectorPosition record,
                                             std::uint32_t directoryEnd)
    : m_context(context), m_position(record), m_directoryEnd(directoryEnd) {}

ISO9660FileSystemItem::~ISO9660FileSystemItem() {
    // Names the caller never gave back keep no block pinned after the item.
    for (; m_namePins > 0; --m_namePins)
        m_context->cache->Release(m_position);
}

CIsoName* ISO9660FileSystemItem::GetName(int) {
    PinnedRecord record(*m_context->cache, m_position);
    (void)record.Record();
    m_nameRecord = LockPosition(*m_context->cache, m_position);
    ++m_namePins;
    return this;
}

void ISO9660FileSystemItem::ReleaseName(int) {
    // A release without a name held would take a pin that somebody else holds.
    if (m_namePins == 0)
        return;
    m_context->cache->Release(m_position);
    if (--m_namePins == 0)
        m_nameRecord = nullptr;
}

const char* ISO9660FileSystemItem::GetText() {
    return m_nameRecord ? reinterpret_cast<const char*>(m_nameRecord + iso::kDrName) : nullptr;
}

int ISO9660FileSystemItem::GetLength() {
    PinnedRecord record(*m_context->cache, m_position);
    return record.Record()[iso::kDrNameLength];
}

int ISO9660FileSystemItem::GetType() {
    // The bytes of a name cannot tell its character set: a Joliet name of characters such as
    // U+4E2D has neither a zero byte nor bit 7 set, and an 8-bit name may have bit 7 set. The
    // descriptor of the tree fixes it where it can.
    if (m_context->nameType != CTreeContext::kNameTypeByBytes)
        return m_context->nameType;
    PinnedRecord pinned(*m_context->cache, m_position);
    std::span<const unsigned char> record = pinned.Record();
    std::span<const unsigned char> name = record.subspan(iso::kDrName, record[iso::kDrNameLength]);
    return std::any_of(name.begin(), name.end(),
                       [](unsigned char b) { return b == 0 || (b & 0x80) != 0; })
               ? kIsoNameJoliet
               : kIsoNameIso;
}

int ISO9660FileSystemItem::GetDate(ISOTM* date) {
    PinnedRecord pinned(*m_context->cache, m_position);
    const unsigned char* d = pinned.Record().data() + iso::kDrDate;
    ISOTM tm{};
    tm.tm_year = d[0];
    tm.tm_mon = d[1] - 1;
    tm.tm_mday = d[2];
    tm.tm_hour = d[3];
    tm.tm_min = d[4];
    tm.tm_sec = d[5];
    tm.tm_isdst = 0;
    // The recorded fields are the time as written, whatever the zone of the reader: a date is
    // normalised (a 31 June becomes 1 July) and given its weekday without any time zone, so no
    // daylight-saving rule moves the hour. The GMT offset (byte 6) is not applied. Fields that
    // cannot be a date (no date at all, month 13, hour 24) are an unknown date: month -1.
    if (!RealDate(pinned.Record())) {
        tm = ISOTM{};
        tm.tm_mon = -1;
    } else {
        const std::int64_t days = DaysFromCivil(1900 + std::int64_t(d[0]), d[1], d[2]);
        std::int64_t year = 0;
        int month = 0, day = 0;
        CivilFromDays(days, year, month, day);
        tm.tm_year = int(year - 1900);
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_wday = int(((days % 7) + 7 + 4) % 7); // 1 January 1970 was a Thursday
        tm.tm_yday = int(days - DaysFromCivil(year, 1, 1));
    }
    *date = tm;
    return 0;
}

int ISO9660FileSystemItem::GetLocation() {
    PinnedRecord pinned(*m_context->cache, m_position);
    std::span<const unsigned char> record = pinned.Record();
    return (FlagsOf(record) & iso::kDrFlagAssociated) ? int(ExtentOf(record)) : 0;
}

int* ISO9660FileSystemItem::GetLocationWord() {
    return &g_locationWord;
}

int* ISO9660FileSystemItem::GetDiscBlockWord() {
    return &g_discBlockWord;
}

ISO9660FileSystemItem::DataFields ISO9660FileSystemItem::DataOf() {
    PinnedRecord pinned(*m_context->cache, m_position);
    std::span<const unsigned char> record = pinned.Record();
    if (!(FlagsOf(record) & iso::kDrFlagAssociated))
        return {ExtentOf(record), DataLengthOf(record)};

    // An associated-file record stands before the record of its file, which holds the data: the
    // next record of the sector, or the first of the next sector of the same directory.
    const std::uint32_t offset = m_position.Offset();
    const std::uint32_t length = std::uint32_t(record.size());
    if (offset + length < kSectorBytes && record.data()[length] != 0) {
        bool damaged = false;
        std::span<const unsigned char> next =
            RecordAt(record.data() + length, offset + length, &damaged);
        if (damaged)
            Throw(CFileSystem::kDamagedRecord);
        return {ExtentOf(next), DataLengthOf(next)};
    }
    const std::uint32_t nextSector = m_position.Sector() + 1;
    if (nextSector >= m_directoryEnd)
        return {}; // the last record of its directory: a file without data
    PinnedRecord following(*m_context->cache, SectorPosition(0, nextSector));
    std::span<const unsigned char> next = following.RecordIfSound();
    if (next.empty())
        return {};
    return {ExtentOf(next), DataLengthOf(next)};
}

int ISO9660FileSystemItem::GetDiscBlock() {
    return int(DataOf().extent);
}

std::uint32_t ISO9660FileSystemItem::DataSize() {
    return DataOf().size;
}

std::uint32_t ISO9660FileSystemItem::OwnDataLength() {
    PinnedRecord pinned(*m_context->cache, m_position);
    return DataLengthOf(pinned.Record());
}

std::uint32_t ISO9660FileSystemItem::GetFileType() {
    PinnedRecord pinned(*m_context->cache, m_position);
    std::span<const unsigned char> field = AppleExtension(pinned.Record());
    std::uint32_t word = 0;
    if (!field.empty())
        std::memcpy(&word, field.data() + 4, 4);
    return word;
}

std::uint32_t ISO9660FileSystemItem::GetCreator() {
    PinnedRecord pinned(*m_context->cache, m_position);
    std::span<const unsigned char> field = AppleExtension(pinned.Record());
    std::uint32_t word = 0;
    if (!field.empty())
        std::memcpy(&word, field.data() + 8, 4);
    return word;
}

int ISO9660FileSystemItem::GetFlags() {
    PinnedRecord pinned(*m_context->cache, m_position);
    std::span<const unsigned char> record = pinned.Record();
    int flags = FlagsOf(record);
    std::span<const unsigned char> field = AppleExtension(record);
    if (!field.empty())
        flags |= (field[12] << 8) | field[13];
    return flags & 0xFFFF;
}

// ---------------------------------------------------------------------------------------------
// ISO9660DirectoryItem

ISO9660DirectoryItem::ISO9660DirectoryItem(CTreeContext* context, SectorPosition record,
                                           std::uint32_t directoryEnd,
                                           std::vector<std::uint32_t> lineage)
    : ISO9660FileSystemItem(context, record, directoryEnd), m_lineage(std::move(lineage)) {}

ISO9660DirectoryItem::~ISO9660DirectoryItem() {
    // The child first: it may hold pins of its own walk.
    m_child.reset();
    m_walk.reset();
}

CIsoItem* ISO9660DirectoryItem::Clone() {
    try {
        return new ISO9660DirectoryItem(m_context, m_position, m_directoryEnd, m_lineage);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::uint32_t ISO9660DirectoryItem::Extent() {
    PinnedRecord pinned(*m_context->cache, m_position);
    return ExtentOf(pinned.Record());
}

bool ISO9660DirectoryItem::IsValidDirectory() {
    std::uint32_t extent = 0, dataLength = 0;
    {
        PinnedRecord pinned(*m_context->cache, m_position);
        std::span<const unsigned char> own = pinned.RecordIfSound();
        if (own.empty() || !IsValidDirectoryRecord(own) || !(FlagsOf(own) & iso::kDrFlagDirectory))
            return false;
        extent = ExtentOf(own);
        dataLength = DataLengthOf(own);
    }
    if (dataLength == 0 || !Addressable(extent, dataLength))
        return false;

    DirRecordCursor cursor(*m_context->cache, extent, dataLength);
    bool damaged = false;
    std::span<const unsigned char> dot = cursor.Peek(&damaged);
    if (dot.empty() || !IsValidDirectoryRecord(dot) || ExtentOf(dot) != extent)
        return false;
    cursor.Step();
    std::span<const unsigned char> dotDot = cursor.Peek(&damaged);
    if (dotDot.empty() || !IsValidDirectoryRecord(dotDot))
        return false;

    const std::uint32_t parent = ExtentOf(dotDot);
    if (parent == extent)
        return true; // a root, or a writer that lets ".." name the directory itself
    const std::uint64_t sector = m_position.Sector();
    return sector >= parent && sector < std::uint64_t(parent) + SectorsOf(DataLengthOf(dotDot));
}

int ISO9660DirectoryItem::GetChildCount() {
    std::uint32_t extent = 0, dataLength = 0;
    {
        PinnedRecord pinned(*m_context->cache, m_position);
        std::span<const unsigned char> own = pinned.Record();
        extent = ExtentOf(own);
        dataLength = DataLengthOf(own);
    }
    DirRecordCursor cursor(*m_context->cache, extent, dataLength);
    for (int skip = 0; skip < 2 && !cursor.Current().empty(); ++skip)
        cursor.Step(); // "." and ".."
    int count = 0;
    for (; !cursor.Current().empty(); cursor.Step())
        ++count;
    return count;
}

CIsoItem* ISO9660DirectoryItem::GetFirstChild() {
    std::uint32_t extent = 0, dataLength = 0;
    {
        PinnedRecord pinned(*m_context->cache, m_position);
        std::span<const unsigned char> own = pinned.Record();
        extent = ExtentOf(own);
        dataLength = DataLengthOf(own);
    }
    m_child.reset();
    m_walk.reset();
    m_listed.clear();
    try {
        m_walk = std::make_unique<DirRecordCursor>(*m_context->cache, extent, dataLength);
    } catch (const std::bad_alloc&) {
        Throw(CFileSystem::kNoMemory);
    }
    if (m_walk->Current().empty())
        return nullptr;
    m_walk->Step(); // to ".."; the next step finds the first child
    return StepToNextChild();
}

CIsoItem* ISO9660DirectoryItem::GetNextChild(CIsoItem* previous) {
    if (!previous)
        return nullptr;
    if (!m_child || previous != static_cast<CIsoItem*>(m_child.get()))
        Throw(CFileSystem::kNotCurrentChild);
    m_child.reset();
    return StepToNextChild();
}

CIsoItem* ISO9660DirectoryItem::StepToNextChild() {
    if (!m_walk || m_walk->Current().empty())
        return nullptr;
    m_walk->Step();
    std::span<const unsigned char> record = m_walk->Current();
    if (record.empty())
        return nullptr;
    const SectorPosition position = m_walk->Position();
    const std::uint32_t directoryEnd = m_walk->EndSector();
    try {
        if (!(FlagsOf(record) & iso::kDrFlagDirectory)) {
            m_child = std::make_unique<ISO9660FileItem>(m_context, position, directoryEnd);
            return m_child.get();
        }

        // A directory listed by an ancestor of itself, twice in one directory, or by two
        // directories would make the tree endless or exponentially large.
        const std::uint32_t extent = ExtentOf(record);
        if (m_lineage.empty())
            m_lineage.push_back(Extent()); // a root knows its extent from its first child on
        const std::uint32_t ownExtent = m_lineage.back();
        if (std::find(m_lineage.begin(), m_lineage.end(), extent) != m_lineage.end() ||
            m_listed.count(extent) != 0)
            Throw(CFileSystem::kDirectoryLoop);
        auto parent = m_context->parentOf.find(extent);
        if (parent != m_context->parentOf.end() && parent->second != ownExtent)
            Throw(CFileSystem::kDirectoryLoop);

        std::vector<std::uint32_t> lineage = m_lineage;
        lineage.push_back(extent);
        auto directory = std::make_unique<ISO9660DirectoryItem>(m_context, position, directoryEnd,
                                                                std::move(lineage));
        if (!directory->IsValidDirectory())
            Throw(CFileSystem::kInvalidDirectory);
        m_context->parentOf.emplace(extent, ownExtent);
        m_listed.insert(extent);
        m_child = std::move(directory);
        return m_child.get();
    } catch (const std::bad_alloc&) {
        Throw(CFileSystem::kNoMemory);
    }
}

// ---------------------------------------------------------------------------------------------
// ISO9660FileItem

CIsoItem* ISO9660FileItem::Clone() {
    try {
        return new ISO9660FileItem(m_context, m_position, m_directoryEnd);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int ISO9660FileItem::GetAssociatedSize() {
    PinnedRecord pinned(*m_context->cache, m_position);
    std::span<const unsigned char> record = pinned.Record();
    return (FlagsOf(record) & iso::kDrFlagAssociated) ? int(DataLengthOf(record)) : 0;
}

int ISO9660FileItem::GetSize() {
    return int(DataSize());
}
