// The sense translation and the trace dumps every device-specific driver library carries. A
// library keeps its own table of {ASC << 8 | ASCQ, code} rows; its device classes answer
// CCdrDriver::MapSense with MapSenseToCode over that table, so that the error list shows the
// specific recorder text instead of the framework's plain "SCSI error". The sense key takes no
// part: the vendors reuse additional sense codes across keys.
#pragma once

class CDiscInfo;
class CSessionInfo;
struct CScsiCmd;

// One row of a library's sense table; the table ends with the row {0, -1}.
struct SENSEMAPENTRY {
    int key;  // ASC << 8 | ASCQ
    int code; // a recorder error code, or 0: the command counts as a success
};

// The code of the first row whose key equals key; -1 "Unspecified Recorder Error" at the
// terminating row, and so for the key 0 (no sense data) too. A null table answers -1.
int LookupCodeTable(const SENSEMAPENTRY* table, int key);

// The code the table gives for the sense data of a failed command.
int MapSenseToCode(CScsiCmd* command, const SENSEMAPENTRY* table);

// Where the dumps write: printf-style, as CCdrDriver::Trace.
using DriverTraceFn = void (*)(const char* format, ...);

// Eight lines with the answers of a disc-information object; a null object is ignored. The
// lines go to the library's trace unless a test hands its own sink.
void DumpDiscInfo(CDiscInfo* info, DriverTraceFn trace = nullptr);
// The session count and, per session, its first track, start and end.
void DumpSessionInfo(CSessionInfo* info, DriverTraceFn trace = nullptr);
