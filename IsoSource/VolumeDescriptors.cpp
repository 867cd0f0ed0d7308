#include "IsoSource/VolumeDescriptors.h"

#include "formats/Bytes.h"
#include "formats/IsoFormat.h"
#include "interfaces/IsoCompilation.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>

using namespace iso;

namespace {

// The text up to its terminator or the field's size.
size_t TextLength(const char* text, size_t room) {
    const void* end = std::memchr(text, 0, room);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : room;
}

// A text field: the text, cut at the width, padded with spaces.
void PutText(unsigned char* field, int width, const char* text, size_t room) {
    size_t n = TextLength(text, room);
    if (n > static_cast<size_t>(width))
        n = static_cast<size_t>(width);
    std::memcpy(field, text, n);
    std::memset(field + n, ' ', static_cast<size_t>(width) - n);
}

// A UCS-2 field: the name's whole units up to the width, then UCS-2 spaces while more than two
// bytes remain; the rest stays zero. The volume identifier puts the character 0 behind the name
// first. A name cut at the width keeps no half of a unit (the fields of 37 bytes) and no first
// half of a surrogate pair without its second.
void PutUcs2(unsigned char* field, int width, CIsoName* name, bool terminate) {
    int pos = 0;
    if (name && name->GetText() && name->GetLength() > 0) {
        pos = name->GetLength() < width ? name->GetLength() : width;
        pos -= pos & 1;
        std::memcpy(field, name->GetText(), static_cast<size_t>(pos));
        if (pos < name->GetLength() && pos >= 2 && field[pos - 2] >= 0xD8 &&
            field[pos - 2] < 0xDC) {
            pos -= 2;
            field[pos] = field[pos + 1] = 0;
        }
    }
    if (terminate && width - pos >= 2)
        pos += 2; // the field is zero already
    while (width - pos > 2) {
        field[pos] = 0x00;
        field[pos + 1] = 0x20;
        pos += 2;
    }
}

std::span<unsigned char> Sector(unsigned char* s) {
    return {s, static_cast<std::size_t>(kSectorBytes)};
}

[[nodiscard]] bool PutRootRecord(unsigned char* r, const VolumePlan& plan) {
    const ISOTM& date = plan.rootDate;
    constexpr std::size_t kRootRecordBytes = 34;
    const std::span<unsigned char> record(r, kRootRecordBytes);
    r[kDrLength] = kRootRecordBytes;
    if (!Put733(record, kDrExtent, plan.rootExtent) ||
        !Put733(record, kDrDataLength, plan.rootLength) || !Put723(record, kDrSequence, 1))
        return false;
    if (!IsUnsetDate(date))
        PutRecordDate(r + kDrDate, date);
    r[kDrFlags] = kDrFlagDirectory;
    r[kDrNameLength] = 1;
    r[kDrName] = 0;
    return true;
}

// The fields the primary and the Joliet descriptor share.
[[nodiscard]] bool PutCommon(unsigned char* s, int type, const ISOInfoRec& info,
                             const VolumePlan& plan) {
    const std::span<unsigned char> sector = Sector(s);
    s[kVdType] = static_cast<unsigned char>(type);
    std::memcpy(s + kVdStandard, info.szStandard, 5);
    s[kVdVersion] = 1;
    // The root's record is the root's "." record, date included.
    if (!Put733(sector, kVdSpaceSize, plan.spaceSize) || !Put723(sector, kVdSetSize, 1) ||
        !Put723(sector, kVdSequence, 1) || !Put723(sector, kVdBlockSize, kSectorBytes) ||
        !Put733(sector, kVdPathTableSize, plan.pathTableBytes) ||
        !PutLE32(sector, kVdPathTableL, plan.pathTableL) ||
        !PutBE32(sector, kVdPathTableM, plan.pathTableM) || !PutRootRecord(s + kVdRootRecord, plan))
        return false;
    PutDescriptorDate(s + kVdCreation, info.creation);
    PutDescriptorDate(s + kVdModification, info.modification);
    PutDescriptorDate(s + kVdExpiration, info.expiration);
    PutDescriptorDate(s + kVdEffective, info.effective);
    s[kVdFileStructure] = 1;
    if (plan.xa)
        std::memcpy(s + kVdApplicationUse, "CD-XA001", 9);
    return true;
}

} // namespace

void PutRecordDate(unsigned char* field, const ISOTM& date) {
    const unsigned char first[6] = {0, 1, 1, 0, 0, 0};
    const unsigned char last[6] = {255, 12, 31, 23, 59, 59};
    if (date.tm_year < 0 || date.tm_year > 255) {
        std::memcpy(field, date.tm_year < 0 ? first : last, sizeof first);
    } else {
        field[0] = static_cast<unsigned char>(date.tm_year);
        field[1] = static_cast<unsigned char>(date.tm_mon + 1);
        field[2] = static_cast<unsigned char>(date.tm_mday);
        field[3] = static_cast<unsigned char>(date.tm_hour);
        field[4] = static_cast<unsigned char>(date.tm_min);
        field[5] = static_cast<unsigned char>(date.tm_sec);
    }
    field[6] = 0;
}

