#include "platform/aspi/virtual/MmcRecorder.h"

#include "codec/SectorCodec.h"
#include "formats/Bytes.h"
#include "platform/aspi/virtual/MmcCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace aspi {

namespace {

// clang-format off
constexpr BYTE kOpRezeroUnit         = 0x01;
constexpr BYTE kOpSeek6              = 0x0B;
constexpr BYTE kOpModeSelect6        = 0x15;
constexpr BYTE kOpReserve6           = 0x16;
constexpr BYTE kOpRelease6           = 0x17;
constexpr BYTE kOpWrite10            = 0x2A;
constexpr BYTE kOpSynchronizeCache   = 0x35;
constexpr BYTE kOpReadSubChannel     = 0x42;
constexpr BYTE kOpReadToc            = 0x43;
constexpr BYTE kOpStopPlayScan       = 0x4E;
constexpr BYTE kOpReadDiscInfo       = 0x51;
constexpr BYTE kOpReadTrackInfo      = 0x52;
constexpr BYTE kOpModeSelect10       = 0x55;
constexpr BYTE kOpCloseTrackSession  = 0x5B;
constexpr BYTE kOpReadBufferCapacity = 0x5C;
constexpr BYTE kOpSendCueSheet       = 0x5D;
constexpr BYTE kOpBlank              = 0xA1;
constexpr BYTE kOpWrite12            = 0xAA;
constexpr BYTE kOpSetCdSpeed         = 0xBB;
constexpr BYTE kOpReadCd             = 0xBE;
constexpr BYTE kOpVendorCue          = 0xED;
constexpr BYTE kOpVendorDaoValues    = 0xEE;

constexpr CSenseTriple kInvalidAddressForWrite   {0x05, 0x21, 0x02};
constexpr CSenseTriple kCommandSequenceError     {0x05, 0x2C, 0x00};
constexpr CSenseTriple kIllegalModeForTrack      {0x05, 0x64, 0x00};
constexpr CSenseTriple kEndOfUserArea            {0x05, 0x63, 0x00};
constexpr CSenseTriple kCannotWriteMedium        {0x05, 0x30, 0x05};
constexpr CSenseTriple kWriteProtected           {0x07, 0x27, 0x00};
constexpr CSenseTriple kLossOfStreaming          {0x03, 0x0C, 0x09};
constexpr CSenseTriple kWriteError               {0x03, 0x0C, 0x00};
constexpr CSenseTriple kNotReadyInProgress       {0x02, 0x04, 0x07};
// clang-format on

constexpr BYTE kPageWriteParameters = 0x05;
constexpr std::size_t kPage5Bytes = 52;

unsigned BlockBytesOfType(int blockType) {
    switch (blockType) {
    case 0:
        return 2352;
    case 1:
        return 2368;
    case 2:
    case 3:
        return 2448;
    case 8:
    case 10:
        return 2048;
    case 9:
        return 2336;
    case 11:
        return 2056;
    case 12:
        return 2324;
    case 13:
        return 2332;
    default:
        return 0;
    }
}

// The bytes a cue-sheet data form asks the host to send per block; 0 when the drive makes the
// data itself; -1 for a form the drive does not know.
int CueFormBytes(BYTE form) {
    switch (form) {
    case 0x00:
        return 2352;
    case 0x01:
    case 0x14:
    case 0x24:
        return 0;
    case 0x10:
        return 2048;
    case 0x11:
    case 0x21:
    case 0x31:
        return 2352;
    case 0x20:
    case 0x30:
        return 2336;
    default:
        return -1;
    }
}

} // namespace

CMmcRecorder::CMmcRecorder() : CVirtualDevice(kTypeCdDvd, true) {
    SetIdentity("KELO", "VIRTUAL CD-RW", "1.0");
    m_page5.assign(kPage5Bytes, 0);
    m_page5[0] = kPageWriteParameters;
    m_page5[1] = kPage5Bytes - 2;
    m_page5[2] = 0x01; // track-at-once
    m_page5[3] = 0x04; // data track
    m_page5[4] = 8;    // Mode 1, 2048 bytes
    m_page5[15] = 150; // audio pause

    On(kOpTestUnitReady, &CMmcRecorder::TestUnitReady);
    On(kOpRezeroUnit, &CMmcRecorder::RezeroUnit);
    On(kOpSeek6, &CMmcRecorder::Seek);
    On(kOpReserve6, &CMmcRecorder::Accept);
    On(kOpRelease6, &CMmcRecorder::Accept);
    On(kOpStopPlayScan, &CMmcRecorder::Accept);
    On(kOpModeSelect6, &CMmcRecorder::ModeSelect6);
    On(kOpModeSense6, &CMmcRecorder::ModeSense6);
    On(kOpModeSelect10, &CMmcRecorder::ModeSelect10);
    On(kOpModeSense10, &CMmcRecorder::ModeSense10);
    On(kOpStartStopUnit, &CMmcRecorder::StartStopUnit);
    On(kOpPreventAllow, &CMmcRecorder::PreventAllow);
    On(kOpReadCapacity, &CMmcRecorder::ReadCapacity);
    On(kOpRead10, &CMmcRecorder::Read10);
    On(kOpRead12, &CMmcRecorder::Read12);
    On(kOpReadCd, &CMmcRecorder::ReadCd);
    On(kOpReadToc, &CMmcRecorder::ReadToc);
    On(kOpReadSubChannel, &CMmcRecorder::ReadSubChannel);
    On(kOpReadDiscInfo, &CMmcRecorder::ReadDiscInformation);
    On(kOpReadTrackInfo, &CMmcRecorder::ReadTrackInformation);
    On(kOpReadBufferCapacity, &CMmcRecorder::ReadBufferCapacity);
    On(kOpWrite10, &CMmcRecorder::Write10);
    On(kOpWrite12, &CMmcRecorder::Write12);
    On(kOpSynchronizeCache, &CMmcRecorder::SynchronizeCache);
    On(kOpCloseTrackSession, &CMmcRecorder::CloseTrackSession);
    On(kOpSendCueSheet, &CMmcRecorder::SendCueSheet);
    On(kOpBlank, &CMmcRecorder::Blank);
    On(kOpSetCdSpeed, &CMmcRecorder::SetCdSpeed);
}

namespace {

// The user data of the Mode 1 tracks, each block at its address times 2048; blocks nothing was
// written to read as zeros.
bool SaveUserData(const CCdDisc& disc, const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    static const BYTE kZeros[2048] = {};
    std::int64_t written = 0;
    for (const CCdTrack& track : disc.Tracks()) {
        if (track.form != CdBlockForm::Mode1)
            continue;
        for (int lba = std::max(track.dataStart, 0); lba < track.End(); ++lba) {
            for (; written < lba; ++written)
                file.write(reinterpret_cast<const char*>(kZeros), sizeof kZeros);
            std::span<const BYTE> block = disc.StoredBlock(track, lba);
            const BYTE* bytes = block.size() == 2048 ? block.data() : kZeros;
            file.write(reinterpret_cast<const char*>(bytes), 2048);
            ++written;
        }
    }
    return bool(file.flush());
}

} // namespace

CMmcRecorder::~CMmcRecorder() {
    SaveNow();
}

bool CMmcRecorder::SaveNow() {
    std::string discPath, imagePath;
    discPath.swap(m_saveDiscPath);
    imagePath.swap(m_saveImagePath);
    if (!m_disc)
        return discPath.empty() && imagePath.empty();
    bool saved = true;
    std::string error;
    if (!discPath.empty() && !m_disc->Save(discPath, &error)) {
        std::fprintf(stderr, "virtual recorder: the disc could not be saved: %s\n", error.c_str());
        saved = false;
    }
    if (!imagePath.empty() && !SaveUserData(*m_disc, imagePath)) {
        std::fprintf(stderr, "virtual recorder: %s could not be written\n", imagePath.c_str());
        saved = false;
    }
    return saved;
}

void CMmcRecorder::InsertDisc(std::unique_ptr<CCdDisc> disc, bool announce) {
    m_disc = std::move(disc);
    m_trayOpen = false;
    m_sao = SaoLayout{};
    m_rawActive = false;
    if (announce)
        RaiseUnitAttention(kUnitAttentionMediumChanged);
}

std::unique_ptr<CCdDisc> CMmcRecorder::RemoveDisc() {
    m_sao = SaoLayout{};
    m_rawActive = false;
    return std::move(m_disc);
}

void CMmcRecorder::SetMaxWriteSpeed(unsigned kbPerSecond) {
    m_maxWriteSpeed = std::max(kbPerSecond, kCdSpeed1x);
    m_writeSpeed = std::min(m_writeSpeed, m_maxWriteSpeed);
}

void CMmcRecorder::SetMaxReadSpeed(unsigned kbPerSecond) {
    m_maxReadSpeed = std::max(kbPerSecond, kCdSpeed1x);
    m_readSpeed = std::min(m_readSpeed, m_maxReadSpeed);
}

void CMmcRecorder::SetBufferBytes(unsigned bytes) {
    m_bufferCapacity = std::max(1, int(bytes / 2352));
}

void CMmcRecorder::OnReset() {
    m_prevent = false;
    m_sao = SaoLayout{};
    m_rawActive = false;
    m_bufferBlocks = 0;
    m_laserOn = false;
}

