// The shell extension's own way to its drive: SCSI commands in ASPI request blocks, sent to the
// ASPI manager when the drive letter was matched to an adapter and target at module start, else
// passed to the mount driver to execute. Every function answers one of the result codes below and
// reports to no one.
#pragma once

#include "platform/aspi/Aspi.h"
#include "platform/win32/WinTypes.h"

class CMountDriver;

// Result codes of every command function.
enum : int {
    SHX_OK = 0,
    SHX_PASSTHROUGH_FAILED = 1,
    SHX_SCSI_ERROR = 2,
    SHX_NOT_READY = 3,
    SHX_DRIVER_NOT_ACTIVE = 4, // installed, not active yet: a restart is needed
    SHX_BAD_ENVIRONMENT = 5,
    SHX_NO_ASPI_ADDRESS = 6,
};

// Drive index 255: the request block's own adapter and target.
constexpr int kShxAnyDrive = 255;
// The table of contents buffer of the volume list: 4 header bytes and 99 descriptors.
constexpr DWORD kShxTocBytes = 796;
constexpr DWORD kShxBlockBytes = 2048;
// The longest an ASPI command may keep the page's thread waiting.
constexpr DWORD kShxCommandTimeout = 15000;

// The mount driver's answer to the probe at offset 103 of INQUIRY data, with the drive index in
// byte 127: it shows that the mount driver answered the INQUIRY itself.
constexpr int kShxProbeOffset = 103;
constexpr int kShxProbeDriveByte = 127;
extern const char kShxMountProbe[30]; // 29 characters
extern const char kShxMountReply[20]; // 19 characters

// Loads the ASPI manager and maps the drive letters to its addresses; nonzero on success.
int LoadASPI(CMountDriver* pMount);
int MapASPIDrives(CMountDriver* pMount);
BOOL HasASPIAddress(int drive);
void UnloadASPI();

int SendASPICommand(int drive, SRB_ExecSCSICmd* srb);
int PassThroughSRB(CMountDriver* pMount, int drive, SRB_ExecSCSICmd* srb);
int ExecSRB(CMountDriver* pMount, int drive, SRB_ExecSCSICmd* srb);

// READ TOC (format 0, block addresses) into buffer. On success the last-track byte never claims
// more descriptors than the buffer holds and the drive returned.
int ReadTOC(CMountDriver* pMount, int drive, BYTE* buffer, DWORD length);
// READ(10) of one block, tried up to three times.
int ReadBlock(CMountDriver* pMount, int drive, DWORD block, BYTE* buffer, DWORD length);
// count blocks from first into consecutive 2048-byte slots; at a failure *count becomes the
// number read.
int ReadBlocks(CMountDriver* pMount, int drive, DWORD first, int* count, BYTE* buffer);

// For tests: the manager's entry points in place of the loaded library (null clears them), and
// a drive's table entry.
using PFN_GetASPI32SupportInfo = DWORD (*)();
using PFN_SendASPI32Command = DWORD (*)(void*);
void ShxSetAspiEntriesForTesting(PFN_GetASPI32SupportInfo info, PFN_SendASPI32Command send);
