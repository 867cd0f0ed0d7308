// The base class of the CD-ROM reader library: a drive that only reads and that no recorder
// driver claims, served through generic command sets. On its own it is the class of a drive whose
// interface is not known yet ("UNKNOWN CDROM"): it answers the reader capabilities, reads with
// the framework's READ(10) and sends no block-size or speed command. CIdeCdRomDriver and the
// SCSI classes add the command sets.
//
// Per drive, the host's parameter file may narrow what the class assumes: LoadSettings reads the
// command flags, the not-supported flags, capability values and track-mode rows into private
// copies of the tables.
#pragma once

#include "interfaces/CdRomReader.h"
#include "kelocdr/CcdrDriver.h"

// The interface a reader object has not determined yet (beside kInterfaceClassic, the SCSI
// command set, and kInterfacePacket, ATAPI).
constexpr int kInterfaceUnknown = 2;

// Bits of the command flags ("COM").
constexpr int kComBlockSize = 0x01; // the block size can be changed with MODE SELECT
constexpr int kComReadSpeed = 0x02; // the read speed can be set
// Bits of the not-supported flags ("NO_SUPPORT").
constexpr int kNoDigitalAudio = 0x02;

class CCdRomDriver : public CCdrDriver, public CDRReaderExtension {
public:
    CCdRomDriver(int hostAdapter, int target);
    ~CCdRomDriver() override;

    // CDRDriver
    int GetCapability(int id, CAPVALUE* value) override;
    int SetCapability(int id, CAPVALUE value) override;
    int LoadSettings(const char* iniFile) override;
    int GetCapacity(int* blocks) override;
    CSessionInfo* CreateSessionInfo() override;
    int SetBlockSize(int blockSize, int trackMode) override;
    int SetReadMode(int trackMode, int flags) override;
    int RestoreReadMode(int trackMode, int* savedBlockSize, int flags) override;

    // Framework slots
    int Slot53() override;
    int ReadTrackEntry(int track, int* start, int* length, int* dataMode) override;
    int ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) override;
    int ApplySpeeds(int forWriting) override;
    int DefaultMaxSpeed() override;
    int MapSense(CScsiCmd* command) override;

    // CDRReaderExtension
    int GetCapabilitiesPage(unsigned char* page) override;
    int DetectInterface() override;
    int ProbeCommandFlags(int* flags) override;

    // READ CD: sector type, the flag byte of byte 9 and, for kind 1, sub-channel Q. An ATAPI
    // drive takes at most 32 KB of blocks of the current block size a command, so a longer
    // request goes out in pieces from consecutive addresses into consecutive parts of the buffer.
    virtual int ReadCD(CBuffer* buffer, int lba, unsigned count, int sectorType, int flagByte,
                       int kind);
    // The vendor READ CD-DA of 10 bytes; kind AND 6 selects the sub-channel.
    virtual int ReadCDDAD4(CBuffer* buffer, int lba, int count, int kind);

    int CommandFlags() const { return m_commandFlags; }
    int NoSupportFlags() const { return m_noSupport; }

protected:
    // The capability list and track-mode table of an interface, null for an unknown one.
    static const CAPENTRY* ListOfInterface(int readerInterface);
    static const TRACKMODEROW* TrackModesOfInterface(int readerInterface);
    // The audio read method a read mode leaves (capability 36): 0 for data, 3 for audio.
    void SetAudioReadMethod(int trackMode);
    // MODE SENSE(6) of a page into caller memory.
    int ModeSense6On(int page, BYTE* data, unsigned long bytes, int timeoutMs);
    int ModeSelect6On(BYTE* data, unsigned long bytes, int timeoutMs);
    // Sends back what a MODE SENSE(6) gave: header and block descriptor, and the page behind them
    // only when the sensed bytes hold it whole. A page cut short is a parameter list the drive
    // refuses, and a block-size change needs only the descriptor.
    int ModeSelectSensed(BYTE* data, unsigned long sensed, int timeoutMs);

    int m_noSupport = 0;
    int m_commandFlags = ~0;
    CAPENTRY* m_capabilityCopy = nullptr;
    TRACKMODEROW m_trackModes[kTrackModeRows] = {};
};
