// Data tracks: read in runs of 16 blocks, raw sectors checked with the sector codec, filler
// blocks where nothing can be read, an unreadable tail handed to the next track's pregap, and a
// repair pass over the blocks whose EDC or ECC check failed.
#include "DiscCopy/CopyEngine.h"
#include "DiscCopy/CopyError.h"
#include "DiscCopy/ReadErrors.h"
#include "base/PFile.h"
#include "codec/SectorCodec.h"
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

constexpr int kRunBlocks = 16;
constexpr int kPregapFillerBlocks = 7; // a pregap's first blocks may be link blocks
// A track written track-at-once ends in two run-out blocks that no drive reads: the most of a
// last track's unreadable end that is not damage.
constexpr long kRunOutBlocks = 2;
constexpr int kMaxOverflows = 100;

// The question about a block that stays uncorrectable after the last pass.
constexpr int kAskUncorrectable = 2;

} // namespace

int CCopyEngine::CopyDataTrack(int track, int single) {
    if (!m_trackInfo || track < 0 || track >= m_trackCount) {
        RECORD(-8);
        return -8;
    }
    const Extent& e = m_extents[std::size_t(track)];
    int result = 0;
    // A new track opens with its index 0 entry, the first track at time 0.
    if (!LastCueIsTrack(track))
        AddCueEntry(track, 0, track == 0 ? -150 : e.pregapStart);
    if (!single)
        result = ReadDataRange(track, 0);
    if (result != 0)
        return result;
    AddCueEntry(track, 1, m_extents[std::size_t(track)].start);
    result = ReadDataRange(track, 1);
    if (result == 0 && !single)
        result = ReadDataRange(track, 2);
    if (result != 0 || Generator())
        return result;
    result = CheckUnreadableTail(track);
    if (result == -12 && m_settings.ignoreDataErrors == 1)
        result = 0;
    if (result == 0)
        result = RepairBadBlocks(track);
    return result;
}

bool CCopyEngine::CheckBlock(int track, std::uint8_t* block, bool correct, bool* unknown) {
    *unknown = false;
    int mode = ReadMode(track);
    if (mode == TRM_DATA_RAW_MODE1 || mode == TRM_DATA_RAW_MODE2) {
        switch (DetectSectorMode(block)) {
        case 0:
            return CheckMode1Sector(block, correct ? 1 : 0) == 1;
        case 1:
            return CheckMode2Form1Sector(block, correct ? 1 : 0) == 1;
        case 2:
            return CheckMode2Form2Sector(block, correct ? 1 : 0) == 1;
        case 3:
            return true;
        default:
            *unknown = true;
            return false;
        }
    }
    if (mode == TRM_DATA_MODE2_2336) {
        if (DetectMode2Form(block) == 2)
            return CheckMode2Form2Block(block, correct ? 1 : 0) == 1;
        return CheckMode2Form1Block(block, correct ? 1 : 0) == 1;
    }
    return true; // cooked user data carries no check of its own
}

