#include "scsi/ScsiLibrary.h"

#include "loader/PluginLibrary.h"

#include <cstring>
#include <new>
#include <vector>

namespace scsi {

namespace {

// The pool the library asks for when it loads.
constexpr int kLoadPoolSize = 256;

} // namespace

namespace {

// Constant-initialised and trivially destroyed: it is ready before the process attach below
// and still there at the detach, whatever order the library's static objects go in.
constinit CScsiLibrary g_library;

} // namespace

CScsiLibrary& CScsiLibrary::Instance() {
    return g_library;
}

void CScsiLibrary::Attach() {
    // Linux is never Win32s: the ASPI manager is always the back end. Without it (or without
    // either entry point) the library still loads and answers SCSI_NO_MANAGER.
    m_pAspi = new (std::nothrow) CPluginLibrary;
    if (m_pAspi)
        m_pAspi->Load("WNASPI32.DLL", Entry("GetASPI32SupportInfo", m_pfnSupportInfo),
                      Entry("SendASPI32Command", m_pfnSend));
    Init(kLoadPoolSize);
}

void CScsiLibrary::Detach() {
    Exit();
    m_pfnSupportInfo = nullptr;
    m_pfnSend = nullptr;
    delete m_pAspi;
    m_pAspi = nullptr;
}

int CScsiLibrary::Init(int /*poolSize: only the Win32s back end kept a pool*/) {
    if (!Usable())
        return SCSI_NO_MANAGER;
    if (m_nInit > 0) {
        ++m_nInit;
        return SCSI_COMP;
    }
    DWORD info = m_pfnSupportInfo();
    BYTE status = HIBYTE(info);
    // A manager that failed leaves no adapters to address, whatever an earlier one had.
    m_nHaCount = status == SS_COMP ? LOBYTE(info) : 0;
    int result = MapAspiStatus(status);
    if (result == SCSI_COMP)
        m_nInit = 1;
    return result;
}

int CScsiLibrary::Exit() {
    if (m_nInit == 0)
        return 0;
    if (m_nInit >= 2) {
        --m_nInit;
        return 0;
    }
    Shutdown();
    m_nInit = 0;
    return 0;
}

void CScsiLibrary::Shutdown() {
    // One pass over the blocks in use now: the reset blocks made on the way are released at
    // once, and a block that cannot be released stays in use without being visited twice.
    std::vector<CScsiCmd*> inUse;
    for (CScsiCmd* cmd = m_pInUse; cmd; cmd = cmd->m_pNext)
        inUse.push_back(cmd);
    for (CScsiCmd* cmd : inUse) {
        if (IsRunning(cmd))
            SendAbort(cmd);
        if (CScsiCmd* reset =
                GetBlock(SC_RESET_DEV, cmd->m_srb.header.SRB_HaId, cmd->m_srb.exec.SRB_Target)) {
            Send(reset);
            Release(reset);
        }
        Release(cmd);
    }
    // A block the manager still holds (its abort failed) stays in the in-use list and is
    // never freed.
    while (CScsiCmd* cmd = m_pFree) {
        m_pFree = cmd->m_pNext;
        delete cmd;
    }
}

void CScsiLibrary::Unlink(CScsiCmd* cmd, CScsiCmd*& head) {
    if (cmd->m_pPrev)
        cmd->m_pPrev->m_pNext = cmd->m_pNext;
    else if (head == cmd)
        head = cmd->m_pNext;
    if (cmd->m_pNext)
        cmd->m_pNext->m_pPrev = cmd->m_pPrev;
    cmd->m_pPrev = cmd->m_pNext = nullptr;
}

void CScsiLibrary::LinkAtHead(CScsiCmd* cmd, CScsiCmd*& head) {
    cmd->m_pPrev = nullptr;
    cmd->m_pNext = head;
    if (head)
        head->m_pPrev = cmd;
    head = cmd;
}

CScsiCmd* CScsiLibrary::GetBlock(BYTE kind, BYTE ha, BYTE target, BYTE lun) {
    if (!m_pFree) {
        auto* fresh = new (std::nothrow) CScsiCmd{};
        if (!fresh)
            return nullptr;
        LinkAtHead(fresh, m_pFree);
    }
    CScsiCmd* cmd = m_pFree;
    Unlink(cmd, m_pFree);
    LinkAtHead(cmd, m_pInUse);
    cmd->m_bInUse = 1;

    memset(&cmd->m_srb, 0, sizeof cmd->m_srb);
    cmd->m_pBack = nullptr;
    cmd->m_bTransferMemory = 0;
    static_assert(kRequestBytes == sizeof(CScsiCmd::Request) + sizeof(CScsiCmd*) + 1);
    cmd->m_bExecuted = 0;
    cmd->m_pfnCompletion = nullptr;

    cmd->m_srb.header.SRB_Cmd = kind;
    switch (kind) {
    case SC_HA_INQUIRY:
        cmd->m_srb.header.SRB_HaId = ha;
        break;
    case SC_RESET_DEV:
        cmd->m_srb.reset.SRB_HaId = ha;
        cmd->m_srb.reset.SRB_Target = target;
        break;
    case SC_EXEC_SCSI_CMD:
        cmd->m_srb.exec.SRB_HaId = ha;
        cmd->m_srb.exec.SRB_Target = target;
        cmd->m_srb.exec.SRB_Lun = lun;
        cmd->m_srb.exec.SRB_SenseLen = kSenseLength;
        break;
    default: // get device type and abort carry their fields from the caller
        break;
    }
    return cmd;
}

void CScsiLibrary::Send(CScsiCmd* cmd) {
    if (!cmd || !m_pfnSend)
        return;
    // Sending a request the manager still holds would hand it the same memory twice.
    if (IsRunning(cmd))
        return;
    cmd->m_bExecuted = 1;
    if (cmd->m_srb.header.SRB_Cmd == SC_EXEC_SCSI_CMD) {
        AspiStoreStatus(&cmd->m_srb, SS_PENDING);
        memset(cmd->m_srb.exec.SenseArea, 0, kAspiSenseArea);
    }
    m_pfnSend(&cmd->m_srb);
}

int CScsiLibrary::SendAbort(CScsiCmd* cmd) {
    if (!cmd || !m_pfnSend || !IsRunning(cmd))
        return SCSI_FAILED;
    SRB_Abort abort{};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_HaId = cmd->m_srb.header.SRB_HaId;
    abort.SRB_ToAbort = &cmd->m_srb;
    return MapAspiStatus(static_cast<BYTE>(m_pfnSend(&abort)));
}

int CScsiLibrary::Release(CScsiCmd* cmd) {
    if (!cmd)
        return SCSI_FAILED;
    if (!cmd->m_bInUse)
        return SCSI_COMP;
    // A reset goes back even while it runs: the managers never keep a reset request.
    if (IsRunning(cmd) && cmd->m_srb.header.SRB_Cmd != SC_RESET_DEV)
        return SCSI_CMD_RUNNING;
    Unlink(cmd, m_pInUse);
    LinkAtHead(cmd, m_pFree);
    cmd->m_bInUse = 0;
    cmd->m_bExecuted = 0;
    return SCSI_COMP;
}

CScsiCmd* CScsiLibrary::Duplicate(CScsiCmd* cmd) {
    if (!cmd)
        return nullptr;
    auto* copy = new (std::nothrow) CScsiCmd(*cmd);
    if (!copy)
        return nullptr;
    // The copy's posting routine must find the copy.
    if (copy->m_pBack)
        copy->m_pBack = copy;
    LinkAtHead(copy, cmd->m_bInUse ? m_pInUse : m_pFree);
    return copy;
}

void CScsiLibrary::PostingRoutine(void* srb) {
    CScsiCmd* cmd = reinterpret_cast<CScsiCmd*>(srb)->m_pBack;
    if (cmd && cmd->m_pfnCompletion)
        cmd->m_pfnCompletion(cmd);
}

int MapAspiStatus(BYTE aspiStatus) {
    switch (aspiStatus) {
    case SS_COMP:
        return SCSI_COMP;
    case SS_ERR:
        return SCSI_ERR;
    case SS_PENDING:
        return SCSI_PENDING;
    case SS_ABORTED:
        return SCSI_ABORTED;
    case SS_ABORT_FAIL:
        return SCSI_ABORT_FAIL;
    case SS_INVALID_CMD:
        return SCSI_INVALID_CMD;
    case SS_INVALID_HA:
        return SCSI_INVALID_HA;
    case SS_NO_DEVICE:
        return SCSI_NO_DEVICE;
    case SS_INVALID_SRB:
        return SCSI_INVALID_SRB;
    case SS_OLD_MANAGER:
        return SCSI_OLD_MANAGER;
    case SS_ILLEGAL_MODE:
        return SCSI_ILLEGAL_MODE;
    case SS_NO_ASPI:
        return SCSI_NO_ASPI;
    case SS_FAILED_INIT:
        return SCSI_FAILED_INIT;
    case SS_ASPI_IS_BUSY:
        return SCSI_ASPI_IS_BUSY;
    case SS_BUFFER_TO_BIG:
        return SCSI_BUFFER_TO_BIG;
    default:
        return SCSI_FAILED;
    }
}

int MapHaStatus(BYTE haStatus) {
    switch (haStatus) {
    case HASTAT_OK:
        return SCSI_HASTAT_OK;
    case HASTAT_SEL_TO:
        return SCSI_HASTAT_SEL_TO;
    case HASTAT_DO_DU:
        return SCSI_HASTAT_DO_DU;
    case HASTAT_BUS_FREE:
        return SCSI_HASTAT_BUS_FREE;
    case HASTAT_PHASE_ERR:
        return SCSI_HASTAT_PHASE_ERR;
    default:
        return SCSI_HASTATUS_FAILED;
    }
}

int MapTaStatus(BYTE targetStatus) {
    switch (targetStatus) {
    case 0x00:
        return SCSI_TASTATUS_OK;
    case 0x02:
        return SCSI_TASTATUS_CHKCOND;
    case 0x04:
        return SCSI_TASTATUS_CONDMET;
    case 0x08:
        return SCSI_TASTATUS_BUSY;
    case 0x10:
        return SCSI_TASTATUS_INTERM;
    case 0x14:
        return SCSI_TASTATUS_INTCDMET;
    case 0x18:
        return SCSI_TASTATUS_RESCONF;
    case 0x22:
        return SCSI_TASTATUS_COMTERM;
    case 0x28:
        return SCSI_TASTATUS_QFULL;
    case 0x30:
        return SCSI_TASTATUS_ACAACTIVE;
    case 0x38:
        return SCSI_TASTATUS_ATAPI38;
    default:
        return SCSI_TASTATUS_FAILED;
    }
}

bool IsRunning(const CScsiCmd* cmd) {
    return cmd->m_bExecuted && AspiLoadStatus(&cmd->m_srb) == SS_PENDING;
}

namespace {

// Process attach and detach of KeloScsi.so.
__attribute__((constructor)) void ProcessAttach() {
    CScsiLibrary::Instance().Attach();
}

__attribute__((destructor)) void ProcessDetach() {
    CScsiLibrary::Instance().Detach();
}

} // namespace

} // namespace scsi
