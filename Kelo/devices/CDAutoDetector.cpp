#include "Kelo/devices/CDAutoDetector.h"

#include "Kelo/devices/DeviceText.h"
#include "Kelo/devices/DevicesResource.h"
#include "Kelo/devices/ReaderParameterFile.h"
#include "Kelo/devices/SystemChecks.h"
#include "codec/SectorCodec.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "interfaces/CdRomReader.h"
#include "kelocdr/DiscInfo.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Profile.h"
#include "platform/win32/ReplacementFile.h"
#include "platform/win32/SettingsFolder.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kRawBytes = 2352;
constexpr int kMode2Bytes = 2336;
// A 2336-byte block is checked where it lies in a raw sector: after sync and header.
constexpr int kMode2Offset = 16;
// The ISO 9660 identifier of the primary volume descriptor as it lies in a raw Mode 2 sector.
constexpr int kIdentifierOffset = 25;
constexpr int kVolumeDescriptorBlock = 16;
// Every wait and measurement ends after 30 seconds, counted in hundredths.
constexpr DWORD kLimitHundredths = 3000;
constexpr int kMaxFailedReads = 9;
constexpr int kAudioProbeBlocks = 10;
constexpr int kAudioProbeReads = 10;
constexpr int kAudioSpeedBlocks = 13;
constexpr int kRampSamples = 588;
constexpr int kRampTolerance = 100;

DWORD Hundredths() {
    return GetTickCount() / 10;
}

// Applies a byte order to whole words of data.
void ApplyOrder(unsigned char* data, std::size_t bytes, int order) {
    if (order == 1) {
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            std::swap(data[i], data[i + 1]);
    } else if (order == 2) {
        for (std::size_t i = 0; i + 3 < bytes; i += 4) {
            std::swap(data[i], data[i + 2]);
            std::swap(data[i + 1], data[i + 3]);
        }
    }
}

int SignedSample(const unsigned char* at) {
    return std::int16_t(std::uint16_t(at[0] | (at[1] << 8)));
}

// The test ramp of one block in one channel (0 left, 1 right), the other channel silent.
std::vector<unsigned char> Ramp(int channel) {
    std::vector<unsigned char> ramp(std::size_t(kRampSamples) * 4, 0);
    for (int i = 0; i < kRampSamples; ++i) {
        auto value = std::int16_t(std::trunc((i * 0.0017035775127768314 - 0.5) * 2 * 32767));
        std::size_t at = std::size_t(i) * 4 + std::size_t(channel) * 2;
        ramp[at] = static_cast<unsigned char>(value & 0xFF);
        ramp[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    }
    return ramp;
}

bool RampAt(const unsigned char* data, const std::vector<unsigned char>& ramp) {
    for (int i = 0; i < kRampSamples; ++i) {
        const unsigned char* got = data + std::size_t(i) * 4;
        const unsigned char* want = ramp.data() + std::size_t(i) * 4;
        int difference = std::abs(SignedSample(got) - SignedSample(want)) +
                         std::abs(SignedSample(got + 2) - SignedSample(want + 2));
        if (difference > kRampTolerance)
            return false;
    }
    return true;
}

// The flags of a data row: its byte order, plus 4 when it matched only descrambled.
int RowFlags(int order, BOOL scrambled) {
    if (order == kOrderNotUsable)
        return 0;
    return order + (scrambled ? 4 : 0);
}

// A driver buffer from the driver's own heap, released through the driver.
class CDriverBuffer {
public:
    CDriverBuffer(CDRDriver* driver, unsigned long bytes)
        : m_pDriver(driver), m_pBuffer(driver->AllocBuffer(bytes)) {
        if (m_pBuffer)
            m_pData = m_pDriver->LockBuffer(m_pBuffer);
        if (m_pData)
            memset(m_pData, 0, bytes);
    }
    ~CDriverBuffer() {
        if (m_pBuffer) {
            if (m_pData)
                m_pDriver->UnlockBuffer(m_pBuffer);
            m_pDriver->DiscardBuffer(m_pBuffer);
        }
    }
    CDriverBuffer(const CDriverBuffer&) = delete;
    CDriverBuffer& operator=(const CDriverBuffer&) = delete;

    CBuffer* Get() const { return m_pBuffer; }
    unsigned char* Data() const { return m_pData; }

private:
    CDRDriver* m_pDriver;
    CBuffer* m_pBuffer;
    unsigned char* m_pData = nullptr;
};

bool HasCapability(CDRDriver* driver, int id) {
    CAPVALUE value = 0;
    return driver && driver->GetCapability(id, &value) == 0 && value != 0;
}

} // namespace

