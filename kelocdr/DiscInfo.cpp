// The framework's disc information kinds 2 to 8.
#include "kelocdr/DiscInfo.h"

#include "formats/Bytes.h"
#include "formats/mmc/Answers.h"
#include "formats/mmc/ModePages.h"
#include "kelocdr/CcdrDriver.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/SessionInfo.h"
#include "kelocdr/TocReader.h"
#include "scsi/Buffer.h"

#include <cstring>
#include <memory>

namespace {

using namespace mmc;

// The block length of a block descriptor behind a 4-byte mode header.
int BlockLengthOf(std::span<const BYTE> header) {
    std::uint32_t length = 0;
    return ReadBE24(header, kModeHeader6Bytes + kDescriptorBlockLength, length) ? int(length) : 0;
}

// The 12 bytes of MODE SENSE(6) page 1: mode header and block descriptor.
struct ModeHeader {
    BYTE data[kModeHeader6WithDescriptorBytes] = {};
    bool succeeded = false;

    explicit ModeHeader(CCdrDriver* driver) {
        succeeded = driver->RunMappedOnSense6(data, sizeof(data)) == 0;
        if (!succeeded)
            memset(data, 0, sizeof(data));
    }
    // The drives' medium byte: the medium type field of the header.
    BYTE Medium() const { return data[kHeader6MediumType]; }
    BYTE DeviceSpecific() const { return data[kHeader6DeviceSpecific]; }
    int BlockLength() const { return BlockLengthOf(data); }
};

int DiscTypeFromFormat(int format, bool dataTracks) {
    switch (format) {
    case kSessionCdda:
        return dataTracks ? kDiscTypeData : kDiscTypeAudio;
    case kSessionCdi:
        return kDiscTypeCdi;
    case kSessionCdxa:
        return kDiscTypeXA;
    default:
        return kDiscTypeUnknown;
    }
}

int KnownFormat(int format) {
    bool known = format == kSessionCdda || format == kSessionCdi || format == kSessionCdxa;
    return known ? format : kSessionFormatUnknown;
}

// Kind 2: the write parameters page or the block descriptor, READ DISC INFORMATION, and the
// TOC for what the disc holds.
class CStdDiscInfo : public CDiscInfo {
public:
    explicit CStdDiscInfo(CCdrDriver* driver) {
        if (driver->IsPacket()) {
            // The write parameters page behind the 8-byte header: what the drive writes now.
            BYTE page[64] = {};
            const BYTE* fields = page + kModeHeader10Bytes;
            CBuffer* buffer = GetBuffer(page, sizeof(page));
            if (buffer &&
                driver->ModeSensePacket(kPageWriteParameters, buffer, kTimeoutCommandMs) == 0) {
                m_nContent = page[kHeader10MediumType] & 0x03;
                unsigned blockLength = DataBlockBytes(fields[wp::kDataBlockTypeByte]);
                if (!PutBE24(m_mode, kModeHeader6Bytes + kDescriptorBlockLength, blockLength))
                    memset(m_mode, 0, sizeof(m_mode));
                m_nApplicationCode = fields[wp::kApplicationCodeByte] & wp::kApplicationCodeMask;
            }
            delete buffer;
        } else if (driver->RunMappedOnSense6(m_mode, sizeof(m_mode)) != 0) {
            memset(m_mode, 0, sizeof(m_mode));
        }

        BYTE info[discinfo::kBytes] = {};
        if (driver->ReadDiscInfoCmd(info, sizeof(info), kTimeoutDiscInfoMs) == 0) {
            int status = info[discinfo::kStatusByte] & discinfo::kDiscStatusMask;
            m_bWritable = status == discinfo::kDiscEmpty || status == discinfo::kDiscAppendable;
            m_bErasable = (info[discinfo::kStatusByte] & discinfo::kErasable) != 0;
            m_nSessionFormat = info[discinfo::kDiscType];
        }

        if (m_bErasable) {
            // The disc type of the first session, from point A0 of the full TOC.
            constexpr std::size_t kDiscType = toc::kHeaderBytes + toc::kFullPSecond;
            BYTE toc[kDiscType + 1] = {};
            std::uint16_t stated = 0;
            const Cdb cdb = CdbReadToc(kTocFormatFullToc, 0, sizeof(toc));
            if (driver->RunMappedOn(toc, sizeof(toc), driver->ForInterface(cdb), kTimeoutCommandMs,
                                    kDirIn) == 0 &&
                ReadBE16(toc, toc::kDataLength, stated) && stated + 2u > kDiscType) {
                m_nSessionFormat = toc[kDiscType];
                m_nContent = 0;
            }
        }

        if (m_nContent == 0) {
            std::unique_ptr<CTrackInfo> tracks(CreateTrackInfoOfKind(driver, 4, 0));
            for (int i = 0; tracks && i < tracks->TrackCount(); ++i)
                m_nContent |= tracks->IsData(i) ? 1 : 2;
        }
    }

