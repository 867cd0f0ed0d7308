// The volume descriptors and the boot catalog sector of an ISO image, built into 2048-byte
// sectors that the caller zero-filled.
#pragma once

#include "interfaces/IsoItems.h"

#include <cstdint>

struct ISOInfoRec;
struct JolietInfoRec;

// Where the directories and path tables of one tree lie (absolute sectors).
struct VolumePlan {
    std::uint32_t spaceSize;      // volume space size in blocks
    std::uint32_t pathTableBytes; // path table size
    std::uint32_t pathTableL;     // first sector of the type L table
    std::uint32_t pathTableM;     // first sector of the type M table
    std::uint32_t rootExtent;     // first directory sector
    std::uint32_t rootLength;     // data length of the root's "." record
    bool xa;                      // "CD-XA001" at byte 1024
    ISOTM rootDate;               // the date of the root's "." record
};

// A date of the descriptors: sixteen digits and the offset from Greenwich (0); an unset date is
// sixteen "0" characters.
void PutDescriptorDate(unsigned char* field, const ISOTM& date);
// The seven bytes of a directory record's date (ECMA-119 9.1.5): the years from 1900 in one
// byte, so a date before 1900 is written as the first moment of 1900 and one after 2155 as the
// last moment of 2155 (the year cut to its byte would be another century); offset 0.
void PutRecordDate(unsigned char* field, const ISOTM& date);
// True when a calendar record carries no date: month -1, or a record left all zero (day 0).
bool IsUnsetDate(const ISOTM& date);

// Upper-cases letters and digits and turns every other character into "_", in place, up to the
// terminator or size characters.
void MakeDCharacters(char* text, int size);

// False when a number does not fit its field of the sector.
[[nodiscard]] bool BuildPrimaryDescriptor(unsigned char* sector, ISOInfoRec& info,
                                          const VolumePlan& plan);
[[nodiscard]] bool BuildJolietDescriptor(unsigned char* sector, const ISOInfoRec& info,
                                         const JolietInfoRec& joliet, const VolumePlan& plan);
[[nodiscard]] bool BuildBootRecordDescriptor(unsigned char* sector, std::uint32_t catalogSector);
void BuildTerminator(unsigned char* sector);
// Copies the catalog into the sector: 64 bytes and the section headers with their entries that
// follow, never more than available bytes of the catalog nor 2048; returns the bytes taken.
int CopyBootCatalog(unsigned char* sector, const unsigned char* catalog, int available);