CCDAutoDetector::CCDAutoDetector(CAutodetectProgress* progress, const CCDRomReader& drive, int bus,
                                 const CString& commandSet, BOOL tryAll)
    : m_pProgress(progress), m_nBus(bus), m_strCommandSet(commandSet), m_bTryAll(tryAll) {
    m_drive.SetUp(drive.GetName(), drive.GetDriverFile(), drive.GetHost(), drive.GetTarget(),
                  drive.GetLevel());
}

CCDAutoDetector::~CCDAutoDetector() {
    free(m_pFirmware);
    m_drive.Disconnect();
}

void CCDAutoDetector::Report(int step) {
    if (m_pProgress)
        m_pProgress->Step(step);
}

BOOL CCDAutoDetector::Detect() {
    CKeloError* mark = CKeloError::GetLast();
    int grade = Run();
    CKeloError::RollbackTo(mark);
    return grade >= kGradeDataOnly;
}

int CCDAutoDetector::Run() {
    if (m_nBus == 0) {
        m_nBus = GetDriveBusType(m_drive);
        if (m_nBus == 0) {
            CDRDriver* driver = m_drive.ConnectReader("UNKNOWN CDROM", 13);
            if (!HasCapability(driver, CDRCAP_READER_EXT))
                return kGradeFailed;
            CDRReaderExtension* reader = AsReaderExtension(driver);
            int found = reader ? reader->DetectInterface() : -1;
            if (found == 0)
                m_nBus = 1;
            else if (found == 1)
                m_nBus = 2;
            else
                return kGradeFailed;
        }
    }
    if (m_nBus == 1)
        return RunScsi();
    if (m_nBus != 2)
        return kGradeFailed;

    CDRDriver* driver = m_strCommandSet.IsEmpty()
                            ? m_drive.ConnectReader(nullptr, 0)
                            : m_drive.ConnectReader(m_strCommandSet, m_strCommandSet.GetLength());
    if (!HasCapability(driver, CDRCAP_READER_EXT))
        return kGradeFailed;
    unsigned char page[20] = {0x2A, 20};
    CDRReaderExtension* reader = AsReaderExtension(driver);
    bool havePage = reader && reader->GetCapabilitiesPage(page) == 0;
    return Probe(driver, havePage ? page : nullptr);
}

int CCDAutoDetector::ProbeAs(const char* classText, int length) {
    CDRDriver* driver = m_drive.ConnectReader(classText, length);
    if (!driver)
        return -1;
    return Probe(driver, nullptr);
}

int CCDAutoDetector::RunScsi() {
    if (m_strCommandSet != "UNKNOWN CDROM") {
        int grade =
            m_strCommandSet.IsEmpty()
                ? (m_drive.ConnectReader(nullptr, 0) ? Probe(m_drive.GetDriver(), nullptr) : -1)
                : ProbeAs(m_strCommandSet, m_strCommandSet.GetLength());
        if (grade == kGradeDataAndAudio || (grade >= 0 && !m_bTryAll))
            return grade;
    }
    CDRDriver* driver = m_drive.ConnectReader("SCSI    GENERIC_1", 17);
    if (!driver)
        return kGradeFailed;
    CAPVALUE classes = 0;
    if (driver->GetCapability(CDRCAP_INTERFACE, &classes) != 0)
        return kGradeFailed;
    for (int wanted : {kGradeDataAndAudio, kGradeDataOnly}) {
        for (int i = 1; i <= int(classes); ++i) {
            char text[32];
            snprintf(text, sizeof(text), "SCSI    GENERIC_%d", i);
            if (ProbeAs(text, int(strlen(text))) == wanted)
                return wanted;
        }
    }
    return kGradeFailed;
}

