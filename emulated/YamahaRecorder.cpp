#include "emulated/YamahaRecorder.h"

#include "formats/Bytes.h"
#include "formats/mmc/MmcOpcodes.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/vendor/Yamaha.h"

#include <algorithm>

namespace aspi {

using namespace mmc;
using namespace mmc::yamaha;
using namespace mmc::vendor;

namespace {

// clang-format off
constexpr std::size_t kEntry   = 8;
constexpr int kLeadIn          = 0;
constexpr int kLeadOut         = 0xAA;
constexpr BYTE kDataControl    = 0x04;
// clang-format on

bool IsYamahaIsrcCharacter(BYTE c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

} // namespace

CYamahaRecorder::CYamahaRecorder(YamahaModel model)
    : CVendorTrackRecorder(kTypeWorm, "YAMAHA", model == YamahaModel::Cdr100 ? "CDR100" : "CDR102",
                           18),
      m_model(model) {
    SetMaxWriteSpeed(RawKBpsFromSpeed(model == YamahaModel::Cdr100 ? 4 : 2));
    SetMaxReadSpeed(RawKBpsFromSpeed(4));
    m_page31[0] = kPageWrite31;
    m_page31[kPageLength] = BYTE(kWrite31PageBytes - 2);
    m_page31[kWrite31Flags] = kSpeedDouble;
    m_page32[0] = kPageDiscFormat;
    m_page32[kPageLength] = BYTE(kDiscFormatPageBytes - 2);
    On(kOpWriteTrack, &CYamahaRecorder::WriteTrack, CdbWriteTrack(0, 0).length);
    On(kOpCueSheet, &CYamahaRecorder::CueSheet, CdbCueSheet(0).length);
    On(kOpReadToc, &CYamahaRecorder::ReadToc);
}

CYamahaRecorder::~CYamahaRecorder() = default;

std::unique_ptr<CYamahaRecorder> CYamahaRecorder::ForModel(const std::string& name) {
    std::string lower = LowerName(name);
    if (lower == "cdr100")
        return std::make_unique<CYamahaRecorder>(YamahaModel::Cdr100);
    if (lower == "cdr102")
        return std::make_unique<CYamahaRecorder>(YamahaModel::Cdr102);
    return nullptr;
}

void CYamahaRecorder::OnReset() {
    CVendorTrackRecorder::OnReset();
    m_pending.reset();
}

unsigned CYamahaRecorder::CueBlockBytes(BYTE form, BYTE dataType, bool leadIn) {
    if (form == 0)
        return dataType == 0 ? 2352 : 0;
    if (form == 1 || form > 5)
        return 0;
    switch (dataType) {
    case 0:
        return leadIn && form >= 4 ? 2352 : 0;
    case 3:
        return form == 2 ? 2048 : 2336;
    case 7:
        return 2352;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Mode pages

bool CYamahaRecorder::CurrentPage(BYTE page, std::vector<BYTE>& out) {
    switch (page) {
    case kPageWrite31:
        out.assign(m_page31.begin(), m_page31.end());
        return true;
    case kPageDiscFormat:
        out.assign(m_page32.begin(), m_page32.end());
        return true;
    default:
        return CVendorTrackRecorder::CurrentPage(page, out);
    }
}

bool CYamahaRecorder::TakePage(CScsiTask& task, std::span<const BYTE> page) {
    bool busy = m_open.active || m_sao.active || m_pending;
    bool ok = false;
    switch (page[0] & kPageCodeMask) {
    case kPageWrite31: {
        BYTE flags = page[kWrite31Flags];
        BYTE speed = BYTE(flags & kSpeedMask);
        bool test = flags & kWrite31Test;
        ok = page[kWrite31Flags - 1] == 0 && (flags & ~(kSpeedMask | kWrite31Test)) == 0 &&
             speed != kSpeedMask;
        if (ok && busy && test != bool(m_page31[kWrite31Flags] & kWrite31Test)) {
            task.CheckCondition(kIllegalCommandSequenceError);
            return false;
        }
        if (ok) {
            std::copy(page.begin(), page.end(), m_page31.begin());
            SetTestWrite(test);
        }
        break;
    }
    case kPageDiscFormat:
        ok = page[kDiscFormat - 1] == 0 &&
             (page[kDiscFormat] == kFormatTrackAtOnce || page[kDiscFormat] == kFormatDiscAtOnce) &&
             std::all_of(page.begin() + kDiscFormat + 1, page.end(), [](BYTE b) { return b == 0; });
        if (ok && busy) {
            task.CheckCondition(kIllegalCommandSequenceError);
            return false;
        }
        if (ok)
            std::copy(page.begin(), page.end(), m_page32.begin());
        break;
    default:
        return CVendorTrackRecorder::TakePage(task, page);
    }
    if (!ok)
        task.CheckCondition(kIllegalInvalidFieldInParameters);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Writing

void CYamahaRecorder::WriteTrack(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kWriteTrackType}) || !Writable(task))
        return;
    BYTE code = task.CdbByte(kWriteTrackType);
    if (!m_pending) {
        if (m_page32[kDiscFormat] == kFormatDiscAtOnce) {
            // Disc-at-once is set up: the cue sheet must come first.
            task.CheckCondition(kIllegalCommandSequenceError);
            return;
        }
        OpenTrackAtOnce(task, code, DescriptorBlockLength(), 0, {});
        return;
    }
    // Disc-at-once: the code names the kind of the first track.
    bool audio = code == kKindAudio || code == kKindAudioPreEmphasis;
    bool data = code == kKindMode1 || code == kKindMode2;
    if ((m_pending->firstCode == kKindAudio && !audio) ||
        (m_pending->firstCode == kKindMode1 && !data)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    CCdSession session;
    session.number = int(m_disc->Sessions().size()) + 1;
    session.format = m_pending->sessionFormat;
    for (CCdTrack& track : m_pending->tracks)
        m_disc->Tracks().push_back(std::move(track));
    m_disc->Sessions().push_back(session);
    m_sao = std::move(m_pending->layout);
    m_pending.reset();
}

void CYamahaRecorder::CueSheet(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kCueLength, kCueLength + 1}) || !MediumReady(task) || Busy(task))
        return;
    std::size_t length = task.CdbBE16(kCueLength);
    std::span<const BYTE> sheet;
    if (!task.TakeDataOut(length, sheet))
        return;
    if (m_page32[kDiscFormat] != kFormatDiscAtOnce || m_open.active || m_sao.active || m_pending ||
        !m_disc->IsBlank()) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (length == 0 || length % kEntry != 0) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    auto bad = [&task]() { task.CheckCondition(kIllegalInvalidFieldInParameters); };