    int ApplicationCode() override { return m_nApplicationCode & 0x7F; }
    int WriteProtected() override { return !m_bWritable; }
    int DiscSize() override { return -1; }
    int HybridDisc() override { return 0; }
    int WriteOnceDisc() override { return m_bWritable; }
    int Erasable() override { return m_bErasable; }
    int AudioTracks() override { return (m_nContent & 2) != 0; }
    int DataTracks() override { return (m_nContent & 1) != 0; }
    int MultiVolume() override { return 0; }
    int DiscType() override { return DiscTypeFromFormat(m_nSessionFormat, DataTracks()); }
    int SessionFormat() override { return KnownFormat(m_nSessionFormat); }
    int DensityCode() override { return m_mode[kModeHeader6Bytes + kDescriptorDensity]; }
    int BlockLength() override { return BlockLengthOf(m_mode) & 0xFFFF; }

protected:
    BYTE m_mode[kModeHeader6WithDescriptorBytes] = {};
    int m_nContent = 0; // bit 0 data tracks, bit 1 audio tracks
    int m_nApplicationCode = 0;
    bool m_bWritable = false;
    bool m_bErasable = false;
    int m_nSessionFormat = kSessionFormatUnknown;
};

// Kind 8: kind 2, and an XA disc whose tracks are not laid out as XA says so is taken as
// a plain one.
class CXaCheckedDiscInfo : public CStdDiscInfo {
public:
    explicit CXaCheckedDiscInfo(CCdrDriver* driver) : CStdDiscInfo(driver) {
        if (m_nSessionFormat != kSessionCdxa)
            return;
        std::unique_ptr<CTrackInfo> tracks(CreateTrackInfoOfKind(driver, 4, 1));
        if (!tracks)
            return;
        bool mode1 = false;
        bool mode2 = false;
        bool audio = false;
        for (int i = 0; i < tracks->TrackCount(); ++i) {
            int mode = tracks->TrackMode(i);
            if (mode == TRM_DATA_MODE1 || mode == TRM_DATA_RAW_MODE1) {
                if (i != 0)
                    return;
                mode1 = true;
            } else if (mode == TRM_DATA_MODE2_2336 || mode == TRM_DATA_RAW_MODE2) {
                if (mode1 || audio)
                    return;
                mode2 = true;
            } else if (mode == TRM_AUDIO_NOPRE || mode == TRM_AUDIO_PRE) {
                audio = true;
            } else {
                return;
            }
        }
        m_nSessionFormat = mode2 ? kSessionCdxa : kSessionCdda;
    }
};

// Kind 3 and its relatives: the medium byte of the mode header.
class CHeaderDiscInfo : public CDiscInfo {
public:
    explicit CHeaderDiscInfo(CCdrDriver* driver) : m_header(driver) {
        m_bValid = m_header.succeeded && (m_header.Medium() & 0x80);
    }

