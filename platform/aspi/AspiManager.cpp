// The two entry points of the manager and the choice of back end.
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/BusDrives.h"
#include "platform/aspi/SgBackend.h"
#include "platform/aspi/VirtualBus.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace aspi {

CAspiBackend::~CAspiBackend() = default;

void CAspiBackend::PutText(BYTE (&field)[16], const std::string& text) {
    memset(field, ' ', sizeof field);
    memcpy(field, text.data(), std::min(text.size(), sizeof field));
}

namespace {

// Stands in when the bus file named by KELO_VIRTUAL_BUS cannot be read: the manager then
// reports that it failed to start, and says why.
class CFailedBackend final : public CAspiBackend {
public:
    explicit CFailedBackend(std::string why) : m_why(std::move(why)) {}
    DWORD SupportInfo() override { return DWORD{SS_FAILED_INIT} << 8; }
    std::string Describe() const override { return m_why; }
    BYTE HostAdapterInquiry(SRB_HAInquiry&) override { return SS_INVALID_HA; }
    BYTE GetDeviceType(SRB_GDEVBlock&) override { return SS_INVALID_HA; }
    BYTE ExecScsiCommand(SRB_ExecSCSICmd&) override { return SS_INVALID_HA; }
    BYTE AbortRequest(SRB_Abort&) override { return SS_ABORT_FAIL; }
    BYTE ResetDevice(SRB_BusDeviceReset&) override { return SS_INVALID_HA; }

private:
    std::string m_why;
};

std::shared_ptr<CAspiBackend> MakeDefaultBackend() {
    const char* busFile = getenv("KELO_VIRTUAL_BUS");
    if (busFile && *busFile) {
        std::string error;
        std::shared_ptr<CVirtualBus> bus = CVirtualBus::FromFile(busFile, &error);
        if (!bus)
            return std::make_shared<CFailedBackend>("KELO_VIRTUAL_BUS: " + error);
        // The bus stands in for the machine's drives for the whole run: its drives take their
        // letters and have a mount driver, as the machine's would.
        PresentBusDrives(*bus);
        return bus;
    }
    return std::make_shared<CSgBackend>();
}

// The manager's state lives on the heap and is never destroyed: requests that run on worker
// threads, and a KeloScsi that shuts down at process exit, may still reach it after this
// library's static destructors would have run.
struct ManagerState {
    std::mutex lock;
    std::shared_ptr<CAspiBackend> backend;
};

ManagerState& State() {
    static ManagerState* state = new ManagerState;
    return *state;
}

BYTE AdapterCount(CAspiBackend& backend) {
    DWORD info = backend.SupportInfo();
    return HIBYTE(info) == SS_COMP ? LOBYTE(info) : 0;
}

// The common checks of an execute request; SS_PENDING when it may go to the back end.
BYTE CheckExecRequest(const SRB_ExecSCSICmd& srb) {
    if (srb.SRB_CDBLen == 0 || srb.SRB_CDBLen > kAspiCdbBytes)
        return SS_INVALID_SRB;
    if (srb.SRB_SenseLen > kAspiSenseBytes)
        return SS_INVALID_SRB;
    if (srb.SRB_BufLen > 0) {
        if (!srb.SRB_BufPointer)
            return SS_INVALID_SRB;
        // A data phase needs exactly one direction.
        BYTE direction = srb.SRB_Flags & (SRB_DIR_IN | SRB_DIR_OUT);
        if (direction != SRB_DIR_IN && direction != SRB_DIR_OUT)
            return SS_INVALID_SRB;
    }
    if ((srb.SRB_Flags & SRB_POSTING) && !srb.SRB_PostProc)
        return SS_INVALID_SRB;
    return SS_PENDING;
}

} // namespace

std::shared_ptr<CAspiBackend> ActiveBackend() {
    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.backend)
        state.backend = MakeDefaultBackend();
    return state.backend;
}

std::shared_ptr<CAspiBackend> InstallBackend(std::shared_ptr<CAspiBackend> backend) {
    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::shared_ptr<CAspiBackend> previous = std::move(state.backend);
    state.backend = std::move(backend);
    return previous;
}

} // namespace aspi

using namespace aspi;

DWORD GetASPI32SupportInfo() {
    return ActiveBackend()->SupportInfo();
}

DWORD SendASPI32Command(void* request) {
    if (!request)
        return SS_INVALID_SRB;
    std::shared_ptr<CAspiBackend> backend = ActiveBackend();
    auto* header = static_cast<SRB_Header*>(request);
    BYTE status = SS_INVALID_CMD;
    if (header->SRB_Cmd > SC_RESET_DEV) {
        AspiStoreStatus(request, status);
        return status;
    }
    if (header->SRB_HaId >= AdapterCount(*backend)) {
        AspiStoreStatus(request, SS_INVALID_HA);
        return SS_INVALID_HA;
    }
    switch (header->SRB_Cmd) {
    case SC_HA_INQUIRY:
        status = backend->HostAdapterInquiry(*static_cast<SRB_HAInquiry*>(request));
        break;
    case SC_GET_DEV_TYPE:
        status = backend->GetDeviceType(*static_cast<SRB_GDEVBlock*>(request));
        break;
    case SC_EXEC_SCSI_CMD: {
        auto& exec = *static_cast<SRB_ExecSCSICmd*>(request);
        exec.SRB_HaStat = HASTAT_OK;
        exec.SRB_TargStat = STATUS_GOOD;
        status = CheckExecRequest(exec);
        if (status != SS_PENDING)
            break;
        AspiStoreStatus(request, SS_PENDING);
        // The back end owns the status from here on.
        return backend->ExecScsiCommand(exec);
    }
    case SC_ABORT_SRB: {
        auto& abort = *static_cast<SRB_Abort*>(request);
        status = abort.SRB_ToAbort ? backend->AbortRequest(abort) : SS_INVALID_SRB;
        break;
    }
    case SC_RESET_DEV:
        status = backend->ResetDevice(*static_cast<SRB_BusDeviceReset*>(request));
        break;
    }
    AspiStoreStatus(request, status);
    return status;
}
