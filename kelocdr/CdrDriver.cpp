// The prefix test of the drive tables.
#include "kelocdr/CdrDriver.h"

#include "formats/mmc/Answers.h"
#include "kelocdr/CdrCodes.h"

#include <cstring>

int MatchInquiryPrefix(const unsigned char* inquiry, const DRIVETABLEENTRY* row) {
    if (!inquiry || !row || !row->vendor || !row->product)
        return CDR_NOT_SUPPORTED;
    // The row texts are prefixes of the blank-padded INQUIRY fields. A text longer than its
    // field can never match.
    size_t vendorLength = strlen(row->vendor);
    size_t productLength = strlen(row->product);
    if (vendorLength > mmc::inquiry::kVendorBytes || productLength > mmc::inquiry::kProductBytes)
        return CDR_NOT_SUPPORTED;
    if (memcmp(inquiry + mmc::inquiry::kVendor, row->vendor, vendorLength) != 0 ||
        memcmp(inquiry + mmc::inquiry::kProduct, row->product, productLength) != 0)
        return CDR_NOT_SUPPORTED;
    return row->level;
}
