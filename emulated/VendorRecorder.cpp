#include "emulated/VendorRecorder.h"

#include "formats/Bytes.h"
#include "formats/mmc/MmcOpcodes.h"
#include "formats/mmc/ModePages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace aspi {

using namespace mmc;

namespace {

constexpr BYTE kModeSelectPageFormat = 0x10;
constexpr BYTE kModeSelectSavePages = 0x01;
constexpr BYTE kModeSenseDbd = 0x08;
// The run-out that ends a track-at-once track.
constexpr int kVendorRunOutBlocks = 2;

std::uint32_t Fnv1a(std::span<const BYTE> bytes) {
    std::uint32_t hash = 0x811C9DC5u;
    for (BYTE b : bytes)
        hash = (hash ^ b) * 0x01000193u;
    return hash;
}

void AppendHex(std::string& out, const std::vector<BYTE>& bytes) {
    char two[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        if (i)
            out += ' ';
        out += two;
    }
}

} // namespace

CVendorRecorder::CVendorRecorder(BYTE peripheralType, const std::string& vendor,
                                 const std::string& product) {
    SetPeripheralType(peripheralType);
    SetIdentity(vendor, product, "1.0");
    // The families' drives write the lead-in and lead-out themselves and take data unscrambled.
    m_hostSendsLeadIn = false;
    m_scrambledData = false;
    // SCSI-2 drives, with the SCSI-2 form of the INQUIRY data.
    SetInquiryVersion(0x02, 0x02);
    // The drives of a family run at their own speeds; the buffer does not hold a run back.
    SetRealTime(false);
    for (BYTE opcode :
         {kOpModeSense10, kOpModeSelect10, kOpWrite10, kOpWrite12, kOpSendCueSheet,
          kOpCloseTrackSession, kOpBlank, kOpReadDiscInfo, kOpReadTrackInfo, kOpReadBufferCapacity,
          kOpSetCdSpeed, kOpSynchronizeCache, kOpVendorCue, kOpVendorDaoValues})
        Off(opcode);
    On(kOpModeSense6, &CVendorRecorder::ModeSense6);
    On(kOpModeSelect6, &CVendorRecorder::ModeSelect6);
}

CVendorRecorder::~CVendorRecorder() {
    SaveNow();
}

bool CVendorRecorder::SaveNow() {
    bool saved = CMmcRecorder::SaveNow();
    std::string path;
    path.swap(m_logPath);
    if (path.empty())
        return saved;
    std::ofstream file(path, std::ios::trunc);
    file << CommandLogText();
    if (!file.flush()) {
        std::fprintf(stderr, "virtual recorder: %s could not be written\n", path.c_str());
        return false;
    }
    return saved;
}

// ---------------------------------------------------------------------------------------------
// The command log and the imposed conditions

std::vector<CVendorCommand> CVendorRecorder::CommandLog() const {
    std::lock_guard<std::mutex> guard(m_logLock);
    return {m_log.begin(), m_log.end()};
}

void CVendorRecorder::ClearCommandLog() {
    std::lock_guard<std::mutex> guard(m_logLock);
    m_log.clear();
}

std::string CVendorRecorder::CommandLogText() const {
    return FormatCommandLog(CommandLog());
}

std::string CVendorRecorder::FormatCommandLog(const std::vector<CVendorCommand>& log) const {
    std::string text;
    for (const CVendorCommand& command : log) {
        AppendHex(text, command.cdb);
        if (command.dataBytes != 0) {
            text += " > ";
            if (!command.cdb.empty() && IsDataWrite(command.cdb[0])) {
                char line[64];
                std::snprintf(line, sizeof line, "data %zu bytes fnv1a %08X", command.dataBytes,
                              command.dataHash);
                text += line;
            } else {
                AppendHex(text, command.dataOut);
            }
        }
        if (command.status == STATUS_CHKCOND) {
            char sense[16];
            std::snprintf(sense, sizeof sense, " = %02X/%02X/%02X", command.sense.key,
                          command.sense.asc, command.sense.ascq);
            text += sense;
        }
        text += '\n';
    }
    return text;
}