int CCopyEngine::ReadDataRange(int track, int part) {
    const long first = PartFirst(track, part);
    long end = PartEnd(track, part);
    if (first >= end)
        return 0;
    const int size = BlockSize(track);
    const bool raw = RawMode(track);
    const bool scrambled = ReadFlags(track) & 8;
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(std::size_t(kRunBlocks) * std::size_t(size));
    } catch (const std::bad_alloc&) {
        RECORD(-4);
        return -4;
    }
    int run = kRunBlocks;
    long singleUntil = -1;
    int retriesUsed = 0;
    int overflows = 0;
    long block = first;
    while (block < end) {
        ReportProgress(block, m_totalBlocks);
        if (Cancelled())
            return 1;
        if (m_progress)
            m_progress->PumpMessages();
        if (block >= singleUntil)
            run = kRunBlocks;
        int count = int(std::min<long>(run, end - block));
        std::fill(buffer.begin(), buffer.end(), 0);
        CBuffer* wrapped = GetBuffer(buffer.data(), (unsigned long)count * (unsigned long)size);
        if (!wrapped) {
            RECORD(-4);
            return -4;
        }
        int result = m_driver->Read(wrapped, int(block), count);
        delete wrapped;

        if (result == 0) {
            overflows = 0;
            retriesUsed = 0;
            for (int b = 0; b < count; ++b) {
                std::uint8_t* data = buffer.data() + std::size_t(b) * std::size_t(size);
                if (raw && scrambled)
                    ScrambleSector(data);
                bool unknown = false;
                if (!CheckBlock(track, data, false, &unknown)) {
                    m_edcErrors.Set(block + b, true);
                    if (ReadMode(track) == TRM_DATA_MODE2_2336)
                        RECORD_AT(-11, block + b);
                }
            }
            int written = Write(buffer.data(), unsigned(count * size));
            if (written != 0)
                return written;
            block += count;
            continue;
        }

        ReadFailure failure = ClassifyReadFailure(result);
        if (failure == ReadFailure::Overflow) {
            if (++overflows >= 2 && m_readSpeed > 150) {
                int slowed = SlowDown();
                if (slowed != 0)
                    return slowed;
                overflows = 0;
            } else if (overflows > kMaxOverflows) {
                m_driver->LogError(__FILE__, __LINE__, result);
                return result;
            }
            continue;
        }
        if (failure == ReadFailure::MediumError && retriesUsed < m_settings.retries) {
            ++retriesUsed;
            continue;
        }
        if (failure == ReadFailure::Other) {
            m_driver->LogError(__FILE__, __LINE__, result);
            return result;
        }
        if (count > 1) {
            // Find the block that fails: the rest of this run one block at a time.
            run = 1;
            singleUntil = block + count;
            continue;
        }
        bool unreadable = failure == ReadFailure::MediumError || failure == ReadFailure::Unreadable;
        if (part == 0) {
            if (block - first < kPregapFillerBlocks) {
                int filled = WriteFillerBlocks(track, block, 1, false);
                if (filled != 0)
                    return filled;
                ++block;
                continue;
            }
            // The rest of a pregap that cannot be read is left to filler.
            return WriteFillerBlocks(track, block, end - block, false);
        }
        if (unreadable) {
            m_unreadable.Set(block, true);
            Filled(block);
            ++m_unsound;
            int filled = WriteFillerBlocks(track, block, 1, false);
            if (filled != 0)
                return filled;
            ++block;
            continue;
        }
        if (part == 1) {
            // Link blocks or the end of what the drive reads: the track ends here.
            if (block == first) {
                m_driver->LogError(__FILE__, __LINE__, result);
                return result;
            }
            m_extents[std::size_t(track)].end = block;
            return 0;
        }
        // The post-gap.
        if (failure == ReadFailure::LinkBlocks || block - first >= 2) {
            if (failure == ReadFailure::BeyondTrack && track + 1 < m_trackCount) {
                m_extents[std::size_t(track) + 1].pregapStart = block;
                m_extents[std::size_t(track) + 1].readFrom = block;
                return 0;
            }
            return WriteFillerBlocks(track, block, end - block, false);
        }
        int filled = WriteFillerBlocks(track, block, 1, false);
        if (filled != 0)
            return filled;
        ++block;
    }
    return 0;
}

int CCopyEngine::CheckUnreadableTail(int track) {
    const Extent& e = m_extents[std::size_t(track)];
    const long limit = NextPregapStart(track);
    long firstBad = e.start;
    if (!m_unreadable.FindNext(firstBad) || firstBad >= limit)
        return 0;
    long runStart = limit;
    while (runStart > e.start && m_unreadable.Test(runStart - 1))
        --runStart;
    // Damage: a copy that is to go on past unreadable blocks says how many it filled when it
    // ends; one that is not says here where they are.
    auto damage = [this](long first) {
        if (!m_settings.ignoreDataErrors)
            RecordUnreadable(first);
        return -12;
    };
    if (runStart == e.start || runStart == limit)
        return damage(runStart == limit ? firstBad : runStart);
    // More unreadable blocks at the end than link or run-out blocks can be are damage, as the
    // same blocks mid-track are: the copy fails unless read errors are ignored, and says where.
    const bool last = track + 1 >= m_trackCount;
    if (limit - runStart > (last ? kRunOutBlocks : long(kPregapFillerBlocks)))
        return damage(firstBad);
    // The unreadable tail is the track's run-out: nothing of it was lost.
    for (long block = runStart; block < limit; ++block)
        NotFilled(block);
    if (!last) {
        // The track ends before its unreadable tail, which becomes part of the next pregap.
        int result = SeekOutput(ImageOffset(runStart));
        if (result != 0)
            return result;
        m_output->SetEndOfFile();
        Extent& next = m_extents[std::size_t(track) + 1];
        long oldPregap = next.pregapStart;
        next.pregapStart = runStart;
        next.readFrom = oldPregap;
        result = WriteFillerBlocks(track + 1, runStart, oldPregap - runStart, false);
        if (result != 0)
            return result;
        m_extents[std::size_t(track)].end = std::min(e.end, runStart);
        if (firstBad < runStart)
            damage(firstBad);
        return 0;
    }
    if (firstBad < runStart)
        return damage(firstBad);
    // The last track, and with it the disc, ends before its run-out blocks: they hold nothing
    // to copy, and nothing of them is damage.
    int result = SeekOutput(ImageOffset(runStart));
    if (result != 0)
        return result;
    m_output->SetEndOfFile();
    for (long block = runStart; block < limit; ++block) {
        m_unreadable.Set(block, false);
        --m_unsound;
    }
    m_extents[std::size_t(track)].end = std::min(e.end, runStart);
    m_totalBlocks = runStart;
    return 0;
}

