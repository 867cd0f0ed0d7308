#include "apps/KeloMkIso/KdgOutput.h"

#include "base/WinPFile.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/Transfer.h"
#include "platform/win32/Module.h"
#include "platform/win32/Volume.h"

#include <filesystem>

namespace {

// A library loaded by name, freed with the object.
class CLibrary {
public:
    explicit CLibrary(const char* name) : m_module(LoadLibrary(name)) {}
    ~CLibrary() {
        if (m_module)
            FreeLibrary(m_module);
    }
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    template <class T> T Get(const char* name) const {
        return m_module ? reinterpret_cast<T>(GetProcAddress(m_module, name)) : nullptr;
    }

private:
    HMODULE m_module;
};

} // namespace

struct CRecorderChain::Libraries {
    CLibrary image{"Image.DLL"};
    CLibrary pump{"DataPump.DLL"};
    PFN_CDRConnectDrive connect = image.Get<PFN_CDRConnectDrive>("CDRConnectDrive");
    PFN_CDRDisconnectDriver disconnect = image.Get<PFN_CDRDisconnectDriver>("CDRDisconnectDriver");
    PFN_OpenTransfer openTransfer = pump.Get<PFN_OpenTransfer>("OpenTransfer");
    PFN_CloseTransfer closeTransfer = pump.Get<PFN_CloseTransfer>("CloseTransfer");
};

CRecorderChain::CRecorderChain() = default;

CRecorderChain::~CRecorderChain() {
    if (m_transfer)
        m_libraries->closeTransfer(m_transfer);
    if (m_recorder) {
        m_recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
        m_libraries->disconnect(m_recorder);
    }
    if (m_file)
        m_file->Close();
}

bool CRecorderChain::Open(const std::string& path, std::string* message) {
    m_libraries = std::make_unique<Libraries>();
    const Libraries& l = *m_libraries;
    if (!l.connect || !l.disconnect || !l.openTransfer || !l.closeTransfer) {
        *message = "cannot load Image.DLL and DataPump.DLL";
        return false;
    }
    // The image recorder as the main program connects it: no host adapter, target 0.
    m_recorder = l.connect(-1, 0, kCdrInterfaceVersion);
    if (!m_recorder) {
        *message = "the image recorder cannot be connected";
        return false;
    }
    m_path = path;
    m_file = std::make_unique<WinPFile>(LiteralPath(path).c_str(), kPFileWrite);
    if (m_file->GetError() != 0) {
        *message = "cannot create " + path;
        m_file.reset(); // not this run's to delete
        return false;
    }
    if (m_recorder->SetCapability(
            CDRCAP_IMAGEFILE, reinterpret_cast<CAPVALUE>(static_cast<PFile*>(m_file.get()))) != 0) {
        *message = "cannot create " + path;
        return false;
    }
    m_transfer = l.openTransfer(m_recorder, kTransferInterfaceVersion);
    if (!m_transfer) {
        *message = "cannot open the transfer engine";
        return false;
    }
    return true;
}

Discarded CRecorderChain::Discard() {
    if (!m_file)
        return Discarded::kNothing;
    // Detached first: a recorder that still held the file would open it again to write.
    if (m_recorder)
        m_recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
    std::error_code error;
    const bool regular =
        std::filesystem::is_regular_file(std::filesystem::symlink_status(m_path, error));
    if (!regular) {
        m_file->Close();
        return Discarded::kNothing;
    }
    const bool deleted = m_file->Delete() == 0;
    m_file.reset();
    return deleted ? Discarded::kRemoved : Discarded::kFailed;
}