void CVendorRecorder::InjectSense(const CInjectedSense& injected) {
    std::lock_guard<std::mutex> guard(m_logLock);
    m_injected.push_back(injected);
}

bool CVendorRecorder::Intercept(CScsiTask& task) {
    BYTE opcode = task.Opcode();
    if (opcode == kOpInquiry || opcode == kOpRequestSense)
        return false;
    if (m_neverReady) {
        task.CheckCondition(kNotReadyBecomingReady);
        return true;
    }
    std::lock_guard<std::mutex> guard(m_logLock);
    if (m_busyLeft > 0) {
        --m_busyLeft;
        task.CheckCondition(kNotReadyLongWriteInProgress);
        return true;
    }
    for (auto it = m_injected.begin(); it != m_injected.end(); ++it) {
        if (it->opcode >= 0 && it->opcode != opcode)
            continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        task.CheckCondition(it->sense);
        if (it->count > 0 && --it->count == 0)
            m_injected.erase(it);
        return true;
    }
    return false;
}

void CVendorRecorder::Completed(const CScsiTask& task) {
    CVendorCommand command;
    command.cdb.assign(task.Cdb().begin(), task.Cdb().end());
    std::span<const BYTE> data = task.OfferedDataOut();
    command.dataBytes = data.size();
    command.dataHash = Fnv1a(data);
    if (command.cdb.empty() || !IsDataWrite(command.cdb[0]))
        command.dataOut.assign(data.begin(), data.end());
    command.status = task.Status();
    if (task.Status() == STATUS_CHKCOND)
        command.sense = {BYTE(task.Sense()[kSenseKeyByte] & kSenseKeyMask), task.Sense()[kSenseAsc],
                         task.Sense()[kSenseAscq]};
    std::lock_guard<std::mutex> guard(m_logLock);
    if (m_log.size() == kCommandLogLength)
        m_log.pop_front();
    m_log.push_back(std::move(command));
}

// ---------------------------------------------------------------------------------------------
// Mode pages

bool CVendorRecorder::CurrentPage(BYTE page, std::vector<BYTE>& out) {
    if (page != kPageErrorRecovery)
        return false;
    // The error recovery page of SCSI-2: read retry count 5.
    out = {kPageErrorRecovery, 0x06, 0x00, 0x05, 0, 0, 0, 0};
    return true;
}

bool CVendorRecorder::TakePage(CScsiTask& task, std::span<const BYTE> page) {
    std::vector<BYTE> current;
    if (!CurrentPage(BYTE(page[0] & kPageCodeMask), current) ||
        !std::equal(page.begin() + 2, page.end(), current.begin() + 2)) {
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return false;
    }
    return true;
}

bool CVendorRecorder::TakeDescriptor(CScsiTask& task, BYTE density, unsigned blockLength) {
    if (density != 0 || blockLength != 2048) {
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return false;
    }
    return true;
}

