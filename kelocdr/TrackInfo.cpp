// The track information of the framework (kinds 4 and 5): the plain TOC, and on request the
// mode of every track from the drive's track entries or from a raw read of its first block.
#include "codec/SectorCodec.h"
#include "formats/Bytes.h"
#include "formats/mmc/Answers.h"
#include "kelocdr/CcdrDriver.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/DiscInfo.h"
#include "kelocdr/FirmwareQuirks.h"
#include "kelocdr/TocReader.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

using namespace mmc;

// A signed address from four bytes of an answer; 0 when they are not there.
int AddressAt(std::span<const BYTE> answer, std::size_t offset) {
    std::uint32_t value = 0;
    return ReadBE32(answer, offset, value) ? int(value) : 0;
}

// The length of a track from its start and the address that follows it in the answer. Wild
// addresses wrap instead of overflowing; an address that does not follow the start (a track
// after the lead-out, tracks out of order) gives no length, 0, as a missing lead-out does.
int Distance(int from, int to) {
    const int blocks = int(DWORD(to) - DWORD(from));
    return blocks > 0 ? blocks : 0;
}

class CTocTrackInfo : public CTrackInfo {
public:
    CTocTrackInfo(CCdrDriver* driver, int identifyModes);

    int TrackCount() override { return int(m_entries.size()); }
    int FirstTrack() override { return m_entries.empty() ? 0 : m_entries.front().number; }
    int LastTrack() override { return m_entries.empty() ? 0 : m_entries.back().number; }
    int Start(int i) override { return Valid(i) ? m_entries[size_t(i)].start : 0; }
    int Length(int i) override { return Valid(i) ? m_entries[size_t(i)].length : 0; }
    int TrackNumber(int i) override { return Valid(i) ? m_entries[size_t(i)].number : 0; }
    int TrackMode(int i) override {
        return Valid(i) ? m_entries[size_t(i)].mode : TRM_ILLEGAL_MODE;
    }
    int Control(int i) override { return Valid(i) ? m_entries[size_t(i)].control : 0; }
    int IsAudio(int i) override { return Valid(i) && !(m_entries[size_t(i)].control & 4); }
    int IsData(int i) override { return Valid(i) && (m_entries[size_t(i)].control & 4); }
    int TrackKind(int i) override {
        if (!Valid(i))
            return 0;
        return (m_entries[size_t(i)].control & 4) ? kTrackKindData : kTrackKindAudio;
    }
    int IdentifyModes(CDRDriver* driver) override;
    int ReadTrackMode(CDRDriver* driver, int i) override;

private:
    struct Entry {
        int control = 0;
        int number = 0;
        int start = 0;
        int length = 0;
        int mode = TRM_ILLEGAL_MODE;
    };

    bool Valid(int i) const { return i >= 0 && size_t(i) < m_entries.size(); }

    std::vector<Entry> m_entries;
    int m_nReadMode = TRM_ILLEGAL_MODE;
};

CTocTrackInfo::CTocTrackInfo(CCdrDriver* driver, int identifyModes) {
    bool evenLength = driver->IsPacket() && (driver->FirmwareQuirks() & kQuirkEvenTocLength);
    CTocAnswer toc;
    // The stated length, or what the track count needs when it is more (a track descriptor per
    // track, the lead-out's and the header).
    auto sizeRule = [evenLength](const BYTE* header) {
        std::uint16_t stated = 0;
        if (!ReadBE16(std::span<const BYTE>(header, toc::kHeaderBytes), toc::kDataLength, stated))
            stated = 0;
        int tracks = int(header[toc::kLast]) - int(header[toc::kFirst]);
        int computed = tracks * int(toc::kTrackBytes) + int(toc::kTrackBytes + 2);
        int size = std::max(int(stated), computed) + 2;
        if (evenLength && (size & 1))
            ++size;
        return size;
    };
    if (ReadTocAnswer(driver, 0, 0, &toc, kTimeoutTocProbeMs, kTimeoutCommandMs, sizeRule) != 0)
        return;
    std::span<const BYTE> data(toc.data);
    int first = data[toc::kFirst];
    int last = data[toc::kLast];
    int count = (first == 0 && last == 0) ? 0 : last - first + 1;
    const int header = int(toc::kHeaderBytes);
    const int descriptor = int(toc::kTrackBytes);
    // A TOC that claims more tracks than it holds is not believed.
    if (count < 0 || count > 99 || header + descriptor * count > toc.answered)
        return;

    std::vector<Entry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::size_t d = std::size_t(header + descriptor * i);
        entries[size_t(i)].control = data[d + toc::kTrackControl] & 0x0F;
        entries[size_t(i)].number = data[d + toc::kTrackNumber];
        entries[size_t(i)].start = AddressAt(data, d + toc::kTrackStart);
    }
    for (int i = 0; i + 1 < count; ++i)
        entries[size_t(i)].length =
            Distance(entries[size_t(i)].start, entries[size_t(i) + 1].start);
    // The lead-out's descriptor follows the last track's.
    std::size_t leadOut = std::size_t(header + descriptor * count);
    if (count > 0 && toc.answered >= int(leadOut) + descriptor)
        entries.back().length =
            Distance(entries.back().start, AddressAt(data, leadOut + toc::kTrackStart));
    m_entries = std::move(entries);

    if (!identifyModes)
        return;
    CAPVALUE readMode = TRM_DATA_IDENTIFY_MODE1OR2;
    if (driver->GetCapability(CDRCAP_COPYREADMODE, &readMode) != 0)
        readMode = TRM_ILLEGAL_MODE;
    m_nReadMode = int(readMode);
    int result = driver->SetReadMode(m_nReadMode, 3);
    if (result == 0)
        result = IdentifyModes(driver);
    driver->RestoreReadMode(m_nReadMode, nullptr, 1);
    if (result != 0)
        m_entries.clear();
}

