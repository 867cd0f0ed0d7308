#include "emulated/MitsumiRecorder.h"

#include "emulated/Answer.h"
#include "formats/Bytes.h"
#include "formats/mmc/MmcOpcodes.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/vendor/Mitsumi.h"

#include <algorithm>

namespace aspi {

using namespace mmc;
using namespace mmc::mitsumi;

namespace {

// clang-format off
constexpr std::size_t kCueEntry   = 8;
constexpr int kPause           = 150;
constexpr int kCueLeadOut         = 0xAA;
// clang-format on

void PutMitsumi32(std::vector<BYTE>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t k = 0; k < 4; ++k)
        bytes[offset + k] = BYTE(value >> (24 - 8 * k));
}

// The family of a cue data form code: 0 audio, 16 Mode 1, 32 Mode 2.
int Family(BYTE code) {
    return code < 16 ? 0 : code < 32 ? 16 : 32;
}

// Whether a data form of page 0x22 takes blocks of that length.
bool FormTakes(BYTE form, unsigned length) {
    switch (form) {
    case 1:
        return length == 2048;
    case 2:
        return length == 2048 || length == 2056 || length == 2336;
    case 4:
    case 10:
        return length == 2352;
    default:
        return false;
    }
}

} // namespace

CMitsumiRecorder::CMitsumiRecorder() : CVendorRecorder(kTypeCdDvd, "MITSUMI", "CD-R CR-2201CS") {
    SetMaxWriteSpeed(RawKBpsFromSpeed(2));
    SetMaxReadSpeed(RawKBpsFromSpeed(2));
    m_page21[0] = kPageMethod;
    m_page21[kPageLength] = BYTE(kMethodPageBytes - 2);
    m_page21[kMethod] = kMethodTrackAtOnce;
    m_page22[0] = kPageForm;
    m_page22[kPageLength] = BYTE(kFormPageBytes - 2);
    m_page22[kForm] = kFormMode1;
    m_page23[0] = kPageSpeed;
    m_page23[kPageLength] = BYTE(kSpeedPageBytes - 2);
    m_page23[kSpeedDouble] = 1;
    On(kOpStart, &CMitsumiRecorder::Start, CdbStartTrack(0, 0).length);
    On(kOpWrite, &CMitsumiRecorder::WriteBlocks, CdbWrite(0).length);
    On(kOpFixate, &CMitsumiRecorder::Fixate, CdbFixate(0).length);
    On(kOpNextWritable, &CMitsumiRecorder::NextWritable, CdbNextWritable(0).length);
    On(kOpTrackExtent, &CMitsumiRecorder::TrackExtent, vendor::CdbTrackEntry(0, 0).length);
    On(kOpToc, &CMitsumiRecorder::ReadToc, mitsumi::CdbReadToc(false, 0, 0).length);
    On(kOpCapacity, &CMitsumiRecorder::DiscCapacity, CdbCapacity().length);
}

CMitsumiRecorder::~CMitsumiRecorder() = default;

std::unique_ptr<CMitsumiRecorder> CMitsumiRecorder::ForModel(const std::string& name) {
    std::string lower = LowerName(name);
    return lower == "cr-2201cs" ? std::make_unique<CMitsumiRecorder>() : nullptr;
}

std::uint32_t CMitsumiRecorder::DataWriteBlocks(std::span<const BYTE> cdb) const {
    std::uint32_t blocks = 0;
    return ReadBE24(cdb, kWriteBlocks, blocks) ? blocks : 0;
}

bool CMitsumiRecorder::IsDataWrite(BYTE opcode) const {
    return opcode == kOpWrite;
}

void CMitsumiRecorder::OnReset() {
    CVendorRecorder::OnReset();
    m_open = {};
}

