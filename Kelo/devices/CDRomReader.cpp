#include "Kelo/devices/CDRomReader.h"

#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/ReaderParameterFile.h"
#include "errlist/KeloError.h"
#include "interfaces/CdRomReader.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/Profile.h"
#include "scsi/ScsiCmd.h"

#include <cstring>

CCDRomReader::CCDRomReader() = default;

CCDRomReader::CCDRomReader(LPCSTR name, LPCSTR driver, int host, int target, int level) {
    m_strName = name;
    m_strDriver = driver;
    m_nHost = host;
    m_nTarget = target;
    m_nLevel = level;
    m_nSpeed = 1;
}

void CCDRomReader::Disconnect() {
    m_strType.Empty();
    CRecorder::Disconnect();
}

CDRDriver* CCDRomReader::Connect() {
    CKeloError* mark = CKeloError::GetLast();
    Disconnect();
    CRecorder::Connect();
    if (m_pDriver == nullptr && SameModuleStem(m_strDriver, kReaderLibrary)) {
        CString cfg = ReaderParameterFileFor(m_strName);
        std::string section = ReaderSectionName(static_cast<LPCSTR>(m_strName));
        // The class text travels zero-padded to its full length.
        char type[kReaderTypeLength + 1] = {};
        if (!cfg.IsEmpty() && !section.empty())
            GetPrivateProfileString(section.c_str(), "TYPE", "", type, sizeof(type), cfg);
        if (type[0] != '\0' && ConnectReader(type, kReaderTypeLength) != nullptr) {
            if (m_pDriver->LoadSettings(cfg) != 0)
                Disconnect();
        }
    }
    CKeloError::RollbackTo(mark);
    return m_pDriver;
}

CDRDriver* CCDRomReader::ConnectReader(LPCSTR type, int length) {
    if (type == nullptr || length == 0)
        return CRecorder::Connect();
    CKeloError* mark = CKeloError::GetLast();
    Disconnect();
    if (!m_library.Load(m_strDriver)) {
        CKeloError::RollbackTo(mark);
        return nullptr;
    }
    auto connect = m_library.Find<PFN_CDRomConnectDrive>("CDRomConnectDrive");
    if (connect != nullptr && SCSIInit(0) == 0) {
        SCSIExit();
        m_pDriver = connect(m_nHost, m_nTarget, kCdrInterfaceVersion, type, length);
    }
    if (m_pDriver != nullptr)
        m_strType = CString(type, int(strnlen(type, std::size_t(length > 0 ? length : 0))));
    else
        m_strType.Empty();
    CKeloError::RollbackTo(mark);
    return m_pDriver;
}

void CCDRomReader::SaveProfile() {
    SaveDriveProfile("SourceDrive");
}

void CCDRomReader::LoadProfile() {
    LoadDriveProfile("SourceDrive");
}
