#include "Kelo/devices/DriverProbe.h"

#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceText.h"
#include "Kelo/devices/DevicesResource.h"
#include "Kelo/devices/ScsiScan.h"
#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"
#include "loader/PluginLibrary.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Module.h"
#include "scsi/ScsiCmd.h"

namespace {

// Libraries of the program folder that are no drivers and are never loaded to ask: the shell
// extension, the thunk library of the 16-bit ASPI back end, the emulated drives of the virtual
// bus (the ASPI manager loads them itself when the bus is asked for) and the document library of
// the KeloMkIso tool (beside the program in a build's folder). Each of the last two would cost
// the start a load of a large library for nothing.
const char* const kNotDrivers[] = {"PORTBRIDGE16.DLL", "KELOSHX.DLL", "KELOEMULATED.DLL",
                                   "KELOMKISODOC.DLL"};

void ShowMessage(const CString& text) {
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void ShowMissingManager(UINT message, int scsiResult) {
    const char* manager = scsiResult == SCSI_NO_MANAGER ? "WNASPI32.DLL" : "WINASPI.DLL";
    CString text = LoadDeviceText(message);
    text.Replace("%s", manager);
    ShowMessage(text);
}

// What the first probe of a session found, and the messages it showed.
struct ProbeFindings {
    std::vector<CProbedDevice> devices;
    std::vector<CString> drivers;
    int scsi = 0;
    std::vector<CString> notLoaded;
};

struct ProbeSessionState {
    bool active = false;
    std::unique_ptr<ProbeFindings> findings;
};

ProbeSessionState& Session() {
    static ProbeSessionState state;
    return state;
}

} // namespace

CProbeSession::CProbeSession() {
    Session() = ProbeSessionState{};
    Session().active = true;
}

CProbeSession::~CProbeSession() {
    Session() = ProbeSessionState{};
}

int ListDriverFiles(std::vector<CString>& files) {
    files.clear();
    std::string pattern = GetProgramFolder() + "/*.dll";
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            files.emplace_back(data.cFileName);
    } while (FindNextFile(search, &data));
    FindClose(search);
    return 1;
}

CString CDriverProbe::DriverOf(int best) const {
    if (best < 0 || std::size_t(best) >= m_drivers.size())
        return {};
    return m_drivers[std::size_t(best)];
}

bool CDriverProbe::Run(UINT missingManager, bool askVirtual, bool clearAll) {
    CKeloError* mark = CKeloError::GetLast();
    m_devices.clear();
    m_virtuals.clear();
    m_drivers.clear();

    ProbeSessionState& session = Session();
    if (session.active && !askVirtual && session.findings) {
        const ProbeFindings& found = *session.findings;
        if (found.scsi == SCSI_NO_MANAGER || found.scsi == SCSI_NO_THUNK)
            ShowMissingManager(missingManager, found.scsi);
        for (const CString& file : found.notLoaded) {
            CString text = LoadDeviceText(IDS_CANT_LOAD_DRIVER);
            text.Replace("%1", file);
            ShowMessage(text);
        }
        m_devices = found.devices;
        m_drivers = found.drivers;
        if (clearAll)
            CKeloError::ClearErrors();
        else
            CKeloError::RollbackTo(mark);
        return true;
    }
    std::vector<CString> notLoaded;

    int scsi = SCSIInit(10);
    if (scsi == 0) {
        const int types[] = {4, 5};
        int count = ScanScsiDevices(types, 2);
        for (int i = 0; i < count && int(m_devices.size()) < kMaxProbedDevices; ++i) {
            CProbedDevice device;
            char name[255] = {};
            char adapter[255] = {};
            char manager[255] = {};
            GetScsiDevice(i, &device.host, &device.target, sizeof(name), name, sizeof(adapter),
                          adapter, sizeof(manager), manager);
            TrimTrailingBlanks(name);
            TrimTrailingBlanks(adapter);
            device.name = name;
            device.adapter = adapter;
            m_devices.push_back(device);
        }
        FreeScsiDevices();
        SCSIExit();
    } else if (scsi == SCSI_NO_MANAGER || scsi == SCSI_NO_THUNK) {
        ShowMissingManager(missingManager, scsi);
    }

    std::vector<CString> files;
    if (!ListDriverFiles(files)) {
        CKeloError::RollbackTo(mark);
        return false;
    }

    for (const CString& file : files) {
        bool skip = false;
        for (const char* name : kNotDrivers)
            skip = skip || SameModuleStem(file, name);
        if (skip)
            continue;
        CPluginLibrary library(file);
        if (!library.IsLoaded()) {
            CString text = LoadDeviceText(IDS_CANT_LOAD_DRIVER);
            text.Replace("%1", file);
            ShowMessage(text);
            notLoaded.push_back(file);
            continue;
        }
        int index = int(m_drivers.size());
        m_drivers.push_back(file);
        auto getLevel = library.Find<PFN_CDRGetSupportLevel>("CDRGetSupportLevel");
        if (getLevel != nullptr) {
            for (CProbedDevice& device : m_devices) {
                int level = getLevel(device.host, device.target, kCdrInterfaceVersion);
                if (level > device.level) {
                    device.level = level;
                    device.best = index;
                }
            }
            if (askVirtual) {
                int n = getLevel(-1, -1, kCdrInterfaceVersion);
                for (int i = 0; i < n && i < kMaxProbedDevices; ++i) {
                    if (std::size_t(i) >= m_virtuals.size())
                        m_virtuals.resize(std::size_t(i) + 1);
                    int level = getLevel(-1, i, kCdrInterfaceVersion);
                    CProbedVirtual& device = m_virtuals[std::size_t(i)];
                    if (level > device.level) {
                        device.level = level;
                        device.best = index;
                    }
                }
            }
        }
        CKeloError::RollbackTo(mark);
        library.Free();
    }
    if (session.active && !askVirtual && !session.findings)
        session.findings.reset(new ProbeFindings{m_devices, m_drivers, scsi, std::move(notLoaded)});

    if (clearAll)
        CKeloError::ClearErrors();
    else
        CKeloError::RollbackTo(mark);
    return true;
}

