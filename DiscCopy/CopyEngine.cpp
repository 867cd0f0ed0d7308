/*
 * Plans a disc copy and writes its output, which may be an image file, a WAV file of one audio
 * track, or nothing but tables for a recorder that is fed on the fly. Run comes first: it checks
 * the disc, picks a read mode per track, works out where tracks begin and end, and fills the
 * tables the other methods share. StartTrack, CopyTrack and EndTrack then handle one track at a
 * time, with output bytes gathered in a buffer before they reach the file. For an image,
 * WriteImageFooter appends the finished tables, and Close flushes what is left and drops the
 * borrowed pointers. Failures are recorded as copy errors and mostly returned as negative codes; 1
 * means cancelled or declined.
 */
#include "DiscCopy/CopyEngine.h"

#include "DiscCopy/CopyError.h"
#include "base/PFile.h"
#include "codec/SectorCodec.h"
#include "formats/Bytes.h"
#include "formats/KdgFormat.h"
#include "formats/mmc/CueSheet.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/CompilationInterfaces.h"
#include "kelocdr/DiscInfo.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

// Has to be a macro: __LINE__ then names the line of the failed check, where a function would
// report its own.
#define RECORD(code) new CCopyError("DiscCopy", __LINE__, code)

namespace {

constexpr int kMaxTracks = 99;
constexpr std::size_t kMaxCueEntries = 299;
// Layout of the header: bytes 0-3 total size (big endian), 4-16 catalog number, 18 session type,
// 19 closed flag, 20 and 21 first and last track number.
constexpr std::size_t kDaoHeader = 22;
// Layout of a track record: 0-11 ISRC, 12-13 block size, 14 read mode, 15 flags, 16 and 17 first
// and last index, then three big endian image offsets: 18 index 0, 22 index 1, 26 end of track.
constexpr std::size_t kDaoTrack = 30;
// Two seconds at 75 blocks a second. Run writes this many filler blocks ahead of block 0 of an
// image, and ImageOffset counts them, so both must use the same number.
constexpr int kLeadInBlocks = 150;
constexpr long kWavHeaderBytes = 44;

// Progress phases of a whole-disc job.
constexpr int kPhaseTrackInfo = 49;
constexpr int kPhaseCatalog = 50;
constexpr int kPhaseIsrc = 51;
constexpr int kPhaseTrackEnds = 52;

// The question of an on-the-fly copy from a drive that reads audio slowly, and the answer that
// goes on.
constexpr int kAskSlowAudioSource = 7;
constexpr int kAnswerGoOn = 4;

bool IsMode1(int mode) {
    return mode == TRM_DATA_MODE1 || mode == TRM_DATA_RAW_MODE1;
}
bool IsMode2(int mode) {
    return mode == TRM_DATA_MODE2_2336 || mode == TRM_DATA_RAW_MODE2;
}
bool IsAudioMode(int mode) {
    return mode == TRM_AUDIO_NOPRE || mode == TRM_AUDIO_PRE;
}

// The WAV header of a file with that many bytes of samples.
std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t dataBytes) {
    // The RIFF size counts what follows its own 8 bytes, so it is the data plus 44 - 8 = 36: for
    // one second of sound, 176400 bytes of data, it holds 176436.
    std::array<std::uint8_t, kWavHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    (void)PutLE32(h, 4, dataBytes + 36);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    (void)PutLE32(h, 16, 16);
    (void)PutLE16(h, 20, 1);      // PCM
    (void)PutLE16(h, 22, 2);      // channels
    (void)PutLE32(h, 24, 44100);  // samples a second
    (void)PutLE32(h, 28, 176400); // bytes a second
    (void)PutLE16(h, 32, 4);      // block align
    (void)PutLE16(h, 34, 16);     // bits a sample
    std::memcpy(h.data() + 36, "data", 4);
    (void)PutLE32(h, 40, dataBytes);
    return h;
}

} // namespace

CCopyEngine::CCopyEngine(COPYOPTION option, HostMessageProc host) : m_option(option), m_host(host) {
    bool onTheFly = option == COPY_ON_THE_FLY;
    m_settings.retries = onTheFly ? 1 : 2;
    m_settings.ignoreDataErrors = onTheFly ? 1 : 0;
    m_settings.mode1ReadOption = 0;
    m_settings.mode2ReadOption = onTheFly ? 0 : 1;
    m_settings.readSubchannel = onTheFly ? 0 : 1;
    m_settings.ignoreAudioErrors = onTheFly ? 1 : 0;
    m_settings.jitterCorrection = onTheFly ? 0 : 1;
    m_settings.jitterRecovery = onTheFly ? 2 : 0;
    m_settings.predictionOrder = 25;
    m_settings.glitchSamples = 100;
    m_settings.largestStep = 4096;
    m_settings.correlation = 0.95f;
    // Room for the full 99 tracks, 22 + 30 * 99 = 2992 bytes, so that the record of any track
    // AnalyzeDisc accepts lies inside the buffer. Where the table is written out, its length comes
    // from the track count instead.
    m_dao.assign(kDaoHeader + kDaoTrack * kMaxTracks, 0);
}

// The track table is the engine's own; the driver, output and progress objects belong to the
// caller and are left alone.
CCopyEngine::~CCopyEngine() {
    delete m_trackInfo;
}

// Lets one engine run again without traces of the disc before. The settings are kept, and the DAO
// table goes back to its full size filled with zeros, which later stand for "no catalog number"
// and "no ISRC".
void CCopyEngine::ClearRun() {
    delete m_trackInfo;
    m_trackInfo = nullptr;
    m_trackCount = 0;
    m_totalBlocks = 0;
    m_extents.clear();
    m_edcErrors = CBlockMap();
    m_unreadable = CBlockMap();
    m_dao.assign(kDaoHeader + kDaoTrack * kMaxTracks, 0);
    m_cue = cuesheet::Builder();
    m_qTable.clear();
    m_unsound = 0;
    m_filled.clear();
    m_ignoreAll = false;
}