void CVendorRecorder::ModeSense6(CScsiTask& task) {
    BYTE control = BYTE(task.CdbByte(2) >> kPageControlShift);
    BYTE page = BYTE(task.CdbByte(2) & kPageCodeMask);
    if ((task.CdbByte(1) & ~kModeSenseDbd) || task.CdbByte(3) || task.CdbByte(5)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (control == kPcSaved) {
        task.CheckCondition(kIllegalSavingNotSupported);
        return;
    }
    if (!MediumReady(task))
        return;
    std::vector<BYTE> pages;
    bool descriptor = !(task.CdbByte(1) & kModeSenseDbd);
    auto append = [&](BYTE code) {
        std::vector<BYTE> bytes;
        if (!CurrentPage(code, bytes) || bytes.size() < 2)
            return false;
        // Every field a page has can be changed (the drive checks what it is given).
        if (control == kPcChangeable)
            std::fill(bytes.begin() + 2, bytes.end(), BYTE{0xFF});
        pages.insert(pages.end(), bytes.begin(), bytes.end());
        return true;
    };
    bool found = false;
    if (page == kPageAll) {
        for (BYTE code = 0; code < kPageAll; ++code)
            found = append(code) || found;
    } else {
        found = append(page);
        descriptor = descriptor && PageHasDescriptor(page);
    }
    if (!found) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::vector<BYTE> data(kModeHeader6Bytes, 0);
    data[kHeader6MediumType] = MediumTypeByte();
    if (descriptor) {
        data[kHeader6DescriptorLength] = kBlockDescriptorBytes;
        std::array<BYTE, kBlockDescriptorBytes> block{};
        block[kDescriptorDensity] = m_density;
        if (!PutBE24(block, kDescriptorBlockLength, m_blockLength)) {
            task.CheckCondition(kHardwareInternalTargetFailure);
            return;
        }
        data.insert(data.end(), block.begin(), block.end());
    }
    data.insert(data.end(), pages.begin(), pages.end());
    if (data.size() > 0x100) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    data[kHeader6DataLength] = BYTE(data.size() - 1);
    Answer(task, data, task.CdbByte(4));
}

void CVendorRecorder::ModeSelect6(CScsiTask& task) {
    if ((task.CdbByte(1) & ~(kModeSelectPageFormat | kModeSelectSavePages)) || task.CdbByte(2) ||
        task.CdbByte(3) || task.CdbByte(5) || (task.CdbByte(1) & kModeSelectSavePages)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    ModeSelect(task);
}

void CVendorRecorder::ModeSelect(CScsiTask& task) {
    std::size_t length = task.CdbByte(4);
    std::span<const BYTE> data;
    if (!task.TakeDataOut(length, data) || length == 0 || !MediumReady(task))
        return;
    if (length < kModeHeader6Bytes) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    // The mode data length is reserved in MODE SELECT.
    std::size_t descriptorBytes = data[kHeader6DescriptorLength];
    if (data[kHeader6DataLength] != 0 ||
        (descriptorBytes != 0 && descriptorBytes != kBlockDescriptorBytes)) {
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return;
    }
    if (kModeHeader6Bytes + descriptorBytes > length) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    BYTE density = m_density;
    unsigned blockLength = m_blockLength;
    if (descriptorBytes) {
        std::span<const BYTE> block = data.subspan(kModeHeader6Bytes, kBlockDescriptorBytes);
        std::uint32_t value = 0;
        if (!ReadBE24(block, kDescriptorBlockLength, value) ||
            !TakeDescriptor(task, block[0], value))
            return;
        density = block[kDescriptorDensity];
        blockLength = value;
    }
    // The block descriptor holds before the pages are checked against it.
    BYTE oldDensity = m_density;
    unsigned oldLength = m_blockLength;
    m_density = density;
    m_blockLength = blockLength;
    std::size_t offset = kModeHeader6Bytes + descriptorBytes;
    while (offset < length) {
        std::vector<BYTE> current;
        if (offset + 2 > length || !CurrentPage(BYTE(data[offset] & kPageCodeMask), current)) {
            task.CheckCondition(kIllegalInvalidFieldInParameters);
            break;
        }
        std::size_t pageBytes = std::size_t(data[offset + kPageLength]) + 2;
        if (!PageLengthFits(BYTE(data[offset] & kPageCodeMask), pageBytes, current.size()) ||
            offset + pageBytes > length) {
            task.CheckCondition(kIllegalParameterListLength);
            break;
        }
        if (!TakePage(task, data.subspan(offset, pageBytes)))
            break;
        offset += pageBytes;
    }
    if (task.Failed()) {
        m_density = oldDensity;
        m_blockLength = oldLength;
        return;
    }
    SetBlockDescriptorFields(m_density, m_blockLength);
}

// ---------------------------------------------------------------------------------------------
// Helpers of the families

bool CVendorRecorder::OnlyNamedBytes(CScsiTask& task, std::initializer_list<std::size_t> named) {
    for (std::size_t i = 1; i < task.Cdb().size(); ++i) {
        if (task.Cdb()[i] == 0 || std::find(named.begin(), named.end(), i) != named.end())
            continue;
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return false;
    }
    return true;
}

bool CVendorRecorder::Writable(CScsiTask& task) {
    if (!MediumReady(task))
        return false;
    if (m_disc->Finalized() || m_disc->Medium() == CdMedium::CdRom) {
        task.CheckCondition(kDataProtectWriteProtected);
        return false;
    }
    return true;
}

CCdTrack& CVendorRecorder::AddTrack(int pregapStart, int start, BYTE control, CdBlockForm form,
                                    int dataMode, int sessionFormat) {
    auto& sessions = m_disc->Sessions();
    if (sessions.empty() || sessions.back().closed) {
        CCdSession session;
        session.number = int(sessions.size()) + 1;
        session.format = sessionFormat;
        session.leadOutLength = session.number == 1 ? kFirstLeadOutBlocks : kNextLeadOutBlocks;
        sessions.push_back(session);
    }
    auto& tracks = m_disc->Tracks();
    CCdTrack track;
    track.number = tracks.empty() ? 1 : tracks.back().number + 1;
    track.session = sessions.back().number;
    track.control = control;
    track.form = form;
    track.dataMode = dataMode;
    track.pregapStart = pregapStart;
    track.dataStart = start;
    track.start = start;
    tracks.push_back(std::move(track));
    return tracks.back();
}

int CVendorRecorder::TrackAtOnceStart(int pregap) const {
    if (!m_disc || m_disc->Finalized() || m_disc->Medium() == CdMedium::CdRom)
        return -1;
    const auto& tracks = m_disc->Tracks();
    int start = 0;
    if (!tracks.empty()) {
        const auto& sessions = m_disc->Sessions();
        if (sessions.empty() || sessions.back().closed)
            start = m_disc->NextSessionStart();
        else
            start = tracks.back().End() + kVendorRunOutBlocks + pregap;
    }
    return start < m_disc->Capacity() ? start : -1;
}

void CVendorRecorder::CloseSession(int leadOut, int format, bool finalize) {
    CCdSession* session = m_disc->OpenSession();
    if (!session)
        return;
    for (CCdTrack& track : m_disc->Tracks())
        track.complete = true;
    session->closed = true;
    session->format = format;
    session->leadOutStart = leadOut;
    session->leadOutLength = session->number == 1 ? kFirstLeadOutBlocks : kNextLeadOutBlocks;
    if (finalize || m_disc->NextSessionStart() >= m_disc->Capacity())
        m_disc->SetFinalized(true);
}

bool CVendorRecorder::TakeWriteBlockDescriptor(CScsiTask& task, BYTE density, unsigned length) {
    bool known =
        length == 2048 || length == 2056 || length == 2336 || length == 2340 || length == 2352;
    if (density != 0 || !known) {
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return false;
    }
    return true;
}

void CVendorRecorder::WriteOpenTrack(CScsiTask& task, bool open, bool test, unsigned blockBytes) {
    if (!OnlyNamedBytes(task, {7, 8}) || !Writable(task))
        return;
    if (m_sao.active) {
        Write10(task); // the layout places the blocks
        return;
    }
    if (!open) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    std::uint32_t count = task.CdbBE16(7);
    if (count == 0)
        return;
    CCdTrack* track = test ? nullptr : &m_disc->Tracks().back();
    if (track && std::int64_t(track->End()) + count > m_disc->Capacity()) {
        task.CheckCondition(kIllegalEndOfUserArea);
        return;
    }
    std::span<const BYTE> data;
    if (!task.TakeDataOut(std::size_t(count) * blockBytes, data))
        return;
    TakeBlocks(track, data, blockBytes, int(count));
}

const CCdTrack* CVendorRecorder::EntryTrack(CScsiTask& task, std::size_t entryBytes) {
    if (!OnlyNamedBytes(task, {vendor::kTrackEntryTrack, vendor::kTrackEntryAllocation}))
        return nullptr;
    if (task.CdbByte(vendor::kTrackEntryAllocation) != entryBytes) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return nullptr;
    }
    if (!MediumReady(task))
        return nullptr;
    const CCdTrack* track = m_disc->Track(task.CdbByte(vendor::kTrackEntryTrack));
    if (!track || !track->complete) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return nullptr;
    }
    return track;
}

