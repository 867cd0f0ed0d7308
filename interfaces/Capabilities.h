// Capability numbers, track modes and the layouts of the per-model tables that capabilities
// answer.
//
// The numbers are part of the driver interface: the main program, the transfer engine, the
// image recorder and every driver library read and set capabilities by these ids through
// CDRDriver::GetCapability and CDRDriver::SetCapability. The tables the driver libraries share
// (the default pause table, ...) belong to the driver framework: kelocdr/CapabilityTables.h.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>

// Capability values travel as pointer-sized integers: several capabilities answer a pointer
// (texts, the track-mode table, the pause table, the speed list, the progress object), and on
// a 64-bit system an int cannot hold one. Plain numbers are simply widened.
using CAPVALUE = INT_PTR;

// clang-format off
enum CdrCapability : int {
    CDRCAP_PRODUCT              = 1,  // text: INQUIRY product (16 characters)
    CDRCAP_HOSTADAPTER          = 2,  // text: host adapter identifier
    CDRCAP_SCSIMANAGER          = 3,  // text: ASPI manager identifier
    CDRCAP_DEVICECLASS          = 4,  // text: "CD-Recorder"
    CDRCAP_DRIVERVERSION        = 5,  // text: "09"
    CDRCAP_MAXWRITESPEED        = 6,  // KB/s
    CDRCAP_NEXTWRITESPEED       = 7,  // in/out: the next slower write speed
    CDRCAP_EJECT                = 8,
    CDRCAP_LOAD                 = 9,
    CDRCAP_SELFTEST             = 10,
    CDRCAP_DAOMODES             = 11, // bit 0 disc-at-once with a cue sheet
    CDRCAP_TAOFEATURES          = 12, // 0x02 copy bit, 0x04 pauses, 0x08 index marks, 0x10 ISRC
    CDRCAP_MODELFLAG13          = 13, // a per-model flag handed to the user interface
    CDRCAP_TESTWRITE            = 14,
    CDRCAP_WRITE                = 15,
    CDRCAP_TRACKINFO            = 16, // kind of CTrackInfo
    CDRCAP_SESSIONINFO          = 17, // kind of CSessionInfo
    CDRCAP_DISKINFO             = 18, // kind of CDiscInfo
    CDRCAP_SETWRITESPEED        = 19, // set: write speed in KB/s, as CDRCAP_WRITESPEED
    CDRCAP_REVISION             = 21, // text: INQUIRY revision (4 characters)
    CDRCAP_IMAGEFILE            = 24, // image recorder only
    CDRCAP_SIMULATIONFILE       = 25, // image recorder only
    CDRCAP_MEASUREDRATE         = 27, // image recorder only
    CDRCAP_REZEROAFTERSIM       = 28, // 1: re-zero and go on after a simulation pass
    CDRCAP_ERRORGENERATOR       = 29, // image recorder only
    CDRCAP_RESERVED30           = 30,
    CDRCAP_PROGRESS             = 31, // set: the caller's CBurnProgress*
    CDRCAP_MINIMUMRATE          = 32, // image recorder only
    CDRCAP_DISCCAPACITY         = 33,
    CDRCAP_RAWBLOCKSIZE         = 34, // reader driver only
    CDRCAP_VENDOR               = 35, // text: INQUIRY vendor (8 characters)
    CDRCAP_AUDIOSWAP            = 36,
    CDRCAP_COPYONTHEFLY         = 37, // image recorder only
    CDRCAP_COPYSOURCE           = 38,
    CDRCAP_MAXREADSPEED         = 39, // KB/s
    CDRCAP_MAXWRITESPEED2       = 40, // KB/s, as CDRCAP_MAXWRITESPEED
    CDRCAP_NEXTSPEED            = 41, // in/out: next lower entry of the speed list
    CDRCAP_READSPEED            = 43, // KB/s
    CDRCAP_WRITESPEED           = 44, // KB/s
    CDRCAP_DAOVALUE1            = 48,
    CDRCAP_DAOVALUE2            = 49,
    CDRCAP_CAN_READ_WAVE        = 50,
    CDRCAP_TABLEPROVIDER        = 51, // image recorder only
    CDRCAP_MODELNAME            = 54, // text: model family, the message-file section of sense texts
    CDRCAP_ERASE                = 59,
    CDRCAP_TRACKMODES           = 60, // const TRACKMODEROW*
    CDRCAP_BLOCKSIZE            = 61, // in: a track mode; out: word 2 of its row ...
    CDRCAP_READMODE             = 62, // ... word 3
    CDRCAP_COPYREADMODE         = 63, // ... word 4
    CDRCAP_TAOWRITEMODE         = 64, // ... word 5
    CDRCAP_DAOWRITEMODE         = 65, // ... word 6
    CDRCAP_READFLAGS            = 66, // ... word 7
    CDRCAP_TAOWRITEFLAGS        = 67, // ... word 8
    CDRCAP_DAOWRITEFLAGS        = 68, // ... word 9
    CDRCAP_DENSITY              = 69, // ... word 10
    CDRCAP_DATABLOCKTYPE        = 70, // ... word 11
    CDRCAP_TRACKMODENIBBLE      = 71, // ... word 12
    CDRCAP_TRACKMODEWORD13      = 72, // ... word 13
    CDRCAP_RAWDAO               = 73,
    CDRCAP_PAUSETABLE           = 74, // const PAUSERANGE* (5 x 4)
    CDRCAP_MINPAUSE             = 75, // in: previous mode << 16 | next mode
    CDRCAP_MAXPAUSE             = 76, // in: previous mode << 16 | next mode
    CDRCAP_CAN_JITTER_CORRECTION = 77,
    CDRCAP_MIXEDBLOCKSIZES      = 78,
    CDRCAP_MODELFLAG79          = 79, // non-zero: set the read speed again before each track
    CDRCAP_SPEEDLIST            = 80, // const int*, ascending, ended by 0
    CDRCAP_INTERFACE            = 82, // reader driver only
    CDRCAP_CAN_READDA_WITHSUB   = 83,
    CDRCAP_READER_EXT           = 84, // reader driver only
    CDRCAP_CAN_READDA           = 85, // reader driver only
    CDRCAP_LEADOUT              = 86,
    CDRCAP_MAXREADDASPEED       = 87,
    CDRCAP_XAWRITE              = 88, // non-zero: the recorder writes Mode 2 / XA data
};