int CCDAutoDetector::Probe(CDRDriver* driver, const unsigned char* page) {
    if (!driver)
        return kGradeFailed;
    CKeloError* mark = CKeloError::GetLast();

    Report(kStepWaitReady);
    DWORD start = Hundredths();
    bool ready = false;
    for (;;) {
        if (driver->TestUnitReady() == 0) {
            ready = true;
            break;
        }
        if (Hundredths() - start >= kLimitHundredths)
            break;
    }
    int grade = kGradeFailed;
    if (ready) {
        driver->LockMedium(1);
        if (m_suspend)
            m_suspend(&m_drive);
        grade = ProbeSteps(driver, page);
        driver->LockMedium(0);
        if (m_resume)
            m_resume(&m_drive);
    }
    m_tracks.clear();
    CKeloError::RollbackTo(mark);
    return grade;
}

int CCDAutoDetector::ProbeSteps(CDRDriver* driver, const unsigned char* page) {
    CAPVALUE firmware = 0;
    if (driver->GetCapability(CDRCAP_REVISION, &firmware) == 0 && firmware) {
        free(m_pFirmware);
        m_pFirmware = strdup(reinterpret_cast<const char*>(firmware));
    }
    if (!HasCapability(driver, CDRCAP_READER_EXT))
        return kGradeFailed;
    CDRReaderExtension* reader = AsReaderExtension(driver);
    if (!reader || reader->ProbeCommandFlags(&m_nCommandFlags) != 0)
        return kGradeFailed;

    Report(kStepCdInfo);
    if (!IsTestDisc(driver))
        return kGradeFailed;

    Report(kStepDataRead);
    if (!ProbeRawData(driver))
        return kGradeFailed;

    Report(kStepDataSpeed);
    MeasureDataSpeed(driver, page);
    if (page && !(page[5] & 1)) {
        m_nAudioOrder = kOrderNotUsable;
        m_nAudioSpeed = 0;
        return kGradeDataOnly;
    }

    Report(kStepAudioRead);
    int left = ProbeAudio(driver, 1, 0);
    int right = left != kOrderNotUsable ? ProbeAudio(driver, 2, 1) : kOrderNotUsable;
    if (left == kOrderNotUsable || right == kOrderNotUsable || left != right) {
        m_nAudioOrder = kOrderNotUsable;
        m_nAudioSpeed = 0;
        return kGradeDataOnly;
    }
    m_nAudioOrder = left;
    Report(kStepAudioSpeed);
    MeasureAudioSpeed(driver);
    return kGradeDataAndAudio;
}

bool CCDAutoDetector::IsTestDisc(CDRDriver* driver) {
    m_tracks.clear();
    std::unique_ptr<CDiscInfo> disc(driver->CreateDiscInfo());
    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(1));
    if (!disc || !tracks)
        return false;
    int count = tracks->TrackCount();
    if (count <= 1 || tracks->FirstTrack() != 1 || tracks->Start(0) != 0 ||
        tracks->TrackNumber(0) != 1)
        return false;
    int first = tracks->TrackMode(0);
    if (first != TRM_DATA_RAW_MODE2 && first != TRM_DATA_MODE2_2336)
        return false;
    for (int i = 1; i < count; ++i) {
        int mode = tracks->TrackMode(i);
        if (mode != TRM_AUDIO_NOPRE && mode != TRM_AUDIO_PRE)
            return false;
    }
    for (int i = 0; i < count; ++i)
        m_tracks.push_back({tracks->Start(i), tracks->Length(i)});
    return true;
}

