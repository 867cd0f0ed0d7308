// The block formats of CBaseTransfer: conversions, raw blocks, the lead-in TOC and the
// sub-channel of raw blocks.
#include "DataPump/BaseTransfer.h"

#include "codec/SectorCodec.h"
#include "kelocdr/CdrDriver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

// Shapes blocks into the form the recorder takes, adding sync, header, EDC, parity and the Q
// sub-channel. ConvertBlock and BuildRawBlock do the block work and fetch the sub-channel from
// QSubChannel for the modes that carry one. That needs a disc-at-once session and the table
// BuildLeadInToc made from the cue sheet, so the table must be built first. FindTocEntry picks the
// entry by m_nPhase and moves the shared m_nTocCursor, and PFlag adds the P flag for the same
// entry. Because the lead-in cycle advances with each call, sub-channel data there must be
// requested exactly once per block, in order.
constexpr BYTE kTrackLeadOut = 0xAA;
constexpr BYTE kPointB0 = 0xB0;
constexpr BYTE kPointA0 = 0xA0;
constexpr BYTE kPointA1 = 0xA1;
constexpr BYTE kPointA2 = 0xA2;
// The lead-out's P flag stays off this long, then blinks with this period.
constexpr long kLeadOutQuiet = 225;
constexpr long kLeadOutPeriod = 74;
constexpr long kLeadOutOn = 37;

// The address of a cue sheet or TOC entry; one whose time is not BCD counts as its digits stand.
long EntryStart(const CUESHEET& entry) {
    const Msf msf{FromBcd(entry.minute), FromBcd(entry.second), FromBcd(entry.frame)};
    return static_cast<long>(MsfToBlocks(msf)) - kMsfOffset;
}

// A time field of the Q sub-channel: a block count (a negative one as 0) in BCD MSF. False when
// it passes 99:59:74.
[[nodiscard]] bool PutQTime(BYTE* out, std::size_t at, long blocks) {
    // The span ends at kSubQBytes, so out must have that much room even though one time field
    // takes three bytes.
    return PutBcdMsf(std::span(out, kSubQBytes), at,
                     BlocksToMsf(static_cast<std::uint32_t>(std::max(blocks, 0L))));
}

void CopyClipped(BYTE* target, int targetBytes, const BYTE* source, int bytes) {
    // Copies no more than fits and clears the rest of the target: 2048 bytes into a target of 2352
    // leave 304 zero bytes at the end.
    int n = std::min(bytes, targetBytes);
    std::memcpy(target, source, static_cast<size_t>(n));
    if (targetBytes > n)
        std::memset(target + n, 0, static_cast<size_t>(targetBytes - n));
}

} // namespace

void CBaseTransfer::FreeToc() {
    std::free(m_pToc);
    m_pToc = nullptr;
    m_nTocCount = 0;
    m_nTocCursor = 0;
}