int CMitsumiRecorder::CueFormBytes(BYTE code) {
    switch (code) {
    case 0:
    case 16:
    case 32:
        return 0;
    case 1:
    case 19:
    case 20:
    case 37:
    case 38:
    case 39:
        return 2352;
    case 17:
        return 2048;
    case 18:
    case 35:
    case 36:
        return 2336;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Mode pages

bool CMitsumiRecorder::TakeDescriptor(CScsiTask& task, BYTE density, unsigned length) {
    return TakeWriteBlockDescriptor(task, density, length);
}

bool CMitsumiRecorder::CurrentPage(BYTE page, std::vector<BYTE>& out) {
    switch (page) {
    case kPageMethod:
        out.assign(m_page21.begin(), m_page21.end());
        return true;
    case kPageForm:
        out.assign(m_page22.begin(), m_page22.end());
        return true;
    case kPageSpeed:
        out.assign(m_page23.begin(), m_page23.end());
        return true;
    default:
        return CVendorRecorder::CurrentPage(page, out);
    }
}

bool CMitsumiRecorder::PageLengthFits(BYTE page, std::size_t bytes, std::size_t own) const {
    if (page == kPageForm)
        return bytes == own || bytes == 4;
    return bytes == own;
}

bool CMitsumiRecorder::TakePage(CScsiTask& task, std::span<const BYTE> page) {
    bool busy = m_open.active || m_sao.active;
    bool ok = false;
    auto zeroFrom = [&page](std::size_t k) {
        return std::all_of(page.begin() + std::ptrdiff_t(k), page.end(),
                           [](BYTE b) { return b == 0; });
    };
    switch (page[0] & kPageCodeMask) {
    case kPageMethod:
        ok = (page[kMethod] == kMethodTrackAtOnce || page[kMethod] == kMethodDiscAtOnce) &&
             zeroFrom(kMethod + 1);
        if (ok && busy) {
            task.CheckCondition(kIllegalCommandSequenceError);
            return false;
        }
        if (ok)
            m_page21[kMethod] = page[kMethod];
        break;
    case kPageForm: {
        BYTE form = BYTE(page[kForm] & ~kFormTest);
        bool test = page[kForm] & kFormTest;
        ok = page[kForm - 1] == 0 &&
             (form == kFormAudio || form == kFormMode1 || form == kFormMode2 ||
              form == kFormAudioBlocks || form == kFormRaw) &&
             zeroFrom(kForm + 1);
        // The short page changes the test flag alone.
        if (ok && page.size() == kFormPageShortBytes && form != (m_page22[kForm] & ~kFormTest))
            ok = false;
        if (ok && busy && (form != (m_page22[kForm] & ~kFormTest) || test != TestWrite())) {
            task.CheckCondition(kIllegalCommandSequenceError);
            return false;
        }
        if (ok) {
            m_page22[kForm] = page[kForm];
            SetTestWrite(test);
        }
        break;
    }
    case kPageSpeed:
        ok = page[kSpeedDouble] <= 1 && zeroFrom(kSpeedDouble + 1);
        if (ok)
            m_page23[kSpeedDouble] = page[kSpeedDouble];
        break;
    default:
        return CVendorRecorder::TakePage(task, page);
    }
    if (!ok)
        task.CheckCondition(kIllegalInvalidFieldInParameters);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Writing

void CMitsumiRecorder::Start(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kStartCueLength, kStartCueLength + 1, kStartCueLength + 2,
                               kStartCode, kStartBlocks, kStartBlocks + 1, kStartBlocks + 2}) ||
        !Writable(task))
        return;
    std::uint32_t cueBytes = task.CdbBE24(kStartCueLength);
    bool trackFields = task.CdbByte(kStartCode) || task.CdbBE24(kStartBlocks);
    if (cueBytes != 0 && !trackFields) {
        TakeCueSheet(task, cueBytes);
        return;
    }
    if (cueBytes != 0) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    StartTrack(task);
}

