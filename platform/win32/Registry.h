// The registry store: keys and values kept in one text file per root key in the settings folder
// (GetSettingsFolder: ${XDG_CONFIG_HOME:-~/.config}/kelo/, "HKEY_CURRENT_USER.reg", ...);
// without a settings folder nothing is read or kept. Changes are held in memory and a root's file
// is rewritten atomically (a new file renamed over the old) once for all of them: on RegFlushKey
// or FlushRegistry, before the store is read from another settings folder, and when the process
// exits. Another Kelo may have written the file meanwhile: the write takes in its changes where
// this process left a key or value as it read it, and keeps this process's own changes.
// Key paths use backslashes; key and value names compare without case and keep the case they
// were created with. Functions return a Win32 error code (ERROR_SUCCESS, ...).
#pragma once

#include "platform/win32/FileApi.h"
#include "platform/win32/WinTypes.h"

#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

// Opens or creates every missing key along subKey; disposition tells which.
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                    REGSAM samDesired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                    LPDWORD disposition);
LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
// ERROR_FILE_NOT_FOUND when the key does not exist. A null or empty subKey opens key again.
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM samDesired, PHKEY result);
LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);

// A null or empty name is the key's default value. With data null only the type and size are
// given; a buffer too small gives ERROR_MORE_DATA with the size needed in *dataSize. REG_SZ
// data is stored and returned with its terminating zero.
LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize);
LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
// The default value of a subkey (created as needed), as text.
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize);
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR data, LPLONG dataSize);
LONG RegDeleteValue(HKEY key, LPCSTR valueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some, as on NT).
LONG RegDeleteKey(HKEY key, LPCSTR subKey);

// Subkeys and values by index in creation order; ERROR_NO_MORE_ITEMS past the last.
// nameSize holds the buffer size in, the characters placed (without the zero) out;
// ERROR_MORE_DATA when the name does not fit.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                  LPSTR className, LPDWORD classNameSize, PFILETIME lastWriteTime);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD dataSize);

// Writes the file of key's root now when something in it changed (ERROR_CANTWRITE when it cannot
// be written; the changes stay held for a later try).
LONG RegFlushKey(HKEY key);
// The same for every root.
LONG FlushRegistry();

// The file of a predefined root whose store could not be read (damaged, cut short, not a store of
// this program, or unreadable); empty when the root was read or had no file. Such a root answers
// every call with ERROR_BADDB and its file is never written over, so the settings in it are
// neither used nor saved while it stays as it is.
std::string DamagedRegistryStore(HKEY root);

// Writes what changed, then forgets the keys held in memory so that the next call reads the files
// again (a test that changes XDG_CONFIG_HOME calls this; open keys become invalid).
void ResetRegistryForTesting();
