#include "Kelo/devices/Recorder.h"

#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/DeviceText.h"
#include "Kelo/devices/DevicesResource.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/CWinApp.h"
#include "scsi/ScsiCmd.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Driver texts are terminated by the driver; a runaway one is cut here.
constexpr std::size_t kMaxCapabilityText = 256;

CString Stem(LPCSTR name) {
    CString stem(name);
    int dot = stem.ReverseFind('.');
    if (dot > 0) {
        CString ext = stem.Mid(dot);
        if (ext.CompareNoCase(".dll") == 0 || ext.CompareNoCase(".so") == 0)
            stem = stem.Left(dot);
    }
    return stem;
}

} // namespace

bool SameModuleStem(LPCSTR a, LPCSTR b) {
    if (a == nullptr || b == nullptr)
        return false;
    return Stem(a).CompareNoCase(Stem(b)) == 0;
}

CRecorder::CRecorder() = default;

CRecorder::~CRecorder() {
    CRecorder::DisconnectBase();
}

void CRecorder::DisconnectBase() {
    if (m_pDriver != nullptr && m_library.IsLoaded()) {
        auto disconnect = m_library.Find<PFN_CDRDisconnectDriver>("CDRDisconnectDriver");
        if (disconnect != nullptr)
            disconnect(m_pDriver);
        else
            delete m_pDriver;
    }
    m_pDriver = nullptr;
    m_library.Free();
}

CDRDriver* CRecorder::Connect() {
    CKeloError* mark = CKeloError::GetLast();
    Disconnect();
    m_pDriver = nullptr;

    // A library that does not load, or lacks either entry point, is not connectable.
    PFN_CDRGetSupportLevel getLevel = nullptr;
    PFN_CDRConnectDrive connect = nullptr;
    if (!m_library.Load(m_strDriver, Entry("CDRGetSupportLevel", getLevel),
                        Entry("CDRConnectDrive", connect))) {
        CKeloError::RollbackTo(mark);
        return nullptr;
    }

    // A positive answer for (-1, -1) means the library offers a device without a SCSI address
    // (the image recorder), which needs no SCSI layer.
    int level = getLevel(-1, -1, kCdrInterfaceVersion);
    int scsi = SCSIInit(0);
    if (scsi == 0)
        SCSIExit();
    if (level <= 0 && scsi != 0) {
        CKeloError::RollbackTo(mark);
        return nullptr;
    }

    m_pDriver = connect(m_nHost, m_nTarget, kCdrInterfaceVersion);
    if (m_pDriver != nullptr && !m_strName.IsEmpty()) {
        CString actual = GetVendorText() + " " + GetProductText();
        CString stored = m_strName;
        actual.TrimLeft(' ');
        actual.TrimRight(' ');
        stored.TrimLeft(' ');
        stored.TrimRight(' ');
        if (actual.Compare(stored) != 0) {
            // Another drive answers at that address now. The object belongs to the driver
            // library, which deletes it.
            auto disconnect = m_library.Find<PFN_CDRDisconnectDriver>("CDRDisconnectDriver");
            if (disconnect != nullptr)
                disconnect(m_pDriver);
            m_pDriver = nullptr;
        }
    }
    CKeloError::RollbackTo(mark);
    return m_pDriver;
}

void CRecorder::Disconnect() {
    DisconnectBase();
}

CDRDriver* CRecorder::GetDriver() const {
    return m_pDriver;
}

int CRecorder::ReservedSlot() {
    return -1;
}

int CRecorder::Eject() {
    if (m_pDriver == nullptr)
        return -1;
    int result = m_pDriver->Eject(0);
    CKeloError::ClearErrors();
    return result;
}

int CRecorder::Load(int immediate) {
    return m_pDriver ? m_pDriver->Load(immediate) : -1;
}

int CRecorder::Rezero() {
    return m_pDriver ? m_pDriver->Rezero() : -1;
}