void CMitsumiRecorder::StartTrack(CScsiTask& task) {
    BYTE code = task.CdbByte(kStartCode);
    int length = int(task.CdbBE24(kStartBlocks));
    BYTE kind = BYTE(code & ~kCodeNoCopy);
    if ((kind != kCodeMode1 && kind != kCodeMode2 && kind != kCodeAudio &&
         kind != kCodeAudioPreEmphasis) ||
        length == 0) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (m_open.active || m_sao.active || m_page21[kMethod] != kMethodTrackAtOnce) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    // The mode code and the data form of page 0x22 name one kind of track, whose blocks the
    // block descriptor gives.
    BYTE form = BYTE(m_page22[kForm] & ~kFormTest);
    unsigned bytes = DescriptorBlockLength();
    bool audio = kind == 4 || kind == 5;
    bool fits = kind == 1 ? form == 1 : kind == 2 ? form == 2 || form == 10 : form == 4;
    if (!fits || !FormTakes(form, bytes)) {
        task.CheckCondition(kIllegalModeForTrack);
        return;
    }
    int start = TrackAtOnceStart(kPause);
    if (start < 0 || std::int64_t(start) + length > m_disc->Capacity()) {
        task.CheckCondition(kIllegalEndOfUserArea);
        return;
    }
    bool test = TestWrite();
    m_open = {true, test, bytes, length};
    if (test)
        return;
    BYTE control = BYTE((audio ? (kind == kCodeAudioPreEmphasis ? 0x01 : 0) : 0x04) |
                        ((code & kCodeNoCopy) ? 0 : 0x02));
    CdBlockForm blockForm = bytes == 2352 ? CdBlockForm::Raw
                            : form == 1   ? CdBlockForm::Mode1
                                          : CdBlockForm::Mode2;
    AddTrack(start - kPause, start, control, blockForm, audio ? 0 : kind == 1 ? 1 : 2, 0);
}

void CMitsumiRecorder::WriteBlocks(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kWriteBlocks, kWriteBlocks + 1, kWriteBlocks + 2}) ||
        !Writable(task))
        return;
    std::uint32_t count = task.CdbBE24(kWriteBlocks);
    if (m_sao.active) {
        std::int32_t at = m_sao.next;
        WriteSao(task, at, count);
        if (task.Failed() || m_sao.next < m_sao.end)
            return;
        // The last block before the lead-out: the drive closes the disc.
        DrainBuffer();
        if (!TestWrite()) {
            if (!m_sao.catalog.empty())
                m_disc->Catalog() = m_sao.catalog;
            CloseSession(m_sao.end, m_saoFormat, true);
        }
        m_sao = SaoLayout{};
        BecomeBusy();
        return;
    }
    if (!m_open.active) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (count == 0)
        return;
    if (int(count) > m_open.left) {
        task.CheckCondition(kIllegalEndOfUserArea);
        return;
    }
    std::span<const BYTE> data;
    if (!task.TakeDataOut(std::size_t(count) * m_open.blockBytes, data))
        return;
    CCdTrack* track = m_open.test ? nullptr : &m_disc->Tracks().back();
    if (track && track->form == CdBlockForm::Raw && (track->control & 0x04) && track->length == 0)
        track->dataMode = data[15] == 2 ? 2 : 1; // the raw block's mode byte
    TakeBlocks(track, data, m_open.blockBytes, int(count));
    m_open.left -= int(count);
    if (m_open.left == 0) {
        // The track's last block: the drive closes it.
        DrainBuffer();
        if (track)
            track->complete = true;
        m_open = {};
    }
}

void CMitsumiRecorder::Fixate(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kFixateHow}) || !MediumReady(task))
        return;
    BYTE how = task.CdbByte(kFixateHow);
    if (how == 0) {
        // The abandoned disc-at-once write: the layout goes.
        if (!m_sao.active) {
            task.CheckCondition(kIllegalCommandSequenceError);
            return;
        }
        if (!TestWrite())
            DropOpenSession();
        m_sao = SaoLayout{};
        return;
    }
    BYTE type = BYTE(how & 0x07);
    if ((how & ~(kFixateClosedDisc | 0x07)) || (type != 1 && type != 3 && type != 4)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (!Writable(task))
        return;
    if (CloseFixatedSession(task, how, m_open.active || m_sao.active))
        BecomeBusy();
}

