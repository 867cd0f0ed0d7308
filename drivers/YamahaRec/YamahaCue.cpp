#include "drivers/YamahaRec/YamahaCue.h"

#include "formats/Bytes.h"
#include "interfaces/Capabilities.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DaoRecords.h"

#include <cstring>

namespace {

using daorecords::AllZero;
using daorecords::TrackRecords;

constexpr int kEntryBytes = 8;
constexpr unsigned char kLeadOut = 0xAA;
constexpr int kIsrcChars = 12;
constexpr int kCatalogChars = 13;

// The record of a cue entry's track (BCD), or null.
const DAOTRACK* RecordOf(const DAOINFO* info, int tracks, unsigned char bcdTrack) {
    int track = int(FromBcd(bcdTrack));
    int i = track - int(info->firstTrack);
    return track >= 1 && track <= 99 && i >= 0 && i < tracks ? DaoTrack(info, i) : nullptr;
}

int BlockLength(const DAOTRACK* record) {
    return record->blockSize[0] << 8 | record->blockSize[1];
}

} // namespace

int YamahaSectorForm(int trackMode, int sessionFormat) {
    switch (trackMode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_RAW_MODE1:
        return 2;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE2:
        return sessionFormat == 0x00   ? 3
               : sessionFormat == 0x10 ? 4
               : sessionFormat == 0x20 ? 5
                                       : 255;
    default:
        return 0;
    }
}

int YamahaDataType(int form, int blockLength, bool leadIn) {
    if (form == 0 && blockLength == 2352)
        return 0;
    if ((blockLength == 2048 && form == 2) ||
        (blockLength == 2336 && (form == 3 || form == 4 || form == 5)))
        return 3;
    if (blockLength == 2352 && (form == 2 || form == 3))
        return 7;
    if (blockLength == 2352 && (form == 4 || form == 5))
        return leadIn ? 0 : 7;
    return form != 0 ? 3 : 0;
}

int GetYamahaCueLength(int cueBytes, const DAOINFO* info, const CUESHEET* cue) {
    if (!info || !cue || cueBytes < kEntryBytes)
        return 0;
    int tracks = TrackRecords(info);
    if (tracks <= 0)
        return 0;
    const int entries = cueBytes / kEntryBytes;
    int length = entries * kEntryBytes;
    if (!AllZero(info->catalog, kCatalogChars))
        length += 2 * kEntryBytes;
    int previous = -1;
    for (int e = 0; e < entries; ++e) {
        int track = cue[e].track;
        if (track != previous && previous >= 0 && cue[e].index == 1 && track != 0 &&
            track != kLeadOut)
            length += kEntryBytes;
        previous = track;
    }
    for (int i = 0; i < tracks; ++i)
        if (!AllZero(DaoTrack(info, i)->isrc, kIsrcChars))
            length += 2 * kEntryBytes;
    return length;
}

int BuildYamahaCueSheet(int cueBytes, const DAOINFO* info, const CUESHEET* cue, unsigned char* out,
                        int size) {
    if (!info || !cue || !out)
        return CDR_INVALID_TRACKINFO;
    const int tracks = TrackRecords(info);
    const int entries = cueBytes / kEntryBytes;
    if (tracks <= 0 || entries < 2)
        return CDR_INVALID_TRACKINFO;
    const DAOTRACK* first = DaoTrack(info, 0);
    const DAOTRACK* last = DaoTrack(info, tracks - 1);
    const int sessionFormat = info->sessionFormat;
    int at = 0;
    auto put = [&](const unsigned char* entry) {
        if (at + kEntryBytes > size)
            return false;
        memcpy(out + at, entry, kEntryBytes);
        at += kEntryBytes;
        return true;
    };

    if (!AllZero(info->catalog, kCatalogChars)) {
        unsigned char a[kEntryBytes] = {2};
        unsigned char b[kEntryBytes] = {2};
        memcpy(a + 1, info->catalog, 7);
        memcpy(b + 1, info->catalog + 7, 6);
        if (!put(a) || !put(b))
            return CDR_INVALID_TRACKINFO;
    }

    int previous = -1;
    for (int e = 0; e < entries; ++e) {
        const CUESHEET& entry = cue[e];
        unsigned char copy[kEntryBytes];
        memcpy(copy, &entry, kEntryBytes);
        const bool newTrack = entry.track != previous;
        const bool leadIn = entry.track == 0;
        const bool leadOut = entry.track == kLeadOut;
        const DAOTRACK* record = leadIn    ? first
                                 : leadOut ? last
                                           : RecordOf(info, tracks, entry.track);
        const bool descriptive = entry.ctlAdr == 2 || entry.ctlAdr == 3;
        if (!record && !descriptive)
            return CDR_INVALID_TRACKINFO;

        if (newTrack && !leadIn && !leadOut && record && !AllZero(record->isrc, kIsrcChars)) {
            unsigned char a[kEntryBytes] = {3, entry.track};
            unsigned char b[kEntryBytes] = {3, entry.track};
            memcpy(a + 2, record->isrc, 6);
            memcpy(b + 2, record->isrc + 6, 6);
            if (!put(a) || !put(b))
                return CDR_INVALID_TRACKINFO;
        }
        if (!descriptive) {
            const int form = YamahaSectorForm(record->writeMode, sessionFormat);
            copy[3] = static_cast<unsigned char>(form);
            copy[4] = static_cast<unsigned char>(YamahaDataType(form, BlockLength(record), leadIn));
            if (leadIn)
                copy[0] = static_cast<unsigned char>((copy[0] & ~0x20) | (cue[1].ctlAdr & 0x20));
        }
        if (newTrack && previous >= 0 && entry.index == 1 && !leadIn && !leadOut) {
            unsigned char zero[kEntryBytes];
            memcpy(zero, copy, kEntryBytes);
            zero[2] = 0;
            if (!put(zero))
                return CDR_INVALID_TRACKINFO;
        }
        if (!put(copy))
            return CDR_INVALID_TRACKINFO;
        previous = entry.track;
    }
    return 0;
}