// Keeps the list sorted and free of duplicates, which GetFilledBlocks and RecordUnreadable rely
// on: adding 7 to {5, 9} gives {5, 7, 9}, and adding 9 again changes nothing.
void CCopyEngine::Filled(long block) {
    auto at = std::lower_bound(m_filled.begin(), m_filled.end(), block);
    if (at == m_filled.end() || *at != block)
        m_filled.insert(at, block);
}

// A block that is not in the list is passed over without an error.
void CCopyEngine::NotFilled(long block) {
    auto at = std::lower_bound(m_filled.begin(), m_filled.end(), block);
    if (at != m_filled.end() && *at == block)
        m_filled.erase(at);
}

// Either pointer may be null. An empty list gives 0 for both ends, which is also a real block
// number, so callers have to go by the returned count.
int CCopyEngine::GetFilledBlocks(long* first, long* last) {
    if (first)
        *first = m_filled.empty() ? 0 : m_filled.front();
    if (last)
        *last = m_filled.empty() ? 0 : m_filled.back();
    return int(m_filled.size());
}

void CCopyEngine::RecordUnreadable(long first) {
    // The record names where the damage begins and how far the filled blocks reach.
    std::string text = CopyBlockTime(first);
    // Counts the filled blocks from first onwards, with or without gaps between them. With {100,
    // 205, 206, 207} and first = 205 the count is 3 and the text runs up to block 207; a count of
    // 1 leaves just the starting time.
    const auto from = std::lower_bound(m_filled.begin(), m_filled.end(), first);
    const long count = long(m_filled.end() - from);
    if (count > 1)
        text += ", " + std::to_string(count) + " blocks up to " + CopyBlockTime(m_filled.back());
    CCopyError::WithText("DiscCopy", __LINE__, -12, text.c_str());
}

// The driver's result is not passed on: the answer is 0 even without a driver.
int CCopyEngine::Seek(int block) {
    if (m_driver)
        m_driver->Seek(block);
    return 0;
}

int CCopyEngine::SetReadSpeed(int kbPerSecond) {
    m_readSpeed = kbPerSecond;
    return 0;
}

// Three of the values are forced into range rather than refused: 500 retries become 100, a
// prediction order of 0 becomes 1. The rest are taken as given.
int CCopyEngine::SetCopySettings(const COPYSETTINGS& settings) {
    m_settings = settings;
    m_settings.retries = std::clamp(m_settings.retries, 0, 100);
    m_settings.predictionOrder = std::clamp(m_settings.predictionOrder, 1, 64);
    m_settings.glitchSamples = std::clamp(m_settings.glitchSamples, 4, 588);
    return 0;
}

// Either listener can stop the job; with neither set it cannot be cancelled.
bool CCopyEngine::Cancelled() {
    if (m_progress && m_progress->IsCancelled())
        return true;
    return m_callback && m_callback->IsCancelled();
}

void CCopyEngine::ReportProgress(long done, long total) {
    if (m_progress)
        m_progress->Progress(int(done), int(total));
}

// ---------------------------------------------------------------------------------------------
// Run