int CBaseTransfer::ConvertBlock(const BYTE* source, int sourceBytes, BYTE* target, int targetBytes,
                                int s, int w, long address, int trackFlags, int scramble,
                                int headerKind) {
    // A pair that matches no branch, or whose sizes are too small, leaves ok false and ends in -1.
    // The target may already be partly written by then, so it must not be used after a failure.
    if (!source || !target || sourceBytes <= 0 || targetBytes <= 0)
        return -1;
    const int rawNeed = RawBytesOfMode(w);
    bool ok = false;
    BYTE header[4];
    if (s == 0 && w == 0) {
        CopyClipped(target, targetBytes, source, std::min(sourceBytes, kDataBlockSize));
        ok = true;
    } else if (s == 0 && (w == 5 || w == 9)) {
        if (sourceBytes >= kDataBlockSize && rawNeed > 0 && targetBytes >= rawNeed) {
            // The user data goes behind 12 bytes of sync and 4 of header. memmove allows source
            // and target to overlap; the encoder then works on the data already in place.
            std::memmove(target + 16, source, kDataBlockSize);
            ok = RawHeaderOf(address, 1, header) &&
                 EncodeMode1Sector(target + 16, header, target, headerKind) == 1;
            if (ok && w == 9)
                ok = QSubChannel(target + kRawBlockSize, address) == 1;
        }
    } else if ((s == 1 && w == 1) || (s == 2 && w == 2) || (s == 3 && w == 3) ||
               (s == 5 && w == 5) || (s == 6 && w == 6) ||
               ((s == 7 || s == 8) && (w == 7 || w == 8))) {
        // Equal modes pass through without a new header or parity; 7 and 8 count as the same here.
        CopyClipped(target, targetBytes, source, sourceBytes);
        ok = true;
    } else if (s == 3 && (w == 6 || w == 10)) {
        if (sourceBytes >= kMode2BlockSize && rawNeed > 0 && targetBytes >= rawNeed &&
            RawHeaderOf(address, 2, header)) {
            // RawMode2FromBlock is not told the header kind, so the minute byte is shifted here.
            // The subtraction wraps within a byte: 0x00 becomes 0xA0.
            if (headerKind == kHeaderBeforeTrack1)
                header[0] = static_cast<BYTE>(header[0] - 0x60);
            RawMode2FromBlock(source, header, target);
            ok = w == 6 || QSubChannel(target + kRawBlockSize, address) == 1;
        }
    } else if (s == 5 && w == 0) {
        if (sourceBytes >= kRawBlockSize && targetBytes >= kDataBlockSize) {
            // The source is const, so descrambling and swapping work on a copy. Flag 8 asks for
            // descrambling, which is the same XOR as scrambling, and bits 1 and 2 give the swap:
            // flags 0x0A descramble, then swap with value 1.
            BYTE copy[kRawBlockSize];
            std::memcpy(copy, source, kRawBlockSize);
            if (trackFlags & 8)
                ScrambleSector(copy);
            SwapBlock(copy, kRawBlockSize, (static_cast<unsigned>(trackFlags) >> 1) & 3u, 0);
            // Byte 15 is the sector's mode byte. Mode 1 data starts after the 16 bytes of sync and
            // header, Mode 2 data after another 8 bytes of subheader; any other value fails the
            // conversion.
            int offset = copy[15] == 1 ? 16 : copy[15] == 2 ? 24 : 0;
            if (offset) {
                CopyClipped(target, targetBytes, copy + offset, kDataBlockSize);
                ok = true;
            }
        }
    } else if (s == 6 && w == 3) {
        if (sourceBytes >= kRawBlockSize && targetBytes >= kMode2BlockSize) {
            CopyClipped(target, targetBytes, source + 16, kMode2BlockSize);
            ok = true;
        }
    } else if ((s == 6 && w == 10) || ((s == 7 || s == 8) && (w == 12 || w == 13))) {
        if (sourceBytes >= kRawBlockSize && targetBytes >= kRawSubQBlockSize) {
            // The raw block is taken as it is; the target must also hold the sub-channel that
            // follows it.
            std::memcpy(target, source, kRawBlockSize);
            ok = QSubChannel(target + kRawBlockSize, address) == 1;
        }
    }
    if (!ok)
        return -1;
    // Scrambling comes last because EDC and parity are computed over the plain bytes.
    if (scramble && targetBytes >= kRawBlockSize)
        ScrambleSector(target);
    return 0;
}

// Works in place: the user data must already lie at offset 16 for Mode 1 or 24 for Mode 2 Form 1,
// since the encoders read it from there and write the fields around it.
int CBaseTransfer::BuildRawBlock(BYTE* block, int blockBytes, int mode, long address, int scramble,
                                 int headerKind, int generated) {
    if (!block)
        return -1;
    const int need = RawBytesOfMode(mode);
    int result = 0;
    BYTE header[4];
    if (need < 0) {
        result = -1;
    } else if (need > 0 && blockBytes >= need) {
        bool ok = true;
        switch (mode) {
        case 0:
        case 5:
        case 9:
            ok = RawHeaderOf(address, 1, header) &&
                 EncodeMode1Sector(block + 16, header, block, headerKind) == 1;
            break;
        case 1:
        case 2:
        case 11:
            // Bytes 18 and 22 are the two copies of the submode byte; zero marks the sector as
            // Form 1, and both copies must agree.
            block[18] = 0;
            block[22] = 0;
            ok = RawHeaderOf(address, 2, header) &&
                 EncodeMode2Form1Sector(block + 24, header, block + 16, block, headerKind) == 1;
            break;
        case 6:
        case 10:
            // Blocks from a source keep their own header and subheader. Generated ones get the
            // Form 2 bit, 0x20, in both submode copies before encoding.
            if (generated) {
                block[18] = 0x20;
                block[22] = 0x20;
                ok = RawHeaderOf(address, 2, header) &&
                     EncodeMode2Form2InPlace(block, header, headerKind);
            }
            break;
        default: // 12, 13: the sub-channel only
            break;
        }
        if (ok && mode >= 9)
            ok = QSubChannel(block + kRawBlockSize, address) == 1;
        result = ok ? 0 : -1;
    }
    if (scramble && blockBytes >= kRawBlockSize)
        ScrambleSector(block);
    return result;
}

int CBaseTransfer::WriteFormatBlockSize(int dao, int* size, int mode) {
    *size = 0;
    if (!m_pDriver)
        return 0;
    // The variable carries the mode into the query and the write format out of it.
    CAPVALUE format = mode;
    if (m_pDriver->GetCapability(dao ? CDRCAP_DAOWRITEMODE : CDRCAP_TAOWRITEMODE, &format) != 0)
        return 0;
    *size = static_cast<int>(ModeCapability(CDRCAP_BLOCKSIZE, static_cast<int>(format), 0));
    // The size is filled in even when the answer is 0. Mode 3 written as format 6 with 2352-byte
    // blocks gives 1, while mode 6 written as 6 gives 0 with the same size.
    return format != mode && *size == kRawBlockSize ? 1 : 0;
}