bool CCDAutoDetector::ProbeRawData(CDRDriver* driver) {
    bool usable = false;
    for (int mode : {TRM_DATA_MODE2_2336, TRM_DATA_RAW_MODE2}) {
        CAPVALUE readAs = mode;
        if (driver->GetCapability(CDRCAP_COPYREADMODE, &readAs) != 0 || readAs != mode)
            continue;
        CAPVALUE blockSize = mode;
        if (driver->GetCapability(CDRCAP_BLOCKSIZE, &blockSize) != 0 || blockSize <= 0 ||
            blockSize > kRawBytes)
            return false;
        unsigned char block[kRawBytes] = {};
        if (driver->SetReadMode(mode, 1) != 0)
            continue;
        int read = driver->ReadSectors(block, kVolumeDescriptorBlock, 1, int(blockSize), 3, 0);
        int saved = 0;
        driver->RestoreReadMode(mode, &saved, 1);
        if (read != 0)
            continue;

        unsigned char sector[kRawBytes] = {};
        if (blockSize == kRawBytes)
            memcpy(sector, block, kRawBytes);
        else
            memcpy(sector + kMode2Offset, block,
                   std::min<std::size_t>(std::size_t(blockSize), kRawBytes - kMode2Offset));
        bool found = false;
        for (int order = 0; order <= 2 && !found; ++order) {
            for (bool descramble : {false, true}) {
                unsigned char copy[kRawBytes];
                memcpy(copy, sector, kRawBytes);
                if (descramble)
                    ScrambleSector(copy);
                ApplyOrder(copy, kRawBytes, order);
                if (memcmp(copy + kIdentifierOffset, "CD001", 5) != 0)
                    continue;
                if (blockSize == kRawBytes) {
                    m_n2352Order = order;
                    m_b2352Scrambled = descramble;
                } else {
                    m_n2336Order = order;
                    m_b2336Scrambled = descramble;
                }
                found = true;
                break;
            }
        }
        usable = usable || found;
    }
    return usable;
}

void CCDAutoDetector::MeasureDataSpeed(CDRDriver* driver, const unsigned char* page) {
    m_nDataSpeed = 0;
    if (page) {
        int fastest = std::max((page[8] << 8) | page[9], (page[14] << 8) | page[15]);
        m_nDataSpeed = int(UserKBpsFromRawKBps(unsigned(fastest)));
        return;
    }
    if (m_tracks.size() <= 1)
        return;
    int mode = TRM_DATA_RAW_MODE2;
    int blockSize = kRawBytes;
    if (m_n2336Order != kOrderNotUsable) {
        mode = TRM_DATA_MODE2_2336;
        blockSize = kMode2Bytes;
    } else if (m_n2352Order == kOrderNotUsable) {
        return;
    }
    const int first = m_tracks[0].start;
    const int last = std::min(m_tracks[1].start - 225, first + m_tracks[0].length);
    if (driver->Seek(first) != 0)
        return;
    const int perRead = 32768 / blockSize;
    CDriverBuffer buffer(driver, unsigned(perRead * blockSize));
    if (!buffer.Data())
        return;
    driver->SetMaxReadSpeed();
    driver->SetReadMode(mode, 1);
    int blocks = 0;
    int failed = 0;
    DWORD start = Hundredths();
    DWORD elapsed = 0;
    for (int block = first; block <= last && failed <= kMaxFailedReads;) {
        int count = std::min(perRead, last - block + 1);
        if (driver->ReadSectors(buffer.Data(), block, count, blockSize, 0, 0) == 0)
            blocks += count;
        else
            ++failed;
        block += count;
        elapsed = Hundredths() - start;
        if (elapsed >= kLimitHundredths)
            break;
    }
    if (failed <= kMaxFailedReads && blocks >= 5 * perRead && elapsed > 0)
        m_nDataSpeed = int(double(blocks) * 100.0 / (double(elapsed) * 75.0) * 150.0);
    int saved = 0;
    driver->RestoreReadMode(mode, &saved, 1);
}

