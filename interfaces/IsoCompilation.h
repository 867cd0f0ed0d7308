// What the ISO image generator asks of an ISO compilation: the compilation interface's own slots
// (after the seven of CCompilationInterface), the volume record ISOInfoRec and the Joliet record
// JolietInfoRec that it fills, and the El Torito boot catalog it hands over.
#pragma once

#include "interfaces/CompilationInterfaces.h"
#include "interfaces/IsoItems.h"

#include <cstddef>

class PFile;

// The volume record (856 bytes). Texts are zero-terminated or fill their field.
struct ISOInfoRec {
    int nSessionStart;         // 0: first sector of the session; negative refuses the run
    char cVersion;             // 4: default version character of file names ('1')
    signed char nGmtOffset;    // 5: local offset from Greenwich in 15-minute steps
    char reserved6[2];         // 6
    ISOTM creation;            // 8
    ISOTM modification;        // 44
    ISOTM expiration;          // 80
    ISOTM effective;           // 116
    char szStandard[5];        // 152: "CD001"
    char szVolumeId[34];       // 157: at most 32 characters
    char szSystemId[32];       // 191
    char szVolumeSet[128];     // 223
    char szPublisher[128];     // 351
    char szPreparer[128];      // 479
    char szApplication[128];   // 607
    char szCopyright[37];      // 735
    char szAbstract[37];       // 772
    char szBibliographic[37];  // 809
    char szApplicationUse[10]; // 846
};
static_assert(sizeof(ISOInfoRec) == 856);
static_assert(offsetof(ISOInfoRec, creation) == 8);
static_assert(offsetof(ISOInfoRec, effective) == 116);
static_assert(offsetof(ISOInfoRec, szStandard) == 152);
static_assert(offsetof(ISOInfoRec, szVolumeId) == 157);
static_assert(offsetof(ISOInfoRec, szSystemId) == 191);
static_assert(offsetof(ISOInfoRec, szVolumeSet) == 223);
static_assert(offsetof(ISOInfoRec, szApplication) == 607);
static_assert(offsetof(ISOInfoRec, szCopyright) == 735);
static_assert(offsetof(ISOInfoRec, szBibliographic) == 809);
static_assert(offsetof(ISOInfoRec, szApplicationUse) == 846);

// The Joliet record: the wanted flag and nine UCS-2 big-endian names that the compilation owns
// until the end of the burn (null = empty).
struct JolietInfoRec {
    int bJoliet;
    CIsoName* pVolumeId;
    CIsoName* pSystemId;
    CIsoName* pVolumeSet;
    CIsoName* pPublisher;
    CIsoName* pPreparer;
    CIsoName* pApplication;
    CIsoName* pCopyright;
    CIsoName* pAbstract;
    CIsoName* pBibliographic;
};

// The boot catalog the compilation hands over: the validation entry (bytes 0-31) and the
// default entry (32-63), optionally followed by section headers and their entries.
constexpr int kBootCatalogBytes = 64;
constexpr int kBootEntryOffset = 32;
// Fields of the default entry (offsets inside the entry).
constexpr int kBootEntryIndicator = 0;  // 0x88 bootable
constexpr int kBootEntryMedia = 1;      // 0 none, 1-3 floppies, 4 hard disk
constexpr int kBootEntrySegment = 2;    // load segment, 16-bit
constexpr int kBootEntrySystemType = 4; // the generator writes it (the partition type)
constexpr int kBootEntryCount = 6;      // sector count, 16-bit
constexpr int kBootEntryLoadBlock = 8;  // the generator writes the image's first sector
constexpr int kBootMediaNone = 0;
constexpr int kBootMedia12M = 1;  // 1.2 MB floppy emulation
constexpr int kBootMedia144M = 2; // 1.44 MB
constexpr int kBootMedia288M = 3; // 2.88 MB
constexpr int kBootMediaHardDisk = 4;

// The compilation interface of an ISO compilation (kind 8). Slots 7 to 17.
class CIsoCompilationInterface : public CCompilationInterface {
public:
    // 7: the root folder.
    virtual CIsoItem* GetRootItem() = 0;
    // 8: the first file in write order (the generator's list 1), or null.
    virtual CIsoFileItem* GetFirstWriteItem() = 0;
    // 9: the first item of the second list (the generator's list 0), or null.
    virtual CIsoFileItem* GetFirstExtraItem() = 0;
    // 10: the multisession information file added for this burn, or null.
    virtual CIsoFileItem* GetMultiSessionInfoItem() = 0;
    // 11, 12: fill the volume and Joliet records.
    virtual void FillISOInfoRec(ISOInfoRec* record) = 0;
    virtual void FillJolietInfoRec(JolietInfoRec* record) = 0;
    // 13: the boot catalog (64 bytes and more), or null when the compilation is not bootable.
    virtual unsigned char* GetBootCatalog() = 0;
    // 14: the boot image; the compilation keeps and deletes it.
    virtual PFile* GetBootImageFile() = 0;
    // 15: the boot message, zero-terminated, never null.
    virtual const char* GetBootText() = 0;
    // 16: the HFS volume of a PC/Mac hybrid, or null; the compilation keeps and deletes it.
    virtual PFile* GetHybridPartition() = 0;
    // 17: non-zero when the compilation is written as CD-ROM XA (Mode 2 Form 1).
    virtual int IsXA() = 0;

protected:
    ~CIsoCompilationInterface() = default;
};
