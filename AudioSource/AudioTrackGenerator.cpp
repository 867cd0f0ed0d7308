/*
 * Drives a transfer through one audio disc. Prepare stores the compilation and its first track,
 * Generate walks the tracks from there, and Cleanup drops the track pointer and the measured
 * lengths, so the calls belong in that order. For disc-at-once, MeasureTracks takes the lengths
 * before the layout is built and CheckMeasured compares each track with them just before it is
 * written; track-at-once skips a track that fails its check. Once StartDisk has been called,
 * EndSession and EndDisk follow whatever went wrong between.
 */
#include "AudioSource/AudioTrackGenerator.h"

#include "AudioSource/AudioSourceError.h"
#include "base/PFile.h"
#include "interfaces/AudioCompilation.h"
#include "interfaces/AudioItem.h"
#include "interfaces/Capabilities.h"
#include "interfaces/Transfer.h"
#include "platform/win32/Volume.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Progress phases of the write-status dialog.
constexpr int kPhasePrepare = 9;
constexpr int kPhaseDisc = 10;
constexpr int kPhaseTrack = 11;
constexpr int kPhaseFinishing = 12;

// One raw CD audio sector: 588 stereo samples of 4 bytes each.
constexpr unsigned long kAudioBlockBytes = 2352;

// The new record's pointer is not kept here; readers reach it through CKeloError's list, as with
// GetLast.
void Record(int line, int code, const char* detail = "") {
    new CAudioSourceError(kAudioSourceName, line, code, detail);
}

// The kind is asked first because static_cast checks nothing itself; null or another kind gives
// null.
CAudioCompilationBase* AsAudio(CCompilationInterface* compilation) {
    return compilation && compilation->IsKind(kCompilationAudio)
               ? static_cast<CAudioCompilationBase*>(compilation)
               : nullptr;
}

// Also the step of every track walk here: the end of the list, or a track of another kind, gives
// null and ends the walk.
CAudioItem* AsAudioItem(CTrack* track) {
    return track && track->IsKind(kTrackAudioEntry) ? static_cast<CAudioItem*>(track) : nullptr;
}

CBurnProgress* BeginPhase(CBurnProgress* progress, int code) {
    return progress ? progress->BeginPhase(code) : nullptr;
}

void EndPhase(CBurnProgress* progress, CBurnProgress* phase) {
    if (progress)
        progress->EndPhase(phase);
}

struct PFileDeleter {
    void operator()(PFile* file) const { delete file; }
};

// The record code of a track that CheckFile refuses for reason.
int UnwritableCode(int reason) {
    // Any other reason counts as a missing file, including the 0 left when CheckFile passes but
    // MeasureTracks cannot get the length.
    return reason == kAudioFileRefused    ? kAudioSourceWrongType
           : reason == kAudioFileNotAFile ? kAudioSourceNotAFile
                                          : kAudioSourceMissingFile;
}

// Records code for a track, named by its file's path as the user knows it or, when the file
// cannot be opened, by the track.
void RecordTrack(int line, CAudioItem* track, int code) {
    // The caller owns what OpenFile returns, so it is deleted on both paths below.
    std::unique_ptr<PFile, PFileDeleter> file(track->OpenFile());
    char name[264] = {};
    if (file && file->GetName(name) && name[0])
        Record(line, code, ShownPath(name).c_str());
    else
        Record(line, code, track->GetName() ? track->GetName() : "???");
}

} // namespace

int CAudioTrackGenerator::Prepare(CBurnProgress* progress, CCompilationInterface* compilation,
                                  CTransfer*, unsigned long) {
    m_pCompilation = compilation;
    CBurnProgress* phase = BeginPhase(progress, kPhasePrepare);
    int result = 0;
    CAudioCompilationBase* audio = AsAudio(compilation);
    if (!audio) {
        result = kAudioSourceWrongType;
    } else {
        // The count includes the tracks set by SetTracksBefore: with 1 before, 98 tracks make 99
        // and pass, while 99 make 100 and are refused.
        m_pFirstTrack = AsAudioItem(audio->GetFirstTrack());
        int count = 0;
        for (CAudioItem* track = m_pFirstTrack; track; track = AsAudioItem(track->GetNext()))
            ++count;
        // A disc of more tracks is written by no recorder as asked: it fails part-way, or a
        // recorder that takes it makes a disc that nothing reads. It is refused before anything
        // is written.
        if (m_nTracksBefore + count > kMaxCdTracks) {
            // Without a first track the StartItem walk below visits nothing.
            m_pFirstTrack = nullptr;
            result = kAudioSourceTooManyTracks;
            Record(__LINE__, result, (std::to_string(m_nTracksBefore + count) + " tracks").c_str());
        }
        for (CAudioItem* track = m_pFirstTrack; track; track = AsAudioItem(track->GetNext()))
            if (progress)
                progress->StartItem(track);
    }
    // The refusal for too many tracks has already been recorded with its count, so only the wrong
    // kind is recorded here.
    if (result == kAudioSourceWrongType)
        Record(__LINE__, result);
    EndPhase(progress, phase);
    return result;
}

