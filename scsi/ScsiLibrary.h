// Inside KeloScsi: the one library state of the process (the ASPI manager, the initialisation
// count, the host adapters, the free and in-use lists of command blocks) and the block
// operations behind the exported functions. Used from one thread, as Kelo is; it takes no locks.
#pragma once

#include "scsi/ScsiCmdBlock.h"

class CPluginLibrary;

namespace scsi {

class CScsiLibrary {
public:
    static CScsiLibrary& Instance();

    // Process attach: load the ASPI manager and initialise. Process detach: the reverse.
    void Attach();
    void Detach();

    int Init(int poolSize);
    int Exit();
    int HaCount() const { return m_nHaCount; }
    bool Usable() const { return m_pfnSend && m_pfnSupportInfo; }

    // A block taken from the free list (grown on demand), moved to the head of the in-use list
    // and built as a request of the given kind; null when no memory.
    CScsiCmd* GetBlock(BYTE kind, BYTE ha, BYTE target = 0, BYTE lun = 0);
    // Sends the block's request. A block that is still running is not sent again.
    void Send(CScsiCmd* cmd);
    // Sends an abort request for a running execute request; the mapped result, or 19.
    int SendAbort(CScsiCmd* cmd);
    int Release(CScsiCmd* cmd);
    CScsiCmd* Duplicate(CScsiCmd* cmd);

    static void PostingRoutine(void* srb);

private:
    void Shutdown();
    static void Unlink(CScsiCmd* cmd, CScsiCmd*& head);
    static void LinkAtHead(CScsiCmd* cmd, CScsiCmd*& head);

    // Held by pointer: the state is constant-initialised and trivially destroyed (see Instance).
    CPluginLibrary* m_pAspi = nullptr;
    DWORD (*m_pfnSupportInfo)() = nullptr;
    DWORD (*m_pfnSend)(void*) = nullptr;
    int m_nInit = 0;
    int m_nHaCount = 0;
    CScsiCmd* m_pFree = nullptr;
    CScsiCmd* m_pInUse = nullptr;
};

} // namespace scsi