int CCopyEngine::Run(CDRDriver* source, CDRDriver* second, PFile* output, CBurnProgress* progress,
                     CProgressCallback* callback, int capacity) {
    m_driver = source;
    m_second = second;
    m_output = output;
    m_progress = progress;
    m_callback = callback;
    m_capacity = capacity;
    // Cleared before the driver is checked, so that a run that fails at once does not leave the
    // last disc's tables behind.
    ClearRun();
    if (!m_driver) {
        RECORD(-8);
        return -8;
    }
    CBurnProgress* phase = nullptr;
    if (WholeDisc() && m_progress)
        phase = m_progress->BeginPhase(kPhaseTrackInfo);
    int result = AnalyzeDisc();
    // The phase is closed before the result is looked at, so a failed analysis does not leave it
    // open.
    if (phase && m_progress)
        m_progress->EndPhase(phase);
    if (result != 0)
        return result;
    // A disc of 12 tracks gives 25 steps for an image and 37 for a generator. The total must be
    // set before ComputeExtents, which reports against it.
    m_progressTotal = WholeDisc() ? (Generator() ? 3 : 2) * m_trackCount + 1 : 10;
    long count = 0;

    if (WholeDisc()) {
        if (m_progress)
            phase = m_progress->BeginPhase(kPhaseCatalog);
        // 13 digits and a terminator; the terminator is not copied. If the drive reports no
        // number, the zeros from ClearRun stay in the table.
        char catalog[14] = {};
        if (m_driver->ReadMCN(catalog) == 0)
            std::memcpy(m_dao.data() + 4, catalog, 13);
        ReportProgress(++count, m_progressTotal);
        if (m_progress)
            m_progress->EndPhase(phase);
        if (Cancelled())
            return 1;
        if (m_progress)
            phase = m_progress->BeginPhase(kPhaseIsrc);
        for (int t = 0; t < m_trackCount; ++t) {
            char isrc[13] = {};
            // The first failed read ends the search, so this track and those after it keep an
            // empty code. A code that is read but is no ISRC skips just its own track.
            if (m_driver->ReadISRC(m_trackInfo->TrackNumber(t), isrc) != 0)
                break;
            // A code the drive reports that no ISRC can be is not kept: no recorder takes it.
            if (mmc::cue::IsIsrc(isrc))
                std::memcpy(m_dao.data() + kDaoHeader + kDaoTrack * std::size_t(t), isrc, 12);
            ReportProgress(++count, m_progressTotal);
        }
        if (m_progress)
            m_progress->EndPhase(phase);
        if (Cancelled())
            return 1;
        if (m_progress)
            phase = m_progress->BeginPhase(kPhaseTrackEnds);
    }
    result = ComputeExtents(Generator());
    if (WholeDisc() && m_progress)
        m_progress->EndPhase(phase);
    if (result != 0)
        return result;

    // A generator needs room on the blank disc, an image needs that and room on the disk. A WAV
    // copy is checked in StartTrack, because the size depends on the track chosen there.
    if (Generator()) {
        result = CheckSpace(true, false);
    } else if (m_option == COPY_IMAGE) {
        result = CheckSpace(true, true);
        if (result == 0) {
            // One bit per block, so a disc of 333000 blocks takes 41625 bytes for each map.
            m_edcErrors = CBlockMap(m_totalBlocks);
            m_unreadable = CBlockMap(m_totalBlocks);
            if (m_edcErrors.Size() != m_totalBlocks || m_unreadable.Size() != m_totalBlocks) {
                RECORD(-4);
                return -4;
            }
        }
    }
    if (result != 0)
        return result;

    // A recorder needs its tables before the first block, so a generator gets them complete. An
    // image starts its cue sheet with the lead-in entry here; WriteImageFooter adds the lead-out
    // and the DAO offsets once the tracks are done.
    if (Generator()) {
        FillDaoInfo();
        BuildCueSheet();
    } else if (m_option == COPY_IMAGE) {
        (void)m_cue.LeadIn(unsigned(m_trackInfo->Control(0) & 0x0F));
        // Covers blocks -150 to -1, whose absolute addresses are 0 to 149. ImageOffset puts block
        // 0 right behind them, so leaving them out would shift each offset in the footer.
        result = WriteFillerBlocks(0, -kLeadInBlocks, kLeadInBlocks, true);
        if (result != 0)
            return result;
    }
    // The steps so far need not add up to the total, since the ISRC loop can stop early, so the
    // display is set to full here.
    ReportProgress(m_progressTotal, m_progressTotal);
    if (Generator() && m_progress) {
        // A drive that reads audio only at single speed cannot keep a recorder fed.
        CAPVALUE audioSpeed = 0;
        bool audio = false;
        for (int t = 0; t < m_trackCount; ++t)
            audio = audio || m_trackInfo->IsAudio(t);
        // The conditions run in order, so the user is asked only when the disc has audio and the
        // drive gives a speed of 1 to 150. A failed query or an answer of 0 counts as unknown and
        // raises no question.
        if (audio && m_driver->GetCapability(CDRCAP_MAXREADDASPEED, &audioSpeed) == 0 &&
            audioSpeed >= 1 && audioSpeed <= 150 &&
            m_progress->AskReadError(0, kAskSlowAudioSource) != kAnswerGoOn) {
            RECORD(1);
            return 1;
        }
    }
    return Cancelled() ? 1 : 0;
}

