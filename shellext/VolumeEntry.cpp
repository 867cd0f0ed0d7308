/*
 * Builds one line of the list from one table-of-contents descriptor. The constructor decodes the
 * track number, control bits and address range; a data track then has its first blocks read and
 * passed to TakeBlocks, while an audio track just gets a numbered name. TakeBlocks lets the
 * file-system recognition pick the type, and that type decides where name, date and size are
 * looked for. The same type number indexes a table of texts and icons. Failures leave a line with
 * a type but with empty texts, so the caller still has an entry to show.
 */
#include "shellext/VolumeEntry.h"

#include "Kelo/foundation/VolumeType.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "formats/Bytes.h"
#include "shellext/ShxAspi.h"
#include "shellext/ShxModule.h"
#include "shellext/ShxResource.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <span>

namespace {

// The row number is the volume type, so the rows must stay in the order of the SHX_VT_ values and
// number kShxVolumeTypes.
struct TypeRow {
    UINT text; // 0: none
    UINT icon;
};
// clang-format off
const TypeRow kTypes[kShxVolumeTypes] = {
    {0, IDI_SHX_UNREADABLE},                  // 0 not used
    {IDS_SHX_DATA, IDI_SHX_DATA},             // 1
    {IDS_SHX_AUDIO, IDI_SHX_AUDIO},           // 2
    {IDS_SHX_ISO9660, IDI_SHX_DATA},          // 3
    {IDS_SHX_JOLIET, IDI_SHX_DATA},           // 4
    {IDS_SHX_ISO_JOLIET, IDI_SHX_DATA},       // 5
    {IDS_SHX_CDRFS, IDI_SHX_DATA},            // 6
    {IDS_SHX_HFS, IDI_SHX_DATA},              // 7
    {IDS_SHX_HYBRID, IDI_SHX_DATA},           // 8
    {IDS_SHX_DIRECTCD, IDI_SHX_DATA},         // 9
    {IDS_SHX_PACKETCD, IDI_SHX_DATA},         // 10
    {IDS_SHX_ISO_JOLIET_BOOT, IDI_SHX_DATA},  // 11
    {IDS_SHX_ISO_BOOT, IDI_SHX_DATA},         // 12
    {IDS_SHX_JOLIET_BOOT, IDI_SHX_DATA},      // 13
    {IDS_SHX_UNREADABLE, IDI_SHX_UNREADABLE}, // 14
};
// clang-format on

constexpr std::size_t kPvdOffset = 16 * kShxBlockBytes;
// These offsets count from the start of the volume descriptor, not from the start of the track.
constexpr std::size_t kVolumeIdAt = 40, kVolumeIdBytes = 32;
constexpr std::size_t kSpaceSizeAt = 80;
constexpr std::size_t kCreationAt = 813;

// Types for which block 16 is parsed as an ISO 9660 descriptor. A pure HFS volume is left out; the
// ISO/HFS hybrid is in.
bool HasIsoDescriptor(int type) {
    switch (type) {
    case SHX_VT_ISO9660:
    case SHX_VT_JOLIET:
    case SHX_VT_ISO_JOLIET:
    case SHX_VT_ISO_HFS:
    case SHX_VT_ISO_JOLIET_BOOT:
    case SHX_VT_ISO_BOOT:
    case SHX_VT_JOLIET_BOOT:
        return true;
    default:
        return false;
    }
}

// Up to 16 printable characters from every second byte from `from`, ending at the first
// unprintable one or the end of the data.
void AppendWideName(std::span<const BYTE> data, std::size_t from, CString& name) {
    for (int n = 0; n < 16; ++n) {
        const std::size_t at = from + std::size_t(n) * 2;
        if (at >= data.size() || data[at] < 0x20 || data[at] > 0x7E)
            return;
        name += char(data[at]);
    }
}

// The digits of a descriptor date field; false when one is not a digit.
bool ReadDigits(std::span<const BYTE> data, std::size_t at, int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (at + std::size_t(i) >= data.size())
            return false;
        const BYTE c = data[at + std::size_t(i)];
        if (c < '0' || c > '9')
            return false;
        // The digits "2004" build up as 2, 20, 200, 2004. On a false return the value may hold a
        // part of this, so callers must check the result before using it.
        value = value * 10 + (c - '0');
    }
    return true;
}

CString CreatedText(std::span<const BYTE> pvd) {
    CLocaleFormat locale;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const bool digits =
        ReadDigits(pvd, kCreationAt, 4, year) && ReadDigits(pvd, kCreationAt + 4, 2, month) &&
        ReadDigits(pvd, kCreationAt + 6, 2, day) && ReadDigits(pvd, kCreationAt + 8, 2, hour) &&
        ReadDigits(pvd, kCreationAt + 10, 2, minute) &&
        ReadDigits(pvd, kCreationAt + 12, 2, second);
    CString date, time;
    bool done = false;
    // A blank or zero-filled date field fails here, since spaces are not digits and year 0 is out
    // of range, and ends up as question marks.
    if (digits && year >= 1970 && year <= 2035) {
        std::tm tm{};
        // std::tm counts years from 1900 and months from 0: June 2003 is stored as 103 and 5.
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        // -1 makes mktime work out daylight saving itself; 0 would move summer times by an hour.
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        done = t != std::time_t(-1) && locale.FormatDate(t, date) == 0 &&
               locale.FormatTime(t, time) == 0;
    }
    // Also reached when the date was formatted but the time was not, hence both strings are
    // cleared before they are filled again.
    if (!done) {
        // The locale's shape with question marks.
        date.Empty();
        time.Empty();
        locale.FormatDate(-2, date);
        locale.FormatTime(-2, time);
    }
    return date + " " + time;
}