int FindSingleRecorder(CRecorder& out, int* claimedCount) {
    if (claimedCount)
        *claimedCount = 0;
    CDriverProbe probe;
    if (!probe.Run(IDS_NO_ASPI_SINGLE, false, true))
        return 0;
    const CProbedDevice* claimed = nullptr;
    int count = 0;
    for (const CProbedDevice& device : probe.m_devices) {
        if (device.best >= 0) {
            claimed = &device;
            ++count;
        }
    }
    if (claimedCount)
        *claimedCount = count;
    if (count != 1)
        return 0;

    CString driver = probe.DriverOf(claimed->best);
    CRecorder found;
    found.SetUp(claimed->name, driver, claimed->host, claimed->target, claimed->level);
    found.Connect();
    CString name = claimed->name.IsEmpty() ? found.GetDeviceName() : claimed->name;
    CString adapter = found.GetAdapterText();
    found.Disconnect();

    out.Disconnect();
    out.SetUp(name, driver, claimed->host, claimed->target, claimed->level);
    out.SetAdapter(adapter);
    return 1;
}

void ListRecorderDevices(std::vector<std::unique_ptr<CRecorder>>& rows) {
    rows.clear();
    CDriverProbe probe;
    if (!probe.Run(IDS_NO_ASPI_SCAN, true, false))
        return;
    CKeloError* mark = CKeloError::GetLast();
    for (std::size_t i = 0; i < probe.m_virtuals.size(); ++i) {
        const CProbedVirtual& device = probe.m_virtuals[i];
        if (device.level <= 0)
            continue;
        auto row = std::make_unique<CRecorder>();
        row->SetUp("", probe.DriverOf(device.best), -1, int(i), device.level);
        // Listed even when it does not connect now.
        row->Connect();
        CString name = row->GetDeviceName();
        row->SetAdapter(row->GetAdapterText());
        row->Disconnect();
        row->SetUp(name, probe.DriverOf(device.best), -1, int(i), device.level);
        rows.push_back(std::move(row));
    }
    for (const CProbedDevice& device : probe.m_devices) {
        if (device.best < 0)
            continue;
        auto row = std::make_unique<CRecorder>();
        row->SetUp(device.name, probe.DriverOf(device.best), device.host, device.target,
                   device.level);
        CDRDriver* driver = row->Connect();
        if (driver == nullptr)
            continue;
        CAPVALUE reader = 0;
        bool readerOnly = driver->GetCapability(CDRCAP_READER_EXT, &reader) == 0 && reader != 0;
        row->SetAdapter(row->GetAdapterText());
        row->Disconnect();
        if (!readerOnly)
            rows.push_back(std::move(row));
    }
    CKeloError::RollbackTo(mark);
}