// Reads the track table, refuses one that makes no sense, and stores read mode, flags and block
// size of each track in the DAO table. BlockSize, and through it ImageOffset, depends on those
// records, so this has to come before any offset is worked out.
int CCopyEngine::AnalyzeDisc() {
    std::unique_ptr<CDiscInfo> disc(m_driver->CreateDiscInfo());
    m_trackInfo = m_driver->CreateTrackInfo(1);
    if (!disc || !m_trackInfo) {
        RECORD(-8);
        return -8;
    }
    m_trackCount = m_trackInfo->TrackCount();
    if (m_trackCount <= 0 || m_trackCount > kMaxTracks) {
        RECORD(-8);
        return -8;
    }
    // Every number from the disc is checked before it places anything.
    for (int t = 0; t < m_trackCount; ++t) {
        long start = m_trackInfo->Start(t);
        long length = m_trackInfo->Length(t);
        // The lowest possible value lets the first track pass the test for ascending starts, as it
        // has no predecessor.
        long previousEnd = t == 0 ? LONG_MIN : m_trackInfo->Start(t - 1);
        // 450000 blocks are 100 minutes. Starts must rise strictly: 0, 15000, 15000 is refused at
        // the third track. Later code counts on this when it takes the last track's end as the end
        // of the disc.
        if (start < 0 || length <= 0 || start + length > 450000 || start <= previousEnd) {
            RECORD(-8);
            return -8;
        }
    }
    CAPVALUE reader = 0, readsAudio = 1;
    // Both queries must succeed and the audio answer must be 0 before a track can be refused; a
    // drive that does not answer gets the benefit of the doubt.
    if (m_driver->GetCapability(CDRCAP_READER_EXT, &reader) == 0 && reader &&
        m_driver->GetCapability(CDRCAP_CAN_READDA, &readsAudio) == 0 && readsAudio == 0) {
        for (int t = 0; t < m_trackCount; ++t) {
            int mode = m_trackInfo->TrackMode(t);
            if (mode != 0 && mode != 3 && mode != 5 && mode != 6) {
                RECORD(-15);
                return -15;
            }
        }
    }
    m_totalBlocks = m_trackInfo->Start(m_trackCount - 1) + m_trackInfo->Length(m_trackCount - 1);

    if (WholeDisc()) {
        // A copy is written as one session: the tracks of a later session would follow the
        // first session's as if the gap between them were a pause, and the copy would pass for
        // the disc. A drive that describes no sessions has a disc of one.
        std::unique_ptr<CSessionInfo> sessions(m_driver->CreateSessionInfo());
        if (sessions && sessions->SessionCount() > 1) {
            const std::string text = "the disc has " + std::to_string(sessions->SessionCount()) +
                                     " sessions; a copy takes a disc of one session";
            CCopyError::WithText("DiscCopy", __LINE__, -2, text.c_str());
            return -2;
        }
        // Byte 19 is 0 for a write-once disc that can still be written to, and 1 for any other.
        bool open = disc->WriteOnceDisc() && !disc->WriteProtected();
        m_dao[19] = open ? 0 : 1;
        int type = disc->SessionFormat();
        // With no format from the drive, the type is worked out from the track modes. Mode 1 is
        // accepted as the first track alone, with audio after it, and gives 0x00; audio followed
        // by mode 1, or mode 2 mixed with either, is refused; mode 2 throughout gives 0x20.
        if (type == kSessionFormatUnknown) {
            bool mode1 = false, mode2 = false, audio = false, consistent = true;
            for (int t = 0; t < m_trackCount; ++t) {
                int mode = m_trackInfo->TrackMode(t);
                if (IsMode1(mode)) {
                    consistent = consistent && t == 0 && !mode1;
                    mode1 = true;
                } else if (IsMode2(mode) || mode == 1 || mode == 2) {
                    mode2 = true;
                } else if (IsAudioMode(mode)) {
                    audio = true;
                }
            }
            if (mode2 && (mode1 || audio))
                consistent = false;
            if (!consistent) {
                RECORD(-8);
                return -8;
            }
            type = mode2 ? 0x20 : 0x00;
        }
        m_dao[18] = std::uint8_t(type);
        // The copy bit marks copyright on audio tracks; a data track carries it clear as a rule
        // (every written data disc would read as copyrighted), so it says nothing there.
        for (int t = 0; t < m_trackCount; ++t)
            if (m_trackInfo->IsAudio(t) && !(m_trackInfo->Control(t) & 2)) {
                // A record but not a failure: the copy goes on. The first such track is enough,
                // hence the break.
                RECORD(-1);
                break;
            }
    }

    for (int t = 0; t < m_trackCount; ++t) {
        int mode = m_trackInfo->TrackMode(t);
        int readMode = mode;
        // A WAV copy keeps the mode the track table reports; StartTrack refuses the track if it is
        // not audio.
        if (m_option != COPY_WAVE) {
            // A generator ignores the raw read options and asks for user data in both modes.
            int mode1Option = Generator() ? 0 : m_settings.mode1ReadOption;
            int mode2Option = Generator() ? 0 : m_settings.mode2ReadOption;
            if (IsMode1(mode))
                readMode = mode1Option ? TRM_DATA_RAW_MODE1 : TRM_DATA_MODE1;
            else if (IsMode2(mode))
                readMode = mode2Option ? TRM_DATA_RAW_MODE2 : TRM_DATA_MODE2_2336;
            else if (!IsAudioMode(mode)) {
                RECORD(-9);
                return -9;
            }
            int used = CopyReadMode(readMode);
            // A drive that cannot read a mode's raw sectors for a copy reads its user data, as
            // the read options page settles for it (the copy failed with "Invalid track mode").
            if (used < 0 && readMode == TRM_DATA_RAW_MODE1)
                used = CopyReadMode(TRM_DATA_MODE1);
            else if (used < 0 && readMode == TRM_DATA_RAW_MODE2)
                used = CopyReadMode(TRM_DATA_MODE2_2336);
            if (used < 0) {
                RECORD(-9);
                return -9;
            }
            readMode = used;
        }
        std::uint8_t* record = m_dao.data() + kDaoHeader + kDaoTrack * std::size_t(t);
        record[14] = std::uint8_t(readMode);
        // The driver takes the mode in this variable and hands the flags back in the same one, so
        // it has to be loaded anew before each query.
        CAPVALUE flags = readMode;
        if (m_driver->GetCapability(CDRCAP_READFLAGS, &flags) == 0) {
            // Driver flags 1, 2 and 4 are stored as 2, 4 and 8, so an answer of 3 becomes 6. That
            // leaves bit 1 free for the copy permission, which FillDaoInfo or WriteImageFooter
            // puts in later.
            record[15] =
                std::uint8_t(((flags & 4) ? 8 : 0) | ((flags & 1) ? 2 : 0) | ((flags & 2) ? 4 : 0));
        }
        CAPVALUE size = readMode;
        // The usual size for the mode, used when the driver gives none or one outside 1 to 2352.
        int blockSize = IsAudioMode(readMode) || readMode == 5 || readMode == 6 ? 2352
                        : readMode == 3                                         ? 2336
                                                                                : 2048;
        if (m_driver->GetCapability(CDRCAP_BLOCKSIZE, &size) == 0 && size > 0 && size <= 2352)
            blockSize = int(size);
        (void)PutBE16(std::span(record, kDaoTrack), 12, std::uint32_t(blockSize));
    }
    return 0;
}

// Returns the mode to read with, or -1. If the drive turns 5 into 6 and keeps 6, the answer is 6;
// if it turns 6 back into 5, the answer is -1. A failed query counts as no change.
int CCopyEngine::CopyReadMode(int mode) const {
    // The drive may read a mode as another; a second change is a table that goes round.
    for (int ask = 0;; ++ask) {
        CAPVALUE used = mode;
        if (m_driver->GetCapability(CDRCAP_COPYREADMODE, &used) != 0 || used == mode)
            return mode;
        if (ask == 1 || used < 0 || used >= kTrackModeRows)
            return -1;
        mode = int(used);
    }
}