// Track modes; the row index of a model's TRACKMODEROW table.
enum TrackMode : int {
    TRM_DATA_MODE1              = 0,
    TRM_DATA_MODE2_FORM1_SUB    = 1,
    TRM_DATA_MODE2_FORM1_NOSUB  = 2,
    TRM_DATA_MODE2_2336         = 3,
    TRM_DATA_IDENTIFY_MODE1OR2  = 4,
    TRM_DATA_RAW_MODE1          = 5,
    TRM_DATA_RAW_MODE2          = 6,
    TRM_AUDIO_NOPRE             = 7,
    TRM_AUDIO_PRE               = 8,
    // Raw 2352-byte blocks followed by 16 bytes of sub-channel Q.
    TRM_DATA_RAW_MODE1_SUBQ     = 9,
    TRM_DATA_RAW_MODE2_SUBQ     = 10,
    TRM_DATA_RAW_MODE2_SUBQ_B   = 11,
    TRM_AUDIO_NOPRE_SUBQ        = 12,
    TRM_AUDIO_PRE_SUBQ          = 13,
    TRM_ILLEGAL_MODE            = 14,
};
// clang-format on

constexpr int kTrackModeRows = 14; // modes 0 to 13 have a row
constexpr WORD kModeUnsupported = 0xFFFF;

// One row of a model's track-mode table: fourteen 16-bit words, word k answers capability
// 59 + k for k = 2..13.
struct TRACKMODEROW {
    WORD wTrackMode;       // 0: the mode itself
    WORD wReserved;        // 1: 0
    WORD wBlockSize;       // 2: bytes per block; 0 = not usable on this model
    WORD wReadMode;        // 3: mode in which a direct read delivers this mode
    WORD wCopyReadMode;    // 4: mode to read this mode in when copying
    WORD wTaoWriteMode;    // 5: mode in which data is sent for track-at-once
    WORD wDaoWriteMode;    // 6: the same for disc-at-once
    WORD wReadFlags;       // 7
    WORD wTaoWriteFlags;   // 8: bits 0-1 byte / word swap, bit 2 scrambled raw sectors
    WORD wDaoWriteFlags;   // 9: the same bits
    WORD wDensity;         // 10: density code of a classic block descriptor
    WORD wDataBlockType;   // 11: write parameters page byte 4, bits 0-3
    WORD wTrackModeNibble; // 12: write parameters page byte 3, bits 0-3
    WORD wReserved13;      // 13: 0
};
static_assert(sizeof(TRACKMODEROW) == 28);
static_assert(offsetof(TRACKMODEROW, wBlockSize) == 4);
static_assert(offsetof(TRACKMODEROW, wTrackModeNibble) == 24);

// One fixed answer of a model: {id, value}, the list ended by id 0. For ids 54, 60, 74 and 80
// the value is a pointer.
struct CAPENTRY {
    int nId;
    CAPVALUE nValue;
};

// A pause range in blocks; kPauseUnlimited as maximum = no limit; {-1, -1} = not allowed.
struct PAUSERANGE {
    int nMin;
    int nMax;
};
constexpr int kPauseUnlimited = 0x7FFFFFFF;
constexpr int kPauseRows = 5;    // group of the previous track; row 4 = no previous track
constexpr int kPauseColumns = 4; // group of the next track
using PAUSETABLE = PAUSERANGE[kPauseRows][kPauseColumns];
