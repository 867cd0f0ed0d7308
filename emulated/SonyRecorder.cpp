#include "emulated/SonyRecorder.h"

#include "formats/Bytes.h"
#include "formats/mmc/MmcOpcodes.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/vendor/Sony.h"

#include <algorithm>

namespace aspi {

using namespace mmc;
using namespace mmc::sony;

namespace {

// clang-format off
constexpr int kDefaultPregap = 150;
constexpr int kLongestPregap = 10 * kBlocksPerMinute;
constexpr int kRunOut = 2;
// clang-format on

// The forms of the track page.
bool IsAudioForm(BYTE form) {
    return form == kFormAudio || form == kFormAudioPreEmphasis;
}
bool IsTrackForm(BYTE form) {
    return IsAudioForm(form) || form == kFormMode1 || form == kFormMode2 || form == kFormMode2Xa;
}
// Whether a track of that form takes blocks of that length.
bool FormTakes(BYTE form, unsigned length) {
    switch (form) {
    case kFormAudio:
    case kFormAudioPreEmphasis:
        return length == 2352;
    case kFormMode1:
        return length == 2048 || length == 2352;
    case kFormMode2:
        return length == 2336 || length == 2352;
    case kFormMode2Xa:
        return length == 2048 || length == 2056 || length == 2336 || length == 2352;
    default:
        return false;
    }
}

// The data forms of the disc-at-once parameter list: the bytes the host sends per block, the way
// the disc keeps them and the data mode; false for a form the drive does not know.
struct ListForm {
    unsigned bytes = 0;
    CdBlockForm form = CdBlockForm::Raw;
    int dataMode = 0;
};
bool ListFormOf(BYTE code, ListForm& out) {
    switch (code) {
    case 0x00:
    case 0x01:
        out = {2352, CdBlockForm::Raw, 0};
        return true;
    case 0x10:
    case 0x11:
        out = {2048, CdBlockForm::Mode1, 1};
        return true;
    case 0x13:
    case 0x14:
        out = {2352, CdBlockForm::Raw, 1};
        return true;
    case 0x12:
    case 0x20:
    case 0x23:
    case 0x24:
        out = {2336, CdBlockForm::Mode2, 2};
        return true;
    case 0x25:
    case 0x26:
    case 0x27:
        out = {2352, CdBlockForm::Raw, 2};
        return true;
    default:
        return false;
    }
}

bool IsIsrcCharacter(BYTE c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// n digits as BCD nibbles, high nibble first, from bytes; the nibbles after them must be 0.
bool BcdDigits(std::span<const BYTE> bytes, std::size_t n, std::string& digits) {
    digits.clear();
    for (std::size_t k = 0; k < bytes.size() * 2; ++k) {
        BYTE nibble = BYTE((bytes[k / 2] >> (k % 2 ? 0 : 4)) & 0x0F);
        if (k < n) {
            if (nibble > 9)
                return false;
            digits.push_back(char('0' + nibble));
        } else if (nibble != 0) {
            return false;
        }
    }
    return true;
}

// A big-endian field of a page the drive sized itself.
void PutPage32(std::vector<BYTE>& page, std::size_t offset, std::uint32_t value) {
    for (std::size_t k = 0; k < 4; ++k)
        page[offset + k] = BYTE(value >> (24 - 8 * k));
}

void PutBinaryMsf(std::vector<BYTE>& page, std::size_t offset, int lba) {
    Msf msf = LbaToMsf(lba);
    page[offset] = BYTE(msf.minute);
    page[offset + 1] = BYTE(msf.second);
    page[offset + 2] = BYTE(msf.frame);
}

} // namespace

CSonyRecorder::CSonyRecorder(SonyModel model)
    : CVendorRecorder(model == SonyModel::Optima1300 ? kTypeCdDvd : kTypeWorm,
                      model == SonyModel::Optima1300 ? "OPTIMA" : "SONY",
                      model == SonyModel::Cdu920   ? "CD-R   CDU920S"
                      : model == SonyModel::Cdu924 ? "CD-R   CDU924S"
                      : model == SonyModel::Cdu926 ? "CD-R   CDU926S"
                                                   : "CD-R 1300"),
      m_model(model) {
    SetMaxWriteSpeed(RawKBpsFromSpeed(2));
    SetMaxReadSpeed(RawKBpsFromSpeed(model == SonyModel::Cdu920   ? 2
                                     : model == SonyModel::Cdu924 ? 4
                                                                  : 6));
    On(kOpWrite, &CSonyRecorder::Write, CdbWrite(0).length);
    On(kOpCloseTrack, &CSonyRecorder::CloseTrack, CdbCloseTrack(0).length);
    On(kOpCloseAfterUnderrun, &CSonyRecorder::CloseTrack, CdbCloseAfterUnderrun(0).length);
    On(kOpFixation, &CSonyRecorder::Fixation, sony::CdbFixation(false).length);
    On(kOpStartTrack, &CSonyRecorder::StartTrack, CdbStartTrack().length);
    On(kOpVendorReadCdda, &CSonyRecorder::ReadCdda, CdbVendorReadCdda(0, 0, 0).length);
    if (TakesDiscAtOnce()) {
        On(kOpParameterList, &CSonyRecorder::ParameterList, CdbParameterList(0).length);
        On(kOpAbortDao, &CSonyRecorder::AbortDiscAtOnce, sony::CdbAbortDao().length);
    } else {
        On(kOpReadCodes, &CSonyRecorder::ReadCodes, CdbReadCodes().length);
        On(kOpWriteCodes, &CSonyRecorder::WriteCodes, CdbWriteCodes().length);
    }
}

CSonyRecorder::~CSonyRecorder() = default;

std::unique_ptr<CSonyRecorder> CSonyRecorder::ForModel(const std::string& name) {
    std::string lower = LowerName(name);
    if (lower == "cdu920s")
        return std::make_unique<CSonyRecorder>(SonyModel::Cdu920);
    if (lower == "cdu924s")
        return std::make_unique<CSonyRecorder>(SonyModel::Cdu924);
    if (lower == "cdu926s")
        return std::make_unique<CSonyRecorder>(SonyModel::Cdu926);
    if (lower == "optima1300")
        return std::make_unique<CSonyRecorder>(SonyModel::Optima1300);
    return nullptr;
}

bool CSonyRecorder::IsDataWrite(BYTE opcode) const {
    return opcode == kOpWrite;
}

std::uint32_t CSonyRecorder::DataWriteBlocks(std::span<const BYTE> cdb) const {
    std::uint32_t bytes = 0;
    if (!ReadBE24(cdb, kCdbLength, bytes))
        return 0;
    unsigned blockBytes = m_open.blockBytes;
    if (m_sao.active) {
        auto it = std::upper_bound(m_sao.areaStart.begin(), m_sao.areaStart.end(), m_sao.next);
        blockBytes = it == m_sao.areaStart.begin()
                         ? 0
                         : m_sao.areas[std::size_t(it - m_sao.areaStart.begin()) - 1].blockBytes;
    }
    return blockBytes == 0 ? 0 : bytes / blockBytes;
}

void CSonyRecorder::OnReset() {
    CVendorRecorder::OnReset();
    m_open = {};
}

int CSonyRecorder::NextTrackNumber() const {
    const auto& tracks = m_disc->Tracks();
    return tracks.empty() ? 1 : tracks.back().number + 1;
}

// ---------------------------------------------------------------------------------------------
// Mode pages

bool CSonyRecorder::PageHasDescriptor(BYTE page) const {
    return page != kPageWrite;
}

bool CSonyRecorder::TakeDescriptor(CScsiTask& task, BYTE density, unsigned blockLength) {
    bool known = blockLength == 2048 || blockLength == 2056 || blockLength == 2336 ||
                 blockLength == 2340 || blockLength == 2352 ||
                 (blockLength == 2368 && !TakesDiscAtOnce());
    if (density != 0 || !known) {
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return false;
    }
    return true;
}

std::vector<BYTE> CSonyRecorder::TrackPage(int number) const {
    std::vector<BYTE> page(kTrackPageBytes, 0);
    page[0] = kPageTrack;
    page[kPageLength] = BYTE(kTrackPageBytes - 2);
    page[kTrackNumber] = BYTE(number);
    if (const CCdTrack* track = m_disc->Track(number)) {
        bool data = track->control & 0x04;
        page[kTrackForm] = BYTE((data ? (track->dataMode == 1 ? kFormMode1 : kFormMode2Xa)
                                 : (track->control & 1) ? kFormAudioPreEmphasis
                                                        : kFormAudio) |
                                ((track->control & 0x02) ? kFormCopyPermitted : 0));
        page[kTrackStatus] = track->complete ? kStatusWritten : kStatusWritable;
        PutPage32(page, kTrackPregap, std::uint32_t(track->start - track->pregapStart));
        PutBinaryMsf(page, kTrackStart, track->start);
        PutBinaryMsf(page, kTrackEnd, track->End());
        return page;
    }
    if (number != NextTrackNumber())
        return page;
    int start = TrackAtOnceStart(m_nextPregap);
    page[kTrackForm] = m_nextForm;
    page[kTrackIsNext] = 1;
    page[kTrackStatus] = start >= 0 ? kStatusWritable : kStatusNone;
    PutPage32(page, kTrackPregap, std::uint32_t(m_nextPregap));
    if (start >= 0) {
        PutPage32(page, kTrackNextWritable, std::uint32_t(start));
        PutBinaryMsf(page, kTrackStart, start);
    }
    return page;
}

bool CSonyRecorder::CurrentPage(BYTE page, std::vector<BYTE>& out) {
    switch (page) {
    case kPageDisc: {
        out.assign(kDiscPageBytes, 0);
        out[0] = kPageDisc;
        out[kPageLength] = BYTE(kDiscPageBytes - 2);
        out[kDiscValid] = 1;
        out[kDiscSessionFormat] = m_sessionFormat;
        out[kDiscNextTrack] = BYTE(NextTrackNumber());
        PutBinaryMsf(out, kDiscCapacity, m_disc->Capacity());
        out[kDiscFlags] = BYTE((m_disc->Sessions().size() > 1 ? kDiscMultiSession : 0) |
                               (m_disc->Tracks().empty() ? 0 : kDiscHasTracks) |
                               (m_disc->Finalized() ? kDiscClosed : 0));
        out[kDiscFirstTrack] = 1;
        out[kDiscSelectedTrack] = BYTE(m_selected);
        return true;
    }
    case kPageTrack:
        out = TrackPage(m_selected);
        return true;
    case kPageWrite:
        out.assign(kWritePageBytes, 0);
        out[0] = kPageWrite;
        out[kPageLength] = BYTE(kWritePageBytes - 2);
        out[kWriteFlags] = m_writeFlags;
        out[kWriteMethod] = m_writeMethod;
        return true;
    case kPageSpeed:
        out.assign(kSpeedPageBytes, 0);
        out[0] = kPageSpeed;
        out[kPageLength] = BYTE(kSpeedPageBytes - 2);
        out[kSpeedCode] = m_speedCode;
        return true;
    case kPageCaching:
        out.assign(kCachingPageBytes, 0);
        out[0] = kPageCaching;
        out[kPageLength] = BYTE(kCachingPageBytes - 2);
        out[kCacheFlags] = m_cache;
        return true;
    default:
        return CVendorRecorder::CurrentPage(page, out);
    }
}

bool CSonyRecorder::TakePage(CScsiTask& task, std::span<const BYTE> page) {
    BYTE code = BYTE(page[0] & kPageCodeMask);
    std::vector<BYTE> current;
    CurrentPage(code, current);
    auto bad = [&task]() {
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return false;
    };
    // The bytes the host may change; every other byte must be as the drive gave it.
    auto othersKept = [&](std::initializer_list<std::size_t> changeable) {
        for (std::size_t k = 2; k < page.size(); ++k)
            if (std::find(changeable.begin(), changeable.end(), k) == changeable.end() &&
                page[k] != current[k])
                return false;
        return true;
    };
    switch (code) {
    case kPageDisc: {
        int selected = page[kDiscSelectedTrack];
        BYTE format = page[kDiscSessionFormat];
        if (!othersKept({kDiscValid, kDiscSessionFormat, kDiscSelectedTrack}) ||
            (format != 0x00 && format != 0x10 && format != 0x20) || selected < 1 ||
            selected > NextTrackNumber())
            return bad();
        m_sessionFormat = format;
        m_selected = selected;
        return true;
    }
    case kPageTrack: {
        std::uint32_t pregap = 0;
        BYTE form = BYTE(page[kTrackForm] & kFormMask);
        if (m_selected != NextTrackNumber() || current[kTrackStatus] != kStatusWritable ||
            !othersKept({kTrackForm, kTrackIsNext, kTrackPregap, kTrackPregap + 1, kTrackPregap + 2,
                         kTrackPregap + 3}) ||
            page[kTrackIsNext] != 0 || !IsTrackForm(form) ||
            (page[kTrackForm] & kFormFlagsMask) == kFormFlagsMask ||
            !ReadBE32(page, kTrackPregap, pregap))
            return bad();
        // The pregap: two seconds where the drive has no other, for the first track of a
        // session, and before or after data.
        const auto& tracks = m_disc->Tracks();
        const CCdSession* open = m_disc->Sessions().empty() || m_disc->Sessions().back().closed
                                     ? nullptr
                                     : &m_disc->Sessions().back();
        bool first = !open || tracks.empty();
        bool nearData = !IsAudioForm(form) || (!first && (tracks.back().control & 0x04));
        if (pregap > std::uint32_t(kLongestPregap) ||
            ((TakesDiscAtOnce() || first) && pregap != std::uint32_t(kDefaultPregap)) ||
            (nearData && pregap < std::uint32_t(kDefaultPregap)))
            return bad();
        m_nextForm = page[kTrackForm];
        m_nextPregap = int(pregap);
        m_nextFormWritten = true;
        return true;
    }
    case kPageWrite: {
        BYTE flags = page[kWriteFlags];
        BYTE method = page[kWriteMethod];
        if (!othersKept({kWriteFlags, kWriteMethod}) ||
            (flags & ~kWriteTest) != (m_writeFlags & ~kWriteTest) ||
            (method != kMethodTrackAtOnce && method != kMethodDiscAtOnce) ||
            (method == kMethodDiscAtOnce && !TakesDiscAtOnce()))
            return bad();
        if (TrackOpen() || m_sao.active) {
            task.CheckCondition(kIllegalCommandSequenceError);
            return false;
        }
        m_writeFlags = flags;
        m_writeMethod = method;
        SetTestWrite(flags & kWriteTest);
        return true;
    }
    case kPageSpeed: {
        BYTE speed = page[kSpeedCode];
        bool known = speed == kSpeedSingle || speed == kSpeedDouble || speed == kSpeedFastest ||
                     (speed == kSpeedQuadruple && m_model != SonyModel::Cdu920);
        if (!othersKept({kSpeedCode}) || !known)
            return bad();
        m_speedCode = speed;
        return true;
    }
    case kPageCaching:
        if (!othersKept({kCacheFlags}) ||
            (page[kCacheFlags] & ~(kWriteCacheEnable | kReadCacheDisable)))
            return bad();
        m_cache = page[kCacheFlags];
        return true;
    default:
        return CVendorRecorder::TakePage(task, page);
    }
}

// ---------------------------------------------------------------------------------------------
// Track-at-once

void CSonyRecorder::StartTrack(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {}) || !Writable(task))
        return;
    if (TrackOpen() || m_sao.active || m_writeMethod != kMethodTrackAtOnce ||
        m_selected != NextTrackNumber()) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    BYTE form = BYTE(m_nextForm & 0x3F);
    unsigned length = DescriptorBlockLength();
    if (!FormTakes(form, length)) {
        task.CheckCondition(kIllegalModeForTrack);
        return;
    }
    int start = TrackAtOnceStart(m_nextPregap);
    if (start < 0) {
        task.CheckCondition(kIllegalEndOfUserArea);
        return;
    }
    bool test = m_writeFlags & kWriteTest;
    m_open = {true, test, NextTrackNumber(), length};
    if (!test) {
        bool audio = IsAudioForm(form);
        BYTE control =
            BYTE((audio ? (form == 0x02 ? 0x01 : 0) : 0x04) | ((m_nextForm & 0x80) ? 0x02 : 0));
        CdBlockForm kept = audio            ? CdBlockForm::Raw
                           : length == 2352 ? CdBlockForm::Raw
                           : form == 0x10   ? CdBlockForm::Mode1
                                            : CdBlockForm::Mode2;
        int dataMode = audio ? 0 : form == 0x10 ? 1 : 2;
        CCdTrack& track = AddTrack(m_disc->Tracks().empty() ? -kMsfOffset : start - m_nextPregap,
                                   start, control, kept, dataMode, m_sessionFormat);
        track.isrc = m_isrc;
    }
    m_isrc.clear();
    // The next track's page starts from the drive's values again.
    m_nextPregap = kDefaultPregap;
    m_nextFormWritten = false;
    m_selected = m_open.number + (test ? 0 : 1);
}

