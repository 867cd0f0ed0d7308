/*
 * Turns the disc-at-once information and cue sheet of a source disc into a list of tracks, hands
 * out their blocks through the copy engine, and judges how well the copy would survive
 * track-at-once writing. BuildDAO fills the list, and each track reaches the engine, the write
 * mode and its successor through a pointer back to the compilation. SetCopyEngine has to come
 * before BuildDAO, since a change of engine empties the list. The write mode has to be settled
 * before a track is opened, because it decides whether reading begins at the pregap or at index 1.
 */
#include "Kelo/compilations/copy/CopyCompilation.h"

#include "Kelo/compilations/image/ImageRecorderLink.h"
#include "formats/mmc/CueSheet.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/DiscCopyEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Two seconds at 75 blocks a second. It serves both as the standard pregap and as the distance
// between absolute time and block number: 00:02:00 is block 0.
constexpr int kDefaultPregap = 150;
constexpr int kPregapTolerance = 7;
constexpr unsigned kInfoHeader = 22;
constexpr unsigned kInfoTrack = 30;
constexpr unsigned kCueEntry = 8;

int Bcd(unsigned char value) {
    return int(FromBcd(value));
}

// Blocks of an entry's absolute time.
int EntryBlocks(const unsigned char* entry) {
    // The time fields are BCD: 0x01, 0x02, 0x10 is 1 min 2 s 10 frames, so 62 * 75 + 10 = 4660.
    // Callers subtract kDefaultPregap to get a block number.
    return (Bcd(entry[5]) * 60 + Bcd(entry[6])) * 75 + Bcd(entry[7]);
}

CDRDriver* RecorderDriver() {
    CImageRecorderLink* link = GetImageRecorderLink();
    return link ? link->GetDriver() : nullptr;
}

const char* ModeName(int mode) {
    switch (mode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_RAW_MODE1:
        return "Data (mode 1)";
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE2:
        return "Data (mode 2)";
    case TRM_DATA_IDENTIFY_MODE1OR2:
        return "Data";
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        return "Audio";
    default:
        return "Unknown";
    }
}

} // namespace

// The pregap start equals the start until SetPregapStart moves it, so a track without an index 0
// entry has no pregap to read.
CCopyTrack::CCopyTrack(CCopyCompilation* compilation, int index, int start)
    : m_compilation(compilation), m_index(index), m_position(start), m_start(start),
      m_pregapStart(start) {
    InitTrackInfo(&m_info);
}

// The pointer refers to m_name and holds only until the next GetName or the end of the track. The
// number is the place in the list plus one, not the disc's own trackNumber.
const char* CCopyTrack::GetName() {
    char text[64];
    std::snprintf(text, sizeof(text), "%d %s", m_index + 1, ModeName(m_info.sourceMode));
    m_name = text;
    return m_name.c_str();
}

bool CCopyTrack::PregapFromSource() {
    // The length of index 0 must also fill the gap exactly: with a start of 0 and a pregap start
    // of -150 it has to be 150. Otherwise reading begins at index 1.
    return m_compilation && m_compilation->IsDiscAtOnce() && IsAudioTrack() &&
           m_pregapStart < m_start && m_info.indexCount >= 1 &&
           m_info.indexLength[0] == m_start - m_pregapStart;
}

int CCopyTrack::FirstBlock() {
    return PregapFromSource() ? m_pregapStart : m_start;
}

int CCopyTrack::Open() {
    m_open = true;
    m_position = FirstBlock();
    return 0;
}

int CCopyTrack::Read(void* buffer, unsigned bytes, unsigned* got) {
    CDiscCopy* engine = m_compilation ? m_compilation->GetCopyEngine() : nullptr;
    if (!buffer || bytes == 0 || !got || !engine || m_info.blockSize <= 0)
        return -1;
    int count = int(bytes / unsigned(m_info.blockSize));
    auto* out = static_cast<unsigned char*>(buffer);
    // The first track's pregap lies before the disc's first block, where no drive reads: it is
    // silence.
    const int before = std::clamp(-m_position, 0, count);
    std::memset(out, 0, std::size_t(before) * std::size_t(m_info.blockSize));
    int result = 0;
    if (count > before)
        result = engine->ReadBlocks(out + std::size_t(before) * std::size_t(m_info.blockSize),
                                    m_position + before, count - before, m_info.blockSize);
    *got = bytes;
    // The position moves on even when the engine reports an error, so the next Read does not
    // repeat the failed blocks.
    m_position += count;
    return result;
}

int CCopyTrack::Close() {
    m_open = false;
    return 0;
}

int CCopyTrack::GetTrackInfo(TRACKINFO* info) {
    if (!info)
        return -1;
    std::memcpy(info, &m_info, sizeof(m_info));
    // Worked out at each call, not stored in m_info, because it changes with the compilation's
    // write mode.
    info->sourceHasPregap = PregapFromSource() ? 1 : 0;
    return 0;
}