void CMitsumiRecorder::TakeCueSheet(CScsiTask& task, std::size_t length) {
    std::span<const BYTE> sheet;
    if (!task.TakeDataOut(length, sheet))
        return;
    if (m_page21[kMethod] != kMethodDiscAtOnce || m_open.active || m_sao.active ||
        !m_disc->IsBlank() || DescriptorBlockLength() != 2352) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (length % kCueEntry != 0) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    auto bad = [&task]() { task.CheckCondition(kIllegalInvalidFieldInParameters); };
    struct Entry {
        BYTE control;
        int track;
        int index;
        BYTE code;
        int lba;
    };
    std::vector<Entry> entries;
    std::string catalog;
    std::vector<std::string> isrcs(100);
    for (std::size_t at = 0; at < length; at += kCueEntry) {
        std::span<const BYTE> e = sheet.subspan(at, kCueEntry);
        if (e[0] == 2) {
            // The catalog: 13 BCD digits.
            catalog.clear();
            for (std::size_t k = 0; k < 13; ++k) {
                BYTE digit = BYTE((e[1 + k / 2] >> (k % 2 ? 0 : 4)) & 0x0F);
                if (digit > 9) {
                    bad();
                    return;
                }
                catalog.push_back(char('0' + digit));
            }
            if (e[7] & 0x0F) {
                bad();
                return;
            }
            continue;
        }
        if (e[0] == 3) {
            // An ISRC: five characters, then seven digits in the low nibbles of bytes 4-7.
            int number = IsBcd(e[1]) ? int(FromBcd(e[1])) : 0;
            if (number < 1 || number > 99 || e[2] != 0) {
                bad();
                return;
            }
            std::string& isrc = isrcs[std::size_t(number)];
            if (isrc.empty()) {
                for (std::size_t k = 3; k < 8; ++k) {
                    BYTE c = e[k];
                    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) {
                        bad();
                        return;
                    }
                    isrc.push_back(char(c));
                }
            } else if (isrc.size() == 5 && e[3] == 0) {
                for (std::size_t k = 0; k < 7; ++k) {
                    BYTE digit = BYTE((e[4 + k / 2] >> (k % 2 ? 0 : 4)) & 0x0F);
                    if (digit > 9) {
                        bad();
                        return;
                    }
                    isrc.push_back(char('0' + digit));
                }
                if (e[7] & 0x0F) {
                    bad();
                    return;
                }
            } else {
                bad();
                return;
            }
            continue;
        }
        // Track, index and time in BCD, as the standard cue sheet holds them.
        int track = e[1] == kCueLeadOut ? kCueLeadOut : IsBcd(e[1]) ? int(FromBcd(e[1])) : -1;
        Msf msf;
        if ((e[0] & 0x0F) != 1 || e[4] != 0 || track < 0 || !IsBcd(e[2]) ||
            !ReadBcdMsf(e, 5, msf) || msf.second > 59 || msf.frame >= unsigned(kBlocksPerSecond) ||
            CueFormBytes(e[3]) < 0) {
            bad();
            return;
        }
        int index = int(FromBcd(e[2]));
        int lba = int(MsfToBlocks(msf)) - kMsfOffset;
        entries.push_back({BYTE(e[0] >> 4), track, index, e[3], lba});
    }
    if (entries.size() < 3 || entries.front().track != 0 || entries.front().index != 0 ||
        entries.front().lba != -kMsfOffset || entries.back().track != kCueLeadOut ||
        entries.back().index != 1 || entries[1].lba != -kMsfOffset) {
        bad();
        return;
    }
    const Entry& leadIn = entries.front();
    const Entry& leadOut = entries.back();
    const Entry& first = entries[1];
    const Entry& last = entries[entries.size() - 2];
    // The lead-in and lead-out carry the codes of their neighbours' families without blocks;
    // the lead-in the first track's copy bit.
    if (CueFormBytes(leadIn.code) != 0 || CueFormBytes(leadOut.code) != 0 ||
        Family(leadIn.code) != Family(first.code) || Family(leadOut.code) != Family(last.code) ||
        (leadIn.control & 0x02) != (first.control & 0x02)) {
        bad();
        return;
    }
    int previousTrack = 0, previousIndex = -1, previousLba = -kMsfOffset;
    std::vector<int> index1Of(100, -1);
    bool xa = false;
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        const Entry& e = entries[i];
        bool data = e.control & 0x04;
        if (e.track == 0 || e.track == kCueLeadOut || e.lba < previousLba ||
            CueFormBytes(e.code) <= 0 || data != (Family(e.code) != 0)) {
            bad();
            return;
        }
        xa = xa || Family(e.code) == 32;
        if (e.track != previousTrack) {
            if (e.track != previousTrack + 1 || e.index > 1 ||
                (previousTrack != 0 && index1Of[std::size_t(previousTrack)] < 0) ||
                (i > 1 && e.lba == previousLba)) {
                bad();
                return;
            }
        } else if (e.index != previousIndex + 1 || e.lba == previousLba ||
                   e.control != entries[i - 1].control) {
            bad();
            return;
        }
        if (e.index == 1)
            index1Of[std::size_t(e.track)] = e.lba;
        previousTrack = e.track;
        previousIndex = e.index;
        previousLba = e.lba;
    }
    if (index1Of[std::size_t(previousTrack)] < 0 || leadOut.lba <= previousLba ||
        leadOut.lba > m_disc->Capacity() || index1Of[1] - first.lba < 2 * kBlocksPerSecond) {
        bad();
        return;
    }
    for (std::size_t t = 0; t < isrcs.size(); ++t)
        if (!isrcs[t].empty() && (isrcs[t].size() != 12 || int(t) > previousTrack)) {
            bad();
            return;
        }

    SaoLayout layout;
    layout.active = true;
    layout.vendor = true;
    layout.end = leadOut.lba;
    layout.catalog = catalog;
    layout.next = -kMsfOffset;
    std::vector<CCdTrack> tracks;
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        const Entry& e = entries[i];
        int next = entries[i + 1].lba;
        auto bytes = unsigned(CueFormBytes(e.code));
        if (tracks.empty() || tracks.back().number != e.track) {
            CCdTrack track;
            track.number = e.track;
            track.session = 1;
            track.control = e.control;
            track.pregapStart = e.lba;
            track.dataStart = e.lba;
            track.start = index1Of[std::size_t(e.track)];
            track.isrc = isrcs[std::size_t(e.track)];
            track.form = bytes == 2352   ? CdBlockForm::Raw
                         : bytes == 2048 ? CdBlockForm::Mode1
                                         : CdBlockForm::Mode2;
            track.dataMode = Family(e.code) == 0 ? 0 : Family(e.code) == 16 ? 1 : 2;
            tracks.push_back(track);
        } else if (tracks.back().form != (bytes == 2352   ? CdBlockForm::Raw
                                          : bytes == 2048 ? CdBlockForm::Mode1
                                                          : CdBlockForm::Mode2)) {
            bad(); // one form of block a track
            return;
        }
        CCdTrack& track = tracks.back();
        if (e.index > 1)
            track.indexStarts.push_back(e.lba);
        if (e.index >= 1)
            track.length += next - e.lba;
        layout.areaStart.push_back(e.lba);
        layout.areas.push_back({int(tracks.size() - 1), bytes});
    }
    if (!TestWrite()) {
        CCdSession session;
        session.number = 1;
        m_disc->Sessions().push_back(session);
        for (CCdTrack& track : tracks)
            m_disc->Tracks().push_back(std::move(track));
    }
    m_saoFormat = xa ? 0x20 : 0x00;
    m_sao = std::move(layout);
    m_lastCue.assign(sheet.begin(), sheet.end());
}

