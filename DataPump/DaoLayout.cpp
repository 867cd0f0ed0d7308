// The disc-at-once record and cue sheet of a chain of tracks.
#include "DataPump/BaseTransfer.h"

#include "DataPump/TransferError.h"
#include "formats/CueSheetBuilder.h"
#include "formats/mmc/CueSheet.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/CompilationInterfaces.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A disc holds at most 99 tracks; a longer chain (or one that loops) is refused.
constexpr int kMaxTracks = 99;

} // namespace

int CBaseTransfer::BuildDAOLayout(CTrack* first, const char* catalog, unsigned char sessionFormat,
                                  int finalize, DAOINFO** info, CUESHEET** cue,
                                  unsigned long* cueBytes) {
    if (info)
        *info = nullptr;
    if (cue)
        *cue = nullptr;
    if (!first || !info || !cue || !cueBytes) {
        Record(kSourceName, __LINE__, TRF_BAD_ARGUMENT);
        return 0;
    }
    if (!m_pDriver) {
        Record(kSourceName, __LINE__, TRF_NO_DRIVER);
        return 0;
    }

    // One walk over the chain; the descriptions are kept so that the count the record is sized
    // by is the count it is filled from.
    TRACKINFO* tracks = static_cast<TRACKINFO*>(std::calloc(kMaxTracks, sizeof(TRACKINFO)));
    if (!tracks) {
        Record(kSourceName, __LINE__, TRF_NO_MEMORY);
        return 0;
    }
    int trackCount = 0;
    int failure = 0;
    for (CTrack* track = first; track && !failure; track = track->GetNext()) {
        if (trackCount == kMaxTracks) {
            failure = TRF_BAD_ARGUMENT;
            break;
        }
        TRACKINFO& ti = tracks[trackCount];
        InitTrackInfo(&ti);
        if (track->GetTrackInfo(&ti) != 0)
            failure = TRF_GENERAL;
        else if (!TrackInfoInRange(ti, false))
            failure = TRF_BAD_ARGUMENT;
        ++trackCount;
    }
    const int firstNumber = (!failure && tracks[0].trackNumber) ? tracks[0].trackNumber : 1;
    if (!failure && firstNumber + trackCount - 1 > kMaxTracks)
        failure = TRF_BAD_ARGUMENT;

    // Addresses and byte offsets, checked before anything is written.
    long position = -kMsfOffset;
    for (int k = 0; k < trackCount && !failure; ++k)
        position += IndexLengthSum(tracks[k], 0);
    if (!failure && position + kMsfOffset > kMaxMsfBlocks)
        failure = TRF_BAD_ARGUMENT;
    if (failure) {
        std::free(tracks);
        Record(kSourceName, __LINE__, failure);
        return 0;
    }

    const size_t infoBytes = kDaoHeaderBytes + kDaoTrackBytes * static_cast<size_t>(trackCount);
    DAOINFO* dao = static_cast<DAOINFO*>(std::calloc(1, infoBytes));
    if (!dao) {
        std::free(tracks);
        Record(kSourceName, __LINE__, TRF_NO_MEMORY);
        return 0;
    }

    // Every field below has its place in the block just sized; ok stays true unless a track
    // gives the sheet an index it cannot have.
    bool ok = PutBE32(dao->size, 0, static_cast<DWORD>(infoBytes));
    if (catalog)
        std::memcpy(dao->catalog, catalog, strnlen(catalog, sizeof dao->catalog));
    dao->sessionFormat = sessionFormat;
    dao->finalize = static_cast<BYTE>(finalize);
    dao->firstTrack = static_cast<BYTE>(firstNumber);
    dao->lastTrack = static_cast<BYTE>(firstNumber + trackCount - 1);

    cuesheet::Builder sheet;
    position = -kMsfOffset;
    ok = sheet.LeadIn(static_cast<unsigned>(TransferModeOf(tracks[0].writeMode)->control)) && ok;
    std::uint64_t offset = 0;
    int lastControl = 0;
    for (int k = 0; k < trackCount; ++k) {
        const TRACKINFO& ti = tracks[k];
        const int control =
            TransferModeOf(ti.writeMode)->control | ((ti.flags & kTrackFlagCopy) ? 2 : 0);
        // The record holds the block size in 16 bits; an answer it cannot hold counts as none.
        CAPVALUE answer = ModeCapability(CDRCAP_BLOCKSIZE, ti.writeMode, 0);
        const WORD blockSize = (answer > 0 && answer <= 0xFFFF) ? static_cast<WORD>(answer) : 0;
        const CAPVALUE formatFlags = ModeCapability(CDRCAP_DAOWRITEFLAGS, ti.writeMode, 0);
        DAOTRACK* rec = DaoTrack(dao, k);
        ok = PutBE16(rec->blockSize, 0, blockSize) && ok;
        rec->writeMode = static_cast<BYTE>(ti.writeMode);
        rec->flags = static_cast<BYTE>((ti.flags & kTrackFlagCopy) | ((formatFlags & 7) << 1));
        rec->indexCount = static_cast<BYTE>(ti.indexCount);
        // The track's ISRC goes with it: the driver puts it into its drive's sheet.
        if (mmc::cue::IsIsrc(ti.isrc))
            std::memcpy(rec->isrc, ti.isrc, sizeof rec->isrc);
        ok = PutBE32(rec->index0Offset, 0, static_cast<DWORD>(offset)) &&
             PutBE32(
                 rec->index1Offset, 0,
                 static_cast<DWORD>(offset + static_cast<std::uint64_t>(blockSize) *
                                                 static_cast<std::uint64_t>(ti.indexLength[0]))) &&
             ok;
        const unsigned number = static_cast<unsigned>(firstNumber + k);
        for (int m = 0; m <= ti.indexCount; ++m) {
            ok = sheet.Index(static_cast<unsigned>(control), number, static_cast<unsigned>(m),
                             position) &&
                 ok;
            position += ti.indexLength[m];
            offset += static_cast<std::uint64_t>(blockSize) *
                      static_cast<std::uint64_t>(ti.indexLength[m]);
        }
        ok = PutBE32(rec->endOffset, 0, static_cast<DWORD>(offset)) && ok;
        lastControl = control;
    }
    ok = sheet.LeadOut(static_cast<unsigned>(lastControl & ~2), position) && ok;
    std::free(tracks);
    CUESHEET* cueSheet = ok ? static_cast<CUESHEET*>(std::calloc(1, sheet.Bytes())) : nullptr;
    if (!cueSheet) {
        std::free(dao);
        Record(kSourceName, __LINE__, ok ? TRF_NO_MEMORY : TRF_BAD_ARGUMENT);
        return 0;
    }
    static_assert(sizeof(CUESHEET) == sizeof(cuesheet::Entry));
    std::memcpy(cueSheet, sheet.Entries().data(), sheet.Bytes());

    *info = dao;
    *cue = cueSheet;
    *cueBytes = static_cast<unsigned long>(sheet.Bytes());
    return 1;
}

void CBaseTransfer::FreeDAOLayout(void* block) {
    std::free(block);
}