int CCopyEngine::ComputeExtents(bool probe) {
    m_extents.assign(std::size_t(m_trackCount), Extent{});
    // Where the previous track was found to end, which is where this one's pregap begins; -1 when
    // no such end is known, and the pregap is then empty.
    long nextPregap = -1;
    for (int t = 0; t < m_trackCount; ++t) {
        Extent& e = m_extents[std::size_t(t)];
        e.start = m_trackInfo->Start(t);
        // The first track's pregap runs from the disc's first block to its index 1: blocks of
        // index 0 there (the audio of a hidden track before the first) are copied with it.
        e.pregapStart = t == 0 ? 0 : nextPregap < 0 || nextPregap > e.start ? e.start : nextPregap;
        e.end = e.start + m_trackInfo->Length(t);
        e.readFrom = e.pregapStart;
        unsigned long found = 0;
        if (FindTrackEndOf(m_driver, m_trackInfo, unsigned(t), found, probe ? 1 : 0) != 0) {
            RECORD(-14);
            return -14;
        }
        // found is the last block of the track itself. For a track from 0 with length 15000 and
        // found = 14849, the end becomes 14850, and if the next track starts at 15000 it gets a
        // pregap of 150 blocks. A value of 0 or one outside the track leaves the end from the
        // track table.
        if (found != 0 && long(found) >= e.start && long(found) < e.end) {
            e.end = long(found) + 1;
            nextPregap = e.end;
        } else {
            nextPregap = -1;
        }
        if (WholeDisc())
            ReportProgress(2 + t, m_progressTotal);
        if (Cancelled())
            return 1;
    }
    if (probe)
        m_driver->Seek(0);
    return 0;
}

int CCopyEngine::CheckSpace(bool capacity, bool disk) {
    if (capacity) {
        // A capacity given to Run wins. Only without one is the drive asked, and if that query
        // fails its result is returned as it is.
        long blank = m_capacity;
        if (blank <= 0) {
            CAPVALUE value = 333750;
            int result = m_driver->GetCapability(CDRCAP_DISCCAPACITY, &value);
            if (result != 0)
                return result;
            blank = long(value);
        }
        if (m_totalBlocks > blank) {
            RECORD(-5);
            return -5;
        }
    }
    if (!disk || !m_output)
        return 0;
    char name[4096] = {};
    if (!m_output->GetName(name))
        return 0;
    std::string folder(name);
    std::size_t slash = folder.find_last_of('/');
    // "/img/a.kdg" gives "/img", "/a.kdg" gives "/", and a bare "a.kdg" gives the current folder.
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceEx(folder.c_str(), &available, &total, &free))
        return 0; // nothing known: take it that there is room
    // Free space is rounded down to whole megabytes and the need is rounded up, and an equal
    // number is refused. One block of 2352 bytes counts as 1 MB and so asks for 2 MB free. Passing
    // leaves at least a megabyte over, which matters because GetTotalSize does not count the
    // footer.
    unsigned long long freeMb = available.QuadPart / 1048576ull;
    unsigned long long need = m_option == COPY_WAVE
                                  ? (unsigned long long)(m_lastBlock - m_firstBlock + 1) * 2352ull
                                  : (unsigned long long)GetTotalSize();
    unsigned long long needMb = ((need + 1023) / 1024 + 1023) / 1024;
    if (needMb < freeMb)
        return 0;
    int code = m_option == COPY_WAVE ? -7 : -6;
    char text[256] = {};
    int length = 255;
    // The host is handed pointers to int, so larger numbers are cut to INT_MAX instead of wrapping
    // round.
    int freeArg = int(std::min<unsigned long long>(freeMb, INT_MAX));
    int needArg = int(std::min<unsigned long long>(needMb, INT_MAX));
    if (m_host)
        m_host(kDllIdFreeSpace, text, length, &freeArg, &needArg);
    CCopyError::WithText("DiscCopy", __LINE__, code, text);
    return code;
}

// Needs the extents and the block sizes, since the offsets come from ImageOffset. The fields that
// AnalyzeDisc and Run have already filled, such as ISRC and read mode, are left as they are.
void CCopyEngine::FillDaoInfo() {
    (void)PutBE32(m_dao, 0, std::uint32_t(kDaoHeader + kDaoTrack * std::size_t(m_trackCount)));
    m_dao[20] = std::uint8_t(m_trackInfo->TrackNumber(0));
    m_dao[21] = std::uint8_t(m_trackInfo->TrackNumber(m_trackCount - 1));
    for (int t = 0; t < m_trackCount; ++t) {
        std::size_t at = kDaoHeader + kDaoTrack * std::size_t(t);
        const Extent& e = m_extents[std::size_t(t)];
        // Replaces bit 1 with the track's copy permission and keeps the other flags.
        m_dao[at + 15] =
            std::uint8_t((m_dao[at + 15] & ~1) | ((m_trackInfo->Control(t) & 2) ? 1 : 0));
        // The first track begins at offset 0 so that it takes in the lead-in filler. For later
        // tracks this offset also serves as the end of the track before, which is why it is
        // written into the previous record too.
        long long index0 = t == 0 ? 0 : ImageOffset(e.pregapStart);
        m_dao[at + 16] = e.pregapStart == e.start ? 1 : 0;
        m_dao[at + 17] = 1;
        (void)PutBE32(m_dao, at + 18, std::uint32_t(index0));
        (void)PutBE32(m_dao, at + 22, std::uint32_t(ImageOffset(e.start)));
        if (t > 0)
            (void)PutBE32(m_dao, at - kDaoTrack + 26, std::uint32_t(index0));
    }
    (void)PutBE32(m_dao, kDaoHeader + kDaoTrack * std::size_t(m_trackCount - 1) + 26,
                  std::uint32_t(ImageOffset(m_totalBlocks)));
}

void CCopyEngine::BuildCueSheet() {
    m_cue = cuesheet::Builder();
    (void)m_cue.LeadIn(unsigned(m_trackInfo->Control(0) & 0x0F));
    for (int t = 0; t < m_trackCount; ++t) {
        // The first track's index 0 lies at -150, before the disc's block 0. A track without a
        // pregap passes the same block for index 0 and index 1.
        AddCueEntry(t, 0, t == 0 ? -150 : m_extents[std::size_t(t)].pregapStart);
        AddCueEntry(t, 1, m_extents[std::size_t(t)].start);
    }
    if (m_cue.Entries().size() < kMaxCueEntries)
        (void)m_cue.LeadOut(unsigned(m_trackInfo->Control(m_trackCount - 1) & 0x0F), m_totalBlocks);
}