CTrack* CCopyTrack::GetNext() {
    return m_compilation ? m_compilation->GetTrack(m_index + 1) : nullptr;
}

void CCopyTrack::SetTrackInfo(const TRACKINFO* info) {
    if (info)
        std::memcpy(&m_info, info, sizeof(m_info));
}

int CCopyTrack::IsDataTrack() {
    // Relies on the order of the TRM_ values: a mode numbered between these two counts as data.
    return m_info.sourceMode >= TRM_DATA_MODE1 && m_info.sourceMode <= TRM_DATA_RAW_MODE2;
}

int CCopyTrack::IsAudioTrack() {
    return m_info.sourceMode == TRM_AUDIO_NOPRE || m_info.sourceMode == TRM_AUDIO_PRE;
}

// The argument is ignored, and m_position stays as it is: only the engine is moved.
int CCopyTrack::Seek(int) {
    CDiscCopy* engine = m_compilation ? m_compilation->GetCopyEngine() : nullptr;
    if (!engine)
        return -1;
    return engine->Seek(FirstBlock());
}

void CCopyCompilation::SetCopyEngine(CDiscCopy* engine) {
    // The tracks describe the disc of the engine that built them: another engine (the next copy
    // of the same document) builds its own.
    if (engine != m_engine)
        m_tracks.clear();
    m_engine = engine;
}

int CCopyCompilation::BlockSizeOf(int mode) {
    switch (mode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_MODE2_FORM1_NOSUB:
        return 2048;
    case TRM_DATA_MODE2_FORM1_SUB:
        return 2056;
    case TRM_DATA_MODE2_2336:
        return 2336;
    case TRM_DATA_RAW_MODE1:
    case TRM_DATA_RAW_MODE2:
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        return 2352;
    // Read refuses a track whose block size is 0, so a mode missing here can be listed but not
    // read.
    default:
        return 0;
    }
}

CCopyTrack* CCopyCompilation::GetTrack(int index) {
    if (index < 0 || index >= int(m_tracks.size()))
        return nullptr;
    return m_tracks[std::size_t(index)].get();
}

void CCopyCompilation::Build(const unsigned char* info, const unsigned char* cue,
                             unsigned cueBytes) {
    if (!info || !cue || cueBytes < kCueEntry || !m_tracks.empty())
        throw BuildDAOException::BadArgument;
    const unsigned infoBytes = (unsigned(info[0]) << 24) | (unsigned(info[1]) << 16) |
                               (unsigned(info[2]) << 8) | unsigned(info[3]);
    // These track numbers are plain binary, while those in the cue sheet are BCD: track 12 is 12
    // here and 0x12 there.
    const int first = info[20];
    const int last = info[21];
    if (last < first)
        throw BuildDAOException::BadLayout;
    // The size the record gives must hold a record for every track it names.
    const int count = last - first + 1;
    // Tracks 1 to 12 need 22 + 30 * 12 = 382 bytes.
    if (infoBytes < kInfoHeader + kInfoTrack * unsigned(count))
        throw BuildDAOException::BadLayout;
    const int entries = int(cueBytes / kCueEntry);
    for (int i = 0; i < count; ++i) {
        const int number = first + i;
        auto isTrack = [&](int e) { return Bcd(cue[e * kCueEntry + 1]) == number; };
        int start = 0;
        for (int e = 0; e + 1 < entries; ++e)
            if (isTrack(e) && Bcd(cue[e * kCueEntry + 2]) == 1) {
                start = EntryBlocks(cue + e * kCueEntry) - kDefaultPregap;
                break;
            }
        auto track = std::unique_ptr<CCopyTrack>(new (std::nothrow) CCopyTrack(this, i, start));
        if (!track)
            throw BuildDAOException::BadArgument;
        TRACKINFO& t = track->Info();
        int lastIndex = 0;
        // The last entry is left out because a length is the distance to the entry after it. For
        // the last index of a track that is the next track's first entry, or the lead-out.
        for (int e = 0; e + 1 < entries; ++e) {
            if (!isTrack(e))
                continue;
            const unsigned char* entry = cue + e * kCueEntry;
            const int index = Bcd(entry[2]);
            // The index comes from the cue sheet and is used as a subscript just below, so it is
            // checked first.
            if (index > 99)
                throw BuildDAOException::BadLayout;
            t.indexLength[index] = EntryBlocks(entry + kCueEntry) - EntryBlocks(entry);
            t.control = static_cast<BYTE>(entry[0] >> 4);
            if (index == 0)
                track->SetPregapStart(EntryBlocks(entry) - kDefaultPregap);
            lastIndex = index;
        }
        const unsigned char* record = info + kInfoHeader + kInfoTrack * unsigned(i);
        // The highest index reached, not the number of entries: a track with indices 0 and 1 gets
        // 1. Later tests for indexCount < 1 rest on this.
        t.indexCount = lastIndex;
        t.trackNumber = static_cast<BYTE>(number);
        t.sourceMode = record[14];
        t.writeMode = record[14];
        t.flags = record[15];
        t.reserved22 = 0;
        t.blockSize = BlockSizeOf(record[14]);
        // The source track's ISRC, where the engine read one, is written with the copy.
        if (mmc::cue::IsIsrc(reinterpret_cast<const char*>(record)))
            std::memcpy(t.isrc, record, sizeof t.isrc);
        m_tracks.push_back(std::move(track));
    }
    // Checked last, yet it fails the whole build: BuildDAO then drops the finished tracks too.
    if (!RecorderDriver())
        throw BuildDAOException::NoRecorder;
}

