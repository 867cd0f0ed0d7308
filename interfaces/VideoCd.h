// The interfaces of a Video-CD compilation that the Video-CD generator (VideoCDSource) works
// through: the MPEG track (CTrack kind 35), the MPEG compilation (kind 32) that lists those
// tracks, and the Video-CD compilation (kinds 8 and 32 at once) that reaches the ISO part and
// the MPEG part and fills the entries table. Like every interface that crosses library
// boundaries their slot order is fixed: never insert, remove or reorder an operation.
#pragma once

#include "interfaces/CompilationInterfaces.h"

class PFile;

// The type name of the Video-CD compilation interface.
inline constexpr char kVcdCompilationTypeName[] = "VCDCOMPILATION";

// One MPEG file of a Video-CD: a track of kind 35. Its track description asks for raw Mode 2
// blocks of 2352 bytes (source mode 6) written as 2336-byte Mode 2 blocks (write mode 3), with
// a pause of 150 blocks. Read gives the MPEG file's bytes as they stand; the generator makes the
// sectors.
class CMPEGTrack : public CTrack {
public:
    int IsKind(int kind) override { return kind == kTrackMpeg; }
    // 11 to 16: answered alike by every track kind; nothing in the writing chain relies on them.
    virtual int QueryFlagA() = 0;
    virtual int QueryCode() = 0;
    virtual int SetUserValue(int value) = 0;
    virtual int GetUserValue(int* value) = 0;
    virtual int QueryFlagB() = 0;
    virtual int QueryFlagC() = 0;
    // 17: a new file object on the MPEG file, opened for reading (the caller deletes it), or
    // null.
    virtual PFile* OpenFile() = 0;
    // 18: 1.
    virtual int CheckFile(int reserved) = 0;
    // 19: measures the file and keeps its size; 1, or 0 with the size 0.
    virtual int ReadFileSize(int* size) = 0;
    // 20: the file's size in bytes; 0, or -1 without a file.
    virtual int GetFileSize(int* size) = 0;
    // 21, 22: the block size of the track description (2352).
    virtual int GetBlockSize() = 0;
    virtual void SetBlockSize(int size) = 0;
    // 23: the pause before the track in blocks (150).
    virtual int GetPause() = 0;
};

// The MPEG part of a Video-CD (kind 32): the ordered list of its MPEG tracks.
class CMPEGCompilationBase : public CCompilationInterface {
public:
    int IsKind(int kind) override { return kind == kCompilationMpeg; }
    const char* GetTypeName() override { return "MPEG Compilation"; }
    // 7: the first MPEG track, null for an empty list.
    virtual CTrack* GetFirstTrack() = 0;
    // 8: takes one argument and does nothing.
    virtual void Reserved8(int) {}

protected:
    ~CMPEGCompilationBase() = default;
};

// Parts of a Video-CD compilation for GetPartSizeInBytes and GetPartSizeInBlocks.
constexpr int kVcdPartIso = 0;
constexpr int kVcdPartMpeg = 1;

// The Video-CD compilation (kinds 8 and 32): what the generator asks of a Video-CD.
class CVCDCompilationBase : public CCompilationInterface {
public:
    int IsKind(int kind) override { return kind == kCompilationIso || kind == kCompilationMpeg; }
    const char* GetTypeName() override { return kVcdCompilationTypeName; }
    // 7: kind 8: the ISO part's compilation interface (a CIsoCompilationInterface); kind 32: the
    // MPEG part (a CMPEGCompilationBase); null otherwise or without that part.
    virtual CCompilationInterface* GetPart(int kind) = 0;
    // 8, 9: sizes of part kVcdPartIso or kVcdPartMpeg; 0, or -1 for another part or a missing
    // one.
    virtual int GetPartSizeInBytes(int* out, int part) = 0;
    virtual int GetPartSizeInBlocks(int* out, int part) = 0;
    // 10 to 12: the MPEG tracks for kind 32; null or 0 for any other kind.
    virtual CTrack* GetFirstTrack(int kind) = 0;
    virtual CTrack* GetNextTrack(int kind, CTrack* track) = 0;
    virtual int GetTrackCount(int kind) = 0;
    // 13: fills the entries table of ENTRIES.VCD from the disc blocks of the AVSEQ files: with
    // write 0 each gets a provisional block, with write 1 the table is written from the blocks
    // the generator stored (absolute sectors counted with the 150 before track 1). 1 or 0.
    virtual int BuildEntriesTable(int write) = 0;
    // 14: resets the disc blocks of the ISO part's ordinary files.
    virtual void ClearFileBlocks() = 0;

protected:
    ~CVCDCompilationBase() = default;
};
