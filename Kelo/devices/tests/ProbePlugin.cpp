// Small driver libraries for the probing tests, one source built several times. Each claims
// drives by the start of their INQUIRY product with a level of its table, leaves an error record
// every time it is asked (probing must remove them), and connects a driver double that answers
// the texts and capabilities the descriptors read.
//
//   ProbeAlpha: "ALPHA" 10, "SHARED" 5, "READER" 6 (a reader-only drive; "FULL" in a product
//               makes the disc full), one device without a
//               SCSI address ("ALPHA IMAGE", level 7)
//   ProbeBeta:  "BETA" 10, "SHARED" 5, "ALPHA" 3, "NEGATIVE" -2
//   ProbeCdrom: the reader library: claims nothing, connects any drive through
//               CDRomConnectDrive; a drive named "BADCFG" refuses its settings
//   ProbeTrap:  no driver at all; loading it sets KELO_PROBE_TRAP
#include "StubDriver.h"

#include "errlist/KeloError.h"
#include "platform/win32/Environment.h"
#include "scsi/Buffer.h"
#include "scsi/ScsiCmd.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

#ifdef PROBE_TRAP
struct Trap {
    Trap() { SetEnvironmentVariable("KELO_PROBE_TRAP", "loaded"); }
} g_trap;
#else

struct Claim {
    const char* product;
    int level;
};

#if defined(PROBE_ALPHA)
const Claim kClaims[] = {{"ALPHA", 10}, {"SHARED", 5}, {"READER", 6}};
constexpr int kVirtualDevices = 1;
#elif defined(PROBE_BETA)
const Claim kClaims[] = {{"BETA", 10}, {"SHARED", 5}, {"ALPHA", 3}, {"NEGATIVE", -2}};
constexpr int kVirtualDevices = 0;
#else
const Claim kClaims[] = {{"", 0}};
constexpr int kVirtualDevices = 0;
#endif

// INQUIRY through the SCSI layer; false when the device does not answer.
bool Inquire(int host, int target, BYTE* answer) {
    std::memset(answer, 0, 96);
    const BYTE cdb[6] = {0x12, 0, 0, 0, 96, 0};
    CBuffer* data = GetBuffer(answer, 96);
    CScsiCmd* cmd = SCSIExecCmd(BYTE(host), BYTE(target), 0, data, 6, cdb, SCSI_DIR_IN, nullptr);
    if (cmd == nullptr) {
        delete data;
        return false;
    }
    while (SCSIGetCmdStatus(cmd) == SCSI_PENDING) {
    }
    bool ok = SCSIGetCmdStatus(cmd) == SCSI_COMP;
    SCSIReleaseCmd(cmd);
    delete data;
    return ok;
}

class CProbeDriver : public CStubDriver {
public:
    CProbeDriver(const std::string& vendor, const std::string& product, bool reader)
        : m_vendor(vendor), m_product(product), m_reader(reader) {}

    int GetCapability(int id, CAPVALUE* value) override {
        switch (id) {
        case CDRCAP_PRODUCT:
            *value = reinterpret_cast<CAPVALUE>(m_product.c_str());
            return 0;
        case CDRCAP_VENDOR:
            *value = reinterpret_cast<CAPVALUE>(m_vendor.c_str());
            return 0;
        case CDRCAP_HOSTADAPTER:
            *value = reinterpret_cast<CAPVALUE>("Probe adapter");
            return 0;
        case CDRCAP_MAXWRITESPEED:
            *value = 1200;
            return 0;
        case CDRCAP_NEXTWRITESPEED:
            *value = *value > 300 ? *value - 300 : 0;
            return 0;
        case CDRCAP_DAOMODES:
            *value = 3;
            return 0;
        case CDRCAP_READER_EXT:
            *value = m_reader ? 1 : 0;
            return 0;
        default:
            return -15;
        }
    }
    int LoadSettings(const char*) override {
        return m_product.compare(0, 6, "BADCFG") == 0 ? -1 : 0;
    }
    int GetCapacity(int* blocks) override {
        *blocks = 1000;
        return 0;
    }
    int FirstWriteableAddress(int, int* lba) override {
        *lba = m_product.find("FULL") != std::string::npos ? 1200 : 400;
        return 0;
    }

    std::string m_vendor;
    std::string m_product;
    bool m_reader;
};

int LevelOf(const BYTE* inquiry) {
    std::string product(reinterpret_cast<const char*>(inquiry + 16), 16);
    int best = 0;
    for (const Claim& claim : kClaims) {
        if (claim.product[0] != '\0' &&
            product.compare(0, std::strlen(claim.product), claim.product) == 0)
            best = claim.level;
    }
    return best;
}

#endif

} // namespace

#ifndef PROBE_TRAP
extern "C" {

CDRAPI int CDRGetSupportLevel(int host, int target, unsigned long version) {
    new CDebugInfo(__FILE__, __LINE__, "asked", target);
    if (version != kCdrInterfaceVersion)
        return -2;
    if (host == -1)
        return target == -1 ? kVirtualDevices : (target < kVirtualDevices ? 7 : 0);
    BYTE inquiry[96];
    if (!Inquire(host, target, inquiry))
        return -1000;
    return LevelOf(inquiry);
}

CDRAPI CDRDriver* CDRConnectDrive(int host, int target, unsigned long version) {
    new CDebugInfo(__FILE__, __LINE__, "connect", target);
    if (version != kCdrInterfaceVersion)
        return nullptr;
    if (host == -1)
        return target < kVirtualDevices ? new CProbeDriver("", "ALPHA IMAGE", false) : nullptr;
    BYTE inquiry[96];
    if (!Inquire(host, target, inquiry) || LevelOf(inquiry) <= 0)
        return nullptr;
    std::string vendor(reinterpret_cast<const char*>(inquiry + 8), 8);
    std::string product(reinterpret_cast<const char*>(inquiry + 16), 16);
    return new CProbeDriver(vendor, product, product.compare(0, 6, "READER") == 0);
}

CDRAPI int CDRDisconnectDriver(CDRDriver* driver) {
    delete driver;
    return 0;
}

#ifdef PROBE_CDROM
CDRAPI CDRDriver* CDRomConnectDrive(int host, int target, unsigned long version,
                                    const char* classText, int length) {
    if (version != kCdrInterfaceVersion || classText == nullptr || length <= 0)
        return nullptr;
    BYTE inquiry[96];
    if (!Inquire(host, target, inquiry))
        return nullptr;
    std::string vendor(reinterpret_cast<const char*>(inquiry + 8), 8);
    std::string product(reinterpret_cast<const char*>(inquiry + 16), 16);
    // A drive that answers nothing a CD-ROM drive does is refused whatever the class.
    if (product.compare(0, 4, "DEAD") == 0)
        return nullptr;
    return new CProbeDriver(vendor, product, true);
}
#endif

} // extern "C"
#endif