namespace {

// A reader descriptor for a probed device: its claiming library, or the reader library.
std::unique_ptr<CCDRomReader> ReaderFor(const CDriverProbe& probe, const CProbedDevice& device) {
    CString driver = device.best >= 0 ? probe.DriverOf(device.best) : CString(kReaderLibrary);
    return std::make_unique<CCDRomReader>(device.name, driver, device.host, device.target,
                                          device.level);
}

} // namespace

bool ScanUnsupportedDrives(std::vector<std::unique_ptr<CCDRomReader>>& rows) {
    rows.clear();
    CDriverProbe probe;
    if (!probe.Run(IDS_NO_ASPI_SCAN, false, false))
        return false;
    CKeloError* mark = CKeloError::GetLast();
    for (const CProbedDevice& device : probe.m_devices) {
        std::unique_ptr<CCDRomReader> reader = ReaderFor(probe, device);
        if (reader->Connect() != nullptr) {
            reader->Disconnect(); // supported already
            continue;
        }
        if (reader->ConnectReader("UNKNOWN CDROM", 13) != nullptr) {
            reader->SetAdapter(reader->GetAdapterText());
            reader->Disconnect();
            rows.push_back(std::move(reader));
        }
    }
    CKeloError::RollbackTo(mark);
    return !rows.empty();
}

void ScanReaderDrives(std::vector<std::unique_ptr<CCDRomReader>>& readers) {
    readers.clear();
    CDriverProbe probe;
    if (!probe.Run(IDS_NO_ASPI_SCAN, false, false))
        return;
    CKeloError* mark = CKeloError::GetLast();
    bool readerLibrary = false;
    for (const CString& file : probe.m_drivers)
        readerLibrary = readerLibrary || SameModuleStem(file, kReaderLibrary);
    for (const CProbedDevice& device : probe.m_devices) {
        std::unique_ptr<CCDRomReader> reader = ReaderFor(probe, device);
        if (reader->Connect() == nullptr) {
            if (device.best < 0 && !readerLibrary) {
                reader->SetAdapter(device.adapter);
                readers.push_back(std::move(reader));
            }
            continue;
        }
        reader->SetAdapter(reader->GetAdapterText());
        reader->Disconnect();
        readers.push_back(std::move(reader));
    }
    CKeloError::RollbackTo(mark);
}

namespace {

// The probed device at host:target, or null with *why.
const CProbedDevice* DeviceAt(const CDriverProbe& probe, int host, int target, CString* why) {
    for (const CProbedDevice& device : probe.m_devices)
        if (device.host == host && device.target == target)
            return &device;
    if (why)
        why->Format("no CD device at %d:%d", host, target);
    return nullptr;
}

} // namespace

std::unique_ptr<CRecorder> FindRecorderAt(int host, int target, CString* why) {
    CDriverProbe probe;
    if (!probe.Run(IDS_NO_ASPI_SCAN, false, false)) {
        if (why)
            *why = "the program folder cannot be listed";
        return nullptr;
    }
    const CProbedDevice* device = DeviceAt(probe, host, target, why);
    if (!device)
        return nullptr;
    if (device->best < 0) {
        if (why)
            why->Format("no driver library claims the recorder at %d:%d (%s)", host, target,
                        static_cast<LPCSTR>(device->name));
        return nullptr;
    }
    auto recorder = std::make_unique<CRecorder>();
    recorder->SetUp(device->name, probe.DriverOf(device->best), host, target, device->level);
    recorder->SetAdapter(device->adapter);
    return recorder;
}

std::unique_ptr<CCDRomReader> FindReaderAt(int host, int target, CString* why) {
    CDriverProbe probe;
    if (!probe.Run(IDS_NO_ASPI_SCAN, false, false)) {
        if (why)
            *why = "the program folder cannot be listed";
        return nullptr;
    }
    const CProbedDevice* device = DeviceAt(probe, host, target, why);
    if (!device)
        return nullptr;
    std::unique_ptr<CCDRomReader> reader = ReaderFor(probe, *device);
    reader->SetAdapter(device->adapter);
    return reader;
}