// All or nothing: after any of these failures the list is empty and the result is 0.
int CCopyCompilation::BuildDAO(const unsigned char* info, const unsigned char* cue,
                               unsigned cueBytes) {
    try {
        Build(info, cue, cueBytes);
        return 1;
    } catch (BuildDAOException) {
        m_tracks.clear();
        return 0;
    }
}

int CCopyCompilation::AudioPregapsNear(int from) {
    for (int i = from; i < int(m_tracks.size()); ++i) {
        CCopyTrack* track = GetTrack(i);
        if (!track->IsAudioTrack())
            continue;
        const TRACKINFO& t = track->Info();
        const int pregap = t.indexCount < 1 ? 0 : t.indexLength[0];
        // Pregaps of 143 to 157 blocks pass. A track without an index 1 counts as 0, which is 150
        // off, and so gives a minor loss.
        if (std::abs(pregap - kDefaultPregap) > kPregapTolerance)
            return kCopyTaoMinorLoss;
    }
    return kCopyTaoFaithful;
}

int CCopyCompilation::GetWriteModeNeed() {
    if (m_tracks.empty())
        return kCopyTaoNeedsDao;
    CDRDriver* driver = RecorderDriver();
    int data = 0;
    int audio = 0;
    for (auto& track : m_tracks) {
        const int mode = track->Info().sourceMode;
        if (driver) {
            // The mode goes in through value, and the block size query gets whatever the first
            // query left there.
            CAPVALUE value = mode;
            if (driver->GetCapability(CDRCAP_TAOWRITEMODE, &value) != 0)
                return kCopyTaoNeedsDao;
            if (driver->GetCapability(CDRCAP_BLOCKSIZE, &value) != 0 || value == 0)
                return kCopyTaoNeedsDao;
        }
        data += track->IsDataTrack();
        audio += track->IsAudioTrack();
        // Returns at once, so the tracks after this one are not put to the driver.
        if (mode == TRM_DATA_RAW_MODE2 || mode == TRM_DATA_MODE2_2336)
            return kCopyTaoLikelyNeedsDao;
    }
    auto pregap = [](CCopyTrack* track) {
        return track->Info().indexCount < 1 ? 0 : track->Info().indexLength[0];
    };
    // Comparing with the list size keeps out discs that also hold a track of neither kind.
    if (data == 0 && audio > 0 && audio == int(m_tracks.size()))
        return AudioPregapsNear(0);
    if (data == 1 && audio == 0) {
        for (auto& track : m_tracks)
            if (track->IsDataTrack())
                return pregap(track.get()) == kDefaultPregap ? kCopyTaoFaithful
                                                             : kCopyTaoLikelyNeedsDao;
    }
    if (data == 1 && audio > 0) {
        // Data has to come first with a pregap of exactly 150, without the tolerance audio gets.
        // The audio tracks are then judged from index 1 of the list.
        CCopyTrack* first = GetTrack(0);
        if (!first->IsDataTrack() || pregap(first) != kDefaultPregap)
            return kCopyTaoLikelyNeedsDao;
        return AudioPregapsNear(1);
    }
    return kCopyTaoLikelyNeedsDao;
}

int CCopyCompilation::SetWriteMode(int discAtOnce, int check) {
    // With no tracks yet there is nothing to put to the recorder, so the mode is accepted and can
    // be set before BuildDAO.
    int result = 1;
    if (CTrack* first = GetFirstTrack()) {
        CImageRecorderLink* link = GetImageRecorderLink();
        CDRDriver* driver = link ? link->GetDriver() : nullptr;
        result = driver ? link->CheckWriteModes(first, driver, discAtOnce, check) : 0;
    }
    // With check at 0 the call only answers, and the stored mode stays. A refused mode is not
    // stored either.
    if (result && check)
        m_discAtOnce = discAtOnce;
    return result;
}