void CVendorRecorder::TakeCueLayout(CScsiTask& task, bool trackOpen) {
    if (!OnlyNamedBytes(task, {6, 7, 8}))
        return;
    if (trackOpen || m_sao.active) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return;
    }
    WriteVendorCue(task);
}

void CVendorRecorder::DaoValues(CScsiTask& task) {
    if (OnlyNamedBytes(task, {7, 8}))
        ReadDaoValues(task);
}

void CVendorRecorder::DropOpenSession() {
    CCdSession* session = m_disc->OpenSession();
    if (!session)
        return;
    int number = session->number;
    std::erase_if(m_disc->Tracks(), [number](const CCdTrack& t) { return t.session == number; });
    m_disc->Sessions().pop_back();
}

void CVendorRecorder::EndWrittenTrack() {
    auto& tracks = m_disc->Tracks();
    if (tracks.back().length == 0) {
        int session = tracks.back().session;
        tracks.pop_back();
        if (tracks.empty() || tracks.back().session != session)
            m_disc->Sessions().pop_back();
    } else {
        tracks.back().complete = true;
    }
}

bool CVendorRecorder::CloseFixatedSession(CScsiTask& task, BYTE how, bool writing) {
    if (writing) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return false;
    }
    if (TestWrite())
        return false; // a simulation wrote nothing to close
    if (!m_disc->OpenSession() || m_disc->Tracks().empty()) {
        task.CheckCondition(kIllegalCommandSequenceError);
        return false;
    }
    BYTE type = BYTE(how & 0x07);
    int format = type == 4 ? 0x10 : type == 3 ? 0x20 : 0x00;
    CloseSession(m_disc->Tracks().back().End() + kVendorRunOutBlocks, format,
                 how & kFixateClosedDisc);
    return true;
}