int CAudioTrackGenerator::GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                                          unsigned long* blocks) {
    if (!blocks)
        return -1;
    *blocks = 0;
    CAudioCompilationBase* audio = AsAudio(compilation);
    unsigned long minimum = 0;
    if (!transfer || !audio || transfer->GetOption(TRFOPT_MINAUDIOTRACK, &minimum) != 0)
        return -1;
    // A long compilation passes 2^32 bytes long before it passes 2^32 blocks; the sum is kept
    // wide and refused rather than wrapped.
    unsigned long long sum = 0;
    for (CAudioItem* track = AsAudioItem(audio->GetFirstTrack()); track;
         track = AsAudioItem(track->GetNext())) {
        // With a minimum of 300, a track of 100 blocks and a pause of 150 adds 450. A file whose
        // length cannot be read adds its pause alone.
        unsigned length = 0;
        if (track->GetFileLength(&length))
            sum += length > minimum ? length : minimum;
        sum += track->GetPause();
    }
    if (sum > 0xFFFFFFFFull)
        return -1;
    *blocks = static_cast<unsigned long>(sum);
    return 0;
}

int CAudioTrackGenerator::GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                                         unsigned long* bytes) {
    if (!bytes)
        return -1;
    // Stays 0 when the block count fails, so the caller gets 0 bytes along with the -1.
    unsigned long blocks = 0;
    const int result = GetSizeInBlocks(transfer, compilation, &blocks);
    *bytes = blocks * kAudioBlockBytes;
    return result;
}