bool IsUnsetDate(const ISOTM& date) {
    return date.tm_mon < 0 || date.tm_mday == 0;
}

void PutDescriptorDate(unsigned char* field, const ISOTM& date) {
    if (IsUnsetDate(date)) {
        std::memset(field, '0', 16);
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d00",
                      (date.tm_year + 1900) % 10000, (date.tm_mon + 1) % 100, date.tm_mday % 100,
                      date.tm_hour % 100, date.tm_min % 100, date.tm_sec % 100);
        std::memcpy(field, text, 16);
    }
    field[16] = 0;
}

void MakeDCharacters(char* text, int size) {
    for (int i = 0; i < size && text[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            text[i] = static_cast<char>(std::toupper(c));
        else
            text[i] = '_';
    }
}

bool BuildPrimaryDescriptor(unsigned char* s, ISOInfoRec& info, const VolumePlan& plan) {
    if (!PutCommon(s, 1, info, plan))
        return false;
    MakeDCharacters(info.szVolumeId, static_cast<int>(sizeof info.szVolumeId));
    PutText(s + kVdSystemId, 32, info.szSystemId, sizeof info.szSystemId);
    PutText(s + kVdVolumeId, 32, info.szVolumeId, sizeof info.szVolumeId);
    PutText(s + kVdVolumeSet, 128, info.szVolumeSet, sizeof info.szVolumeSet);
    PutText(s + kVdPublisher, 128, info.szPublisher, sizeof info.szPublisher);
    PutText(s + kVdPreparer, 128, info.szPreparer, sizeof info.szPreparer);
    PutText(s + kVdApplication, 128, info.szApplication, sizeof info.szApplication);
    PutText(s + kVdCopyright, 37, info.szCopyright, sizeof info.szCopyright);
    PutText(s + kVdAbstract, 37, info.szAbstract, sizeof info.szAbstract);
    PutText(s + kVdBibliographic, 37, info.szBibliographic, sizeof info.szBibliographic);
    if (!plan.xa)
        std::memcpy(s + kVdApplicationUse, info.szApplicationUse,
                    TextLength(info.szApplicationUse, sizeof info.szApplicationUse));
    return true;
}

bool BuildJolietDescriptor(unsigned char* s, const ISOInfoRec& info, const JolietInfoRec& joliet,
                           const VolumePlan& plan) {
    if (!PutCommon(s, 2, info, plan))
        return false;
    PutUcs2(s + kVdSystemId, 32, joliet.pSystemId, false);
    PutUcs2(s + kVdVolumeId, 32, joliet.pVolumeId, true);
    // UCS-2 Level 3.
    s[kVdEscapes + 0] = 0x25;
    s[kVdEscapes + 1] = 0x2F;
    s[kVdEscapes + 2] = 0x45;
    PutUcs2(s + kVdVolumeSet, 128, joliet.pVolumeSet, false);
    PutUcs2(s + kVdPublisher, 128, joliet.pPublisher, false);
    PutUcs2(s + kVdPreparer, 128, joliet.pPreparer, false);
    PutUcs2(s + kVdApplication, 128, joliet.pApplication, false);
    PutUcs2(s + kVdCopyright, 37, joliet.pCopyright, false);
    PutUcs2(s + kVdAbstract, 37, joliet.pAbstract, false);
    PutUcs2(s + kVdBibliographic, 37, joliet.pBibliographic, false);
    return true;
}

bool BuildBootRecordDescriptor(unsigned char* s, std::uint32_t catalogSector) {
    static const char kSystem[] = "EL TORITO SPECIFICATION";
    s[kVdType] = 0;
    std::memcpy(s + kVdStandard, "CD001", 5);
    s[kVdVersion] = 1;
    std::memcpy(s + kBootSystemId, kSystem, sizeof kSystem - 1);
    return PutLE32(Sector(s), kBootCatalogPtr, catalogSector);
}

void BuildTerminator(unsigned char* s) {
    s[kVdType] = 255;
    std::memcpy(s + kVdStandard, "CD001", 5);
    s[kVdVersion] = 1;
}

int CopyBootCatalog(unsigned char* sector, const unsigned char* catalog, int available) {
    if (available > kSectorBytes)
        available = kSectorBytes;
    int length = kBootCatalogBytes;
    if (available < length)
        return 0;
    // Section headers: 0x90 (more follow) or 0x91 (the last), each with its entries.
    const std::span<const unsigned char> bytes(catalog, static_cast<std::size_t>(available));
    while (length + 32 <= available) {
        unsigned char header = catalog[length];
        std::uint16_t entries = 0;
        if ((header != 0x90 && header != 0x91) ||
            !ReadLE16(bytes, static_cast<std::size_t>(length) + 2, entries))
            break;
        long end = length + 32L + 32L * entries;
        length = static_cast<int>(end < available ? end : available);
        if (header == 0x91)
            break;
    }
    std::memcpy(sector, catalog, static_cast<size_t>(length));
    return length;
}