int CBaseTransfer::BuildLeadInToc(int cueBytes, const DAOINFO* info, const CUESHEET* cue) {
    if (!m_bDaoSession || !info || !cue || cueBytes < 0)
        return 0;
    const int entries = cueBytes / static_cast<int>(sizeof(CUESHEET));
    // The old table goes before the search, so a cue sheet without a lead-out entry leaves no
    // table and QSubChannel then returns 0.
    FreeToc();
    int leadOut = -1;
    for (int i = 0; i < entries; ++i)
        if (cue[i].track == kTrackLeadOut) {
            leadOut = i;
            break;
        }
    if (leadOut < 0)
        return 0;
    CUESHEET* toc = static_cast<CUESHEET*>(std::calloc(kTocEntries, sizeof(CUESHEET)));
    if (!toc)
        return 0;
    // The data bit of the first cue entry is carried into the control field of all four lead-in
    // items built below.
    const BYTE data = cue[0].ctlAdr & 0x40;
    CAPVALUE discLeadOut = 0;
    if (!m_pDriver || m_pDriver->GetCapability(CDRCAP_LEADOUT, &discLeadOut) != 0)
        discLeadOut = 0;
    // The latest start of the lead-out, an address before the first pregap as 00:00:00.
    BYTE msf[3];
    const long first = -kMsfOffset;
    if (!PutBcdMsf(msf, 0,
                   LbaToMsf(static_cast<std::int32_t>(std::max<long>(discLeadOut, first))))) {
        std::free(toc);
        return 0;
    }
    toc[0] = {static_cast<BYTE>(data | 5), kPointB0, 0, 0, 0, msf[0], msf[1], msf[2]};
    toc[1] = {static_cast<BYTE>(data | 1), kPointA0, 0, 0, 0, ToBcd(info->firstTrack),
              info->sessionFormat,         0};
    toc[2] = {static_cast<BYTE>(data | 1), kPointA1, 0, 0, 0, ToBcd(info->lastTrack), 0, 0};
    const CUESHEET& end = cue[leadOut];
    toc[3] = {
        static_cast<BYTE>(data | 1), kPointA2, 0, 0, end.scms, end.minute, end.second, end.frame};
    int count = 4;
    // The cue entries follow the four lead-in items, so at most 295 of them fit.
    for (int i = 0; i < entries && count < kTocEntries; ++i)
        toc[count++] = cue[i];
    m_pToc = toc;
    m_nTocCount = count;
    // Cursor 6 means item 1, so the lead-in starts with A0 and not with B0 at position 0.
    m_nTocCursor = 6;
    return 1;
}

// Not a pure lookup: a lead-in call advances the cursor, and a pregap or data hit stores its entry
// there.
int CBaseTransfer::FindTocEntry(long address) {
    if (!m_pToc || m_nTocCount <= 0)
        return -1;
    const int count = m_nTocCount;
    if (m_nPhase == kPhaseLeadIn) {
        // Every item (A0, A1, A2, then each track's index 1) goes out in three blocks, then
        // three blocks of B0, and the cycle repeats.
        int cursor = m_nTocCursor;
        // Six cursor steps belong to one item: 6, 7 and 8 give entry 1, 9 to 11 give entry 0 (B0),
        // and 12 moves on to entry 2.
        int entry = (cursor % 6 <= 2) ? cursor / 6 : 0;
        if (entry >= count)
            entry = 0;
        ++cursor;
        if (cursor % 6 == 0) {
            int j = cursor / 6;
            while (
                j >= 4 && j < count &&
                (m_pToc[j].track == 0 || m_pToc[j].track == kTrackLeadOut || m_pToc[j].index != 1))
                ++j;
            // Past the last track the cycle starts again at A0.
            if (j >= count)
                j = 1;
            cursor = 6 * j;
        }
        m_nTocCursor = cursor;
        return entry;
    }
    if (m_nPhase == kPhaseLeadOut) {
        for (int i = 0; i < count; ++i)
            if (m_pToc[i].track == kTrackLeadOut && m_pToc[i].index == 1)
                return i;
        return -1;
    }
    if (m_nPhase != kPhasePregap && m_nPhase != kPhaseData)
        return -1;
    const BYTE track = ToBcd(m_nTrackCounter);
    // The search starts at the last hit, so consecutive blocks normally match at once. The modulo
    // is needed because a lead-in cursor counts in sixths of an item and can exceed the table.
    const int start = (m_nTocCursor >= 0 ? m_nTocCursor : 0) % count;
    for (int k = 0; k < count; ++k) {
        int i = (start + k) % count;
        const CUESHEET& e = m_pToc[i];
        if (e.track != track)
            continue;
        // A pregap takes the track's index 0 entry. Data needs the entry whose range holds the
        // address: with index 1 at 0 and index 2 at 1000, block 999 belongs to index 1 and block
        // 1000 to index 2. The last entry has no upper end.
        if (m_nPhase == kPhasePregap) {
            if (e.index != 0)
                continue;
        } else if (EntryStart(e) > address ||
                   (i + 1 < count && EntryStart(m_pToc[i + 1]) <= address)) {
            continue;
        }
        m_nTocCursor = i;
        return i;
    }
    return -1;
}

