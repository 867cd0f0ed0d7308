// The sub-header map of a CD-ROM XA track: disjoint sector ranges that together cover
// [0, 0x7FFFFFF), each with a 4-byte sub-header {file, channel, submode, coding}. The transfer
// engine asks it for the sub-header of every sector it writes in Mode 2 (absolute disc sectors).
// Neighbouring ranges never share a value.
#pragma once

#include "interfaces/Transfer.h"

#include <array>
#include <map>

class CSectorMap : public CSubHeaderProvider {
public:
    using SubHeader = std::array<unsigned char, 4>;
    static constexpr int kLimit = 0x7FFFFFF;

    // Submodes the layout uses.
    static constexpr unsigned char kSubData = 0x08;
    static constexpr unsigned char kSubDescriptor = 0x09; // 0x01 | data
    static constexpr unsigned char kSubListEnd = 0x89;    // end of file and end of record
    static constexpr unsigned char kSubItemEnd = 0x88;    // end of file

    CSectorMap();

    // The builder of every value: the Form 2 bit cleared, the Data bit set.
    static SubHeader Make(int file, int channel, int submode);

    // Sets [first, end) to value; an empty range changes nothing.
    void Insert(int first, int end, const unsigned char* value) override;
    // The sub-header of a sector twice (8 bytes); valid until the next Get.
    const unsigned char* Get(int sector) override;

    // Number of ranges (for tests).
    int GetRangeCount() const { return static_cast<int>(m_ranges.size()); }

private:
    struct Range {
        int end;
        SubHeader value;
    };
    using Map = std::map<int, Range>;

    Map m_ranges; // keyed by first sector
    Map::iterator m_cursor;
    unsigned char m_answer[8] = {};
};
