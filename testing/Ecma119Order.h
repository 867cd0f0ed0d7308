// A judge of the order ISO 9660 prescribes, written from the standard and not from the
// generator: readers binary-search directories and the path table in this order, so an entry
// out of place can be missed. ECMA-119 9.3 orders the records of a directory: "." and ".."
// first, then by file name, then by extension (each compared by byte value, the shorter padded
// on the right with spaces), then by version number, highest first, an associated file before
// the file it belongs to. 6.9.1 orders the path table by directory level, then by the number of
// the parent directory, then by directory identifier (padded likewise); both tables hold the
// same records and name the directories of the tree.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace isotest {

struct IsoDirRecord {
    std::string path; // of the directory holding the record ("" for the root)
    std::string id;   // the raw file identifier
    int flags = 0;
    std::uint32_t extent = 0;
    std::uint32_t size = 0;
    std::array<std::uint8_t, 7> date{}; // years since 1900, month, day, hour, minute, second, zone
};

struct IsoOrderReport {
    std::vector<std::string> faults;   // empty when everything is in order
    std::vector<IsoDirRecord> records; // every record of the tree, "." and ".." included
    int directories = 0;
    int pathTableRecords = 0;
};

// Checks the tree and the path tables of the volume descriptor in the given sector of an image
// of 2048-byte sectors (16: the primary descriptor of a session that starts at 0).
IsoOrderReport CheckEcma119Order(const std::filesystem::path& image, long descriptorSector = 16);

} // namespace isotest