void CSonyRecorder::Write(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kCdbLength, kCdbLength + 1, kCdbLength + 2}) || !Writable(task))
        return;
    std::uint32_t bytes = task.CdbBE24(kCdbLength);
    if (m_sao.active) {
        if (bytes == 0)
            return;
        auto it = std::upper_bound(m_sao.areaStart.begin(), m_sao.areaStart.end(), m_sao.next);
        if (it == m_sao.areaStart.begin() || m_sao.next >= m_sao.end) {
            task.CheckCondition(kIllegalEndOfUserArea);
            return;
        }
        unsigned blockBytes = m_sao.areas[std::size_t(it - m_sao.areaStart.begin()) - 1].blockBytes;
        if (bytes % blockBytes != 0) {
            task.CheckCondition(kIllegalInvalidFieldInCdb);
            return;
        }
        WriteSao(task, 0, bytes / blockBytes);
        if (task.Failed() || m_sao.next < m_sao.end)
            return;
        // The last block of the disc: the drive writes the lead-out and closes the disc.
        if (!m_daoTest) {
            if (!m_sao.catalog.empty())
                m_disc->Catalog() = m_sao.catalog;
            CloseSession(m_sao.end, m_disc->OpenSession() ? m_disc->OpenSession()->format : 0,
                         true);
        }
        m_sao = SaoLayout{};
        BecomeBusy();
        return;
    }
    if (!TrackOpen()) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (bytes == 0)
        return;
    if (bytes % m_open.blockBytes != 0) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    int blocks = int(bytes / m_open.blockBytes);
    CCdTrack* track = m_open.test ? nullptr : &m_disc->Tracks().back();
    if (track && std::int64_t(track->End()) + blocks > m_disc->Capacity()) {
        task.CheckCondition(kIllegalEndOfUserArea);
        return;
    }
    std::span<const BYTE> data;
    if (!task.TakeDataOut(bytes, data))
        return;
    TakeBlocks(track, data, m_open.blockBytes, blocks);
}

