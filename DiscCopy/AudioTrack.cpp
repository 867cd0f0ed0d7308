// Audio tracks. Audio sectors carry no addresses, so a drive may deliver a run of blocks a few
// samples off. With jitter correction every run after the first overlaps the audio already
// written, and the known last block is found again in the new run, so that the copy has no gap
// and no repeat; a boundary that cannot be confirmed so is counted as unsound. Sub-channel Q gives
// the track's index positions.
#include "DiscCopy/AudioMatch.h"
#include "DiscCopy/CopyEngine.h"
#include "DiscCopy/CopyError.h"
#include "DiscCopy/ReadErrors.h"
#include "base/PFile.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/CompilationInterfaces.h"
#include "kelocdr/DiscInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#define RECORD(code) new CCopyError("DiscCopy", __LINE__, code)
#define RECORD_AT(code, block) CCopyError::AtBlock("DiscCopy", __LINE__, code, block)

namespace {

constexpr int kAudioRunBlocks = 16;
constexpr int kOverlapBlocks = 3; // an overlap read starts this many blocks before its run
constexpr int kSearchBlocks = 6;  // the known block is looked for in this many blocks
constexpr std::size_t kBlock = 2352;
constexpr std::size_t kMaxQRecords = 1024;
constexpr int kAudioMaxOverflows = 100;

// The blocks between two tracks written track-at-once that hold no audio: two run-out blocks,
// a link block and four run-in blocks. A drive refuses them as addresses outside a track.
constexpr int kBetweenTrackBlocks = 7;

constexpr int kAskUnreadable = 0;
constexpr int kAskDamagedAudio = 1;

// CRC-16 of the CD sub-channel over the ten Q data bytes (x^16 + x^12 + x^5 + 1), stored
// inverted.
std::uint16_t QCrc(const std::uint8_t* q) {
    std::uint16_t crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc ^= std::uint16_t(q[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return std::uint16_t(~crc);
}

int Number(std::uint8_t bcd) {
    return int(FromBcd(bcd));
}

long QAbsoluteBlock(const std::array<std::uint8_t, 12>& q) {
    return long(Number(q[7])) * 4500 + Number(q[8]) * 75 + Number(q[9]) - 150;
}

} // namespace

int CCopyEngine::WriteAudio(const std::uint8_t* data, std::size_t bytes) {
    if (bytes == 0)
        return 0;
    int result = Write(data, unsigned(bytes));
    if (result != 0)
        return result;
    // Keep the last block written: the next run must continue it.
    if (bytes >= kBlock) {
        m_lastAudio.assign(data + bytes - kBlock, data + bytes);
    } else {
        m_lastAudio.insert(m_lastAudio.end(), data, data + bytes);
        if (m_lastAudio.size() > kBlock)
            m_lastAudio.erase(m_lastAudio.begin(),
                              m_lastAudio.begin() + std::ptrdiff_t(m_lastAudio.size() - kBlock));
    }
    return 0;
}

int CCopyEngine::ReadAudioRun(std::uint8_t* buffer, long block, int count, int kind) {
    const std::size_t sub = kind == 1 ? 16 : kind == 2 ? 96 : 0;
    const std::size_t each = kBlock + sub;
    std::memset(buffer, 0, each * std::size_t(count));
    CBuffer* wrapped = GetBuffer(buffer, (unsigned long)(each * std::size_t(count)));
    if (!wrapped)
        return -4;
    int result = kind == 0 ? m_driver->Read(wrapped, int(block), count)
                           : m_driver->ReadCDDA(wrapped, int(block), count, kind, 0);
    delete wrapped;
    if (result != 0)
        return result;
    for (int b = 0; b < count; ++b) {
        std::uint8_t* data = buffer + std::size_t(b) * each;
        if (sub != 0 && m_settings.readSubchannel) {
            std::array<std::uint8_t, 12> q{};
            bool good = true;
            if (kind == 2) {
                for (int k = 0; k < 96; ++k)
                    q[std::size_t(k / 8)] =
                        std::uint8_t(q[std::size_t(k / 8)] |
                                     (((data[kBlock + std::size_t(k)] >> 6) & 1) << (7 - k % 8)));
                good = QCrc(q.data()) == std::uint16_t((q[10] << 8) | q[11]);
            } else {
                std::memcpy(q.data(), data + kBlock, 12);
            }
            if (good)
                KeepQ(q.data(), block + b);
        }
        // Pack the audio of the run together.
        if (sub != 0 && b > 0)
            std::memmove(buffer + std::size_t(b) * kBlock, data, kBlock);
    }
    const std::size_t bytes = std::size_t(count) * kBlock;
    if (m_byteSwap)
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            std::swap(buffer[i], buffer[i + 1]);
    if (m_wordSwap)
        for (std::size_t i = 0; i + 3 < bytes; i += 4) {
            std::swap(buffer[i], buffer[i + 2]);
            std::swap(buffer[i + 1], buffer[i + 3]);
        }
    return 0;
}

void CCopyEngine::KeepQ(const std::uint8_t* q, long block) {
    if ((q[0] & 0x0F) != 1)
        return; // only position records
    std::array<std::uint8_t, 12> record{};
    std::memcpy(record.data(), q, 12);
    if (m_qTable.empty()) {
        m_qTable.push_back(record);
    } else {
        const auto& last = m_qTable.back();
        if (last[1] == q[1] && last[2] == q[2])
            return;
        bool nextIndex = last[1] == q[1] && Number(q[2]) == Number(last[2]) + 1;
        bool newTrack = last[1] != q[1];
        if (!(nextIndex || newTrack) || m_qTable.size() >= kMaxQRecords)
            return;
        m_qTable.push_back(record);
    }
    // The WAV job ends where the next track's index begins.
    if (m_option == COPY_WAVE && m_stopAt < 0 && m_currentTrack + 1 < m_trackCount &&
        Number(q[1]) == m_trackInfo->TrackNumber(m_currentTrack + 1))
        m_stopAt = block;
}

int CCopyEngine::CopyAudioTrack(int track, int single) {
    if (!m_trackInfo || track < 0 || track >= m_trackCount) {
        RECORD(-8);
        return -8;
    }
    m_currentTrack = track;
    m_stopAt = -1;
    m_qTable.clear();
    int kind = m_audioKind < 0 ? 0 : m_audioKind;
    if (!m_settings.readSubchannel && (kind == 1 || kind == 2))
        kind = 3;
    if (kind < 0 || kind > 3)
        kind = 0;
    int result = 0;
    if (!single)
        result = ReadAudioPart(track, 0, kind);
    if (result == 0)
        result = ReadAudioPart(track, 1, kind);
    if (result == 0 && !single)
        result = ReadAudioPart(track, 2, kind);
    if (result == 0 && WholeDisc())
        AddTrackCueEntries(track);
    return result;
}

int CCopyEngine::ReadAudioPart(int track, int part, int kind) {
    const long first = PartFirst(track, part);
    const long end = PartEnd(track, part);
    if (first >= end)
        return 0;
    const std::size_t each = kBlock + (kind == 1 ? 16 : kind == 2 ? 96 : 0);
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(each * kAudioRunBlocks);
    } catch (const std::bad_alloc&) {
        RECORD(-4);
        return -4;
    }
    const bool jitter = m_settings.jitterCorrection && m_settings.jitterRecovery != 2 && part == 1;
    if (part == 1)
        m_lastAudio.clear();
    // Where the whole disc can be read, an overlap read may run into the next track's blocks.
    const long readLimit = std::max(end, m_totalBlocks);
    const long total = (end - first) * kSamplesPerBlock;
    long written = 0; // samples of the part written
    // Where the part begins in the output, for a rewind.
    long long partStart = -1;
    int position = 0;
    if (part == 1 && m_output && FlushOutput() == 0 && m_output->GetPosition(&position) == 0)
        partStart = position;
    bool rewound = false;
    // The unsound blocks before the part, for a part that is read again from its start.
    const int unsoundBefore = m_unsound;
    // A block of the part could not be read: the audio behind it has nothing written to be
    // placed by, so with jitter correction no position behind it is confirmed.
    bool unplaced = false;
    // The blocks of the part from its start that are counted unsound already.
    long countedBlocks = 0;
    // Counts the blocks that samples [written, written + take) reach and that are not counted.
    const auto countUnsound = [&](long take) {
        const long upTo = (written + take + kSamplesPerBlock - 1) / kSamplesPerBlock;
        if (upTo > countedBlocks) {
            m_unsound += int(upTo - std::max(countedBlocks, written / kSamplesPerBlock));
            countedBlocks = upTo;
        }
    };
    bool overlap = false;
    // The byte order is checked on the main part's runs until one tells.
    bool orderKnown = part != 1;
    int attempts = 0;
    int overflows = 0;
    long singleUntil = -1;
    long plainAt = -1;     // a block of single reads whose overlap read failed: read it alone
    long tightAt = -1;     // a block whose overlap read failed on the block after it
    int betweenTracks = 0; // blocks in a row that the drive refused as outside a track
    while (written < total) {
        const long block = first + written / kSamplesPerBlock;
        if (m_stopAt >= 0 && block >= m_stopAt)
            break;
        if (WholeDisc()) {
            ReportProgress(block, m_totalBlocks);
        } else if (m_callback && m_callback->Progress(int(block - first), int(end - first))) {
            return 1;
        }
        if (Cancelled())
            return 1;

        // With jitter correction every run after the first is read with overlap and placed by
        // the block written last: a drive a few samples off cannot be told from the audio
        // alone where the audio is noise-like, so no boundary goes unconfirmed.
        // Blocks read one at a time to find the one that fails are placed by overlap as well:
        // read alone, a jittering drive put each of them a few samples off, unconfirmed.
        const bool single = block < singleUntil;
        const bool overlapRead = (overlap || jitter) && !m_lastAudio.empty() && block != plainAt;
        long readStart = block;
        if (overlapRead)
            readStart = std::max(first, block - kOverlapBlocks);
        int count =
            int(std::min<long>(kAudioRunBlocks, (overlapRead ? readLimit : end) - readStart));
        // One block more than the one to place where the part has it (a drive that lands early
        // delivers less than the block after the audio it overlaps), none beyond the part: the
        // blocks behind a track may be link blocks that no drive reads.
        // The last block of a track may be followed by run-out blocks that the drive refuses:
        // a read that was refused there is tried again up to the block to place.
        if (single)
            count = !overlapRead ? 1
                    : block == tightAt
                        ? int(block - readStart + 1)
                        : int(std::min<long>(block - readStart + 2, end - readStart));
        int result = ReadAudioRun(buffer.data(), readStart, count, kind);
        if (result == -4) {
            RECORD(-4);
            return -4;
        }
        if (result != 0) {
            ReadFailure failure = ClassifyReadFailure(result);
            if (failure == ReadFailure::Overflow) {
                if (++overflows >= 2 && m_readSpeed > 150) {
                    int slowed = SlowDown();
                    if (slowed != 0)
                        return slowed;
                    overflows = 0;
                } else if (overflows > kAudioMaxOverflows) {
                    m_driver->LogError(__FILE__, __LINE__, result);
                    return result;
                }
                continue;
            }
            if (!IsBlockReadFailure(result)) {
                m_driver->LogError(__FILE__, __LINE__, result);
                return result;
            }
            const bool noAudioHere =
                failure == ReadFailure::LinkBlocks || failure == ReadFailure::BeyondTrack;
            if (single && overlapRead && noAudioHere && block != tightAt &&
                count > block - readStart + 1) {
                tightAt = block;
                continue;
            }
            if (single && overlapRead) {
                // The blocks before it were read: this one fails. It is tried alone.
                plainAt = block;
                attempts = 0;
                continue;
            }
            if (attempts < m_settings.retries) {
                ++attempts;
                continue;
            }
            attempts = 0;
            if (!single && (count > 1 || overlapRead)) {
                // Find the block that fails, one block at a time from where the part stands.
                singleUntil = block + std::max(count, 1);
                overlap = false;
                continue;
            }
            // Silence in place of the block; the next run has nothing to continue.
            const auto writeSilence = [&]() {
                const std::vector<std::uint8_t> silence(kBlock, 0);
                // The rest of the block where the audio written stands: the next block begins
                // at its own place.
                const long take =
                    std::min<long>(kSamplesPerBlock - written % kSamplesPerBlock, total - written);
                m_lastAudio.clear();
                written += take;
                return Write(silence.data(), unsigned(take * 4));
            };
            if (noAudioHere && ++betweenTracks <= kBetweenTrackBlocks) {
                // Run-out and link blocks between tracks: nothing was lost there.
                result = writeSilence();
                if (result != 0)
                    return result;
                continue;
            }
            if (part == 1 && !m_settings.ignoreAudioErrors && !m_ignoreAll) {
                int answer = m_callback
                                 ? m_callback->AskReadError(int(block - first), kAskUnreadable)
                             : m_progress ? m_progress->AskReadError(int(block), kAskUnreadable)
                                          : 1;
                if (answer == 0)
                    return 1;
                if (answer == 3)
                    continue;
                if (answer == 2)
                    m_ignoreAll = true;
            }
            // Silence goes in as the user chose; one who did not choose to go on past unreadable
            // audio is told where it is.
            if (!m_settings.ignoreAudioErrors && !m_ignoreAll)
                RECORD_AT(-12, block);
            Filled(block);
            ++m_unsound;
            countedBlocks =
                std::max(countedBlocks, (written + kSamplesPerBlock) / kSamplesPerBlock);
            unplaced = unplaced || jitter;
            result = writeSilence();
            if (result != 0)
                return result;
            continue;
        }
        overflows = 0;
        betweenTracks = 0;
        if (!orderKnown)
            orderKnown = CheckAudioByteOrder(buffer.data(), std::size_t(count) * kBlock, readStart);
        const std::uint8_t* data = buffer.data();

        if (!overlapRead) {
            // The run begins at the block where the audio written stands, perhaps inside it.
            const long skip = written % kSamplesPerBlock;
            long take = std::min<long>(long(count) * kSamplesPerBlock - skip, total - written);
            // Read alone where jitter correction places audio by overlap, or behind a block
            // that could not be read: the audio's position is not confirmed.
            if (unplaced || (jitter && single))
                countUnsound(take);
            result = WriteAudio(data + std::size_t(skip) * 4, std::size_t(take) * 4);
            if (result != 0)
                return result;
            written += take;
            attempts = 0;
            continue;
        }

        // Overlap: find the block written last in the new run. Where the drive delivers the
        // same bytes again the match is exact; otherwise the best correlation that reaches the
        // threshold wins (the first one above it may lie a sample or two off on smooth audio).
        const long samples = long(count) * kSamplesPerBlock;
        const long span =
            std::min<long>(long(kSearchBlocks) * kSamplesPerBlock, samples - kSamplesPerBlock);
        // The same bytes again are looked for outwards from where the block belongs, so that
        // audio that repeats (silence before the music) is placed where the drive was asked
        // to read, not at the first place that looks alike.
        const long expected = (block - readStart - 1) * kSamplesPerBlock;
        long found = -1;
        for (long d = 0; found < 0 && (expected - d >= 0 || expected + d < span); ++d)
            for (long j : {expected - d, expected + d})
                if (found < 0 && j >= 0 && j < span &&
                    std::memcmp(m_lastAudio.data(), data + std::size_t(j) * 4, kBlock) == 0)
                    found = j;
        if (found < 0) {
            double best = -2;
            for (long j = 0; j < span; ++j) {
                double r = BlocksCorrelation(m_lastAudio.data(), data + std::size_t(j) * 4,
                                             kSamplesPerBlock);
                if (r > best) {
                    best = r;
                    found = j;
                }
            }
            if (best < m_settings.correlation)
                found = -1;
            // A near match holds only where the audio also goes on smoothly from it.
            if (found >= 0 && found + kSamplesPerBlock < samples) {
                const std::size_t next = std::size_t(found + kSamplesPerBlock) * 4;
                int continuous = IsContinuous(m_lastAudio.data(), SampleAt(data, next),
                                              SampleAt(data, next + 2), m_settings.predictionOrder,
                                              m_settings.glitchSamples, m_settings.largestStep);
                if (continuous < 0) {
                    RECORD(-4);
                    return -4;
                }
                if (continuous == 0)
                    found = -1;
            }
        }
        if (found >= 0) {
            long from = found + kSamplesPerBlock;
            long take = std::min(samples - from, total - written);
            if (take > 0) {
                if (unplaced)
                    countUnsound(take);
                result = WriteAudio(data + std::size_t(from) * 4, std::size_t(take) * 4);
                if (result != 0)
                    return result;
                written += take;
                attempts = 0;
                continue;
            }
        }
        if (attempts < m_settings.retries) {
            ++attempts;
            continue;
        }
        if (m_readSpeed > 150) {
            int slowed = SlowDown();
            if (slowed != 0)
                return slowed;
            attempts = 0;
            continue;
        }
        if (m_settings.jitterRecovery == 0 && !rewound && partStart >= 0) {
            // Read the part once more from its start, at the lowest speed.
            int sought = SeekOutput(partStart);
            if (sought != 0)
                return sought;
            rewound = true;
            written = 0;
            overlap = false;
            attempts = 0;
            singleUntil = -1;
            plainAt = -1;
            tightAt = -1;
            m_lastAudio.clear();
            // What the first reading counted is read again and counted again as it is found.
            m_unsound = unsoundBefore;
            unplaced = false;
            countedBlocks = 0;
            continue;
        }
        if (!m_ignoreAll) {
            int answer = m_callback
                             ? m_callback->AskReadError(int(block - first) - 150, kAskDamagedAudio)
                         : m_progress ? m_progress->AskReadError(int(block), kAskDamagedAudio)
                                      : 1;
            if (answer == 0)
                return 1;
            if (answer == 2)
                m_ignoreAll = true;
        }
        // No confirmed position: the run goes in where it was asked for.
        long from = (block - readStart) * kSamplesPerBlock + (written % kSamplesPerBlock);
        long take = std::min(samples - from, total - written);
        take = std::min<long>(take, kSamplesPerBlock * kAudioRunBlocks);
        if (take <= 0)
            take = std::min<long>(kSamplesPerBlock, total - written);
        RECORD_AT(-12, block);
        m_unsound += int((take + kSamplesPerBlock - 1) / kSamplesPerBlock);
        countedBlocks =
            std::max(countedBlocks, (written + take + kSamplesPerBlock - 1) / kSamplesPerBlock);
        if (from + take <= samples) {
            result = WriteAudio(data + std::size_t(from) * 4, std::size_t(take) * 4);
        } else {
            std::vector<std::uint8_t> silence(std::size_t(take) * 4, 0);
            result = WriteAudio(silence.data(), silence.size());
        }
        if (result != 0)
            return result;
        written += take;
        attempts = 0;
    }
    // The WAV job may stop early at the next track's index; the part is shorter then.
    return 0;
}

bool CCopyEngine::CheckAudioByteOrder(std::uint8_t* run, std::size_t bytes, long block) {
    const AudioByteOrder order = DetectAudioByteOrder(run, bytes);
    if (order == AudioByteOrder::kUnknown)
        return false;
    if (order == AudioByteOrder::kSwapped) {
        // The drive sends audio in the other byte order than it says: the rest of the track is
        // turned round as it is read, and the record tells the user.
        m_byteSwap = !m_byteSwap;
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            std::swap(run[i], run[i + 1]);
        RECORD_AT(-16, block);
    }
    return true;
}

void CCopyEngine::AddTrackCueEntries(int track) {
    const Extent& e = m_extents[std::size_t(track)];
    const int number = m_trackInfo->TrackNumber(track);
    const int nextNumber = track + 1 < m_trackCount ? m_trackInfo->TrackNumber(track + 1) : -1;
    // Keep the Q records that follow each other as a track's indices do.
    std::size_t kept = 0;
    for (; kept < m_qTable.size(); ++kept) {
        const auto& q = m_qTable[kept];
        int qTrack = Number(q[1]), qIndex = Number(q[2]);
        bool nextTrackPause = qTrack == nextNumber && qIndex == 0;
        if (kept == 0) {
            if (qTrack != number && !nextTrackPause)
                break;
            continue;
        }
        const auto& previous = m_qTable[kept - 1];
        bool following = qTrack == number && qIndex == Number(previous[2]) + 1;
        if (!(following || nextTrackPause) || QAbsoluteBlock(q) < QAbsoluteBlock(previous))
            break;
    }
    if (!LastCueIsTrack(track))
        AddCueEntry(track, 0, track == 0 ? -150 : e.pregapStart);
    AddCueEntry(track, 1, e.start);
    const long end = NextPregapStart(track);
    for (std::size_t k = 0; k < kept; ++k) {
        const auto& q = m_qTable[k];
        if (QAbsoluteBlock(q) >= end)
            break;
        if (Number(q[1]) == number && Number(q[2]) <= 1)
            continue;
        AddCueEntry(track, FromBcd(q[1]), FromBcd(q[2]), QAbsoluteBlock(q));
    }
}

int CCopyEngine::ReadBlocks(void* buffer, int block, int count, int blockSize) {
    if (!buffer || count < 0 || blockSize <= 0 || blockSize > 2448)
        return -8;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const int perRead = std::max(1, 32768 / blockSize);
    for (int done = 0; done < count;) {
        int n = std::min(perRead, count - done);
        int result = ReadAudioBlocks(out + std::size_t(done) * std::size_t(blockSize), block + done,
                                     n, blockSize);
        if (result != 0)
            return result;
        done += n;
    }
    return 0;
}

int CCopyEngine::ReadAudioBlocks(void* buffer, int block, int count, int blockSize) {
    if (!buffer || !m_driver || count <= 0 || blockSize <= 0)
        return 0;
    std::memset(buffer, 0, std::size_t(count) * std::size_t(blockSize));
    long last = std::min<long>(block + count - 1, m_lastBlock);
    if (last < block)
        return 0;
    count = int(last - block + 1);
    const int kind = m_audioKind <= 0 ? 0 : 3;
    for (;;) {
        int result = ReadRun(static_cast<std::uint8_t*>(buffer), block, count, blockSize, kind);
        if (result == 0)
            return 0;
        if (result == -1012 && m_readSpeed > 300) {
            if (SlowDown() == 0)
                continue;
        }
        if (IsBlockReadFailure(result))
            return ReadBlockByBlock(static_cast<std::uint8_t*>(buffer), block, count, blockSize,
                                    kind);
        m_driver->LogError(__FILE__, __LINE__, result);
        RECORD_AT(-12, block);
        return result;
    }
}

int CCopyEngine::ReadRun(std::uint8_t* buffer, long block, int count, int blockSize, int kind) {
    CBuffer* wrapped = GetBuffer(buffer, (unsigned long)count * (unsigned long)blockSize);
    if (!wrapped)
        return -4;
    int result = kind == 0 ? m_driver->Read(wrapped, int(block), count)
                           : m_driver->ReadCDDA(wrapped, int(block), count, kind, 0);
    delete wrapped;
    return result;
}

int CCopyEngine::ReadBlockByBlock(std::uint8_t* buffer, long block, int count, int blockSize,
                                  int kind) {
    // A run with an unreadable block in it loses that block alone: the rest of the run is
    // read again one block at a time, each tried as often as the settings say.
    const bool audio = m_audioKind >= 0;
    const bool goOn = audio ? m_settings.ignoreAudioErrors : m_settings.ignoreDataErrors;
    for (int b = 0; b < count; ++b) {
        std::uint8_t* at = buffer + std::size_t(b) * std::size_t(blockSize);
        int result = 0;
        for (int attempt = 0; attempt <= m_settings.retries; ++attempt) {
            result = ReadRun(at, block + b, 1, blockSize, kind);
            if (result == 0 || ClassifyReadFailure(result) != ReadFailure::MediumError)
                break;
        }
        if (result == 0)
            continue;
        if (!IsBlockReadFailure(result)) {
            m_driver->LogError(__FILE__, __LINE__, result);
            RECORD_AT(-12, block + b);
            return result;
        }
        std::memset(at, 0, std::size_t(blockSize));
        // The run-out and link blocks at the start of an audio track's pregap, which the drive
        // refuses as outside a track: nothing was lost there.
        const ReadFailure failure = ClassifyReadFailure(result);
        if (audio && block + b < m_firstBlock && block + b - m_pregapFirst < kBetweenTrackBlocks &&
            (failure == ReadFailure::LinkBlocks || failure == ReadFailure::BeyondTrack))
            continue;
        if (!goOn)
            RECORD_AT(-12, block + b);
        Filled(block + b);
        ++m_unsound;
    }
    return 0;
}

#undef RECORD
#undef RECORD_AT