int CBaseTransfer::QSubChannel(BYTE* out, long address) {
    if (!m_bDaoSession || !m_pToc)
        return 0;
    const int e = FindTocEntry(address);
    if (e < 0)
        return 0;
    const CUESHEET& entry = m_pToc[e];
    // Without a following entry the next start counts as one block ahead, so a countdown shows 1.
    const long next = e + 1 < m_nTocCount ? EntryStart(m_pToc[e + 1]) : address + 1;
    std::memset(out, 0, kSubQBytes);
    switch (m_nPhase) {
    case kPhaseLeadIn:
        out[0] = entry.ctlAdr;
        out[1] = 0;
        out[2] = entry.track;
        if (entry.track == kPointB0) {
            out[3] = out[4] = out[5] = 0xFF;
            out[6] = 1;
        } else {
            if (!PutQTime(out, 3, address + kLeadInRelativeOffset + kMsfOffset))
                return 0;
        }
        out[7] = entry.minute;
        out[8] = entry.second;
        out[9] = entry.frame;
        break;
    case kPhasePregap:
        out[0] = entry.ctlAdr;
        out[1] = entry.track;
        out[2] = 0;
        // The pregap time counts down to the next entry: 150 blocks ahead gives 00:02:00, and the
        // last pregap block gives 1 frame.
        if (!PutQTime(out, 3, next - address))
            return 0;
        break;
    case kPhaseData:
        out[0] = entry.ctlAdr;
        out[1] = entry.track;
        out[2] = entry.index;
        // Index 0 inside the data phase also counts down; other indexes count up from 0 at their
        // own start.
        if (!PutQTime(out, 3, entry.index == 0 ? next - address : address - EntryStart(entry)))
            return 0;
        break;
    case kPhaseLeadOut:
        out[0] = entry.ctlAdr;
        out[1] = entry.track;
        out[2] = entry.index;
        if (!PutQTime(out, 3, address - m_lLeadOutStart))
            return 0;
        break;
    default:
        return 0;
    }
    // The absolute time: the MSF clock runs on past 99:59:74 from 00:00:00.
    const long firstAddress = -kMsfOffset;
    // In the lead-in, bytes 7 to 9 already hold the TOC item's time and must not be overwritten.
    if (m_nPhase != kPhaseLeadIn &&
        !PutBcdMsf(std::span(out, kSubQBytes), 7,
                   LbaToMsf(static_cast<std::int32_t>(std::max(address, firstAddress)))))
        return 0;
    // The CRC has to follow all the Q fields. The P flag is stored after it, in byte 15, and is
    // not part of the checksum.
    if (!PutBE16(std::span(out, kSubQBytes), 10, QSubChannelCrc(out)))
        return 0;
    out[15] = static_cast<BYTE>(PFlag(e, address));
    return 1;
}

int CBaseTransfer::PFlag(int e, long address) {
    if (!m_pToc || e < 0 || e >= m_nTocCount)
        return 0;
    const CUESHEET& entry = m_pToc[e];
    switch (m_nPhase) {
    case kPhasePregap:
        return 0x80;
    case kPhaseData: {
        if (entry.index == 0)
            return 0x80;
        // The 150 blocks before the next track's index 1 (or the lead-out) carry the flag.
        for (int k = e + 1; k < m_nTocCount; ++k) {
            const CUESHEET& other = m_pToc[k];
            // Index 0 of the next track is passed over, so the window is measured from its index
            // 1: a start at 10000 flags blocks 9850 to 9999.
            if (other.track != entry.track && other.index > 0) {
                long start = EntryStart(other);
                return address >= start - 150 && address < start ? 0x80 : 0;
            }
        }
        return 0;
    }
    case kPhaseLeadOut: {
        long start = EntryStart(entry);
        if (address < start + kLeadOutQuiet)
            return 0;
        // Counted from the lead-out start, blocks 225 to 261 carry the flag, 262 to 298 do not,
        // and 299 begins the next period.
        return (address - start - kLeadOutQuiet) % kLeadOutPeriod < kLeadOutOn ? 0x80 : 0;
    }
    default:
        return 0;
    }
}
