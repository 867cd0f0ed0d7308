// SCSI CD-ROM drives: 6- and 10-byte commands, the block size in the block descriptor of mode
// page 1, the read speed in the vendor page 0x31 (byte 14: 0x00 single, 0x10 double, 0x20
// quad, 0xFF the fastest). The four generic classes differ only in how they read audio:
//   1: READ(10) while the density code is switched to 0x82 (the drive's CD-DA density),
//   2: the 12-byte vendor READ CD-DA (0xD8),
//   3: the 10-byte vendor READ CD-DA (0xD4),
//   4: READ CD of CD-DA sectors.
#pragma once

#include "drivers/CDROM/CdRomDriver.h"

class CScsiCdRomDriver : public CCdRomDriver {
public:
    CScsiCdRomDriver(int hostAdapter, int target);

    CDiscInfo* CreateDiscInfo() override;
    int SetBlockSize(int blockSize, int trackMode) override;
    int SetReadMode(int trackMode, int flags) override;
    int RestoreReadMode(int trackMode, int* savedBlockSize, int flags) override;
    int SetMaxReadSpeed() override;
    int ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) override;
    int ApplySpeeds(int forWriting) override;
    int GetBlockLength(int* blockLength) override;

    // Block length and density code of the block descriptor.
    virtual int GetDensity(int* blockLength, unsigned char* density);
    // Sets the density and, when blockLength is above 0, the block length.
    virtual int SetDensity(int blockLength, int density);

protected:
    unsigned char m_savedDensity = 0;
};

class CScsiGeneric1Driver : public CScsiCdRomDriver {
public:
    using CScsiCdRomDriver::CScsiCdRomDriver;
    int ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int reserved) override;
    int SetReadMode(int trackMode, int flags) override;
    int RestoreReadMode(int trackMode, int* savedBlockSize, int flags) override;
};

class CScsiGeneric2Driver : public CScsiCdRomDriver {
public:
    using CScsiCdRomDriver::CScsiCdRomDriver;
    int ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int reserved) override;
};

class CScsiGeneric3Driver : public CScsiCdRomDriver {
public:
    using CScsiCdRomDriver::CScsiCdRomDriver;
    int ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int reserved) override;
};

class CScsiGeneric4Driver : public CScsiCdRomDriver {
public:
    using CScsiCdRomDriver::CScsiCdRomDriver;
    int ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int reserved) override;
};