BOOL CRecorder::CapabilityOn(int id, CAPVALUE mask) {
    if (m_pDriver == nullptr)
        return FALSE;
    CAPVALUE value = 0;
    return m_pDriver->GetCapability(id, &value) == 0 && (value & mask) != 0;
}

BOOL CRecorder::CanSelfTest() {
    return CapabilityOn(CDRCAP_SELFTEST);
}
BOOL CRecorder::CanEject() {
    return CapabilityOn(CDRCAP_EJECT);
}
BOOL CRecorder::CanLoad() {
    return CapabilityOn(CDRCAP_LOAD);
}
BOOL CRecorder::CanSimulate() {
    return CapabilityOn(CDRCAP_TESTWRITE);
}
BOOL CRecorder::CanWrite() {
    return CapabilityOn(CDRCAP_WRITE);
}
BOOL CRecorder::HasDiscInfo() {
    return CapabilityOn(CDRCAP_DISKINFO);
}
BOOL CRecorder::HasTrackInfo() {
    return CapabilityOn(CDRCAP_TRACKINFO);
}
BOOL CRecorder::HasSessionInfo() {
    return CapabilityOn(CDRCAP_SESSIONINFO);
}
BOOL CRecorder::CanDiscAtOnce() {
    return CapabilityOn(CDRCAP_DAOMODES, 1);
}
BOOL CRecorder::HasCapability12() {
    return CapabilityOn(CDRCAP_TAOFEATURES);
}
BOOL CRecorder::HasCapability13() {
    return CapabilityOn(CDRCAP_MODELFLAG13);
}

int CRecorder::GetFreeBlocks(int* out) {
    if (m_pDriver == nullptr)
        return -1;
    CKeloError* mark = CKeloError::GetLast();
    int capacity = 0;
    int result = m_pDriver->GetCapacity(&capacity);
    if (result == 0) {
        int first = capacity;
        result = m_pDriver->FirstWriteableAddress(TRM_DATA_RAW_MODE1, &first);
        if (out != nullptr)
            *out = first < capacity ? capacity - first : 0;
    }
    CKeloError::RollbackTo(mark);
    return result;
}

int CRecorder::GetCapacity(int* out) {
    return m_pDriver ? m_pDriver->GetCapacity(out) : -1;
}

int CRecorder::GetMaxWriteSpeed() {
    CAPVALUE value = 0;
    if (m_pDriver == nullptr || m_pDriver->GetCapability(CDRCAP_MAXWRITESPEED, &value) != 0)
        return 0;
    return int(value);
}

int CRecorder::GetLowerWriteSpeed(int speed) {
    CAPVALUE value = speed;
    if (m_pDriver == nullptr || m_pDriver->GetCapability(CDRCAP_NEXTWRITESPEED, &value) != 0)
        return 0;
    return int(value);
}

CDiscInfo* CRecorder::CreateDiscInfo() {
    return m_pDriver ? m_pDriver->CreateDiscInfo() : nullptr;
}

CTrackInfo* CRecorder::CreateTrackInfo() {
    return m_pDriver ? m_pDriver->CreateTrackInfo(1) : nullptr;
}

CSessionInfo* CRecorder::CreateSessionInfo() {
    return m_pDriver ? m_pDriver->CreateSessionInfo() : nullptr;
}

CString CRecorder::CapabilityText(int id, LPCSTR fallback) {
    CAPVALUE value = 0;
    if (m_pDriver == nullptr || m_pDriver->GetCapability(id, &value) != 0 || value == 0)
        return fallback;
    const char* text = reinterpret_cast<const char*>(value);
    return CString(text, int(strnlen(text, kMaxCapabilityText)));
}