int CAudioTrackGenerator::Generate(CBurnProgress* progress, CTransfer* transfer, int startSession,
                                   int) {
    CAudioCompilationBase* audio = AsAudio(m_pCompilation);
    if (!transfer || !audio) {
        Record(__LINE__, kAudioSourceUnknown);
        return kAudioSourceUnknown;
    }
    int result = 0;
    // A later failure replaces the code of an earlier one, but each keeps its own record.
    auto fail = [&result](int line, int code) {
        Record(line, code);
        result = code;
    };
    const int discAtOnce = audio->IsDiscAtOnce();
    // Measured before StartDisk, so a track that cannot be written ends the run with the transfer
    // untouched.
    if (discAtOnce) {
        if (const int unwritable = MeasureTracks(); unwritable != 0)
            return unwritable;
    }

    CBurnProgress* disc = BeginPhase(progress, kPhaseDisc);
    const int started = transfer->StartDisk(disc) == 0;
    if (!started)
        fail(__LINE__, kAudioSourceStartDisk);

    // Both pointers reach FreeDAOLayout at the end even when the layout fails, so they must start
    // as null.
    DAOINFO* info = nullptr;
    CUESHEET* cue = nullptr;
    unsigned cueBytes = 0;
    int laidOut = 1;
    if (discAtOnce && !audio->BuildDAOLayout(&info, &cue, &cueBytes)) {
        laidOut = 0;
        fail(__LINE__, kAudioSourceDaoLayout);
    }

    // With track-at-once and startSession 0, rc stays 0 and the tracks go into the session the
    // caller opened.
    if (started && laidOut) {
        int rc = 0;
        if (discAtOnce)
            rc = transfer->StartSessionDAO(disc, info, cue, static_cast<int>(cueBytes));
        else if (startSession)
            rc = transfer->StartSessionTAO(disc, 1, 0, 0);
        if (rc != 0)
            fail(__LINE__, kAudioSourceStartSession);
    }

    CBurnProgress* trackPhase = disc ? disc->BeginPhase(kPhaseTrack) : nullptr;
    unsigned long total = 0;
    if (GetSizeInBlocks(transfer, audio, &total) == 0)
        transfer->SetOption(TRFOPT_TOTALBLOCKS, total);
    else
        result = kAudioSourceUnknown;
    transfer->SetOption(TRFOPT_BLOCKSDONE, 0);

    std::size_t index = 0;
    // Any failure above leaves result nonzero and skips the loop. Disc-at-once never skips a
    // track, so index stays in step with m_measuredBlocks.
    for (CAudioItem* track = m_pFirstTrack; result == 0 && track;
         track = AsAudioItem(track->GetNext()), ++index) {
        int reason = 0;
        if (discAtOnce) {
            // There is no leaving out: the layout holds the track.
            result = CheckMeasured(track, index);
            if (result != 0)
                break;
        } else if (!track->CheckFile(&reason)) {
            // Track-at-once, a file that went missing since the compilation was made is named
            // and left out; the other tracks still make a disc.
            RecordTrack(__LINE__, track, UnwritableCode(reason));
            continue;
        }
        // A nonzero answer from StartItem is a cancel: it is returned as a code but leaves no
        // record.
        if (disc && disc->StartItem(track) != 0)
            result = kAudioSourceUserAbort;
        else
            result = transfer->WriteTrack(trackPhase, track);
    }
    if (disc)
        disc->EndPhase(trackPhase);

    // Reached after a cancel or failure too, so that the session and disc are still closed.
    if (transfer->EndSession(disc) != 0)
        fail(__LINE__, kAudioSourceEndSession);
    if (transfer->EndDisk(disc) != 0)
        fail(__LINE__, kAudioSourceEndDisk);
    EndPhase(progress, disc);
    EndPhase(progress, BeginPhase(progress, kPhaseFinishing));

    // The layout is released only after the disc has ended, since StartSessionDAO was handed these
    // same blocks.
    if (discAtOnce) {
        audio->FreeDAOLayout(info);
        audio->FreeDAOLayout(cue);
    }
    return result;
}

// Goes on after a bad track so that each one gets a record; the code returned is that of the last.
// After a missing file and then a folder, it is kAudioSourceNotAFile.
int CAudioTrackGenerator::MeasureTracks() {
    m_measuredBlocks.clear();
    int unwritable = 0;
    for (CAudioItem* track = m_pFirstTrack; track; track = AsAudioItem(track->GetNext())) {
        int reason = 0;
        unsigned blocks = 0;
        if (track->CheckFile(&reason) && track->GetFileLength(&blocks)) {
            m_measuredBlocks.push_back(blocks);
            continue;
        }
        unwritable = UnwritableCode(reason);
        RecordTrack(__LINE__, track, unwritable);
    }
    // Bad tracks added no entry, so the later lengths no longer sit at their track's index and the
    // list is of no use.
    if (unwritable != 0)
        m_measuredBlocks.clear();
    return unwritable;
}

int CAudioTrackGenerator::CheckMeasured(CTrack* item, std::size_t index) {
    CAudioItem* track = AsAudioItem(item);
    if (!track) {
        Record(__LINE__, kAudioSourceUnknown);
        return kAudioSourceUnknown;
    }
    // The index is tested before it is used as a subscript. A file laid out at 400 blocks that now
    // has 500 gives kAudioSourceChangedFile.
    int reason = 0;
    unsigned blocks = 0;
    int code = 0;
    if (!track->CheckFile(&reason))
        code = UnwritableCode(reason);
    else if (!track->GetFileLength(&blocks) || index >= m_measuredBlocks.size() ||
             blocks != m_measuredBlocks[index])
        code = kAudioSourceChangedFile;
    if (code != 0)
        RecordTrack(__LINE__, track, code);
    return code;
}

// The count from SetTracksBefore is kept and still applies to the next Prepare.
int CAudioTrackGenerator::Cleanup(CBurnProgress*) {
    m_pFirstTrack = nullptr;
    m_measuredBlocks.clear();
    return 0;
}

// Neither argument is used, so the caller's start address is left as it was.
int CAudioTrackGenerator::GetFirstTrackMode(CCompilationInterface*, int*) {
    return TRM_AUDIO_NOPRE;
}