int CCDAutoDetector::ProbeAudio(CDRDriver* driver, int trackIndex, int channel) {
    if (trackIndex >= int(m_tracks.size()))
        return kOrderNotUsable;
    CDriverBuffer buffer(driver, kAudioProbeBlocks * kRawBytes);
    if (!buffer.Data())
        return kOrderNotUsable;
    const int start = m_tracks[std::size_t(trackIndex)].start;
    if (driver->Seek(start) != 0 || driver->SetReadMode(TRM_AUDIO_NOPRE, 1) != 0)
        return kOrderNotUsable;
    int result = kOrderNotUsable;
    bool read = true;
    for (int i = 0; i < kAudioProbeReads && read; ++i)
        read = driver->ReadCDDA(buffer.Get(), start + kAudioProbeBlocks * i, kAudioProbeBlocks, 0,
                                0) == 0;
    for (int order = 0; order <= 2 && read && result == kOrderNotUsable; ++order) {
        std::vector<unsigned char> ramp = Ramp(channel);
        ApplyOrder(ramp.data(), ramp.size(), order);
        for (int offset = 0; offset <= kRawBytes - 4; offset += 4) {
            if (RampAt(buffer.Data() + offset, ramp)) {
                result = order;
                break;
            }
        }
    }
    int saved = 0;
    driver->RestoreReadMode(TRM_AUDIO_NOPRE, &saved, 1);
    return result;
}

void CCDAutoDetector::MeasureAudioSpeed(CDRDriver* driver) {
    m_nAudioSpeed = 0;
    if (m_tracks.size() <= 2)
        return;
    const int first = m_tracks[1].start;
    const int last = std::min(m_tracks[2].start - 150, first + m_tracks[1].length);
    CDriverBuffer buffer(driver, kAudioSpeedBlocks * kRawBytes);
    if (!buffer.Data())
        return;
    driver->SetMaxReadSpeed();
    driver->SetReadMode(TRM_AUDIO_NOPRE, 1);
    int blocks = 0;
    int failed = 0;
    DWORD start = Hundredths();
    DWORD elapsed = 0;
    for (int block = first; block <= last && failed <= kMaxFailedReads;) {
        int count = std::min(kAudioSpeedBlocks, last - block + 1);
        if (driver->ReadCDDA(buffer.Get(), block, count, 0, 0) == 0)
            blocks += count;
        else
            ++failed;
        block += count;
        elapsed = Hundredths() - start;
        if (elapsed >= kLimitHundredths)
            break;
    }
    if (failed <= kMaxFailedReads && blocks >= 5 * kAudioSpeedBlocks && elapsed > 0)
        m_nAudioSpeed = int(double(blocks) * 100.0 / (double(elapsed) * 75.0) * 150.0);
    int saved = 0;
    driver->RestoreReadMode(TRM_AUDIO_NOPRE, &saved, 1);
}

// ---------------------------------------------------------------------------------------------
// The parameter file