bool CVendorRecorder::FixateE9(CScsiTask& task, bool writing) {
    if (!OnlyNamedBytes(task, {vendor::kFixationHow}) || !Writable(task))
        return false;
    BYTE how = task.CdbByte(vendor::kFixationHow);
    BYTE type = BYTE(how & vendor::kFixationTypeMask);
    if ((how & ~(vendor::kFixationFinal | vendor::kFixationTypeMask)) || type < 1 || type > 4) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return false;
    }
    return CloseFixatedSession(task, how, writing);
}

void CVendorRecorder::AnswerNextWritable(CScsiTask& task, int pregap) {
    if (!Writable(task))
        return;
    int next = TrackAtOnceStart(pregap);
    if (next < 0) {
        task.CheckCondition(kDataProtectWriteProtected);
        return;
    }
    std::vector<BYTE> data(vendor::kNextWritableBytes, 0);
    for (std::size_t k = 0; k < 4; ++k)
        data[vendor::kNextWritableAddress + k] = BYTE(std::uint32_t(next) >> (24 - 8 * k));
    Answer(task, data, data.size());
}

bool CVendorRecorder::PageIsrc(std::span<const BYTE> page, std::string& isrc) {
    isrc.clear();
    bool any = false;
    for (std::size_t k = 5; k < 10; ++k) {
        BYTE v = page[k];
        any = any || v != 0;
        if (v <= 9)
            isrc.push_back(char('0' + v));
        else if (v >= 'A' + 16 - 64 && v <= 'Z' + 16 - 64)
            isrc.push_back(char(v - 16 + 64));
        else
            return false;
    }
    for (std::size_t k = 0; k < 8; ++k) {
        BYTE nibble = BYTE((page[10 + k / 2] >> (k % 2 ? 0 : 4)) & 0x0F);
        any = any || nibble != 0;
        if (k == 7 ? nibble != 0 : nibble > 9)
            return false;
        if (k < 7)
            isrc.push_back(char('0' + nibble));
    }
    if (!any)
        isrc.clear();
    return true;
}

std::string CVendorRecorder::LowerName(const std::string& name) {
    std::string lower;
    for (char c : name)
        lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return lower;
}

