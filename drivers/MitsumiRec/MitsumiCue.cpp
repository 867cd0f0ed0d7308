/*
 * Turns a standard cue sheet of 8-byte entries into the recorder's own layout. A caller asks
 * GetMitsumiCueLength for the size, provides that many zeroed bytes and lets BuildMitsumiCueSheet
 * fill them. The two must agree on which entries are dropped and which are added, so a change to
 * one usually needs its counterpart in the other. Building copies the kept entries, patches the
 * data form that kForms gives for the track's record, and then appends catalog and ISRC entries
 * taken from the disc-at-once records.
 */
#include "drivers/MitsumiRec/MitsumiCue.h"

#include "formats/Bytes.h"
#include "interfaces/Capabilities.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DaoRecords.h"

#include <cstring>
#include <vector>

namespace {

using daorecords::AllZero;
using daorecords::TrackRecords;

constexpr int kEntryBytes = 8;
constexpr unsigned char kLeadOut = 0xAA;
constexpr int kNoForm = 255;

struct FormRow {
    int mode, block, raw1, raw2, code;
};

// clang-format off
constexpr FormRow kForms[] = {
    {7, 0, 0, 0, 0},       {7, 2352, 0, 0, 1},    {8, 0, 0, 0, 0},       {8, 2352, 0, 0, 1},
    {0, 0, 0, 0, 16},      {0, 2048, 0, 0, 17},   {0, 2336, 0, 0, 18},   {0, 2352, 0, 0, 19},
    {0, 2352, 1, 1, 20},
    {1, 0, 0, 0, 32},      {1, 2336, 0, 0, 35},   {1, 2336, 1, 0, 36},   {1, 2352, 0, 0, 37},
    {1, 2352, 1, 0, 38},   {1, 2352, 1, 1, 39},
    {3, 0, 0, 0, 32},      {3, 2336, 0, 0, 35},   {3, 2336, 1, 0, 36},   {3, 2352, 0, 0, 37},
    {3, 2352, 1, 0, 38},   {3, 2352, 1, 1, 39},
    {6, 0, 0, 0, 32},      {6, 2352, 1, 1, 39},
};
// clang-format on

const DAOTRACK* RecordOf(const DAOINFO* info, int tracks, unsigned char bcdTrack) {
    // The sheet numbers tracks in BCD while the records are indexed from the first track: 0x12 is
    // track 12, and with firstTrack 1 its record is number 11. Numbers outside 1 to 99 or beyond
    // the records give null, which makes the build fail.
    int track = int(FromBcd(bcdTrack));
    int i = track - int(info->firstTrack);
    return track >= 1 && track <= 99 && i >= 0 && i < tracks ? DaoTrack(info, i) : nullptr;
}

// The record stores its block length high byte first: 0x09, 0x30 is 2352. Without withLength the
// length counts as 0, which selects the rows of kForms that depend on the mode and not on a block
// length.
int FormOf(const DAOTRACK* record, bool withLength) {
    const int mode = record->writeMode;
    const int block = withLength ? (record->blockSize[0] << 8 | record->blockSize[1]) : 0;
    const int raw = mode == TRM_DATA_RAW_MODE2 ? 1 : 0;
    return LookupMitsumiDataForm(mode, block, raw, raw);
}

// Entries of these two kinds are dropped from the input, because the catalog and ISRC entries are
// rebuilt from DAOINFO at the end of the sheet.
bool Descriptive(const CUESHEET& entry) {
    return entry.ctlAdr == 2 || entry.ctlAdr == 3;
}

// Whether the sheet opens with the drive's leading entry.
bool Leading(const CUESHEET* cue) {
    return cue[0].track != 0 && cue[0].index != 0;
}

} // namespace

// All four values must equal a row: mode 0 with length 2048 and no flags gives 17, while length
// 2049 gives kNoForm.
int LookupMitsumiDataForm(int trackMode, int blockLength, int raw1, int raw2) {
    for (const FormRow& row : kForms)
        if (row.mode == trackMode && row.block == blockLength && row.raw1 == raw1 &&
            row.raw2 == raw2)
            return row.code;
    return kNoForm;
}

// Five entries, one of them descriptive, no leading entry, a catalog number and one track with an
// ISRC make 4 * 8 + 8 + 2 * 8 = 56 bytes. An ISRC counts twice because it is split over two
// entries. Trailing bytes short of a whole entry are ignored.
int GetMitsumiCueLength(int cueBytes, const DAOINFO* info, const CUESHEET* cue) {
    if (!info || !cue || cueBytes < kEntryBytes)
        return 0;
    const int tracks = TrackRecords(info);
    if (tracks <= 0)
        return 0;
    const int entries = cueBytes / kEntryBytes;
    int length = Leading(cue) ? kEntryBytes : 0;
    for (int e = 0; e < entries; ++e)
        if (!Descriptive(cue[e]))
            length += kEntryBytes;
    if (!AllZero(info->catalog, 13))
        length += kEntryBytes;
    for (int i = 0; i < tracks; ++i)
        if (!AllZero(DaoTrack(info, i)->isrc, 12))
            length += 2 * kEntryBytes;
    return length;
}