CString SizeText(std::span<const BYTE> pvd) {
    std::uint32_t blocks = 0;
    if (!ReadLE32(pvd, kSpaceSizeAt, blocks))
        return CString();
    // The low 21 bits are kept, which bounds the result at 4096 MB and keeps the doubling below
    // far from overflow.
    blocks &= 0x1FFFFF;
    // A block is 2 KB, and the sum rounds up to whole megabytes: 333000 blocks are 666000 KB, and
    // (666000 + 1023) / 1024 gives 651.
    const int megabytes = int((blocks * 2 + 1023) / 1024);
    CString text;
    text.Format("%04d", megabytes);
    CLocaleFormat().FormatNumber(text, FALSE);
    return text + LoadLocalizedString(IDS_SHX_MB);
}

} // namespace

CString CVolumeEntry::GetTypeText(int type) {
    if (type < 0 || type >= kShxVolumeTypes || kTypes[type].text == 0)
        return CString();
    return LoadLocalizedString(kTypes[type].text);
}

UINT GetVolumeIcon(int type) {
    return (type < 0 || type >= kShxVolumeTypes) ? 0 : kTypes[type].icon;
}

BOOL CVolumeEntry::IsMountable() const {
    switch (m_nType) {
    case SHX_VT_ISO9660:
        // The comparison ignores case and applies to plain ISO 9660 volumes only; the types below
        // are mountable under any name.
        return m_strName.CompareNoCase("C2UDFFS.ISO") != 0;
    case SHX_VT_JOLIET:
    case SHX_VT_ISO_JOLIET:
    case SHX_VT_ISO_HFS:
    case SHX_VT_ISO_JOLIET_BOOT:
    case SHX_VT_ISO_BOOT:
    case SHX_VT_JOLIET_BOOT:
        return TRUE;
    default:
        return FALSE; // audio lines: only the default line, which the list decides
    }
}

CVolumeEntry::CVolumeEntry(CMountDriver* pMount, int drive, const BYTE* toc, DWORD tocLength,
                           int i) {
    std::span<const BYTE> table(toc, tocLength);
    // A 4-byte header comes before 8-byte descriptors, so the third track (i = 2) starts at byte
    // 20. Within a descriptor, byte 1 holds the control bits, byte 2 the track number and bytes
    // 4-7 the big-endian start block.
    const std::size_t at = 4 + 8 * std::size_t(i);
    std::uint32_t start = 0;
    if (at + 8 > table.size() || !ReadBE32(table, at + 4, start)) {
        m_nType = SHX_VT_UNREADABLE;
        m_strName.Empty();
        return;
    }
    m_bAdrControl = table[at + 1];
    m_bTrack = table[at + 2];
    m_nStart = int(start);
    // Header bytes 2 and 3 are the first and last track. With tracks 1 to 3, i = 2 is the last one
    // and its end stays open as INT_MAX; the others end where the next track starts.
    const bool last = i >= int(table[3]) - int(table[2]);
    std::uint32_t next = 0;
    m_nEnd = (!last && ReadBE32(table, at + 8 + 4, next)) ? int(next) : INT_MAX;

    if (IsDataTrack()) {
        // Without memory for the probe the line is still listed, as plain data without a name, and
        // no exception leaves the constructor.
        std::unique_ptr<BYTE[]> blocks(new (std::nothrow)
                                           BYTE[std::size_t(kShxProbeBlocks) * kShxBlockBytes]);
        if (!blocks) {
            m_nType = SHX_VT_DATA;
        } else {
            int count = kShxProbeBlocks;
            // The count goes in as the number of blocks wanted; what it holds afterwards is what
            // TakeBlocks may look at.
            ReadBlocks(pMount, drive, start, &count, blocks.get());
            TakeBlocks(blocks.get(), count);
        }
    } else {
        m_nType = SHX_VT_AUDIO;
        CString number;
        number.Format("%d", int(m_bTrack));
        m_strName = LoadLocalizedString(IDS_SHX_TRACK);
        m_strName.Replace("%d", number);
    }

    // Disc time runs at 75 blocks a second and block 0 lies at 2 seconds. Block 16000 is 213
    // seconds and 25 frames, so it shows as minute 3, second 35, frame 25.
    const int seconds = m_nStart / 75 + 2;
    CLocaleFormat().FormatMSF(seconds / 60, seconds % 60, m_nStart % 75, m_strStart);
}

// Expects an entry whose name is still empty, because the packet-written types append to it.
void CVolumeEntry::TakeBlocks(const BYTE* blocks, int count) {
    if (count <= 0) {
        m_nType = SHX_VT_UNREADABLE;
        return;
    }
    m_nType = int(DetectVolumeType(blocks, count));
    std::span<const BYTE> data(blocks, std::size_t(count) * kShxBlockBytes);
    if (HasIsoDescriptor(m_nType)) {
        // Block 16 counts only if it was read completely, which takes at least 17 blocks.
        if (data.size() < kPvdOffset + kShxBlockBytes)
            return; // the descriptor was not read: type only
        std::span<const BYTE> pvd = data.subspan(kPvdOffset, kShxBlockBytes);
        // The field has a fixed width and no terminator, so its length is given explicitly; the
        // padding is cut off next.
        std::string name(reinterpret_cast<const char*>(pvd.data() + kVolumeIdAt), kVolumeIdBytes);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
            name.pop_back();
        m_strName = name.c_str();
        m_strCreated = CreatedText(pvd);
        m_strSize = SizeText(pvd);
    } else if (m_nType == SHX_VT_DIRECTCD) {
        // The name is joined from two places, up to 16 characters from each.
        AppendWideName(data, 2074, m_strName);
        AppendWideName(data, 26, m_strName);
    } else if (m_nType == SHX_VT_PACKETCD) {
        AppendWideName(data, 26, m_strName);
    }
}