int CCopyEngine::RepairBadBlocks(int track) {
    const long from = m_extents[std::size_t(track)].pregapStart;
    const long limit = NextPregapStart(track);
    const int size = BlockSize(track);
    const int mode = ReadMode(track);
    const int option =
        mode == TRM_DATA_RAW_MODE1 ? m_settings.mode1ReadOption : m_settings.mode2ReadOption;
    const bool scrambled = ReadFlags(track) & 8;
    std::vector<std::uint8_t> block(std::size_t(std::max(size, 2352)), 0);
    // The copy goes on where it stands now, which need not be the file's end: a file written
    // over keeps its old bytes behind until the footer ends it.
    int goOnAt = 0;
    if (!m_output || FlushOutput() != 0 || m_output->GetPosition(&goOnAt) != 0 || goOnAt < 0) {
        RECORD(-3);
        return -3;
    }
    const int passes = std::max(1, m_settings.retries);
    for (int pass = 0; pass < passes; ++pass) {
        const bool last = pass == passes - 1;
        long b = from;
        while (m_edcErrors.FindNext(b) && b < limit) {
            int result = 0;
            for (int attempt = 0; attempt <= m_settings.retries; ++attempt) {
                std::fill(block.begin(), block.end(), 0);
                CBuffer* wrapped = GetBuffer(block.data(), (unsigned long)size);
                if (!wrapped) {
                    RECORD(-4);
                    return -4;
                }
                result = m_driver->Read(wrapped, int(b), 1);
                delete wrapped;
                ReadFailure failure = ClassifyReadFailure(result);
                if (result == 0 ||
                    (failure != ReadFailure::MediumError && failure != ReadFailure::Unreadable &&
                     failure != ReadFailure::Overflow))
                    break;
            }
            if (result != 0) {
                ReadFailure failure = ClassifyReadFailure(result);
                bool fromImage = last && ((failure == ReadFailure::MediumError && option == 1) ||
                                          failure == ReadFailure::Overflow);
                if (!fromImage) {
                    ++b;
                    continue;
                }
                // What the first read gave is still in the image.
                unsigned got = 0;
                if (SeekOutput(ImageOffset(b)) != 0 ||
                    m_output->Read(block.data(), unsigned(size), &got) != 0 ||
                    got != unsigned(size)) {
                    RECORD(-3);
                    return -3;
                }
            } else if (scrambled && RawMode(track)) {
                ScrambleSector(block.data());
            }
            bool unknown = false;
            bool good = CheckBlock(track, block.data(), last && option == 1, &unknown);
            if (good) {
                int written = SeekOutput(ImageOffset(b));
                if (written == 0)
                    written = Write(block.data(), unsigned(size));
                if (written != 0)
                    return written;
                m_edcErrors.Set(b, false);
            } else if (last) {
                if (option == 1 && !m_ignoreAll && m_progress) {
                    int answer = m_progress->AskReadError(int(b), kAskUncorrectable);
                    if (answer == 0)
                        return 1;
                    if (answer == 2)
                        m_ignoreAll = true;
                }
                RECORD_AT(unknown ? -10 : -11, b);
                ++m_unsound;
            }
            ++b;
        }
    }
    return SeekOutput(goOnAt);
}

int CCopyEngine::SlowDown() {
    if (m_readSpeed <= 150)
        return 0;
    CAPVALUE next = m_readSpeed;
    if (m_driver->GetCapability(CDRCAP_NEXTSPEED, &next) != 0 || next <= 0 || next >= m_readSpeed) {
        next = m_readSpeed >= 1201  ? 1200
               : m_readSpeed >= 901 ? 900
               : m_readSpeed >= 601 ? 600
               : m_readSpeed > 300  ? 300
                                    : 150;
    }
    int result = m_driver->SetSpeed(int(next));
    if (result != 0) {
        m_driver->LogError(__FILE__, __LINE__, result);
        return result;
    }
    m_readSpeed = int(next);
    if (WholeDisc() && m_progress)
        m_progress->ShowSpeed(m_readSpeed);
    return 0;
}

#undef RECORD
#undef RECORD_AT
