#include "kelocdr/DriveTable.h"

#include "formats/mmc/Answers.h"
#include "kelocdr/CcdrDriver.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/CdrTimeouts.h"
#include "scsi/Buffer.h"

#include <cstring>

namespace {

// Process-wide, as a connect reads it right after its own scoring.
int g_nSelectedRow = -1;

constexpr int kTableInquiryBytes = 96;
// Vendor and product: what a class text may replace.
constexpr int kClassTextBytes = int(mmc::inquiry::kVendorBytes + mmc::inquiry::kProductBytes);

} // namespace

int CdrSelectedRow() {
    return g_nSelectedRow;
}

int CdrScoreDrive(const DRIVETABLEENTRY* table, int rows, int hostAdapter, int target,
                  unsigned long version) {
    return CdrScoreDriveAs(table, rows, hostAdapter, target, version, nullptr, 0);
}

int CdrScoreDriveAs(const DRIVETABLEENTRY* table, int rows, int hostAdapter, int target,
                    unsigned long version, const char* classText, int length) {
    const mmc::Cdb cdb = mmc::CdbInquiry(kTableInquiryBytes);
    BYTE inquiry[kTableInquiryBytes] = {};
    CBuffer* buffer = GetBuffer(inquiry, sizeof(inquiry));
    if (!buffer)
        return 0;
    buffer->Lock();

    int result = 0;
    if (version != kCdrInterfaceVersion) {
        result = CDR_BAD_VERSION;
    } else {
        CScsiCmd* command =
            CCdrDriver::ExecAndWait(hostAdapter, target, buffer, cdb.length, cdb.data(),
                                    kTimeoutInquiryMs, kDirIn, false, nullptr);
        if (command) {
            if (SCSIGetCmdStatus(command) != 0) {
                result = CDR_SCSI_ERROR;
            } else {
                if (classText && length >= 1 && length <= kClassTextBytes)
                    memcpy(inquiry + mmc::inquiry::kVendor, classText, size_t(length));
                int best = 0;
                for (int row = 0; table && row < rows && (table[row].deviceType & 0xFF) != 0;
                     ++row) {
                    if (!table[row].match)
                        continue;
                    int level = table[row].match(inquiry, &table[row]);
                    if (level > best) {
                        best = level;
                        g_nSelectedRow = row;
                    }
                }
                result = best;
            }
            SCSIReleaseCmd(command);
        }
    }

    buffer->Unlock();
    delete buffer;
    return result;
}

CDRDriver* CdrConnect(const DRIVETABLEENTRY* table, int rows, int hostAdapter, int target,
                      unsigned long version) {
    return CdrConnectAs(table, rows, hostAdapter, target, version, nullptr, 0);
}

CDRDriver* CdrConnectAs(const DRIVETABLEENTRY* table, int rows, int hostAdapter, int target,
                        unsigned long version, const char* classText, int length) {
    if (CdrScoreDriveAs(table, rows, hostAdapter, target, version, classText, length) <= 0)
        return nullptr;
    if (g_nSelectedRow < 0 || g_nSelectedRow >= rows || !table[g_nSelectedRow].factory)
        return nullptr;
    const DRIVETABLEENTRY& row = table[g_nSelectedRow];
    auto* driver = static_cast<CCdrDriver*>(row.factory(hostAdapter, target));
    if (!driver)
        return nullptr;
    driver->SetCapabilityList(row.capabilities);

    CAPVALUE modes = 0;
    if (driver->GetCapability(CDRCAP_TRACKMODES, &modes) != 0 || modes == 0) {
        delete driver;
        return nullptr;
    }
    driver->SetTrackModeTable(reinterpret_cast<const TRACKMODEROW*>(modes));

    driver->SetPauseTable(nullptr);
    CAPVALUE pauses = 0;
    if (driver->GetCapability(CDRCAP_PAUSETABLE, &pauses) == 0)
        driver->SetPauseTable(reinterpret_cast<const PAUSETABLE*>(pauses));
    return driver;
}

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