void CSonyRecorder::CloseTrack(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kCdbTrack}) || !MediumReady(task))
        return;
    if (!TrackOpen()) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (task.CdbByte(kCdbTrack) != m_open.number) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    DrainBuffer();
    if (!m_open.test) {
        auto& tracks = m_disc->Tracks();
        CCdTrack& track = tracks.back();
        if (track.length == 0) {
            // Nothing was written: the drive keeps no track (nor a session for it alone).
            int session = track.session;
            tracks.pop_back();
            if (tracks.empty() || tracks.back().session != session)
                m_disc->Sessions().pop_back();
        } else {
            track.complete = true;
            track.damaged = task.Opcode() == kOpCloseAfterUnderrun;
        }
    }
    m_open = {};
    m_selected = NextTrackNumber();
    BecomeBusy();
}

void CSonyRecorder::Fixation(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kCdbCloseDisc}) || !Writable(task))
        return;
    BYTE close = task.CdbByte(kCdbCloseDisc);
    if (close > 1) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (TrackOpen() || m_sao.active) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (m_writeFlags & kWriteTest)
        return; // a simulation wrote nothing to close
    const CCdSession* session = m_disc->OpenSession();
    if (!session || m_disc->Tracks().empty()) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (!m_catalog.empty() && m_disc->Catalog().empty())
        m_disc->Catalog() = m_catalog;
    CloseSession(m_disc->Tracks().back().End() + kRunOut, m_sessionFormat, close == 1);
    m_selected = NextTrackNumber();
    BecomeBusy();
}