int BuildMitsumiCueSheet(int cueBytes, const DAOINFO* info, const CUESHEET* cue, unsigned char* out,
                         int size) {
    // Two entries are the minimum here, since the lead-in step below reads cue[1].
    if (!info || !cue || !out || cueBytes < 2 * kEntryBytes)
        return CDR_UNSPECIFIED;
    const int tracks = TrackRecords(info);
    if (tracks <= 0)
        return CDR_UNSPECIFIED;
    const int entries = cueBytes / kEntryBytes;
    const DAOTRACK* first = DaoTrack(info, 0);
    const DAOTRACK* last = DaoTrack(info, tracks - 1);
    int at = 0;
    // Refuses an entry that would pass the end of out; entries placed before the refusal stay
    // there.
    auto put = [&](const unsigned char* entry) {
        if (at + kEntryBytes > size)
            return false;
        memcpy(out + at, entry, kEntryBytes);
        at += kEntryBytes;
        return true;
    };

    if (Leading(cue)) {
        const unsigned char leading[kEntryBytes] = {1};
        if (!put(leading))
            return CDR_UNSPECIFIED;
    }
    // The tracks whose ISRC goes out, in the order their first entries came.
    std::vector<std::pair<unsigned char, const DAOTRACK*>> isrcs;
    int previous = -1;
    for (int e = 0; e < entries; ++e) {
        const CUESHEET& entry = cue[e];
        if (Descriptive(entry))
            continue;
        unsigned char copy[kEntryBytes];
        memcpy(copy, &entry, kEntryBytes);
        if (entry.track == 0) {
            // The lead-in takes bit 0x20 from the second entry and keeps its other bits: 0x01
            // followed by an entry with 0x61 becomes 0x21.
            copy[0] = static_cast<unsigned char>((copy[0] & ~0x20) | (cue[1].ctlAdr & 0x20));
            copy[3] = static_cast<unsigned char>(FormOf(first, false));
        } else if (entry.track == kLeadOut) {
            copy[3] = static_cast<unsigned char>(FormOf(last, false));
        } else {
            const DAOTRACK* record = RecordOf(info, tracks, entry.track);
            if (!record)
                return CDR_UNSPECIFIED;
            const int form = FormOf(record, true);
            copy[3] = static_cast<unsigned char>(form == kNoForm ? 1 : form);
            copy[4] = 0;
            // A track has several entries when it has several indices; comparing with the previous
            // kept entry collects its ISRC once for the run.
            if (entry.track != previous && !AllZero(record->isrc, 12))
                isrcs.emplace_back(entry.track, record);
        }
        if (!put(copy))
            return CDR_UNSPECIFIED;
        previous = entry.track;
    }
    if (!AllZero(info->catalog, 13)) {
        // Thirteen digits are packed two to a byte from byte 1, the first in the high half: "40"
        // becomes 0x40. The last digit lands in the high half of byte 7 and the low half stays 0.
        // The OR relies on the array starting as zeros.
        unsigned char catalog[kEntryBytes] = {2};
        for (int k = 0; k < 13; ++k) {
            const unsigned char digit = static_cast<unsigned char>(info->catalog[k] & 0x0F);
            catalog[1 + k / 2] |= (k % 2 == 0) ? static_cast<unsigned char>(digit << 4) : digit;
        }
        if (!put(catalog))
            return CDR_UNSPECIFIED;
    }
    for (auto [track, record] : isrcs) {
        // The first entry carries the five leading ISRC characters unchanged in bytes 3 to 7. The
        // second packs the seven remaining digits into bytes 4 to 7, again high half first, so the
        // low half of byte 7 stays 0.
        unsigned char a[kEntryBytes] = {3, track};
        unsigned char b[kEntryBytes] = {3, track};
        memcpy(a + 3, record->isrc, 5);
        for (int k = 0; k < 7; ++k) {
            const unsigned char nibble = static_cast<unsigned char>(record->isrc[5 + k] & 0x0F);
            b[4 + k / 2] |= (k % 2 == 0) ? static_cast<unsigned char>(nibble << 4) : nibble;
        }
        if (!put(a) || !put(b))
            return CDR_UNSPECIFIED;
    }
    return 0;
}