BOOL CCDAutoDetector::WriteParameters(LPCSTR path) {
    CString file = path ? CString(path) : UserReaderParameterFile();
    const CString& type = m_drive.GetTypeText();
    std::string section = ReaderSectionName(static_cast<LPCSTR>(m_drive.GetName()));
    if (file.IsEmpty() || type.IsEmpty() || section.empty())
        return FALSE;
    if (!path) {
        std::string problem;
        if (!PrepareSettingsFolder(GetSettingsFolder(), &problem)) {
            AfxMessageBox(LoadDeviceText(IDS_AD_SAVE_FAILED) + "\n" + problem.c_str(), MB_OK);
            return FALSE;
        }
    }

    char number[32];
    auto text = [&number](int value) {
        snprintf(number, sizeof(number), "%d", value);
        return number;
    };
    auto row = [](const char* format, int flags) {
        char line[256];
        snprintf(line, sizeof(line), format, flags);
        return std::string(line);
    };
    struct Key {
        std::string name;
        std::string value;
    };
    std::vector<Key> keys;
    keys.push_back({"TYPE", static_cast<LPCSTR>(type)});
    keys.push_back({"COM", text(m_nCommandFlags)});
    if (m_nAudioOrder == kOrderNotUsable)
        keys.push_back({"NO_SUPPORT", "2"});
    keys.push_back({"CDRCAP_MAXREADSPEED", text(m_nDataSpeed)});
    keys.push_back({"CDRCAP_MAXREADDASPEED", text(m_nAudioSpeed)});
    if (m_nAudioOrder == 1 || m_nAudioOrder == 2)
        keys.push_back({"TRM_AUDIO_NOPRE",
                        row("2352,TRM_AUDIO_NOPRE,TRM_AUDIO_NOPRE,TRM_ILLEGAL_MODE,"
                            "TRM_ILLEGAL_MODE,%d,TRACKMODE_ILLEGAL,TRACKMODE_ILLEGAL,0,0,0,0",
                            m_nAudioOrder)});
    if (int flags = RowFlags(m_n2336Order, m_b2336Scrambled))
        keys.push_back({"TRM_DATA_RAW_MODE2",
                        row("2336,TRM_DATA_MODE2_2336,TRM_DATA_MODE2_2336,TRM_ILLEGAL_MODE,"
                            "TRM_ILLEGAL_MODE,%d,TRACKMODE_ILLEGAL,TRACKMODE_ILLEGAL,0,0,0,0",
                            flags)});
    if (m_n2336Order == kOrderNotUsable && m_nBus != 2)
        keys.push_back({"TRM_DATA_MODE2_2336",
                        "0,TRM_ILLEGAL_MODE,TRM_DATA_RAW_MODE2,TRM_ILLEGAL_MODE,TRM_ILLEGAL_MODE,"
                        "TRM_ILLEGAL_MODE,TRACKMODE_ILLEGAL,TRACKMODE_ILLEGAL,0,0,0,0"});
    if (int flags = RowFlags(m_n2352Order, m_b2352Scrambled))
        keys.push_back({"TRM_DATA_RAW_MODE2",
                        row("2352,TRM_DATA_RAW_MODE2,TRM_DATA_RAW_MODE2,TRM_ILLEGAL_MODE,"
                            "TRM_ILLEGAL_MODE,%d,TRACKMODE_ILLEGAL,TRACKMODE_ILLEGAL,0,0,0,0",
                            flags)});
    if (m_pFirmware) {
        // The firmware text is the drive's too: nothing of it may end the line.
        std::string firmware = ReaderSectionName(m_pFirmware);
        if (!firmware.empty())
            keys.push_back({"CDRCAP_FIRMWAREREVISION", firmware});
    }

    // A read-only file is the user's decision: it is not made writable behind their back.
    DWORD attributes = GetFileAttributes(file);
    bool readOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The section goes in whole or not at all: the keys are written into a copy of the file
    // beside it, which takes the file's name when every key is in. Written key by key into the
    // file itself, a disk that filled up on the way left the drive half described.
    CReplacementFile copy(MapDosPath(file), CReplacementFile::Start::kCopyOfOld);
    DWORD error = readOnly ? ERROR_ACCESS_DENIED : copy.Made() ? 0 : copy.GetError();
    const std::string written = LiteralPath(copy.Path());
    for (size_t i = 0; error == 0 && i < keys.size(); ++i)
        if (!WritePrivateProfileString(section.c_str(), keys[i].name.c_str(), keys[i].value.c_str(),
                                       written.c_str()))
            error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    if (error == 0 && !copy.Commit())
        error = copy.GetError();
    if (error != 0) {
        copy.Discard();
        char text[256] = {};
        CString reason =
            FormatSystemMessage(error, text, sizeof(text)) != 0 ? CString(text) : CString();
        reason.TrimRight();
        if (reason.IsEmpty())
            reason = LoadDeviceText(IDS_UNKNOWN);
        AfxMessageBox(LoadDeviceText(IDS_AD_SAVE_FAILED) + "\n" + reason + "\n" +
                          ShownPath(file).c_str(),
                      MB_OK);
        return FALSE;
    }
    return TRUE;
}