bool CMmcRecorder::MediumReady(CScsiTask& task) {
    return CheckMediumPresent(task, m_trayOpen, m_disc != nullptr);
}

bool CMmcRecorder::Busy(CScsiTask& task) {
    if (m_clock->Now() < m_busyUntil) {
        task.CheckCondition(kNotReadyLongWriteInProgress);
        return true;
    }
    return false;
}

void CMmcRecorder::Accept(CScsiTask&) {}

void CMmcRecorder::TestUnitReady(CScsiTask& task) {
    if (MediumReady(task))
        Busy(task);
}

void CMmcRecorder::RezeroUnit(CScsiTask& task) {
    MediumReady(task);
}

void CMmcRecorder::Seek(CScsiTask& task) {
    MediumReady(task);
}

void CMmcRecorder::StartStopUnit(CScsiTask& task) {
    BYTE flags = 0;
    if (!ReadU8(task.Cdb(), 4, flags)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (flags & 0x02) {
        MoveTray(task, flags & 0x01, m_prevent, m_trayOpen);
        return;
    }
    if (flags & 0x01)
        MediumReady(task);
}

void CMmcRecorder::PreventAllow(CScsiTask& task) {
    BYTE prevent = 0;
    if (!ReadU8(task.Cdb(), 4, prevent)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    m_prevent = prevent & 0x01;
}

// ---------------------------------------------------------------------------------------------
// Mode pages

bool CMmcRecorder::VendorPage(BYTE, std::vector<BYTE>&) {
    return false;
}

bool CMmcRecorder::SelectVendorPage(BYTE, std::span<const BYTE>) {
    return false;
}

bool CMmcRecorder::ModePage(BYTE page, BYTE control, std::vector<BYTE>& out) {
    std::vector<BYTE> bytes;
    switch (page) {
    case kPageErrorRecovery:
        bytes = {kPageErrorRecovery, 0x0A, 0x00, 0x05, 0, 0, 0, 0, 0x00, 0, 0, 0};
        if (control == 1)
            std::fill(bytes.begin() + 2, bytes.end(), BYTE{0});
        break;
    case kPageWriteParameters:
        bytes = m_page5;
        if (control == 1)
            std::fill(bytes.begin() + 2, bytes.end(), BYTE{0xFF});
        break;
    case kPageCapabilities:
        bytes.assign(22, 0);
        bytes[0] = kPageCapabilities;
        bytes[1] = 0x14;
        bytes[2] = 0x03; // reads CD-R and CD-RW
        bytes[3] = 0x07; // writes CD-R and CD-RW, test write
        bytes[4] = 0x71; // audio play, Mode 2 Form 1 and 2, multisession
        bytes[5] = 0x63; // CD-DA commands, accurate stream, ISRC and catalog number
        bytes[6] = BYTE(0x01 | 0x08 | 0x20 | (m_prevent ? 0x02 : 0x00)); // lock, eject, tray
        bytes[7] = 0x03;
        if (!PutBE16(bytes, 8, m_maxReadSpeed) || !PutBE16(bytes, 10, 256) ||
            !PutBE16(bytes, 12, std::uint32_t(m_bufferCapacity * 2352 / 1024)) ||
            !PutBE16(bytes, 14, m_readSpeed) || !PutBE16(bytes, 18, m_maxWriteSpeed) ||
            !PutBE16(bytes, 20, m_writeSpeed))
            return false;
        if (control == 1)
            std::fill(bytes.begin() + 2, bytes.end(), BYTE{0});
        break;
    default:
        if (!VendorPage(page, bytes))
            return false;
        break;
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

void CMmcRecorder::ModeSense6(CScsiTask& task) {
    ModeSense(task, false);
}

void CMmcRecorder::ModeSense10(CScsiTask& task) {
    ModeSense(task, true);
}

void CMmcRecorder::ModeSense(CScsiTask& task, bool tenByte) {
    ModeSenseCdb cdb;
    if (!ParseModeSense(task.Cdb(), tenByte, cdb)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    // The block descriptor belongs to the six-byte command of the classic command set; the
    // ten-byte command of the multimedia standard answers without one.
    bool blockDescriptor = !tenByte && !cdb.disableBlockDescriptors;
    if (cdb.control == kPcSaved) {
        task.CheckCondition(kIllegalSavingNotSupported);
        return;
    }
    std::size_t header = tenByte ? 8 : 4;
    std::vector<BYTE> data(header + (blockDescriptor ? kBlockDescriptorBytes : 0), 0);
    if (blockDescriptor && cdb.control != kPcChangeable) {
        data[header] = m_density;
        if (!PutBE24(data, header + 5, m_blockLength)) {
            task.CheckCondition(kAbortedCommand);
            return;
        }
    }
    bool found =
        AppendModePages(cdb.page, [&](BYTE each) { return ModePage(each, cdb.control, data); });
    if (!found) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (!PutModeHeader(data, tenByte, blockDescriptor ? kBlockDescriptorBytes : 0)) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    Answer(task, data, cdb.allocation);
}

void CMmcRecorder::ModeSelect6(CScsiTask& task) {
    ModeSelect(task, false);
}

void CMmcRecorder::ModeSelect10(CScsiTask& task) {
    ModeSelect(task, true);
}

void CMmcRecorder::ModeSelect(CScsiTask& task, bool tenByte) {
    std::span<const BYTE> cdb = task.Cdb();
    BYTE savePages = 0, shortLength = 0;
    std::uint16_t longLength = 0;
    if (!ReadU8(cdb, 1, savePages) ||
        !(tenByte ? ReadBE16(cdb, 7, longLength) : ReadU8(cdb, 4, shortLength)) ||
        (savePages & 0x01)) { // saving pages
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::size_t length = tenByte ? longLength : shortLength;
    std::span<const BYTE> data;
    if (!task.TakeDataOut(length, data))
        return;
    std::size_t header = tenByte ? 8 : 4;
    if (length == 0)
        return;
    if (length < header) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    std::uint16_t longDescriptors = 0;
    BYTE shortDescriptors = 0;
    if (!(tenByte ? ReadBE16(data, 6, longDescriptors) : ReadU8(data, 3, shortDescriptors))) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    std::size_t descriptorBytes = tenByte ? longDescriptors : shortDescriptors;
    if (descriptorBytes != 0 && descriptorBytes != kBlockDescriptorBytes) {
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return;
    }
    if (header + descriptorBytes > length) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    if (descriptorBytes) {
        std::span<const BYTE> descriptor = data.subspan(header, kBlockDescriptorBytes);
        std::uint32_t blockLength = 0;
        if (!ReadBE24(descriptor, 5, blockLength)) {
            task.CheckCondition(kIllegalParameterListLength);
            return;
        }
        switch (blockLength) {
        case 2048:
        case 2056:
        case 2324:
        case 2332:
        case 2336:
        case 2340:
        case 2352:
        case 2368:
        case 2448:
            break;
        default:
            task.CheckCondition(kIllegalInvalidFieldInParameters);
            return;
        }
        m_blockLength = blockLength;
        m_density = descriptor[0];
    }
    std::size_t offset = header + descriptorBytes;
    while (offset + 2 <= length) {
        std::size_t pageBytes = std::size_t(data[offset + 1]) + 2;
        if (offset + pageBytes > length) {
            task.CheckCondition(kIllegalParameterListLength);
            return;
        }
        if (!SelectPage(task, data.subspan(offset, pageBytes)))
            return;
        offset += pageBytes;
    }
    if (offset != length)
        task.CheckCondition(kIllegalParameterListLength);
}

bool CMmcRecorder::SelectPage(CScsiTask& task, std::span<const BYTE> page) {
    BYTE code = page[0] & 0x3F;
    switch (code) {
    case kPageErrorRecovery:
        return true;
    case kPageWriteParameters: {
        if (page.size() < 16) {
            task.CheckCondition(kIllegalParameterListLength);
            return false;
        }
        std::vector<BYTE> next = m_page5;
        std::copy_n(page.begin() + 2, std::min(page.size(), kPage5Bytes) - 2, next.begin() + 2);
        int writeType = next[2] & 0x0F;
        int blockType = next[4] & 0x0F;
        int multiSession = next[3] >> 6;
        int format = next[8];
        if (writeType > 3 || (BlockBytesOfType(blockType) == 0) || multiSession == 2 ||
            (format != 0x00 && format != 0x10 && format != 0x20)) {
            task.CheckCondition(kIllegalInvalidFieldInParameters);
            return false;
        }
        m_page5 = next;
        return true;
    }
    case kPageCapabilities:
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return false;
    default:
        if (SelectVendorPage(code, page))
            return true;
        task.CheckCondition(kIllegalInvalidFieldInParameters);
        return false;
    }
}

void CMmcRecorder::SetCdSpeed(CScsiTask& task) {
    std::uint16_t readField = 0, writeField = 0;
    if (!ReadBE16(task.Cdb(), 2, readField) || !ReadBE16(task.Cdb(), 4, writeField)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    unsigned read = readField;
    unsigned write = writeField;
    if (read != 0)
        m_readSpeed = std::clamp(read, kCdSpeed1x, m_maxReadSpeed);
    if (write != 0)
        m_writeSpeed = std::clamp(write, kCdSpeed1x, m_maxWriteSpeed);
}

// ---------------------------------------------------------------------------------------------
// Reading

void CMmcRecorder::ReadCapacity(CScsiTask& task) {
    if (!MediumReady(task))
        return;
    std::array<BYTE, 8> data{};
    int last = 0;
    for (const CCdTrack& track : m_disc->Tracks())
        last = std::max(last, track.End() - 1);
    if (!PutBE32(data, 0, std::uint32_t(last)) || !PutBE32(data, 4, 2048)) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    task.SendData(data);
}

void CMmcRecorder::Read10(CScsiTask& task) {
    std::uint32_t lba = 0;
    std::uint16_t count = 0;
    if (!ReadBE32(task.Cdb(), 2, lba) || !ReadBE16(task.Cdb(), 7, count)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    ReadBlocks(task, lba, count);
}

void CMmcRecorder::Read12(CScsiTask& task) {
    std::uint32_t lba = 0, count = 0;
    if (!ReadBE32(task.Cdb(), 2, lba) || !ReadBE32(task.Cdb(), 6, count)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    ReadBlocks(task, lba, count);
}

void CMmcRecorder::AudioSector(int first, int address, std::array<BYTE, 2352>& sector) const {
    const CCdTrack* firstTrack = m_disc->TrackAt(first);
    bool exact = firstTrack && first == firstTrack->start;
    long long shift = exact ? 0 : (long long)m_audioJitter * 4;
    long long from = (long long)address * 2352 + shift;
    // The bytes come from at most two neighbouring blocks; anything that is not audio of a
    // track (lead-in, lead-out, a data track) reads as silence.
    long long block = from >= 0 ? from / 2352 : -((-from + 2351) / 2352);
    std::size_t skip = std::size_t(from - block * 2352);
    std::array<BYTE, 2352> part{};
    std::size_t filled = 0;
    for (long long b = block; filled < 2352; ++b) {
        part.fill(0);
        const CCdTrack* track = m_disc->TrackAt(int(b));
        if (track && !(track->control & 4) && int(b) < track->End())
            m_disc->RawSectorAsRead(int(b), part);
        std::size_t take = std::min<std::size_t>(2352 - skip, 2352 - filled);
        memcpy(sector.data() + filled, part.data() + skip, take);
        filled += take;
        skip = 0;
    }
    if (m_audioByteSwap)
        for (std::size_t i = 0; i + 1 < sector.size(); i += 2)
            std::swap(sector[i], sector[i + 1]);
}

bool CMmcRecorder::CorrectedSector(int address, std::array<BYTE, 2352>& sector) const {
    m_disc->RawSectorAsRead(address, sector);
    if (!m_disc->Damaged(address))
        return true;
    // The drive's own error correction works on the sector as read.
    switch (DetectSectorMode(sector.data())) {
    case 0:
        return CheckMode1Sector(sector.data(), 1) == 1;
    case 1:
        return CheckMode2Form1Sector(sector.data(), 1) == 1;
    case 2:
        return CheckMode2Form2Sector(sector.data(), 0) == 1;
    default:
        return false;
    }
}

void CMmcRecorder::ReadBlocks(CScsiTask& task, std::uint32_t lba, std::uint32_t count) {
    if (!MediumReady(task) || Busy(task))
        return;
    if (count == 0)
        return;
    if (!task.FitsDataIn(std::uint64_t(count) * m_blockLength))
        return;
    std::vector<BYTE> out;
    out.reserve(std::size_t(count) * m_blockLength);
    for (std::uint32_t i = 0; i < count; ++i) {
        int address = int(lba + i);
        const CCdTrack* track = m_disc->TrackAt(address);
        if (!track || address >= track->End()) {
            task.CheckCondition(kIllegalLbaOutOfRange);
            return;
        }
        if (m_disc->Unreadable(address)) {
            task.CheckCondition(kMediumUnrecoveredReadError);
            return;
        }
        bool data = track->control & 4;
        if (m_blockLength == 2048 && data && track->form == CdBlockForm::Mode1 &&
            !m_disc->Damaged(address)) {
            std::span<const BYTE> stored = m_disc->StoredBlock(*track, address);
            if (stored.empty())
                out.insert(out.end(), 2048, 0);
            else
                out.insert(out.end(), stored.begin(), stored.end());
            continue;
        }
        std::array<BYTE, 2352> sector{};
        if (!data) {
            AudioSector(int(lba), address, sector);
        } else if (m_blockLength == 2352) {
            m_disc->RawSectorAsRead(address, sector);
        } else if (!CorrectedSector(address, sector)) {
            task.CheckCondition(kMediumUnrecoveredReadError);
            return;
        }
        if (m_blockLength == 2352) {
            out.insert(out.end(), sector.begin(), sector.end());
        } else if (m_blockLength == 2048 && data && sector[15] == 1) {
            out.insert(out.end(), sector.begin() + 16, sector.begin() + 16 + 2048);
        } else if (m_blockLength == 2048 && data && sector[15] == 2 && !(sector[18] & 0x20)) {
            out.insert(out.end(), sector.begin() + 24, sector.begin() + 24 + 2048);
        } else if (m_blockLength == 2336 && data && sector[15] == 2) {
            out.insert(out.end(), sector.begin() + 16, sector.end());
        } else {
            task.CheckCondition(kIllegalModeForTrack);
            return;
        }
    }
    task.SendData(out);
}

void CMmcRecorder::ReadCd(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    std::span<const BYTE> cdb = task.Cdb();
    BYTE sectorType = 0, flags = 0, subChannelField = 0;
    std::uint32_t start = 0, count = 0;
    if (!ReadU8(cdb, 1, sectorType) || !ReadBE32(cdb, 2, start) || !ReadBE24(cdb, 6, count) ||
        !ReadU8(cdb, 9, flags) || !ReadU8(cdb, 10, subChannelField)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    int expected = (sectorType >> 2) & 0x07;
    int lba = int(start);
    int subChannel = subChannelField & 0x07;
    if (subChannel == 3 || subChannel > 4 || expected > 5) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::vector<BYTE> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        int address = lba + int(i);
        const CCdTrack* track = m_disc->TrackAt(address);
        if (!track || address >= track->End()) {
            task.CheckCondition(kIllegalLbaOutOfRange);
            return;
        }
        if (m_disc->Unreadable(address)) {
            task.CheckCondition(kMediumUnrecoveredReadError);
            return;
        }
        std::array<BYTE, 2352> sector{};
        bool audio = !(track->control & 4);
        if (audio)
            AudioSector(lba, address, sector);
        else
            m_disc->RawSectorAsRead(address, sector);
        int mode = audio ? 0 : sector[15];
        bool form2 = mode == 2 && (sector[18] & 0x20);
        int kind = audio ? 1 : mode == 1 ? 2 : form2 ? 5 : 4;
        bool matches = expected == 0 || expected == kind || (expected == 3 && mode == 2);
        if (!matches) {
            task.CheckCondition(kIllegalModeForTrack);
            return;
        }
        std::size_t before = out.size();
        auto take = [&](std::size_t from, std::size_t to) {
            out.insert(out.end(), sector.begin() + std::ptrdiff_t(from),
                       sector.begin() + std::ptrdiff_t(to));
        };
        if (audio) {
            if (flags & 0xF8)
                take(0, 2352);
        } else {
            int headers = (flags >> 5) & 3;
            if (flags & 0x80)
                take(0, 12);
            if (headers & 1)
                take(12, 16);
            if ((headers & 2) && mode == 2 && expected != 3)
                take(16, 24);
            if (flags & 0x10) {
                if (mode == 1)
                    take(16, 2064);
                else if (expected == 3)
                    take(16, 2352);
                else if (form2)
                    take(24, 2348);
                else
                    take(24, 2072);
            }
            if (flags & 0x08) {
                if (mode == 1)
                    take(2064, 2352);
                else if (expected == 3)
                    ;
                else if (form2)
                    take(2348, 2352);
                else
                    take(2072, 2352);
            }
        }
        if ((flags & 0x06) == 0x02)
            out.insert(out.end(), 294, 0);
        else if ((flags & 0x06) == 0x04)
            out.insert(out.end(), 296, 0);
        std::array<BYTE, 12> q = m_disc->SubchannelQ(address);
        if (subChannel == 2) {
            out.insert(out.end(), q.begin(), q.end());
            out.insert(out.end(), 4, 0);
        } else if (subChannel == 1) {
            // P-W interleaved: Q is bit 6 of each of the 96 bytes.
            for (int b = 0; b < 96; ++b)
                out.push_back(BYTE(((q[std::size_t(b / 8)] >> (7 - b % 8)) & 1) << 6));
        } else if (subChannel == 4) {
            out.insert(out.end(), 96, 0);
        }
        if (!task.FitsDataIn(out.size() + (out.size() - before) * (count - i - 1)))
            return;
    }
    task.SendData(out);
}

void CMmcRecorder::ReadSubChannel(CScsiTask& task) {
    if (!MediumReady(task))
        return;
    std::span<const BYTE> cdb = task.Cdb();
    BYTE subQField = 0, formatField = 0, trackField = 0;
    std::uint16_t allocation = 0;
    if (!ReadU8(cdb, 2, subQField) || !ReadU8(cdb, 3, formatField) || !ReadU8(cdb, 6, trackField) ||
        !ReadBE16(cdb, 7, allocation)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    bool subQ = subQField & 0x40;
    int format = formatField;
    int trackNumber = trackField;
    std::vector<BYTE> data(4, 0);
    data[1] = 0x15; // no audio status
    if (subQ) {
        switch (format) {
        case 1:
            data.resize(16, 0);
            data[4] = 1;
            data[5] = 0x14;
            data[6] = 1;
            data[7] = 1;
            break;
        case 2: {
            data.resize(24, 0);
            data[4] = 2;
            const std::string& catalog = m_disc->Catalog();
            if (!catalog.empty()) {
                data[8] = 0x80;
                std::copy_n(catalog.begin(), std::min<std::size_t>(catalog.size(), 13),
                            data.begin() + 9);
            }
            break;
        }
        case 3: {
            const CCdTrack* track = m_disc->Track(trackNumber);
            if (!track) {
                task.CheckCondition(kIllegalInvalidFieldInCdb);
                return;
            }
            data.resize(24, 0);
            data[4] = 3;
            data[5] = BYTE(0x10 | track->control);
            data[6] = BYTE(trackNumber);
            if (!track->isrc.empty()) {
                data[8] = 0x80;
                std::copy_n(track->isrc.begin(), std::min<std::size_t>(track->isrc.size(), 12),
                            data.begin() + 9);
            }
            break;
        }
        default:
            task.CheckCondition(kIllegalInvalidFieldInCdb);
            return;
        }
        if (!PutBE16(data, 2, std::uint32_t(data.size() - 4))) {
            task.CheckCondition(kAbortedCommand);
            return;
        }
    }
    Answer(task, data, allocation);
}

void CMmcRecorder::ReadToc(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    std::span<const BYTE> cdb = task.Cdb();
    BYTE msfField = 0, formatField = 0, control = 0, numberField = 0;
    std::uint16_t allocation = 0;
    if (!ReadU8(cdb, 1, msfField) || !ReadU8(cdb, 2, formatField) || !ReadU8(cdb, 9, control) ||
        !ReadU8(cdb, 6, numberField) || !ReadBE16(cdb, 7, allocation)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    bool msf = msfField & 0x02;
    int format = formatField & 0x0F;
    if (format == 0)
        format = int(control >> 6); // the older place of the format
    int number = numberField;

    const auto& tracks = m_disc->Tracks();
    const auto& sessions = m_disc->Sessions();
    std::vector<const CCdTrack*> complete;
    for (const CCdTrack& track : tracks)
        if (track.complete)
            complete.push_back(&track);
    int closedSessions = 0;
    for (const CCdSession& session : sessions)
        if (session.closed)
            ++closedSessions;

    std::vector<BYTE> data(4, 0);
    // Every address lies in the room made for it; ok stays true.
    bool ok = true;
    // MSF addresses in binary, those before the first pregap wrapping at 100:00:00.
    auto putAddress = [&](std::size_t offset, int lba) {
        if (msf)
            ok = PutU8(data, offset, 0) && PutMsf(data, offset + 1, LbaToMsf(lba)) && ok;
        else
            ok = PutBE32(data, offset, std::uint32_t(lba)) && ok;
    };

    if (format == 4) { // ATIP
        if (m_disc->Medium() == CdMedium::CdRom) {
            task.CheckCondition(kIllegalInvalidFieldInCdb);
            return;
        }
        data.resize(28, 0);
        data[4] = 0x80 | 0x50; // writing power, reference speed
        data[6] = BYTE(0x80 | (m_disc->Medium() == CdMedium::CdRw ? 0x40 : 0x00));
        if (!PutMsf(data, 8, LbaToMsf(m_disc->LeadInStart())) ||
            !PutMsf(data, 12, LbaToMsf(m_disc->Capacity())) ||
            !PutBE16(data, 0, std::uint32_t(data.size() - 2))) {
            task.CheckCondition(kAbortedCommand);
            return;
        }
        Answer(task, data, allocation);
        return;
    }
    if (complete.empty()) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    // The lead-out that the TOC names: of the last closed session, or after the last track.
    int leadOut = complete.back()->End();
    for (const CCdSession& session : sessions)
        if (session.closed)
            leadOut = session.leadOutStart;

    switch (format) {
    case 0: {
        if (number > complete.back()->number && number != 0xAA) {
            task.CheckCondition(kIllegalInvalidFieldInCdb);
            return;
        }
        data[2] = BYTE(complete.front()->number);
        data[3] = BYTE(complete.back()->number);
        for (const CCdTrack* track : complete) {
            if (number == 0xAA || track->number < number)
                continue;
            std::size_t at = data.size();
            data.resize(at + 8, 0);
            data[at + 1] = BYTE(0x10 | track->control);
            data[at + 2] = BYTE(track->number);
            putAddress(at + 4, track->start);
        }
        std::size_t at = data.size();
        data.resize(at + 8, 0);
        data[at + 1] = BYTE(0x10 | complete.back()->control);
        data[at + 2] = 0xAA;
        putAddress(at + 4, leadOut);
        break;
    }
    case 1: {
        int last = std::max(closedSessions, 1);
        data[2] = 1;
        data[3] = BYTE(last);
        const CCdTrack* first = complete.front();
        for (const CCdTrack* track : complete) {
            if (track->session == last) {
                first = track;
                break;
            }
        }
        data.resize(12, 0);
        data[5] = BYTE(0x10 | first->control);
        data[6] = BYTE(first->number);
        putAddress(8, first->start);
        break;
    }
    case 2:
    case 3: {
        if (format == 2 && closedSessions == 0) {
            task.CheckCondition(kIllegalInvalidFieldInCdb);
            return;
        }
        data[2] = 1;
        data[3] = BYTE(std::max(closedSessions, 1));
        auto descriptor = [&](int session, BYTE adrControl, BYTE point, int pminLba,
                              int firstTrack = -1, int discType = -1) {
            std::size_t at = data.size();
            data.resize(at + 11, 0);
            data[at] = BYTE(session);
            data[at + 1] = adrControl;
            data[at + 3] = point;
            if (firstTrack >= 0) {
                data[at + 8] = BYTE(firstTrack);
                data[at + 9] = BYTE(discType);
            } else {
                ok = PutMsf(data, at + 8, LbaToMsf(pminLba)) && ok;
            }
        };
        for (const CCdSession& session : sessions) {
            if (format == 2 && !session.closed)
                continue;
            std::vector<const CCdTrack*> own;
            for (const CCdTrack* track : complete)
                if (track->session == session.number)
                    own.push_back(track);
            if (own.empty())
                continue;
            if (format == 2) {
                descriptor(session.number, BYTE(0x10 | own.front()->control), 0xA0, 0,
                           own.front()->number, session.format);
                descriptor(session.number, BYTE(0x10 | own.back()->control), 0xA1, 0,
                           own.back()->number, 0);
                descriptor(session.number, BYTE(0x10 | own.back()->control), 0xA2,
                           session.leadOutStart);
            }
            for (const CCdTrack* track : own)
                descriptor(session.number, BYTE(0x10 | track->control), BYTE(track->number),
                           track->start);
            if (format == 2 && !m_disc->Finalized() && &session == &sessions.back()) {
                std::size_t at = data.size();
                descriptor(session.number, 0x50, 0xB0, m_disc->Capacity());
                ok = PutMsf(data, at + 4, LbaToMsf(m_disc->NextSessionStart())) && ok;
            }
        }
        break;
    }
    default:
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (!ok || !PutBE16(data, 0, std::uint32_t(data.size() - 2))) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    Answer(task, data, allocation);
}

void CMmcRecorder::ReadDiscInformation(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    std::uint16_t allocation = 0;
    if (!ReadBE16(task.Cdb(), 7, allocation)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::vector<BYTE> data(34, 0);
    bool ok = PutBE16(data, 0, 32);
    int status = m_disc->Status();
    int lastState = 0;
    if (status == 2)
        lastState = 3;
    else if (m_disc->OpenSession())
        lastState = 1;
    data[2] = BYTE((m_disc->Medium() == CdMedium::CdRw ? 0x10 : 0) | (lastState << 2) | status);
    data[3] = 1;
    const auto& sessions = m_disc->Sessions();
    int sessionCount = int(sessions.size());
    if (status != 2 && (sessions.empty() || sessions.back().closed))
        ++sessionCount; // the empty session that the next write opens
    data[4] = BYTE(std::max(sessionCount, 1));
    const auto& tracks = m_disc->Tracks();
    int lastSession = sessionCount;
    int firstInLast = int(tracks.size()) + 1;
    int lastInLast = int(tracks.size()) + 1;
    for (const CCdTrack& track : tracks) {
        if (track.session == lastSession) {
            firstInLast = std::min(firstInLast, track.number);
            lastInLast = track.number;
        }
    }
    if (status == 2 && !tracks.empty()) {
        lastInLast = tracks.back().number;
        firstInLast = std::min(firstInLast, lastInLast);
    }
    data[5] = BYTE(firstInLast);
    data[6] = BYTE(lastInLast);
    data[8] = tracks.empty() ? 0xFF : BYTE(sessions.empty() ? 0 : sessions.front().format);
    if (status == 2) {
        std::fill(data.begin() + 16, data.begin() + 24, BYTE{0xFF});
    } else {
        int leadIn = sessions.empty() ? m_disc->LeadInStart() : m_disc->NextSessionStart() - 4650;
        if (!sessions.empty() && !sessions.back().closed)
            leadIn = m_disc->LeadInStart();
        ok = PutMsf(data, 17, LbaToMsf(leadIn)) && PutMsf(data, 21, LbaToMsf(m_disc->Capacity())) &&
             ok;
    }
    if (!ok) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    Answer(task, data, allocation);
}

void CMmcRecorder::ReadTrackInformation(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    std::span<const BYTE> cdb = task.Cdb();
    BYTE addressField = 0;
    std::uint32_t address = 0;
    std::uint16_t allocation = 0;
    if (!ReadU8(cdb, 1, addressField) || !ReadBE32(cdb, 2, address) ||
        !ReadBE16(cdb, 7, allocation)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    int addressType = addressField & 0x03;
    const auto& tracks = m_disc->Tracks();
    const CCdTrack* track = nullptr;
    bool invisible = false;
    if (addressType == 0) {
        track = m_disc->TrackAt(int(address));
        if (!track)
            invisible = int(address) >= NextTrackStart() && NextTrackStart() >= 0;
    } else if (addressType == 1) {
        int lastNumber = tracks.empty() ? 0 : tracks.back().number;
        if (address >= 1 && int(address) <= lastNumber)
            track = m_disc->Track(int(address));
        else if (address == 0xFF || int(address) == lastNumber + 1)
            invisible = true;
    }
    if (!track && invisible && OpenTrack())
        track = OpenTrack();
    if (!track && (!invisible || NextTrackStart() < 0)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::vector<BYTE> data(36, 0);
    bool ok = PutBE16(data, 0, 34);
    if (track) {
        data[2] = BYTE(track->number);
        data[3] = BYTE(track->session);
        data[5] = BYTE(track->control | (track->damaged ? 0x20 : 0));
        data[6] = BYTE(track->dataMode == 0 ? 0x0F : track->dataMode);
        ok = PutBE32(data, 8, std::uint32_t(track->start)) &&
             PutBE32(data, 24, std::uint32_t(track->length)) && ok;
        if (!track->complete) {
            data[7] = 0x01;
            ok = PutBE32(data, 12, std::uint32_t(track->End())) &&
                 PutBE32(data, 16, std::uint32_t(std::max(m_disc->Capacity() - track->End(), 0))) &&
                 ok;
        }
    } else {
        int start = NextTrackStart();
        int free = std::max(m_disc->Capacity() - start, 0);
        data[2] = BYTE(tracks.empty() ? 1 : tracks.back().number + 1);
        data[3] = BYTE(CurrentSessionNumber());
        data[5] = BYTE(PageByte(3) & 0x0F);
        data[6] = 0x40 | 0x0F; // blank, no data mode yet
        data[7] = 0x01;
        ok = PutBE32(data, 8, std::uint32_t(start)) && PutBE32(data, 12, std::uint32_t(start)) &&
             PutBE32(data, 16, std::uint32_t(free)) && PutBE32(data, 24, std::uint32_t(free)) && ok;
    }
    if (!ok) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    Answer(task, data, allocation);
}

void CMmcRecorder::ReadBufferCapacity(CScsiTask& task) {
    std::uint16_t allocation = 0;
    if (!ReadBE16(task.Cdb(), 7, allocation)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::array<BYTE, 12> data{};
    int used = int(m_bufferBlocks);
    if (!PutBE16(data, 0, 10) || !PutBE32(data, 4, std::uint32_t(m_bufferCapacity * 2352)) ||
        !PutBE32(data, 8, std::uint32_t((m_bufferCapacity - used) * 2352))) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    Answer(task, data, allocation);
}

// ---------------------------------------------------------------------------------------------
// The drive buffer

void CMmcRecorder::BufferBlocks(int blocks) {
    if (!m_realTime) {
        m_peakFill = std::max(m_peakFill, blocks);
        return;
    }
    double rate = m_writeSpeed * 1000.0 / 2352.0; // blocks a second
    Duration now = m_clock->Now();
    if (m_laserOn) {
        // Between two commands nothing feeds the buffer: the laser may run out of data.
        double drained = rate * std::chrono::duration<double>(now - m_lastDrain).count();
        if (drained >= m_bufferBlocks) {
            ++m_underruns;
            m_streamLost = true;
            m_laserOn = false;
            m_bufferBlocks = 0;
        } else {
            m_bufferBlocks -= drained;
        }
    }
    m_lastDrain = now;
    if (!m_laserOn && m_bufferBlocks + blocks >= m_bufferCapacity / 2.0)
        m_laserOn = true;
    double excess = m_bufferBlocks + blocks - m_bufferCapacity;
    if (excess > 0) {
        // The command's data streams in as the laser makes room for it.
        m_clock->Wait(DriveSeconds(excess / rate));
        m_bufferBlocks = m_bufferCapacity;
        m_lastDrain = m_clock->Now();
    } else {
        m_bufferBlocks += blocks;
    }
    m_peakFill = std::max(m_peakFill, int(m_bufferBlocks + 0.5));
}

void CMmcRecorder::DrainBuffer() {
    if (m_realTime && m_bufferBlocks > 0) {
        double rate = m_writeSpeed * 1000.0 / 2352.0;
        if (m_laserOn) {
            double drained =
                rate * std::chrono::duration<double>(m_clock->Now() - m_lastDrain).count();
            m_bufferBlocks = std::max(0.0, m_bufferBlocks - drained);
        }
        m_clock->Wait(DriveSeconds(m_bufferBlocks / rate));
    }
    m_bufferBlocks = 0;
    m_laserOn = false;
}

// ---------------------------------------------------------------------------------------------
// Writing

unsigned CMmcRecorder::DataBlockBytes() const {
    return BlockBytesOfType(PageByte(4) & 0x0F);
}

CCdTrack* CMmcRecorder::OpenTrack() {
    if (!m_disc || m_disc->Tracks().empty() || m_disc->Tracks().back().complete)
        return nullptr;
    return &m_disc->Tracks().back();
}

int CMmcRecorder::CurrentSessionNumber() const {
    const auto& sessions = m_disc->Sessions();
    if (sessions.empty())
        return 1;
    return sessions.back().closed ? sessions.back().number + 1 : sessions.back().number;
}

int CMmcRecorder::NextTrackStart() const {
    if (!m_disc || m_disc->Finalized() || m_disc->Medium() == CdMedium::CdRom)
        return -1;
    const auto& tracks = m_disc->Tracks();
    if (tracks.empty())
        return 0;
    const CCdTrack& last = tracks.back();
    if (!last.complete)
        return last.End();
    const auto& sessions = m_disc->Sessions();
    if (sessions.empty() || sessions.back().closed) {
        int start = m_disc->NextSessionStart();
        return start < m_disc->Capacity() ? start : -1;
    }
    // Run-out of the last track, then the pregap of the next: the audio pause of the page for
    // an audio track, 150 blocks for data.
    bool audio = !(PageByte(3) & 0x04);
    std::uint16_t pause = 150;
    if (audio && !ReadBE16(m_page5, 14, pause))
        return -1;
    return last.End() + 2 + pause;
}

void CMmcRecorder::CloseOpenTrack() {
    if (CCdTrack* track = OpenTrack())
        track->complete = true;
    m_streamLost = false;
    m_simNext = kNoSimulation;
}

void CMmcRecorder::StoreBlocks(CCdTrack& track, std::span<const BYTE> data, unsigned blockBytes,
                               int blocks) {
    // Keeping the blocks is the emulation's own work, which a drive does not have: when the
    // track's store grows and moves (at 8, 16, 32, 64 MB ...) it can take longer than the
    // buffer lasts at a high speed. That time is not time the host left the buffer without
    // data, so the buffer does not drain during it.
    const Duration started = m_clock->Now();
    StoreBlockData(track, data, blockBytes, blocks);
    if (m_realTime && m_laserOn)
        m_lastDrain += m_clock->Now() - started;
}

void CMmcRecorder::StoreBlockData(CCdTrack& track, std::span<const BYTE> data, unsigned blockBytes,
                                  int blocks) {
    std::uint32_t formBytes = CdFormBytes(track.form);
    for (int b = 0; b < blocks; ++b) {
        std::span<const BYTE> in = data.subspan(std::size_t(b) * blockBytes, blockBytes);
        if (blockBytes == formBytes || (track.form == CdBlockForm::Raw && blockBytes > 2352)) {
            track.data.insert(track.data.end(), in.begin(), in.begin() + formBytes);
            continue;
        }
        if (track.form == CdBlockForm::Mode2) {
            // Form 1 or Form 2 data without its sector: built as the drive would write it.
            std::array<BYTE, 2352> sector{};
            static const BYTE kHeader[4] = {0, 0, 0, 2};
            BYTE subHeader[8] = {};
            const BYTE* user = in.data();
            if (blockBytes == 2056 || blockBytes == 2332) {
                memcpy(subHeader, in.data(), 8);
                user += 8;
            }
            if (blockBytes == 2048 || blockBytes == 2056) {
                EncodeMode2Form1Sector(user, kHeader, subHeader, sector.data(), 0);
            } else {
                subHeader[2] = subHeader[6] = BYTE(subHeader[2] | 0x20);
                memcpy(sector.data() + 16, subHeader, 8);
                memcpy(sector.data() + 24, user, 2324);
            }
            track.data.insert(track.data.end(), sector.begin() + 16, sector.end());
            continue;
        }
        // Sizes that do not fit the form keep what they have, cut or padded.
        std::size_t keep = std::min<std::size_t>(blockBytes, formBytes);
        track.data.insert(track.data.end(), in.begin(), in.begin() + std::ptrdiff_t(keep));
        track.data.insert(track.data.end(), formBytes - keep, 0);
    }
}

void CMmcRecorder::Write10(CScsiTask& task) {
    std::uint32_t lba = 0;
    std::uint16_t count = 0;
    if (!ReadBE32(task.Cdb(), 2, lba) || !ReadBE16(task.Cdb(), 7, count)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    Write(task, std::int32_t(lba), count);
}

void CMmcRecorder::Write12(CScsiTask& task) {
    std::uint32_t lba = 0, count = 0;
    if (!ReadBE32(task.Cdb(), 2, lba) || !ReadBE32(task.Cdb(), 6, count)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    Write(task, std::int32_t(lba), count);
}

void CMmcRecorder::Write(CScsiTask& task, std::int32_t lba, std::uint32_t count) {
    if (!MediumReady(task) || Busy(task))
        return;
    if (m_disc->Medium() == CdMedium::CdRom || m_disc->Finalized()) {
        task.CheckCondition(kWriteProtected);
        return;
    }
    if (m_streamLost && count > 0) {
        task.CheckCondition(kLossOfStreaming);
        return;
    }
    if (m_sao.active) {
        WriteSao(task, lba, count);
        return;
    }
    switch (PageByte(2) & 0x0F) {
    case 1:
        WriteTao(task, lba, count);
        break;
    case 2:
        WriteSao(task, lba, count);
        break;
    case 3:
        WriteRaw(task, lba, count);
        break;
    default:
        task.CheckCondition(kCommandSequenceError);
        break;
    }
}

void CMmcRecorder::WriteTao(CScsiTask& task, std::int32_t lba, std::uint32_t count) {
    bool test = PageByte(2) & 0x10;
    CCdTrack* open = test ? nullptr : OpenTrack();
    int expected = open ? open->End() : NextTrackStart();
    if (expected < 0) {
        task.CheckCondition(kWriteProtected);
        return;
    }
    // A simulation writes nothing; it only follows the addresses.
    if (test && m_simNext != kNoSimulation)
        expected = m_simNext;
    if (lba != expected) {
        task.CheckCondition(kInvalidAddressForWrite);
        return;
    }
    if (count == 0)
        return;
    unsigned bytes = DataBlockBytes();
    int blockType = PageByte(4) & 0x0F;
    if (bytes == 0 || (blockType >= 1 && blockType <= 3)) {
        task.CheckCondition(kIllegalModeForTrack);
        return;
    }
    if (std::int64_t(lba) + count > m_disc->Capacity()) {
        task.CheckCondition(kEndOfUserArea);
        return;
    }
    std::span<const BYTE> data;
    if (!task.TakeDataOut(std::size_t(count) * bytes, data))
        return;
    BufferBlocks(int(count));
    if (test) {
        m_simNext = lba + int(count);
        return;
    }

    if (!open) {
        auto& sessions = m_disc->Sessions();
        if (sessions.empty() || sessions.back().closed) {
            CCdSession session;
            session.number = int(sessions.size()) + 1;
            session.format = PageByte(8);
            session.leadOutLength = session.number == 1 ? 6750 : 2250;
            sessions.push_back(session);
        }
        CCdTrack track;
        auto& tracks = m_disc->Tracks();
        track.number = tracks.empty() ? 1 : tracks.back().number + 1;
        track.session = sessions.back().number;
        bool firstOfSession = tracks.empty() || tracks.back().session != track.session;
        track.control = BYTE(PageByte(3) & 0x0F);
        bool dataTrack = track.control & 4;
        if (!dataTrack) {
            track.dataMode = 0;
            track.form = CdBlockForm::Raw;
        } else if (blockType == 8) {
            track.dataMode = 1;
            track.form = CdBlockForm::Mode1;
        } else if (blockType == 0) {
            track.dataMode = data.size() > 15 && data[15] == 2 ? 2 : 1;
            track.form = CdBlockForm::Raw;
        } else {
            track.dataMode = 2;
            track.form = CdBlockForm::Mode2;
        }
        std::uint16_t pause = 150;
        if (!dataTrack && !firstOfSession && !ReadBE16(m_page5, 14, pause)) {
            task.CheckCondition(kAbortedCommand);
            return;
        }
        track.start = lba;
        track.dataStart = lba;
        track.pregapStart = lba - pause;
        if (PageByte(32) & 0x80)
            track.isrc.assign(m_page5.begin() + 33, m_page5.begin() + 45);
        tracks.push_back(std::move(track));
        open = &tracks.back();
    }
    StoreBlocks(*open, data, bytes, int(count));
    open->length += int(count);
}

void CMmcRecorder::WriteSao(CScsiTask& task, std::int32_t lba, std::uint32_t count) {
    if (!m_sao.active) {
        task.CheckCondition(kCommandSequenceError);
        return;
    }
    if (!m_sao.vendor && lba != m_sao.next) {
        task.CheckCondition(kInvalidAddressForWrite);
        return;
    }
    if (count == 0)
        return;
    // The areas the blocks fall into must all take blocks of one size.
    std::vector<std::size_t> areaOfBlock(count);
    unsigned bytes = 0;
    int address = m_sao.next;
    for (std::uint32_t b = 0; b < count; ++b, ++address) {
        auto it = std::upper_bound(m_sao.areaStart.begin(), m_sao.areaStart.end(), address);
        if (address >= m_sao.end || it == m_sao.areaStart.begin()) {
            task.CheckCondition(kEndOfUserArea);
            return;
        }
        std::size_t area = std::size_t(it - m_sao.areaStart.begin()) - 1;
        unsigned areaBytes = m_sao.areas[area].blockBytes;
        if (b == 0)
            bytes = areaBytes;
        if (areaBytes != bytes || areaBytes == 0) {
            task.CheckCondition(kIllegalModeForTrack);
            return;
        }
        areaOfBlock[b] = area;
    }
    std::span<const BYTE> data;
    if (!task.TakeDataOut(std::size_t(count) * bytes, data))
        return;
    BufferBlocks(int(count));
    bool test = PageByte(2) & 0x10;
    for (std::uint32_t b = 0; b < count && !test; ++b) {
        CCdTrack& track = m_disc->Tracks()[std::size_t(m_sao.areas[areaOfBlock[b]].track)];
        StoreBlocks(track, data.subspan(std::size_t(b) * bytes, bytes), bytes, 1);
    }
    m_sao.next += int(count);
    // Areas whose data the drive makes are passed over.
    for (;;) {
        auto it = std::upper_bound(m_sao.areaStart.begin(), m_sao.areaStart.end(), m_sao.next);
        if (m_sao.next >= m_sao.end || it == m_sao.areaStart.begin())
            break;
        std::size_t area = std::size_t(it - m_sao.areaStart.begin()) - 1;
        if (m_sao.areas[area].blockBytes != 0)
            break;
        m_sao.next = area + 1 < m_sao.areaStart.size() ? m_sao.areaStart[area + 1] : m_sao.end;
    }
}

void CMmcRecorder::WriteRaw(CScsiTask& task, std::int32_t lba, std::uint32_t count) {
    if (!m_rawActive) {
        if (!m_disc->IsBlank()) {
            task.CheckCondition(kCommandSequenceError);
            return;
        }
        m_rawActive = true;
        m_rawNext = m_disc->LeadInStart();
    }
    if (lba != m_rawNext) {
        task.CheckCondition(kInvalidAddressForWrite);
        return;
    }
    if (count == 0)
        return;
    unsigned bytes = DataBlockBytes();
    if (bytes != 2368 && bytes != 2448) {
        task.CheckCondition(kIllegalModeForTrack);
        return;
    }
    std::span<const BYTE> data;
    if (!task.TakeDataOut(std::size_t(count) * bytes, data))
        return;
    BufferBlocks(int(count));
    bool test = PageByte(2) & 0x10;
    auto& tracks = m_disc->Tracks();
    auto& sessions = m_disc->Sessions();
    for (std::uint32_t b = 0; b < count && !test; ++b) {
        int address = lba + int(b);
        std::span<const BYTE> block = data.subspan(std::size_t(b) * bytes, bytes);
        std::array<BYTE, 12> q{};
        if (bytes == 2368) {
            std::copy_n(block.begin() + 2352, 12, q.begin());
        } else {
            for (int bit = 0; bit < 96; ++bit)
                q[std::size_t(bit / 8)] |=
                    BYTE(((block[2352 + std::size_t(bit)] >> 6) & 1) << (7 - bit % 8));
        }
        if (address < -150)
            continue; // the lead-in: the drive keeps the TOC it builds itself
        int adr = q[0] & 0x0F;
        if (adr == 2) {
            std::string catalog;
            for (int k = 0; k < 13; ++k)
                catalog.push_back(char('0' + ((q[1 + k / 2] >> (k % 2 ? 0 : 4)) & 0x0F)));
            m_disc->Catalog() = catalog;
        }
        int number = adr == 1 ? int(FromBcd(q[1])) : (tracks.empty() ? 0 : tracks.back().number);
        if (q[1] == 0xAA || number < 1 || number > 99)
            continue;
        if (tracks.empty() || tracks.back().number != number) {
            if (sessions.empty()) {
                CCdSession session;
                session.format = PageByte(8);
                sessions.push_back(session);
            }
            CCdTrack track;
            track.number = number;
            track.control = BYTE(q[0] >> 4);
            track.form = CdBlockForm::Raw;
            track.dataMode = (track.control & 4) ? (block[15] == 2 ? 2 : 1) : 0;
            track.pregapStart = track.dataStart = track.start = address;
            tracks.push_back(std::move(track));
        }
        CCdTrack& track = tracks.back();
        int index = adr == 1 ? int(FromBcd(q[2])) : track.IndexAt(address);
        if (index == 0)
            track.start = address + 1;
        else if (index >= 2 && int(track.indexStarts.size()) < index - 1)
            track.indexStarts.push_back(address);
        track.data.insert(track.data.end(), block.begin(), block.begin() + 2352);
        track.length = address + 1 - track.start;
    }
    m_rawNext += int(count);
}

void CMmcRecorder::FinishSession(int leadOut) {
    CCdSession* session = m_disc->OpenSession();
    if (!session)
        return;
    for (CCdTrack& track : m_disc->Tracks())
        track.complete = true;
    session->closed = true;
    session->format = PageByte(8);
    session->leadOutStart = leadOut;
    session->leadOutLength = session->number == 1 ? 6750 : 2250;
    if ((PageByte(16) & 0x80) && m_disc->Catalog().empty())
        m_disc->Catalog().assign(m_page5.begin() + 17, m_page5.begin() + 30);
    bool another = (PageByte(3) >> 6) == 3;
    if (!another || m_disc->NextSessionStart() >= m_disc->Capacity())
        m_disc->SetFinalized(true);
}

void CMmcRecorder::SynchronizeCache(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    BYTE immed = 0;
    if (!ReadU8(task.Cdb(), 1, immed)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    bool immediate = immed & 0x02;
    if (immediate && m_realTime && m_bufferBlocks > 0) {
        double rate = m_writeSpeed * 1000.0 / 2352.0;
        m_busyUntil = m_clock->Now() + DriveSeconds(m_bufferBlocks / rate);
        m_bufferBlocks = 0;
        m_laserOn = false;
    } else {
        DrainBuffer();
    }
    bool test = PageByte(2) & 0x10;
    if (m_sao.active) {
        if (m_sao.next < m_sao.end) {
            // The drive cannot close a disc whose data stopped short.
            task.CheckCondition(kWriteError);
            return;
        }
        if (!test) {
            if (!m_sao.catalog.empty())
                m_disc->Catalog() = m_sao.catalog;
            FinishSession(m_sao.end);
        }
        m_sao = SaoLayout{};
        return;
    }
    if (m_rawActive) {
        m_rawActive = false;
        if (!test && !m_disc->Tracks().empty())
            FinishSession(m_disc->Tracks().back().End());
        return;
    }
    bool damaged = m_streamLost;
    if (CCdTrack* track = OpenTrack())
        track->damaged = damaged;
    CloseOpenTrack();
}

void CMmcRecorder::CloseTrackSession(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    BYTE functionField = 0;
    std::uint16_t numberField = 0;
    if (!ReadU8(task.Cdb(), 2, functionField) || !ReadBE16(task.Cdb(), 4, numberField)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    int function = functionField & 0x07;
    int number = numberField;
    if (PageByte(2) & 0x10)
        return; // nothing was written in a test
    if (function == 1) {
        CCdTrack* open = OpenTrack();
        if (open && (number == open->number || number == 0xFF)) {
            DrainBuffer();
            CloseOpenTrack();
        } else if (!m_disc->Track(number) && !(number == 0 && !open)) {
            task.CheckCondition(kIllegalInvalidFieldInCdb);
        }
        return;
    }
    if (function == 2) {
        CCdSession* session = m_disc->OpenSession();
        if (!session || m_disc->Tracks().empty() ||
            m_disc->Tracks().back().session != session->number) {
            task.CheckCondition(kCommandSequenceError);
            return;
        }
        DrainBuffer();
        CloseOpenTrack();
        FinishSession(m_disc->Tracks().back().End() + 2);
        return;
    }
    task.CheckCondition(kIllegalInvalidFieldInCdb);
}

void CMmcRecorder::SendCueSheet(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    std::uint32_t length = 0;
    if (!ReadBE24(task.Cdb(), 6, length)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::span<const BYTE> sheet;
    if (!task.TakeDataOut(length, sheet))
        return;
    if ((PageByte(2) & 0x0F) != 2 || OpenTrack() || m_disc->Finalized() ||
        m_disc->Medium() == CdMedium::CdRom) {
        task.CheckCondition(kCommandSequenceError);
        return;
    }
    if (length == 0 || length % 8 != 0) {
        task.CheckCondition(kIllegalParameterListLength);
        return;
    }
    auto bad = [&task]() { task.CheckCondition(kIllegalInvalidFieldInParameters); };

    struct Entry {
        BYTE control;
        int track;
        int index;
        BYTE form;
        int lba;
    };
    std::vector<Entry> entries;
    std::string catalog;
    std::vector<std::string> isrcs(100);
    std::string isrcParts[100][2];
    for (std::size_t at = 0; at < length; at += 8) {
        std::span<const BYTE> e = sheet.subspan(at, 8);
        int adr = e[0] & 0x0F;
        if (adr == 2) {
            catalog.append(e.begin() + 1, e.begin() + (catalog.empty() ? 8 : 7));
            continue;
        }
        if (adr == 3) {
            int number = e[1];
            if (number < 1 || number > 99) {
                bad();
                return;
            }
            std::string part(e.begin() + 2, e.end());
            isrcs[std::size_t(number)] += part;
            continue;
        }
        if (adr != 1) {
            bad();
            return;
        }
        // The standard sheet carries binary numbers: tracks 1-99, 0 lead-in, 0xAA lead-out.
        int track = e[1];
        int index = e[2];
        if (e[6] > 59 || e[7] > 74 || index > 99 || (track > 99 && track != 0xAA)) {
            bad();
            return;
        }
        int lba = (e[5] * 60 + e[6]) * 75 + e[7] - 150;
        entries.push_back({BYTE(e[0] >> 4), track, index, e[3], lba});
    }
    // A lead-in first, a lead-out last, tracks counting up one by one, each with index 1,
    // indices counting up, and addresses that never fall.
    if (entries.size() < 3 || entries.front().track != 0 || entries.back().track != 0xAA ||
        entries.back().index != 1) {
        bad();
        return;
    }
    int firstLba = entries[1].lba;
    int sessionStart = m_disc->IsBlank() ? -150 : m_disc->NextSessionStart() - 150;
    if (entries[1].track == 0 || firstLba != sessionStart) {
        bad();
        return;
    }
    int previousTrack = 0;
    int previousIndex = -1;
    int previousLba = entries[1].lba;
    std::vector<int> hasIndex1(100, 0);
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.track == 0 || e.track == 0xAA || e.lba < previousLba || CueFormBytes(e.form) < 0) {
            bad();
            return;
        }
        if (e.track != previousTrack) {
            if ((previousTrack != 0 && e.track != previousTrack + 1) ||
                (previousTrack != 0 && !hasIndex1[std::size_t(previousTrack)]) || e.index > 1 ||
                (i > 1 && e.lba == previousLba)) {
                bad();
                return;
            }
        } else if (e.index != previousIndex + 1 || e.lba == previousLba) {
            bad();
            return;
        }
        if (e.index == 1)
            hasIndex1[std::size_t(e.track)] = 1;
        previousTrack = e.track;
        previousIndex = e.index;
        previousLba = e.lba;
    }
    const Entry& leadOut = entries.back();
    if (!hasIndex1[std::size_t(previousTrack)] || leadOut.lba <= previousLba ||
        leadOut.lba > m_disc->Capacity()) {
        bad();
        return;
    }
    if (entries.front().lba != -150) {
        bad();
        return;
    }
    // The pregap of the first track lasts two seconds at least.
    for (const Entry& e : entries)
        if (e.track == entries[1].track && e.index == 1 && e.lba - firstLba < 150) {
            bad();
            return;
        }

    // The layout: tracks, and one data area per entry.
    SaoLayout layout;
    layout.active = true;
    layout.end = leadOut.lba;
    layout.catalog = catalog.size() >= 13 ? catalog.substr(0, 13) : std::string();
    auto& sessions = m_disc->Sessions();
    CCdSession session;
    session.number = int(sessions.size()) + 1;
    session.format = PageByte(8);
    std::vector<CCdTrack> newTracks;
    std::vector<int> pregapBytes;
    std::size_t firstNew = m_disc->Tracks().size();
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        const Entry& e = entries[i];
        int next = entries[i + 1].lba;
        if (newTracks.empty() || newTracks.back().number != e.track) {
            CCdTrack track;
            track.number = e.track;
            track.session = session.number;
            track.control = BYTE(e.control & 0x0F);
            track.pregapStart = e.lba;
            track.start = e.lba;
            const std::string& isrc = isrcs[std::size_t(e.track)];
            track.isrc = isrc.size() >= 12 ? isrc.substr(0, 12) : std::string();
            newTracks.push_back(track);
            pregapBytes.push_back(0);
        }
        CCdTrack& track = newTracks.back();
        int bytes = CueFormBytes(e.form);
        if (e.index == 0) {
            pregapBytes.back() = bytes;
        } else {
            if (e.index == 1) {
                track.start = e.lba;
                BYTE family = BYTE(e.form >> 4);
                bool raw = (e.form & 0x0F) == 1;
                track.form = family == 0 || raw ? CdBlockForm::Raw
                             : family == 1      ? CdBlockForm::Mode1
                                                : CdBlockForm::Mode2;
                track.dataMode = family == 0 ? 0 : family == 1 ? 1 : 2;
            } else {
                track.indexStarts.push_back(e.lba);
            }
            track.length += next - e.lba;
        }
        Area area;
        area.track = int(firstNew + newTracks.size() - 1);
        area.blockBytes = unsigned(bytes);
        layout.areaStart.push_back(e.lba);
        layout.areas.push_back(area);
    }
    // The pregap is kept when the host sends its data; a pregap the drive makes is not.
    for (std::size_t t = 0; t < newTracks.size(); ++t)
        newTracks[t].dataStart =
            pregapBytes[t] != 0 ? newTracks[t].pregapStart : newTracks[t].start;
    for (CCdTrack& track : newTracks)
        m_disc->Tracks().push_back(std::move(track));
    sessions.push_back(session);
    layout.next = sessionStart;
    m_sao = std::move(layout);
    // Pass over areas whose data the drive makes.
    for (std::size_t i = 0; i < m_sao.areas.size() && m_sao.areaStart[i] == m_sao.next; ++i) {
        if (m_sao.areas[i].blockBytes != 0)
            break;
        m_sao.next = i + 1 < m_sao.areaStart.size() ? m_sao.areaStart[i + 1] : m_sao.end;
    }
    m_lastCueSheet.assign(sheet.begin(), sheet.end());
}

void CMmcRecorder::Blank(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    if (m_disc->Medium() != CdMedium::CdRw) {
        task.CheckCondition(kCannotWriteMedium);
        return;
    }
    BYTE typeField = 0;
    if (!ReadU8(task.Cdb(), 1, typeField)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    int type = typeField & 0x07;
    switch (type) {
    case 0: // the whole disc
    case 1: // minimally: the TOC and PMA, which makes the disc blank
        m_disc->Erase();
        break;
    case 5: // reopen the last session
        if (m_disc->Sessions().empty()) {
            task.CheckCondition(kCommandSequenceError);
            return;
        }
        m_disc->Sessions().back().closed = false;
        m_disc->SetFinalized(false);
        break;
    case 6: { // the last session
        auto& sessions = m_disc->Sessions();
        if (sessions.empty()) {
            task.CheckCondition(kCommandSequenceError);
            return;
        }
        int number = sessions.back().number;
        auto& tracks = m_disc->Tracks();
        tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                    [number](const CCdTrack& t) { return t.session == number; }),
                     tracks.end());
        sessions.pop_back();
        m_disc->SetFinalized(false);
        break;
    }
    default:
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    m_sao = SaoLayout{};
    m_rawActive = false;
}

// ---------------------------------------------------------------------------------------------
// The vendor cue-sheet recorder

CVendorCueRecorder::CVendorCueRecorder() {
    SetIdentity("RICOH", "MP6200S", "2.00");
    On(kOpVendorCue, &CVendorCueRecorder::WriteVendorCue);
    On(kOpVendorDaoValues, &CVendorCueRecorder::ReadDaoValues);
}

CVendorCueRecorder::~CVendorCueRecorder() = default;

bool CVendorCueRecorder::VendorPage(BYTE page, std::vector<BYTE>& out) {
    if (page != 0x22)
        return false;
    if (m_catalogPage.empty()) {
        m_catalogPage.assign(10, 0);
        m_catalogPage[0] = 0x22;
        m_catalogPage[1] = 8;
    }
    out = m_catalogPage;
    return true;
}

bool CVendorCueRecorder::SelectVendorPage(BYTE page, std::span<const BYTE> bytes) {
    if (page != 0x22 || bytes.size() != 10)
        return false;
    for (std::size_t k = 3; k < 10; ++k)
        if ((bytes[k] >> 4) > 9 || (k < 9 && (bytes[k] & 0x0F) > 9))
            return false;
    m_catalogPage.assign(bytes.begin(), bytes.end());
    return true;
}

void CVendorCueRecorder::ReadDaoValues(CScsiTask& task) {
    if (!MediumReady(task))
        return;
    std::uint16_t allocation = 0;
    if (!ReadBE16(task.Cdb(), 7, allocation)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    // The lead-in's length in blocks: from its start up to the pregap of track 1.
    std::array<BYTE, 4> data{};
    if (!PutBE16(data, 0, std::uint32_t(-m_disc->LeadInStart() - kMsfOffset)) ||
        !PutBE16(data, 2, m_disc->IsBlank() ? 6750 : 2250)) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    Answer(task, data, allocation);
}

void CVendorCueRecorder::WriteVendorCue(CScsiTask& task) {
    if (!MediumReady(task) || Busy(task))
        return;
    std::uint16_t length = 0;
    BYTE flags = 0;
    if (!ReadBE16(task.Cdb(), 7, length) || !ReadU8(task.Cdb(), 6, flags)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    std::span<const BYTE> layout;
    if (!task.TakeDataOut(length, layout))
        return;
    auto bad = [&task]() { task.CheckCondition(kIllegalInvalidFieldInParameters); };
    if (!m_disc->IsBlank() || OpenTrack() || flags > 0x3F) {
        task.CheckCondition(kCommandSequenceError);
        return;
    }
    // Blocks of 16 + 4 k bytes: control and ISRC, the index-1 address, then k addresses of which
    // the last is where the next track (or the lead-out) begins.
    struct Block {
        BYTE control;
        std::string isrc;
        std::vector<int> addresses;
    };
    std::vector<Block> blocks;
    std::size_t at = 0;
    while (at < length) {
        if (at + 20 > length) {
            bad();
            return;
        }
        std::uint16_t size = 0;
        if (!ReadBE16(layout, at, size) || size < 20 || size % 4 != 0 || at + size > length) {
            bad();
            return;
        }
        Block block;
        block.control = BYTE(layout[at + 2] & 0x0F);
        if (layout[at + 2] & 0x80) {
            for (std::size_t k = 0; k < 5; ++k) {
                BYTE c = layout[at + 3 + k];
                if (c > 'Z' - 0x30) {
                    bad();
                    return;
                }
                block.isrc.push_back(char(c < 10 ? '0' + c : c + 0x30));
            }
            for (std::size_t k = 0; k < 7; ++k) {
                BYTE nibble = BYTE((layout[at + 8 + k / 2] >> (k % 2 ? 0 : 4)) & 0x0F);
                if (nibble > 9) {
                    bad();
                    return;
                }
                block.isrc.push_back(char('0' + nibble));
            }
        }
        for (std::size_t offset = 12; offset < size; offset += 4) {
            std::uint32_t address = 0;
            if (!ReadBE32(layout, at + offset, address)) {
                bad();
                return;
            }
            block.addresses.push_back(int(address));
        }
        for (std::size_t k = 1; k < block.addresses.size(); ++k)
            if (block.addresses[k] <= block.addresses[k - 1]) {
                bad();
                return;
            }
        if (!blocks.empty() && block.addresses.front() < blocks.back().addresses.back()) {
            bad();
            return;
        }
        blocks.push_back(std::move(block));
        at += size;
    }
    if (blocks.empty() || blocks.size() > 99 || blocks.front().addresses.front() < 150 - 150 ||
        blocks.back().addresses.back() > m_disc->Capacity()) {
        bad();
        return;
    }

    SaoLayout sao;
    sao.active = true;
    sao.vendor = true;
    sao.end = blocks.back().addresses.back();
    CCdSession session;
    session.number = 1;
    session.format = PageByte(8);
    int pregapStart = -150;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        CCdTrack track;
        track.number = int(i) + 1;
        track.control = block.control;
        track.form = CdBlockForm::Raw;
        track.dataMode = (block.control & 4) ? ((flags & 0x03) == 0x02 ? 1 : 2) : 0;
        if ((block.control & 4) && (flags & 0x03) == 0x00)
            track.dataMode = 1;
        track.pregapStart = pregapStart;
        track.dataStart = pregapStart;
        track.start = block.addresses.front();
        track.indexStarts.assign(block.addresses.begin() + 1, block.addresses.end() - 1);
        track.length = block.addresses.back() - track.start;
        track.isrc = block.isrc;
        sao.areaStart.push_back(pregapStart);
        sao.areas.push_back({int(i), 2352});
        pregapStart = block.addresses.back();
        m_disc->Tracks().push_back(std::move(track));
    }
    m_disc->Sessions().push_back(session);
    if (!m_catalogPage.empty() && m_catalogPage[2] == 1) {
        std::string catalog;
        for (int k = 0; k < 13; ++k)
            catalog.push_back(char('0' + ((m_catalogPage[3 + k / 2] >> (k % 2 ? 0 : 4)) & 0x0F)));
        sao.catalog = catalog;
    }
    sao.next = -150;
    m_sao = std::move(sao);
    m_lastVendorCue.assign(layout.begin(), layout.end());
    m_lastVendorFlags = flags;
}

} // namespace aspi