int CTocTrackInfo::IdentifyModes(CDRDriver* driver) {
    auto* cdr = dynamic_cast<CCdrDriver*>(driver);
    if (!cdr)
        return CDR_PARAMETER;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        int start = 0;
        int length = 0;
        int dataMode = 0;
        if (cdr->ReadTrackEntry(entry.number, &start, &length, &dataMode) != 0) {
            entry.mode = ReadTrackMode(driver, int(i));
            continue;
        }
        entry.length = length;
        switch (dataMode) {
        case 1:
            entry.mode = TRM_DATA_MODE1;
            break;
        case 2:
            entry.mode = TRM_DATA_RAW_MODE2;
            break;
        case kTrackEntryAudio:
            entry.mode = (entry.control & 1) ? TRM_AUDIO_PRE : TRM_AUDIO_NOPRE;
            break;
        default:
            entry.mode = ReadTrackMode(driver, int(i));
            break;
        }
    }
    return 0;
}

int CTocTrackInfo::ReadTrackMode(CDRDriver* driver, int i) {
    if (!Valid(i) || !driver)
        return TRM_ILLEGAL_MODE;
    const Entry& entry = m_entries[size_t(i)];
    if (!(entry.control & 4))
        return (entry.control & 1) ? TRM_AUDIO_PRE : TRM_AUDIO_NOPRE;

    BYTE sector[2352] = {};
    unsigned long bytes = m_nReadMode == TRM_DATA_IDENTIFY_MODE1OR2 ? 2340 : 2352;
    bool accepted = false;
    for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
        CBuffer* buffer = GetBuffer(sector, bytes);
        if (!buffer)
            return TRM_ILLEGAL_MODE;
        int result = driver->Read(buffer, entry.start, 1);
        delete buffer;
        accepted = result == 0 && ProbeRawSector(sector, entry.start);
    }
    if (!accepted)
        return TRM_ILLEGAL_MODE;

    int found = TRM_ILLEGAL_MODE;
    switch (DetectSectorMode(sector)) {
    case 0:
        if (CheckMode1Sector(sector, 0))
            found = TRM_DATA_MODE1;
        break;
    case 1:
        if (CheckMode2Form1Sector(sector, 0))
            found = TRM_DATA_RAW_MODE2;
        break;
    case 2:
        if (CheckMode2Form2Sector(sector, 0))
            found = TRM_DATA_RAW_MODE2;
        break;
    default:
        break;
    }
    if (found == TRM_ILLEGAL_MODE)
        return found;
    CAPVALUE mode = found;
    if (driver->GetCapability(CDRCAP_COPYREADMODE, &mode) != 0)
        return TRM_ILLEGAL_MODE;
    return int(mode);
}

} // namespace

CTrackInfo* CreateTrackInfoOfKind(CCdrDriver* driver, int kind, int identifyModes) {
    if (!driver || (kind != 4 && kind != 5))
        return nullptr;
    return new CTocTrackInfo(driver, identifyModes);
}