CString CRecorder::GetCapability22Text() {
    return CapabilityText(22, LoadDeviceText(IDS_NOT_AVAILABLE));
}
CString CRecorder::GetRevisionText() {
    return CapabilityText(CDRCAP_REVISION, LoadDeviceText(IDS_NOT_AVAILABLE));
}
CString CRecorder::GetAdapterText() {
    return CapabilityText(CDRCAP_HOSTADAPTER, LoadDeviceText(IDS_NOT_AVAILABLE));
}
CString CRecorder::GetProductText() {
    return CapabilityText(CDRCAP_PRODUCT, LoadDeviceText(IDS_NOT_AVAILABLE));
}
CString CRecorder::GetVendorText() {
    return CapabilityText(CDRCAP_VENDOR, "");
}

CString CRecorder::GetAddressText() {
    CString text;
    text.Format("%d.%d", m_nHost, m_nTarget);
    return text;
}

CString CRecorder::GetMaxSpeedText() {
    CAPVALUE kbps = 0;
    if (m_pDriver == nullptr || m_pDriver->GetCapability(CDRCAP_MAXWRITESPEED, &kbps) != 0)
        return LoadDeviceText(IDS_NOT_AVAILABLE);
    CLocaleFormat locale;
    CString factor;
    factor.Format("%.1f", double(kbps) / kUserKBpsPerSpeed);
    CString rate;
    rate.Format("%ld", long(kbps));
    if (locale.IsValid()) {
        locale.FormatNumber(factor, TRUE);
        locale.FormatNumber(rate, FALSE);
    }
    return factor + "x (" + rate + " " + LoadDeviceText(IDS_KBPS) + ")";
}

CString CRecorder::GetDeviceName() {
    CString vendor = GetVendorText();
    if (!vendor.IsEmpty())
        vendor += ' ';
    return vendor + GetProductText();
}

BOOL CRecorder::IsConnected() {
    return m_pDriver != nullptr;
}

void CRecorder::SetUp(LPCSTR name, LPCSTR driver, int host, int target, int level) {
    m_strName = name;
    m_strDriver = driver;
    m_nHost = host;
    m_nTarget = target;
    m_nLevel = level;
    m_nSpeed = 1;
    m_pDriver = nullptr;
}

CString CRecorder::GetName() const {
    return m_strName;
}

CString CRecorder::GetDisplayName() {
    m_strDisplay.Empty();
    if (m_nHost != -1)
        m_strDisplay.Format("%d.%d", m_nHost, m_nTarget);
    m_strDisplay += ' ';
    m_strDisplay += m_strName;
    return m_strDisplay;
}

CWinApp* CRecorder::SaveDriveProfile(LPCSTR section) {
    CWinApp* app = GetProfileApp();
    if (app == nullptr)
        return nullptr;
    app->WriteProfileString(section, "Name", m_strName);
    app->WriteProfileString(section, "Driver", m_strDriver);
    app->WriteProfileInt(section, "Host", m_nHost);
    app->WriteProfileInt(section, "Target", m_nTarget);
    return app;
}

CWinApp* CRecorder::LoadDriveProfile(LPCSTR section) {
    // Nothing of a drive chosen before survives a load: without settings there is no drive.
    m_strName.Empty();
    m_strDriver.Empty();
    m_nHost = 0;
    m_nTarget = 0;
    CWinApp* app = GetProfileApp();
    if (app == nullptr)
        return nullptr;
    m_strName = app->GetProfileString(section, "Name", "");
    m_strDriver = app->GetProfileString(section, "Driver", "");
    m_nHost = int(app->GetProfileInt(section, "Host", 0));
    m_nTarget = int(app->GetProfileInt(section, "Target", 0));
    return app;
}

void CRecorder::SaveProfile() {
    if (CWinApp* app = SaveDriveProfile("Recorder"))
        app->WriteProfileInt("Recorder", "Speed", m_nSpeed);
}

void CRecorder::LoadProfile() {
    if (CWinApp* app = LoadDriveProfile("Recorder"))
        m_nSpeed = int(app->GetProfileInt("Recorder", "Speed", 1));
}