// ---------------------------------------------------------------------------------------------
// Catalog number and ISRC

std::vector<BYTE> CSonyRecorder::CodesData() const {
    std::vector<BYTE> data(kCodesBytes, 0);
    if (!m_catalog.empty()) {
        data[kCodesCatalogValid] = kCodeValid;
        std::copy(m_catalog.begin(), m_catalog.end(), data.begin() + kCodesCatalog);
    }
    if (!m_isrc.empty()) {
        data[kCodesIsrcValid] = kCodeValid;
        std::copy(m_isrc.begin(), m_isrc.end(), data.begin() + kCodesIsrc);
    }
    return data;
}

void CSonyRecorder::ReadCodes(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kCdbCodesLength, kCdbCodesLength + 1}))
        return;
    if (task.CdbBE16(kCdbCodesLength) != kCodesBytes) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (!MediumReady(task))
        return;
    Answer(task, CodesData(), kCodesBytes);
}

void CSonyRecorder::WriteCodes(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kCdbCodesLength, kCdbCodesLength + 1}))
        return;
    if (task.CdbBE16(kCdbCodesLength) != kCodesBytes) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::span<const BYTE> data;
    if (!task.TakeDataOut(kCodesBytes, data) || !MediumReady(task))
        return;
    if (TrackOpen()) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    std::vector<BYTE> current = CodesData();
    bool ok = data[kCodesCatalogValid] == 0 || data[kCodesCatalogValid] == kCodeValid;
    ok = ok && (data[kCodesIsrcValid] == 0 || data[kCodesIsrcValid] == kCodeValid);
    std::string catalog, isrc;
    bool catalogValid = data[kCodesCatalogValid] == kCodeValid;
    bool isrcValid = data[kCodesIsrcValid] == kCodeValid;
    for (std::size_t k = 0; k < kCodesBytes && ok; ++k) {
        bool inCatalog = k > kCodesCatalogValid && k <= kCodesCatalogValid + 13;
        bool inIsrc = k > kCodesIsrcValid && k <= kCodesIsrcValid + 12;
        if (inCatalog && catalogValid) {
            ok = data[k] >= '0' && data[k] <= '9';
            catalog.push_back(char(data[k]));
        } else if (inIsrc && isrcValid) {
            ok = IsIsrcCharacter(data[k]);
            isrc.push_back(char(data[k]));
        } else if (inIsrc) {
            ok = data[k] == 0; // no ISRC: the whole field is cleared
        } else if (k != kCodesCatalogValid && k != kCodesIsrcValid) {
            ok = data[k] == current[k]; // as the drive gave them
        }
    }
    if (!ok) {
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return;
    }
    if (!catalog.empty())
        m_catalog = catalog;
    m_isrc = isrc;
}