    int ApplicationCode() override { return m_bValid ? m_header.DeviceSpecific() & 0x7F : 0; }
    int WriteProtected() override { return m_bValid ? (m_header.Medium() >> 6) & 1 : 0; }
    int DiscSize() override { return m_bValid ? (m_header.Medium() >> 5) & 1 : -1; }
    int HybridDisc() override { return m_bValid ? (m_header.Medium() >> 4) & 1 : 0; }
    int WriteOnceDisc() override { return m_bValid ? (m_header.Medium() >> 3) & 1 : 0; }
    int AudioTracks() override { return m_bValid ? (m_header.Medium() >> 2) & 1 : 0; }
    int DataTracks() override { return m_bValid ? m_header.Medium() & 3 : 0; }
    int MultiVolume() override { return m_bValid ? (m_header.Medium() >> 4) & 1 : 0; }
    int DiscType() override { return m_bValid ? m_header.Medium() & 3 : kDiscTypeUnknown; }
    int SessionFormat() override {
        if (!m_bValid)
            return kSessionFormatUnknown;
        int type = m_header.Medium() & 3;
        return type == 2 ? kSessionCdxa : type == 3 ? kSessionCdi : kSessionCdda;
    }
    int DensityCode() override { return m_bValid ? 1 : 0; }
    int BlockLength() override { return m_bValid ? m_header.BlockLength() : 0; }

protected:
    ModeHeader m_header;
    bool m_bValid = false;
};

// Kind 4: kind 3 with the session format of the full TOC.
class CHeaderTocDiscInfo : public CHeaderDiscInfo {
public:
    explicit CHeaderTocDiscInfo(CCdrDriver* driver) : CHeaderDiscInfo(driver) {
        CFullTocSessionInfo sessions(driver);
        m_nFormat = sessions.DiscSessionFormat();
    }
    int SessionFormat() override { return KnownFormat(m_nFormat); }

private:
    int m_nFormat;
};

// Kind 5: the header as the drive gives it, and the full TOC.
class CHeaderWritableDiscInfo : public CDiscInfo {
public:
    explicit CHeaderWritableDiscInfo(CCdrDriver* driver) : m_header(driver) {
        CFullTocSessionInfo sessions(driver);
        m_nFormat = sessions.DiscSessionFormat();
        int lba = 0;
        m_bAppendable = WriteOnceDisc() && driver->FirstWriteableAddress(0, &lba) == 0;
    }
    int ApplicationCode() override { return m_header.DeviceSpecific() & 0x7F; }
    int WriteProtected() override { return m_bAppendable ? 0 : 1; }
    int DiscSize() override { return (m_header.Medium() & 0x04) ? 0 : -1; }
    int HybridDisc() override { return 0; }
    int WriteOnceDisc() override {
        return m_header.succeeded && ((m_header.Medium() & 0x80) || m_header.Medium() == 0);
    }
    int AudioTracks() override { return (m_header.Medium() >> 1) & 1; }
    int DataTracks() override { return m_header.Medium() & 1; }
    int MultiVolume() override { return 0; }
    int DiscType() override { return DiscTypeFromFormat(m_nFormat, DataTracks()); }
    int SessionFormat() override { return KnownFormat(m_nFormat); }
    int DensityCode() override { return m_header.succeeded ? 1 : 0; }
    int BlockLength() override { return m_header.BlockLength(); }

private:
    ModeHeader m_header;
    int m_nFormat = kSessionFormatUnknown;
    bool m_bAppendable = false;
};

// Kind 6: kind 3 with the disc type of READ DISC INFORMATION.
class CHeaderDiscInfoCmd : public CHeaderDiscInfo {
public:
    explicit CHeaderDiscInfoCmd(CCdrDriver* driver) : CHeaderDiscInfo(driver) {
        BYTE info[discinfo::kBytes] = {};
        if (driver->RunMappedOn(info, sizeof(info), CdbReadDiscInfo(sizeof(info)),
                                kTimeoutDiscInfoMs, kDirIn) == 0)
            m_nFormat = KnownFormat(info[discinfo::kDiscType]);
    }
    int SessionFormat() override { return m_nFormat; }

private:
    int m_nFormat = kSessionFormatUnknown;
};

// Kind 7: the header, or without it the plain TOC.
class CHeaderOrTocDiscInfo : public CHeaderDiscInfo {
public:
    explicit CHeaderOrTocDiscInfo(CCdrDriver* driver) : CHeaderDiscInfo(driver) {
        if (m_bValid)
            return;
        std::unique_ptr<CTrackInfo> tracks(CreateTrackInfoOfKind(driver, 4, 0));
        if (!tracks || tracks->TrackCount() == 0)
            return;
        m_bToc = true;
        m_nFirstData = tracks->IsData(0);
        for (int i = 0; i < tracks->TrackCount(); ++i) {
            if (tracks->IsData(i))
                m_bData = true;
            else
                m_bAudio = true;
        }
    }
    int ApplicationCode() override { return 0; }
    int WriteProtected() override { return m_bValid ? CHeaderDiscInfo::WriteProtected() : 1; }
    int AudioTracks() override { return m_bValid ? CHeaderDiscInfo::AudioTracks() : m_bAudio; }
    int DataTracks() override { return m_bValid ? CHeaderDiscInfo::DataTracks() : m_bData; }
    int DiscType() override {
        if (m_bValid)
            return CHeaderDiscInfo::DiscType();
        return m_bToc ? m_nFirstData : kDiscTypeUnknown;
    }
    int SessionFormat() override { return m_bValid ? kSessionCdxa : kSessionFormatUnknown; }

private:
    bool m_bToc = false;
    bool m_bData = false;
    bool m_bAudio = false;
    int m_nFirstData = 0;
};

} // namespace

CDiscInfo* CreateDiscInfoOfKind(CCdrDriver* driver, int kind) {
    if (!driver)
        return nullptr;
    switch (kind) {
    case 2:
        return new CStdDiscInfo(driver);
    case 3:
        return new CHeaderDiscInfo(driver);
    case 4:
        return new CHeaderTocDiscInfo(driver);
    case 5:
        return new CHeaderWritableDiscInfo(driver);
    case 6:
        return new CHeaderDiscInfoCmd(driver);
    case 7:
        return new CHeaderOrTocDiscInfo(driver);
    case 8:
        return new CXaCheckedDiscInfo(driver);
    default:
        return nullptr;
    }
}
