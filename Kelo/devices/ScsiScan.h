// The bus walk: INQUIRY to every address the ASPI layer reaches, keeping the devices of the
// peripheral types a caller asks for. The list lives between ScanScsiDevices and
// FreeScsiDevices; every caller frees it before it loads a driver library.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

constexpr int kInquiryBytes = 96;

// INQUIRY of one address into a 96-byte buffer: 0 a device is there, 7 none, 19 failure, or
// the command status otherwise (6: no such host adapter). A command that does not finish within
// a few seconds is aborted and counts as a failure.
int ScsiInquiry(int host, int target, int lun, BYTE* buffer);
// The same with a buffer of length bytes (at most 255) whose content is sent along as it is.
int ScsiInquiryInto(int host, int target, int lun, BYTE* buffer, int length);

// Walks the bus anew and keeps the devices whose INQUIRY byte 0 is one of types; returns how
// many. Only LUN 0 of targets 0 to 6 is inquired, adapter after adapter.
int ScanScsiDevices(const int* types, int count);
// Host, target and the name ("vendor product", cut to the buffer) of a kept device, and the two
// host-adapter texts. Always 0; an index beyond the list gives no output.
int GetScsiDevice(int index, int* host, int* target, int nameLength, char* name, int adapterLength,
                  char* adapter, int managerLength, char* manager);
void FreeScsiDevices();

// The firmware revision (INQUIRY bytes 32-35, trailing blanks cut) of the device at host and
// target, for a drive no driver is connected to; empty when it does not answer.
CString InquiryRevision(int host, int target);

// Cuts trailing blanks in place.
void TrimTrailingBlanks(char* text);