void CCopyEngine::AddCueEntry(int track, int index, long block) {
    if (m_trackInfo)
        AddCueEntry(track, unsigned(m_trackInfo->TrackNumber(track)), unsigned(index), block);
}

// track picks the row whose control bits are used, while number is what goes into the sheet. An
// entry is dropped without a report once 298 are in.
void CCopyEngine::AddCueEntry(int track, unsigned number, unsigned index, long block) {
    // The last place of a full sheet is the lead-out's.
    if (!m_trackInfo || m_cue.Entries().size() + 1 >= kMaxCueEntries)
        return;
    (void)m_cue.Index(unsigned(m_trackInfo->Control(track) & 0x0F), number, index, block);
}

// True while the sheet still lacks its lead-out and its latest track is this one; a last track of
// 0 means that no track has been entered yet.
bool CCopyEngine::LastCueIsTrack(int track) const {
    return m_cue.LastTrack() != 0 && !m_cue.Complete() &&
           int(m_cue.LastTrack()) == m_trackInfo->TrackNumber(track);
}

// ---------------------------------------------------------------------------------------------
// Layout

int CCopyEngine::BlockSize(int track) const {
    // 2048 stands in for a track out of range or a record that holds no size, so callers do not
    // get a size of zero.
    if (track < 0 || track >= m_trackCount)
        return 2048;
    std::uint16_t size = 0;
    if (!ReadBE16(m_dao, kDaoHeader + kDaoTrack * std::size_t(track) + 12, size) || size == 0)
        return 2048;
    return size;
}

bool CCopyEngine::RawMode(int track) const {
    int mode = ReadMode(track);
    return mode == TRM_DATA_RAW_MODE1 || mode == TRM_DATA_RAW_MODE2;
}

long CCopyEngine::NextPregapStart(int track) const {
    return track + 1 < m_trackCount ? m_extents[std::size_t(track) + 1].pregapStart : m_totalBlocks;
}

// A track is copied in parts: 0 is the pregap, 1 the track from its index 1, and 2 whatever lies
// between its end and the next pregap. Raising readFrom shortens part 0 from the front.
long CCopyEngine::PartFirst(int track, int part) const {
    const Extent& e = m_extents[std::size_t(track)];
    return part == 0 ? std::max(e.pregapStart, e.readFrom) : part == 1 ? e.start : e.end;
}

// The end is exclusive and meets the start of the following part, so no block is copied twice. A
// part whose end equals its first block is empty.
long CCopyEngine::PartEnd(int track, int part) const {
    const Extent& e = m_extents[std::size_t(track)];
    return part == 0 ? e.start : part == 1 ? e.end : NextPregapStart(track);
}

long long CCopyEngine::ImageOffset(long block) const {
    if (m_extents.empty())
        return 0;
    // Example: track 1 has 2048-byte blocks from 0, track 2 has 2352-byte blocks with its pregap
    // from 14850. Block 15000 lies at 2048 * 150 + 2048 * 14850 + 2352 * 150 = 31072800. Block
    // -150 comes out as 0.
    long long offset = (long long)BlockSize(0) * kLeadInBlocks;
    int containing = 0;
    for (int t = 1; t < m_trackCount; ++t) {
        // A block equal to a pregap start already belongs to the new track and is counted with its
        // size.
        if (m_extents[std::size_t(t)].pregapStart > block)
            break;
        offset += (long long)BlockSize(t - 1) * (m_extents[std::size_t(t)].pregapStart -
                                                 m_extents[std::size_t(t) - 1].pregapStart);
        containing = t;
    }
    return offset + (long long)BlockSize(containing) *
                        (block - m_extents[std::size_t(containing)].pregapStart);
}

// The offset just past the last block, lead-in filler included and footer left out; 0 as long as
// there are no extents.
unsigned long CCopyEngine::GetTotalSize() {
    return (unsigned long)std::max(0LL, ImageOffset(m_totalBlocks));
}

// ---------------------------------------------------------------------------------------------
// Output

int CCopyEngine::Write(const void* data, unsigned bytes) {
    // A generator may run without a file, and its writes then count as done.
    if (!m_output) {
        if (Generator())
            return 0;
        RECORD(-3);
        return -3;
    }
    // The position is asked for just when the buffer is empty: the file does not know about bytes
    // still waiting in it, so its answer would be too low.
    if (m_pending.empty()) {
        int position = 0;
        if (m_output->GetPosition(&position) != 0 || position < 0) {
            // An output without a position takes every write as it comes.
            unsigned written = 0;
            if (m_output->Write(data, bytes, &written) != 0 || written != bytes) {
                RECORD(-3);
                return -3;
            }
            return 0;
        }
        m_pendingAt = position;
    }
    constexpr long long kAlign = 1 << 20;
    const auto* from = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        const long long end = m_pendingAt + static_cast<long long>(m_pending.size());
        // The next multiple of 1 MiB above end. From position 1000000, a write of 100000 bytes
        // sends 48576 up to 1048576 and keeps 51424 waiting. An end that is already on a boundary
        // gets the one after it.
        const long long boundary = (end / kAlign + 1) * kAlign;
        const auto take = static_cast<unsigned>(std::min<long long>(bytes, boundary - end));
        m_pending.insert(m_pending.end(), from, from + take);
        from += take;
        bytes -= take;
        if (end + take == boundary) {
            if (int result = FlushOutput())
                return result;
            m_pendingAt = boundary;
        }
    }
    // Success may mean buffered, not written: errors can surface at a later write or flush, and
    // FlushOutput has to run before the file position is read or moved.
    return 0;
}