// ---------------------------------------------------------------------------------------------
// Disc-at-once

void CSonyRecorder::ParameterList(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {kCdbLength, kCdbLength + 1, kCdbLength + 2}))
        return;
    std::uint32_t length = task.CdbBE24(kCdbLength);
    if (length > kParameterListMost) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::span<const BYTE> list;
    if (!task.TakeDataOut(length, list) || !Writable(task))
        return;
    if (TrackOpen() || m_sao.active || m_writeMethod != kMethodDiscAtOnce) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (length == 0 || length % 8 != 0) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    auto bad = [&task]() { task.CheckCondition(kIllegalInvalidFieldInParameters); };

    // The position entries: a lead-in, the tracks' indices, a lead-out.
    struct Entry {
        BYTE ctlAdr;
        int track;
        int index;
        BYTE form;
        int lba;
    };
    std::vector<Entry> entries;
    std::size_t at = 0;
    int sessionFormat = 0;
    bool leadingEntry = false;
    for (; at + kListEntryBytes <= length && (list[at] & 0x0F) == 0x01; at += kListEntryBytes) {
        std::span<const BYTE> e = list.subspan(at, kListEntryBytes);
        BYTE trackByte = e[kListTrack];
        int track = trackByte == 0xAA ? 0xAA : IsBcd(trackByte) ? int(FromBcd(trackByte)) : -1;
        if (track < 0 || !IsBcd(e[kListIndex]) || e[kListForm + 1] != 0) {
            bad();
            return;
        }
        Entry entry{e[kListControl], track, int(FromBcd(e[kListIndex])), e[kListForm], 0};
        ListForm form;
        if (track == 0) {
            // The lead-in: its seconds carry the session format.
            bool allZero = std::all_of(e.begin() + 1, e.end(), [](BYTE b) { return b == 0; });
            BYTE format = e[kListSessionFormat];
            if (!entries.empty() || e[kListMsf] != 0 || e[kListMsf + 2] != 0 ||
                (format != 0x00 && format != 0x10 && format != 0x20) ||
                (!allZero && !ListFormOf(e[kListForm], form))) {
                bad();
                return;
            }
            leadingEntry = allZero && e[kListControl] == kListLeading;
            sessionFormat = format;
            entry.lba = -kMsfOffset;
        } else {
            Msf msf;
            if (!ReadBcdMsf(e, kListMsf, msf) || msf.second > 59 ||
                msf.frame >= unsigned(kBlocksPerSecond) || !ListFormOf(e[kListForm], form)) {
                bad();
                return;
            }
            entry.lba = int(MsfToBlocks(msf)) - kMsfOffset;
        }
        entries.push_back(entry);
    }
    if (entries.size() < 3 || entries.front().track != 0 || entries.back().track != 0xAA) {
        bad();
        return;
    }
    const int sessionStart =
        m_disc->IsBlank() ? -kMsfOffset : m_disc->NextSessionStart() - kMsfOffset;
    const Entry& leadIn = entries.front();
    const Entry& leadOut = entries.back();
    const Entry& firstTrack = entries[1];
    const Entry& lastTrack = entries[entries.size() - 2];
    // The first track's pregap is in the list, or (index 1 first) the drive makes it.
    bool pregapListed = firstTrack.index == 0;
    if (firstTrack.track != 1 ||
        firstTrack.lba != (pregapListed ? sessionStart : sessionStart + kDefaultPregap) ||
        leadOut.lba <= lastTrack.lba || leadOut.lba > m_disc->Capacity() ||
        leadOut.form != lastTrack.form ||
        (!leadingEntry && (leadIn.form != firstTrack.form ||
                           (leadIn.ctlAdr & 0x20) != (firstTrack.ctlAdr & 0x20)))) {
        bad();
        return;
    }
    // Tracks counting up one by one, each with its own form throughout and an index 1, indices
    // counting up, addresses rising; the first pregap lasts two seconds at least.
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        const Entry& e = entries[i];
        const Entry& before = entries[i - 1];
        bool audio = e.form <= 0x01;
        bool dataControl = e.ctlAdr & 0x40;
        if (e.track < 1 || e.track > 99 || audio == dataControl) {
            bad();
            return;
        }
        if (i > 1 && e.lba <= before.lba) {
            bad();
            return;
        }
        if (i > 1 && e.track == before.track) {
            if (e.index != before.index + 1 || e.form != before.form || e.ctlAdr != before.ctlAdr) {
                bad();
                return;
            }
        } else if ((i > 1 && (e.track != before.track + 1 || before.index == 0)) || e.index > 1) {
            bad();
            return;
        }
        if (e.index == 1 && e.track == 1 && e.lba - sessionStart < kDefaultPregap) {
            bad();
            return;
        }
    }
    if (lastTrack.index == 0) {
        bad();
        return;
    }
    // Catalog number, ISRCs, and the closing block.
    std::string catalog;
    if (at + kListEntryBytes <= length && list[at] == kListCatalog) {
        if (!BcdDigits(list.subspan(at + kListCatalogDigits, 7), 13, catalog)) {
            bad();
            return;
        }
        at += kListEntryBytes;
    }
    std::vector<std::string> isrcs(100);
    while (at + kListIsrcBytes <= length && list[at] == kListIsrc) {
        std::span<const BYTE> b = list.subspan(at, kListIsrcBytes);
        int track = IsBcd(b[kListIsrcTrack]) ? int(FromBcd(b[kListIsrcTrack])) : 0;
        std::string digits;
        auto characters = b.begin() + kListIsrcCharacters;
        if (track < firstTrack.track || track > lastTrack.track || b[kListIsrcTrack + 1] != 0 ||
            b[kListIsrcSecond] != kListIsrc ||
            b[kListIsrcSecond + kListIsrcTrack] != b[kListIsrcTrack] ||
            b[kListIsrcSecond + 2] != 0 || b[kListIsrcSecond + 3] != 0 ||
            !std::all_of(characters, characters + 5, IsIsrcCharacter) ||
            !BcdDigits(b.subspan(kListIsrcDigits, 4), 7, digits) ||
            !isrcs[std::size_t(track)].empty()) {
            bad();
            return;
        }
        isrcs[std::size_t(track)] = std::string(characters, characters + 5) + digits;
        at += kListIsrcBytes;
    }
    const std::size_t spaces = at + kListEntryBytes;
    const std::size_t dateAt = spaces + kListClosingSpaces;
    if (at + kListClosingBytes > length ||
        !std::equal(std::begin(kListClosingHead), std::end(kListClosingHead),
                    list.begin() + std::ptrdiff_t(at)) ||
        !std::all_of(list.begin() + std::ptrdiff_t(spaces), list.begin() + std::ptrdiff_t(dateAt),
                     [](BYTE b) { return b == ' '; })) {
        bad();
        return;
    }
    std::span<const BYTE> date = list.subspan(dateAt, kListDateBytes);
    if (!std::all_of(date.begin(), date.end(), [](BYTE b) { return b >= '0' && b <= '9'; })) {
        bad();
        return;
    }
    int month = (date[4] - '0') * 10 + (date[5] - '0');
    int day = (date[6] - '0') * 10 + (date[7] - '0');
    at += kListClosingBytes;
    if (month < 1 || month > 12 || day < 1 || day > 31 ||
        !std::all_of(list.begin() + std::ptrdiff_t(at), list.end(),
                     [](BYTE b) { return b == 0; })) {
        bad();
        return;
    }

    // The layout: the tracks, and one area per entry, whose blocks the host sends in full.
    bool test = m_writeFlags & kWriteTest;
    SaoLayout layout;
    layout.active = true;
    layout.vendor = true;
    layout.end = leadOut.lba;
    layout.next = firstTrack.lba;
    layout.catalog = catalog;
    std::size_t firstNew = m_disc->Tracks().size();
    std::vector<CCdTrack> tracks;
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        const Entry& e = entries[i];
        ListForm form;
        ListFormOf(e.form, form);
        if (tracks.empty() || tracks.back().number != e.track) {
            CCdTrack track;
            track.number = e.track;
            track.control = BYTE(e.ctlAdr >> 4);
            track.form = form.form;
            track.dataMode = form.dataMode;
            track.pregapStart = track.dataStart = track.start = e.lba;
            track.isrc = isrcs[std::size_t(e.track)];
            tracks.push_back(track);
        }
        CCdTrack& track = tracks.back();
        if (e.index == 1)
            track.start = e.lba;
        else if (e.index > 1)
            track.indexStarts.push_back(e.lba);
        track.length = entries[i + 1].lba - track.start;
        layout.areaStart.push_back(e.lba);
        layout.areas.push_back({int(firstNew + tracks.size() - 1), form.bytes});
    }
    if (!test) {
        for (CCdTrack& track : tracks) {
            AddTrack(track.pregapStart, track.start, track.control, track.form, track.dataMode,
                     sessionFormat);
            CCdTrack& added = m_disc->Tracks().back();
            added.number = track.number;
            added.indexStarts = track.indexStarts;
            added.isrc = track.isrc;
            added.dataStart = track.pregapStart;
            added.length = track.length;
            if (track.number == 1 && !pregapListed) {
                added.pregapStart = sessionStart;
                added.dataStart = track.start;
            }
        }
    }
    m_sao = std::move(layout);
    m_daoTest = test;
    m_lastList.assign(list.begin(), list.end());
}

void CSonyRecorder::AbortDiscAtOnce(CScsiTask& task) {
    if (!OnlyNamedBytes(task, {}) || !MediumReady(task))
        return;
    if (!m_sao.active) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    if (!m_daoTest) {
        CCdSession* session = m_disc->OpenSession();
        if (session) {
            int number = session->number;
            auto& tracks = m_disc->Tracks();
            std::erase_if(tracks, [number](const CCdTrack& t) { return t.session == number; });
            m_disc->Sessions().pop_back();
        }
    }
    m_sao = SaoLayout{};
}

} // namespace aspi