// ---------------------------------------------------------------------------------------------
// Disc and track information

void CMitsumiRecorder::NextWritable(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kWritableKind, kWritableAllocation}))
        return;
    BYTE code = task.CdbByte(kWritableKind);
    if ((code != vendor::kKindMode1 && code != vendor::kKindMode2 && code != vendor::kKindAudio) ||
        task.CdbByte(kWritableAllocation) != vendor::kNextWritableBytes) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    AnswerNextWritable(task, kPause);
}

void CMitsumiRecorder::TrackExtent(CScsiTask& task) {
    const CCdTrack* track = EntryTrack(task, 18);
    if (!track)
        return;
    std::vector<BYTE> data(18, 0);
    PutMitsumi32(data, 2, std::uint32_t(track->start));
    PutMitsumi32(data, 6, std::uint32_t(track->length));
    data[11] = (track->control & 0x04) ? BYTE(track->dataMode == 1 ? 1 : 2) : 15;
    Answer(task, data, data.size());
}

void CMitsumiRecorder::ReadToc(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {vendor::kTocTrack, vendor::kTocAllocation,
                               vendor::kTocAllocation + 1, vendor::kTocFlags}))
        return;
    BYTE format = task.CdbByte(vendor::kTocFlags);
    if (format != 0 && format != vendor::kTocFull) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (format == vendor::kTocFull && task.CdbByte(vendor::kTocTrack) == kTocSessions) {
        SessionSummary(task);
        return;
    }
    // READ TOC in the multimedia form; the full TOC of every session whatever track is asked.
    std::vector<BYTE> cdb(task.Cdb().begin(), task.Cdb().end());
    cdb[0] = mmc::kOpReadToc;
    if (format == vendor::kTocFull) {
        cdb[6] = 1;
        cdb[9] = 0x80;
    } else if (cdb[6] & 0x80) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    CScsiTask toc(cdb, {}, false, task.CdbBE16(7), true);
    CMmcRecorder::ReadToc(toc);
    if (toc.Failed())
        task.CheckCondition(toc.Sense());
    else
        task.SendData(toc.DataIn());
}