void CVendorRecorder::QForCdda(const std::array<BYTE, 12>& q, BYTE* out) const {
    std::copy(q.begin(), q.end(), out);
    std::fill(out + q.size(), out + 16, BYTE{0});
}

void CVendorRecorder::ReadCdda(CScsiTask& task) {
    constexpr std::size_t kQBytes = 16, kPwBytes = 96;
    int form = task.CdbByte(10);
    if (!OnlyNamedBytes(task, {2, 3, 4, 5, 6, 7, 8, 9, 10}))
        return;
    if (form > 3) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::uint32_t lba = task.CdbBE32(2);
    std::uint32_t count = task.CdbBE32(6);
    if (!MediumReady(task) || count == 0)
        return;
    std::size_t blockBytes = form == 0   ? kRawBlockBytes
                             : form == 1 ? kRawBlockBytes + kQBytes
                             : form == 2 ? kRawBlockBytes + kPwBytes
                                         : kPwBytes;
    if (!task.FitsDataIn(std::uint64_t(count) * blockBytes))
        return;
    std::vector<BYTE> out;
    out.reserve(std::size_t(count) * blockBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t wide = std::uint64_t(lba) + i;
        int address = int(wide);
        const CCdTrack* track = wide <= 0x7FFFFFFF ? m_disc->TrackAt(address) : nullptr;
        if (!track || address >= track->End()) {
            task.CheckCondition(kIllegalLbaOutOfRange);
            return;
        }
        if (track->control & 0x04) {
            task.CheckCondition(kIllegalModeForTrack);
            return;
        }
        if (m_disc->Unreadable(address)) {
            task.CheckCondition(kMediumUnrecoveredReadError);
            return;
        }
        if (form != 3) {
            std::array<BYTE, kRawBlockBytes> sector{};
            AudioSector(int(lba), address, sector);
            out.insert(out.end(), sector.begin(), sector.end());
        }
        std::array<BYTE, 12> q = m_disc->SubchannelQ(address);
        if (form == 1) {
            BYTE bytes[kQBytes];
            QForCdda(q, bytes);
            out.insert(out.end(), bytes, bytes + kQBytes);
        } else if (form >= 2) {
            // P-W interleaved: Q is bit 6 of each of the 96 bytes.
            for (std::size_t b = 0; b < kPwBytes; ++b)
                out.push_back(BYTE(((q[b / 8] >> (7 - b % 8)) & 1) << 6));
        }
    }
    task.SendData(std::move(out));
}

void CVendorRecorder::TakeBlocks(CCdTrack* track, std::span<const BYTE> data, unsigned blockBytes,
                                 int blocks) {
    BufferBlocks(blocks);
    if (!track)
        return;
    StoreBlocks(*track, data, blockBytes, blocks);
    int stored = int(track->data.size() / CdFormBytes(track->form));
    track->length = std::max(track->dataStart + stored - track->start, 0);
}

bool CVendorRecorder::BlockAccess(std::span<const BYTE> cdb, CBlockAccess& access) const {
    if (cdb.empty() || !IsDataWrite(cdb[0]))
        return CVendorCueRecorder::BlockAccess(cdb, access);
    access.write = true;
    access.count = DataWriteBlocks(cdb);
    access.lba = NextWriteAddress();
    return true;
}

std::uint32_t CVendorRecorder::DataWriteBlocks(std::span<const BYTE> cdb) const {
    std::uint16_t blocks = 0;
    return ReadBE16(cdb, 7, blocks) ? blocks : 0;
}

std::int64_t CVendorRecorder::NextWriteAddress() const {
    if (m_sao.active)
        return m_sao.next;
    if (!m_disc || m_disc->Tracks().empty())
        return -1;
    const CCdTrack& track = m_disc->Tracks().back();
    return track.dataStart + std::int64_t(track.data.size() / CdFormBytes(track.form));
}

std::uint32_t CVendorRecorder::WritableLastBlock() const {
    if (m_disc->Finalized() || m_disc->Capacity() <= 0)
        return CMmcRecorder::LastBlock();
    return std::uint32_t(m_disc->Capacity() - 1);
}

} // namespace aspi