    struct Entry {
        BYTE control;
        int track;
        int index;
        BYTE form;
        unsigned bytes;
        int lba;
    };
    std::vector<Entry> entries;
    std::string catalog;
    std::vector<std::string> isrcs(100);
    for (std::size_t at = 0; at < length; at += kEntry) {
        std::span<const BYTE> e = sheet.subspan(at, kEntry);
        BYTE adr = BYTE(e[0] & 0x0F);
        if (adr == 2) {
            // The catalog: seven characters, then six and a zero, before everything else.
            bool first = catalog.empty();
            std::size_t count = first ? 7 : 6;
            if (!entries.empty() || catalog.size() > 7 || e[0] != 2 || (!first && e[7] != 0) ||
                !std::all_of(e.begin() + 1, e.begin() + 1 + std::ptrdiff_t(count),
                             [](BYTE c) { return c >= '0' && c <= '9'; })) {
                bad();
                return;
            }
            catalog.append(e.begin() + 1, e.begin() + 1 + std::ptrdiff_t(count));
            continue;
        }
        if (adr == 3) {
            // An ISRC: two entries of six characters, before its track's first entry.
            int number = IsBcd(e[1]) ? int(FromBcd(e[1])) : 0;
            std::string& isrc = isrcs[std::size_t(std::min(number, 99))];
            bool known = !entries.empty() && entries.back().track < number;
            if (e[0] != 3 || number < 1 || number > 99 || isrc.size() >= 12 || !known ||
                !std::all_of(e.begin() + 2, e.end(), IsYamahaIsrcCharacter)) {
                bad();
                return;
            }
            isrc.append(e.begin() + 2, e.end());
            continue;
        }
        // Track, index and time in BCD, as the standard cue sheet holds them.
        int track = e[1] == kLeadOut ? kLeadOut : IsBcd(e[1]) ? int(FromBcd(e[1])) : -1;
        Msf msf;
        if (adr != 1 || track < 0 || !IsBcd(e[2]) || !ReadBcdMsf(e, 5, msf) || msf.second > 59 ||
            msf.frame >= unsigned(kBlocksPerSecond)) {
            bad();
            return;
        }
        int index = int(FromBcd(e[2]));
        int lba = int(MsfToBlocks(msf)) - kMsfOffset;
        unsigned bytes = CueBlockBytes(e[3], e[4], track == kLeadIn);
        if (bytes == 0) {
            bad();
            return;
        }
        entries.push_back({BYTE(e[0] >> 4), track, index, e[3], bytes, lba});
    }
    if (catalog.size() != 0 && catalog.size() != 13) {
        bad();
        return;
    }
    // A lead-in at 00:00:00, the tracks, a lead-out.
    if (entries.size() < 4 || entries.front().track != kLeadIn || entries.front().index != 0 ||
        entries.front().lba != -kMsfOffset || entries[1].lba != -kMsfOffset ||
        entries.back().track != kLeadOut || entries.back().index != 1) {
        bad();
        return;
    }
    const Entry& leadIn = entries.front();
    const Entry& first = entries[1];
    // The lead-in names the first track's form and its copy bit.
    if (leadIn.form != first.form || (leadIn.control & 0x02) != (first.control & 0x02)) {
        bad();
        return;
    }
    // One of the Mode 2 forms a session; data tracks carry the data bit.
    BYTE mode2Form = 0;
    int previousTrack = 0, previousIndex = -1, previousLba = -kMsfOffset;
    std::vector<int> index1Of(100, -1);
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.track == kLeadIn || e.track == kLeadOut || e.lba < previousLba ||
            bool(e.control & kDataControl) != (e.form != 0)) {
            bad();
            return;
        }
        if (e.form >= 3) {
            if (mode2Form != 0 && mode2Form != e.form) {
                bad();
                return;
            }
            mode2Form = e.form;
        }
        if (e.track != previousTrack) {
            // A new track starts with index 0, after its forerunner's index 1.
            if (e.track != previousTrack + 1 || e.index != 0 ||
                (previousTrack != 0 && index1Of[std::size_t(previousTrack)] < 0)) {
                bad();
                return;
            }
        } else if (e.index != previousIndex + 1 || (e.lba == previousLba && e.index != 1) ||
                   e.control != entries[i - 1].control || e.form != entries[i - 1].form) {
            bad();
            return;
        }
        if (e.index == 1)
            index1Of[std::size_t(e.track)] = e.lba;
        previousTrack = e.track;
        previousIndex = e.index;
        previousLba = e.lba;
    }
    const Entry& leadOut = entries.back();
    const Entry& last = entries[entries.size() - 2];
    if (index1Of[std::size_t(previousTrack)] < 0 || leadOut.lba <= previousLba ||
        leadOut.lba > m_disc->Capacity() || leadOut.form != last.form ||
        index1Of[1] - first.lba < 2 * kBlocksPerSecond) {
        bad();
        return;
    }
    for (std::size_t t = std::size_t(previousTrack) + 1; t < isrcs.size(); ++t)
        if (!isrcs[t].empty()) {
            bad();
            return;
        }
    for (const std::string& isrc : isrcs)
        if (!isrc.empty() && isrc.size() != 12) {
            bad();
            return;
        }

    // The layout: a track per number, a data area per entry; the host sends the pregaps too.
    Pending pending;
    pending.sessionFormat = mode2Form == 4 ? 0x10 : mode2Form == 5 ? 0x20 : 0x00;
    pending.firstCode = first.form == 0 ? 4 : 1;
    SaoLayout& layout = pending.layout;
    layout.active = true;
    layout.vendor = true;
    layout.end = leadOut.lba;
    layout.catalog = catalog;
    layout.next = -kMsfOffset;
    std::size_t firstNew = m_disc->Tracks().size();
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        const Entry& e = entries[i];
        int next = entries[i + 1].lba;
        if (e.index == 0) {
            CCdTrack track;
            track.number = e.track;
            track.session = int(m_disc->Sessions().size()) + 1;
            track.control = e.control;
            track.pregapStart = e.lba;
            track.dataStart = e.lba;
            track.start = index1Of[std::size_t(e.track)];
            track.isrc = isrcs[std::size_t(e.track)];
            bool raw = e.bytes == 2352;
            track.form = raw           ? CdBlockForm::Raw
                         : e.form == 2 ? CdBlockForm::Mode1
                                       : CdBlockForm::Mode2;
            track.dataMode = e.form == 0 ? 0 : e.form == 2 ? 1 : 2;
            pending.tracks.push_back(track);
        } else {
            CCdTrack& track = pending.tracks.back();
            if (e.index > 1)
                track.indexStarts.push_back(e.lba);
            track.length += next - e.lba;
        }
        layout.areaStart.push_back(e.lba);
        layout.areas.push_back({int(firstNew + pending.tracks.size() - 1), e.bytes});
    }
    // A track keeps one form of block throughout.
    for (std::size_t i = 0; i < layout.areas.size(); ++i)
        if (i > 0 && layout.areas[i].track == layout.areas[i - 1].track &&
            layout.areas[i].blockBytes != layout.areas[i - 1].blockBytes) {
            bad();
            return;
        }
    m_pending = std::move(pending);
    m_lastCue.assign(sheet.begin(), sheet.end());
}

void CYamahaRecorder::ReadToc(CScsiTask& task) {
    ReadTocWithFlag(task, 0xC0);
}

} // namespace aspi
