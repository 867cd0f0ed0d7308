// CTrackSaver turns one Mode 1 data track of a disc into a disc image file (.kdg) that can be
// burnt again anywhere: it copies the track's blocks and rewrites every block address of the
// track's ISO 9660 and El Torito structures so that they count from the start of the track. The
// addresses are collected before the copy; a structure that points outside the track (a later
// session that refers to files of earlier sessions) cannot be saved.
//
// The volume space size of every volume descriptor becomes the track's length in blocks: writers
// record it for a later session either from block 0 of the disc or from the session's start, and
// either way the image holds exactly the track, so the saved volume is valid on its own.
//
// Everything read from the disc is treated as hostile: every record and size is bounded by the
// bytes actually read and by the track, directories are walked from an explicit list (no
// recursion), and a directory reached twice (a loop or a shared subtree) refuses the save.
// Besides the structures of the volume, the continuation areas of the records' system use
// entries (Rock Ridge "CE") are followed and moved too: a reader otherwise finds them nowhere.
//
// Failures throw EX_TRK_SAVE by value; the engine writes no error records. The caller owns the
// source, the target and the progress object and removes the target when Run throws.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <set>
#include <span>
#include <vector>

class PFile;
class CProgressCallback;

// No code is 0, the result of a save that worked.
enum EX_TRK_SAVE : int {
    TRK_SAVE_BAD_ARGUMENTS = 1, // also a track the table of contents gives no blocks to save
    TRK_SAVE_OUTSIDE_TRACK = 2, // a linked later session
    TRK_SAVE_READ = 3,
    TRK_SAVE_WRITE = 4,
    TRK_SAVE_OPTIONAL_PATH_TABLES = 5, // kept for its message; the engine saves such tracks
    TRK_SAVE_CORRUPT = 6,
    TRK_SAVE_CANCELLED = 7,
    TRK_SAVE_BLOCK_SIZE = 8,
    TRK_SAVE_NO_MEMORY = 9,
};

class CTrackSaver {
public:
    // One address field of the track: its byte position from the start of the track (equal to
    // its offset in the image file) and its byte order.
    struct Reference {
        DWORD position;
        bool littleEndian;
        // Not an address but a volume's size: it becomes the track's length in blocks.
        bool spaceSize = false;
    };

    // The blocks first to last (inclusive, absolute addresses of the source disc) of source, a
    // track read in 2048-byte blocks from position 0. Throws 1 for a null pointer or a range of
    // fewer than two blocks.
    CTrackSaver(PFile* source, DWORD firstBlock, DWORD lastBlock, PFile* target,
                CProgressCallback* progress);

    // Collects the addresses, copies the track with its footer into target and rewrites them.
    void Run();

    // After Run (or the scan), in position order.
    const std::vector<Reference>& GetReferences() const { return m_references; }
    DWORD GetTrackBytes() const { return m_nTrackBytes; }

    // Only the scan: the addresses the save would rewrite.
    void Scan();

private:
    void ScanDescriptors();
    void ScanVolume(const std::vector<BYTE>& descriptor, DWORD position);
    void ScanBootRecord(const std::vector<BYTE>& descriptor, DWORD position);
    void WalkPathTable(DWORD block, DWORD size, bool littleEndian);
    void WalkDirectories(DWORD rootExtent, DWORD rootLength);
    void WalkDirectory(DWORD extent, DWORD length, std::vector<std::pair<DWORD, DWORD>>& pending);
    void WalkBootCatalog(DWORD block);
    // The system use entries of a record or a continuation area at position (track bytes):
    // continuation areas hold addresses too, and may lead to further areas.
    void WalkSystemUse(std::span<const BYTE> area, DWORD position);
    void WalkContinuations();
    void CopyWithFooter();
    void Relocate();

    void AddReference(DWORD position, bool littleEndian, bool checkDuplicate = true,
                      bool spaceSize = false);
    void StartWalk();
    bool InTrack(DWORD block) const { return block >= m_nFirst && block <= m_nLast; }
    // The bytes of the track from block for size bytes; throws 6 when they leave the track.
    std::vector<BYTE> ReadTrack(DWORD block, DWORD size);

    PFile* m_pSource;
    PFile* m_pTarget;
    CProgressCallback* m_pProgress;
    DWORD m_nFirst;
    DWORD m_nLast;
    DWORD m_nTrackBytes = 0;
    std::vector<Reference> m_references;
    std::set<DWORD> m_referencePositions;
    std::set<DWORD> m_pathTablesLittle;
    std::set<DWORD> m_pathTablesBig;
    std::set<DWORD> m_directories;
    struct Continuation {
        DWORD block, offset, length;
    };
    std::vector<Continuation> m_continuations;
    std::set<std::pair<DWORD, DWORD>> m_continuationsSeen;
    bool m_bScanned = false;
};
