// The prefix test of the drive tables.
#include "kelocdr/CdrDriver.h"

#include "kelocdr/CdrCodes.h"

#include <cstring>

int MatchInquiryPrefix(const unsigned char* inquiry, const DRIVETABLEENTRY* row) {
    if (!inquiry || !row || !row->vendor || !row->product)
        return CDR_NOT_SUPPORTED;
    // The row texts are prefixes of the blank-padded INQUIRY fields: vendor at 8 (8 bytes),
    // product at 16 (16 bytes). A text longer than its field can never match.
    size_t vendorLength = strlen(row->vendor);
    size_t productLength = strlen(row->product);
    if (vendorLength > 8 || productLength > 16)
        return CDR_NOT_SUPPORTED;
    if (memcmp(inquiry + 8, row->vendor, vendorLength) != 0 ||
        memcmp(inquiry + 16, row->product, productLength) != 0)
        return CDR_NOT_SUPPORTED;
    return row->level;
}
