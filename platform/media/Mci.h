// The multimedia command strings of the audio preview and the index editor: a device opened on a
// sound file under an alias, positioned and played, its position read, closed; the end of a play
// reported to a window as MM_MCINOTIFY. On Linux a device is a GStreamer player on the file, which
// plays it through the desktop's sound server.
//
// Commands (words separated by blanks, a path with blanks between double quotation marks):
//   open <path> [type <name>] alias <alias> [wait]
//   set <alias> time format milliseconds|ms [wait]
//   play <alias> [from <ms>] [to <ms>] [notify] [wait]
//   stop <alias> [notify] [wait]
//   status <alias> position|length|mode|ready [wait]
//   close <alias>|all [wait]
// A play with notify posts MM_MCINOTIFY to the callback window when it ends (wParam
// MCI_NOTIFY_SUCCESSFUL at the end of the range, MCI_NOTIFY_FAILURE when the file could not be
// played on; lParam the device id), or MCI_NOTIFY_ABORTED when a stop or close ends it first and
// MCI_NOTIFY_SUPERSEDED when another play takes its place. "wait" is accepted: every command
// returns once it is done, but a play does not wait for its end.
//
// The environment variable KELO_AUDIO_SINK replaces the player's sound output by a GStreamer
// element description ("fakesink sync=false"): tests and machines without sound use it.
//
// Everything runs on the user-interface thread; the ends of plays are taken from the main loop of
// the toolkit.
#pragma once

#include "platform/afx/wnd/WinUser.h"

#include <functional>

using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

#define MM_MCINOTIFY 0x03B9

#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_KEYWORD (MCIERR_BASE + 3)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_BAD_INTEGER (MCIERR_BASE + 28)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)

// Runs one command string; 0 or an MCIERR_ code. The answer of a status command (and the device
// id of an open) is written into ret, cut to retSize bytes with its terminator.
MCIERROR mciSendString(LPCSTR command, LPSTR ret, UINT retSize, HWND callback);
// The text of an error code; FALSE (and an empty text) for a code that is none.
BOOL mciGetErrorString(MCIERROR error, LPSTR text, UINT size);
// The device id of an open alias, 0 when none is open under it.
MCIDEVICEID mciGetDeviceID(LPCSTR alias);

// For tests: sees every command string and its result, in the order they are run; an empty
// function ends the watch.
using MciObserver = std::function<void(const char* command, MCIERROR result)>;
void MciSetObserver(MciObserver observer);