int CCopyEngine::FlushOutput() {
    if (m_pending.empty() || !m_output)
        return 0;
    unsigned written = 0;
    const auto bytes = static_cast<unsigned>(m_pending.size());
    const bool ok = m_output->Write(m_pending.data(), bytes, &written) == 0 && written == bytes;
    // Emptied after a failure too, so that the same bytes are not written again later at some
    // other place. A short write counts as a failure.
    m_pending.clear();
    if (!ok) {
        RECORD(-3);
        return -3;
    }
    return 0;
}

int CCopyEngine::SeekOutput(long long offset) {
    // Waiting bytes belong at the old position, so they must go out before the file moves.
    if (int result = FlushOutput())
        return result;
    if (!m_output || offset < 0 || offset > INT_MAX || m_output->Seek(1, int(offset)) != 0) {
        RECORD(-3);
        return -3;
    }
    return 0;
}

int CCopyEngine::WriteFillerBlocks(int track, long block, long count, bool absolute) {
    int size = BlockSize(track);
    std::vector<std::uint8_t> filler(std::size_t(size), 0);
    for (long i = 0; i < count; ++i) {
        if (RawMode(track) && size == 2352) {
            // An absolute address counts from the start of the lead-in: block -150 becomes 0. The
            // sector is built anew for each block because its address changes; in the other modes
            // the filler stays all zeros.
            long address = block + i + (absolute ? 150 : 0);
            BuildRawSector(filler.data(), ReadMode(track), (unsigned long)std::max(0L, address),
                           absolute ? 1 : 0);
        }
        int result = Write(filler.data(), unsigned(size));
        if (result != 0)
            return result;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Tracks

int CCopyEngine::StartTrack(int track) {
    // Needs the tables of a successful Run; after Close the track table is gone and the call is
    // refused.
    if (!m_trackInfo || track < 0 || track >= m_trackCount) {
        RECORD(-8);
        return -8;
    }
    const Extent& e = m_extents[std::size_t(track)];
    // Set before CheckSpace, which works out the size of a WAV file from them. m_lastBlock is
    // inclusive, unlike the extent's end.
    m_firstBlock = e.start;
    m_lastBlock = e.end - 1;
    m_pregapFirst = e.pregapStart;
    // Each pass of a copy on the fly reads the disc again: the blocks it fills are its own.
    if (Generator() && track == 0)
        m_filled.clear();
    int mode = ReadMode(track);
    if (m_option == COPY_WAVE) {
        if (!m_trackInfo->IsAudio(track)) {
            RECORD(-13);
            return -13;
        }
        m_progressTotal = e.end - e.start;
        int result = CheckSpace(false, true);
        if (result != 0)
            return result;
        if (!m_output) {
            RECORD(-3);
            return -3;
        }
        // Holds the place with a data size of 0, since the number of bytes is not known yet;
        // EndTrack writes the final header over it.
        auto header = WavHeader(0);
        result = Write(header.data(), unsigned(header.size()));
        if (result != 0)
            return result;
        m_wavHeaderEnd = kWavHeaderBytes;
        CAPVALUE flags = mode;
        if (m_driver->GetCapability(CDRCAP_READFLAGS, &flags) == 0) {
            m_byteSwap = flags & 1;
            m_wordSwap = flags & 2;
        }
    } else {
        // The same two swaps as in the WAV branch, but in the numbering of the DAO record: 2 and 4
        // where the driver uses 1 and 2.
        int flags = ReadFlags(track);
        m_byteSwap = flags & 2;
        m_wordSwap = flags & 4;
    }
    int result = m_driver->SetReadMode(mode, 3);
    if (result != 0) {
        m_driver->LogError(__FILE__, __LINE__, result);
        return result;
    }
    CAPVALUE kind = 0;
    // -1 marks a data track; an audio track gets the driver's answer, or 0 if there is none.
    m_audioKind = -1;
    if (IsAudioMode(mode) && m_driver->GetCapability(CDRCAP_AUDIOSWAP, &kind) == 0)
        m_audioKind = int(kind);
    else if (IsAudioMode(mode))
        m_audioKind = 0;
    if (!Generator()) {
        CAPVALUE speed = 0;
        if (m_driver->GetCapability(CDRCAP_READSPEED, &speed) != 0)
            speed = 0;
        if (WholeDisc() && m_progress)
            m_progress->ShowSpeed(int(speed));
    }
    return 0;
}

int CCopyEngine::EndTrack(int track) {
    if (!m_driver || track < 0 || track >= m_trackCount)
        return 0;
    // If restoring the mode fails, the WAV header is left unfinished and the driver's result goes
    // back to the caller.
    int result = m_driver->RestoreReadMode(ReadMode(track), nullptr, 1);
    if (result == 0 && m_option == COPY_WAVE && m_output) {
        int position = 0;
        // The flush comes first because the position does not include buffered bytes. One second
        // of sound ends at 176444, which less the 44 header bytes gives 176400.
        if (FlushOutput() != 0 || m_output->GetPosition(&position) != 0 ||
            position < m_wavHeaderEnd) {
            RECORD(-3);
            return -3;
        }
        auto header = WavHeader(std::uint32_t(position - m_wavHeaderEnd));
        if (m_output->Seek(1, 0) != 0) {
            RECORD(-3);
            return -3;
        }
        result = Write(header.data(), unsigned(header.size()));
        // Without this flush the header would still be in the buffer during the seek below and
        // would end up behind the samples.
        if (result == 0)
            result = FlushOutput();
        if (result == 0 && m_output->Seek(1, position) != 0) {
            RECORD(-3);
            result = -3;
        }
    }
    if (Generator())
        m_audioKind = -1;
    return result;
}

int CCopyEngine::CopyTrack(int track, int single) {
    if (!m_trackInfo || track < 0 || track >= m_trackCount) {
        RECORD(-8);
        return -8;
    }
    return IsAudioMode(ReadMode(track)) ? CopyAudioTrack(track, single)
                                        : CopyDataTrack(track, single);
}

// Finishes the tables and appends them behind the last block as chunks. Call it after the tracks,
// as the index numbers are taken from the cue sheet, and the lead-out added here completes that
// sheet.
int CCopyEngine::WriteImageFooter() {
    if (!m_trackInfo || m_extents.empty()) {
        RECORD(-8);
        return -8;
    }
    (void)m_cue.LeadOut(unsigned(m_trackInfo->Control(m_trackCount - 1) & 0x0F), m_totalBlocks);
    (void)PutBE32(m_dao, 0, std::uint32_t(kDaoHeader + kDaoTrack * std::size_t(m_trackCount)));
    m_dao[20] = std::uint8_t(m_trackInfo->TrackNumber(0));
    m_dao[21] = std::uint8_t(m_trackInfo->TrackNumber(m_trackCount - 1));
    for (int t = 0; t < m_trackCount; ++t) {
        std::size_t at = kDaoHeader + kDaoTrack * std::size_t(t);
        const Extent& e = m_extents[std::size_t(t)];
        // Clears flag 8 and sets the copy permission anew; the swap flags 2 and 4 stay.
        m_dao[at + 15] =
            std::uint8_t((m_dao[at + 15] & ~(8 | 1)) | ((m_trackInfo->Control(t) & 2) ? 1 : 0));
        int number = m_trackInfo->TrackNumber(t);
        int firstIndex = -1, lastIndex = 1;
        for (const cuesheet::Entry& entry : m_cue.Entries()) {
            // Passes over the lead-out (0xAA), the lead-in (0) and other tracks. Entries with
            // indexes 0, 1 and 2 give a first index of 0 and a last of 2; a track without entries
            // gets 1 for both.
            if (entry[1] == 0xAA || entry[1] == 0 || int(FromBcd(entry[1])) != number)
                continue;
            int index = int(FromBcd(entry[2]));
            if (firstIndex < 0)
                firstIndex = index;
            lastIndex = index;
        }
        m_dao[at + 16] = std::uint8_t(firstIndex < 0 ? 1 : firstIndex);
        m_dao[at + 17] = std::uint8_t(lastIndex);
        long long index0 = t == 0 ? 0 : ImageOffset(e.pregapStart);
        (void)PutBE32(m_dao, at + 18, std::uint32_t(index0));
        (void)PutBE32(m_dao, at + 22, std::uint32_t(ImageOffset(e.start)));
        if (t > 0)
            (void)PutBE32(m_dao, at - kDaoTrack + 26, std::uint32_t(index0));
    }
    (void)PutBE32(m_dao, kDaoHeader + kDaoTrack * std::size_t(m_trackCount - 1) + 26,
                  std::uint32_t(ImageOffset(m_totalBlocks)));

    if (!m_output) {
        RECORD(-3);
        return -3;
    }
    int chunkStart = 0;
    // The flush makes the position the true end of the blocks, and that position is where the
    // footer starts.
    if (FlushOutput() != 0 || m_output->GetPosition(&chunkStart) != 0 || chunkStart < 0) {
        RECORD(-3);
        return -3;
    }
    // An older, longer file would otherwise keep its tail behind the footer, whose last chunk has
    // to be the end of the file.
    m_output->SetEndOfFile();
    std::vector<std::uint8_t> footer;
    // Each chunk starts with a four-letter name and a big endian number. For the first three it is
    // the length of what follows.
    auto put4 = [&](const char* id, std::uint32_t value) {
        footer.insert(footer.end(), id, id + 4);
        std::uint8_t be[4];
        (void)PutBE32(be, 0, value);
        footer.insert(footer.end(), be, be + 4);
    };
    put4("CUES", std::uint32_t(m_cue.Entries().size() * kKdgCueEntryBytes));
    for (const auto& entry : m_cue.Entries())
        footer.insert(footer.end(), entry.begin(), entry.end());
    // Just the records in use: 12 tracks take 22 + 30 * 12 = 382 bytes of the 2992 in the buffer.
    std::size_t daoBytes = kDaoHeader + kDaoTrack * std::size_t(m_trackCount);
    put4("DAOI", std::uint32_t(daoBytes));
    footer.insert(footer.end(), m_dao.begin(), m_dao.begin() + std::ptrdiff_t(daoBytes));
    put4("END!", 0);
    // Here the number is the footer's offset instead of a length. As these are the last 8 bytes, a
    // reader can start from the end of the file and find the tables.
    put4("KELO", std::uint32_t(chunkStart));
    int result = Write(footer.data(), unsigned(footer.size()));
    return result != 0 ? result : FlushOutput();
}

int CCopyEngine::Close() {
    if (m_progress && m_progressTotal > 0)
        m_progress->Progress(int(m_progressTotal), int(m_progressTotal));
    if (m_driver)
        m_driver->LockMedium(0);
    // Must come before m_output is dropped, or the waiting bytes would be lost. The result is held
    // back so that the clean-up below runs even if the flush fails.
    const int flushed = FlushOutput();
    m_output = nullptr;
    m_progress = nullptr;
    m_callback = nullptr;
    delete m_trackInfo;
    m_trackInfo = nullptr;
    // The list of filled blocks is not cleared, so GetFilledBlocks still answers after Close.
    m_extents.clear();
    m_edcErrors = CBlockMap();
    m_unreadable = CBlockMap();
    return flushed;
}

// The caller owns the engine. Null means either an unknown option or no memory for the object.
CDiscCopy* CreateCopyEngine(COPYOPTION option, HostMessageProc host) {
    if (option != COPY_IMAGE && option != COPY_ON_THE_FLY && option != COPY_WAVE)
        return nullptr;
    return new (std::nothrow) CCopyEngine(option, host);
}

#undef RECORD