void CMitsumiRecorder::SessionSummary(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    // Sessions in order; a session that is still open counts as unfinished once it holds a
    // complete track.
    struct Row {
        int session;
        const CCdTrack* first;
        const CCdTrack* last;
        int end;
    };
    std::vector<Row> rows;
    int closed = 0, unfinished = 0;
    for (const CCdSession& session : m_disc->Sessions()) {
        const CCdTrack* first = nullptr;
        const CCdTrack* last = nullptr;
        for (const CCdTrack& track : m_disc->Tracks()) {
            if (track.session != session.number || !track.complete)
                continue;
            if (!first)
                first = &track;
            last = &track;
        }
        if (!first)
            continue;
        if (session.closed) {
            ++closed;
            rows.push_back({session.number, first, last, session.leadOutStart});
        } else {
            unfinished = session.number;
            rows.push_back({session.number, first, last, last->End()});
        }
    }
    CAnswer data(kSessionHeaderBytes + kSessionEntryBytes * rows.size());
    data[kSessionsClosed] = BYTE(closed);
    data[kSessionUnfinished] = BYTE(unfinished);
    std::size_t at = kSessionHeaderBytes;
    for (const Row& row : rows) {
        data[at + kSessionNumber] = BYTE(row.session);
        data[at + kSessionAdrControl] = BYTE(0x10 | row.first->control);
        data[at + kSessionFirstTrack] = BYTE(row.first->number);
        data[at + kSessionLastTrack] = BYTE(row.last->number);
        data.BE32(at + kSessionStart, std::uint32_t(row.first->start));
        data.BE32(at + kSessionEnd, std::uint32_t(row.end));
        at += kSessionEntryBytes;
    }
    int next = unfinished ? TrackAtOnceStart(kPause) : -1;
    if (next >= 0) {
        // While a session is unfinished, the track to come: its number and where its index 1
        // lies, and the last possible start of the session's lead-out.
        data.resize(at + kSessionEntryBytes);
        data[at + kSessionNumber] = BYTE(unfinished);
        data[at + kSessionFirstTrack] = BYTE(rows.back().last->number + 1);
        data.BE32(at + kSessionStart, std::uint32_t(next));
        data.BE32(at + kSessionEnd, std::uint32_t(m_disc->Capacity()));
    }
    data.BE16(0, std::uint32_t(data.size() - 2));
    data.SendTo(task, task.CdbBE16(vendor::kTocAllocation));
}

void CMitsumiRecorder::DiscCapacity(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kCapacityAllocation - 1, kCapacityAllocation}) || !MediumReady(task))
        return;
    std::vector<BYTE> data(kCapacityBytes, 0);
    Msf leadOut = BlocksToMsf(std::uint32_t(m_disc->Capacity() + kMsfOffset));
    data[kCapacityLeadOut] = ToBcd(leadOut.minute);
    data[kCapacityLeadOut + 1] = ToBcd(leadOut.second);
    data[kCapacityLeadOut + 2] = ToBcd(leadOut.frame);
    Answer(task, data, data.size());
}

} // namespace aspi
