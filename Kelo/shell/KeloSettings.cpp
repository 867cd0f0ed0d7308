#include "Kelo/shell/KeloSettings.h"

#include "Kelo/foundation/browse/FolderChecks.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/shell/ProfileStore.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Version.h"

#include <cstdlib>

namespace {

// The integer options in the order they are read and written.
struct IntOption {
    const char* section;
    const char* entry;
    int nDefault;
    int CKeloSettings::*member;
};

// clang-format off
const IntOption kGeneralOptions[] = {
    {"General", "StartWithNew",            1, &CKeloSettings::m_bStartWithNew},
    {"General", "StartWithIso",            1, &CKeloSettings::m_bStartWithIso},
};
const IntOption kGeneralOptions2[] = {
    {"General", "PrintOrSaveLog",          0, &CKeloSettings::m_bPrintOrSaveLog},
};
const IntOption kGeneralOptions3[] = {
    {"General", "MultisessionType",        0, &CKeloSettings::m_nMultisessionType},
    {"General", "MultisessionReplace",     1, &CKeloSettings::m_bMultisessionReplace},
    {"General", "MultisessionRemove",      0, &CKeloSettings::m_bMultisessionRemove},
    {"General", "MultisessionAdd",         1, &CKeloSettings::m_bMultisessionAdd},
    {"General", "MultisessionReplaceType", 1, &CKeloSettings::m_nMultisessionReplaceType},
    {"General", "MultisessionAsk",         0, &CKeloSettings::m_bMultisessionAsk},
    {"SaveTrackOptions", "JitterCorrection", 1, &CKeloSettings::m_bTrackJitterCorrection},
    {"SaveTrackOptions", "IgnoreReadErr",  0, &CKeloSettings::m_bTrackIgnoreReadErr},
    {"SaveTrackOptions", "SlowDown",       0, &CKeloSettings::m_nTrackSlowDown},
    {"SaveTrackOptions", "ReadAudioSub",   1, &CKeloSettings::m_bTrackReadAudioSub},
    {"SaveTrackOptions", "NrRetries",      2, &CKeloSettings::m_nTrackRetries},
    // Unset, tracks are read as fast as the drive reads: the Save Track dialog brings the speed
    // down to the drive's fastest when it opens.
    {"SaveTrackOptions", "ReadSpeed",  65535, &CKeloSettings::m_nTrackReadSpeed},
    {"DiscCopy", "ReadSpeed",              0, &CKeloSettings::m_nCopyReadSpeed},
    {"DiscCopy", "DeleteImage",            1, &CKeloSettings::m_bCopyDeleteImage},
    {"DiscCopy", "OnTheFly",               1, &CKeloSettings::m_bCopyOnTheFly},
    {"DiscCopy", "NrRetries",              2, &CKeloSettings::m_nCopyRetries},
    {"DiscCopy", "AbortReadDataErr",       1, &CKeloSettings::m_bCopyAbortReadDataErr},
    {"DiscCopy", "ReadMode1Option",        0, &CKeloSettings::m_nCopyReadMode1Option},
    {"DiscCopy", "ReadMode2Option",        0, &CKeloSettings::m_nCopyReadMode2Option},
    {"DiscCopy", "ReadDASub",              1, &CKeloSettings::m_bCopyReadDASub},
    {"DiscCopy", "IgnoreReadDAErr",        1, &CKeloSettings::m_bCopyIgnoreReadDAErr},
    {"DiscCopy", "JitterCorrection",       0, &CKeloSettings::m_bCopyJitterCorrection},
};
// clang-format on

template <size_t N>
void ReadInts(CKeloSettings& s, const CProfileStore& store, const IntOption (&options)[N]) {
    for (const IntOption& o : options)
        s.*o.member = store.GetInt(o.section, o.entry, o.nDefault);
}

template <size_t N>
void WriteInts(const CKeloSettings& s, CProfileStore& store, const IntOption (&options)[N]) {
    for (const IntOption& o : options)
        store.WriteInt(o.section, o.entry, s.*o.member);
}

// A size setting in KB as bytes; a value too large for the byte count is held at the largest
// whole KB that fits.
DWORD KilobytesToBytes(int kb) {
    const DWORD value = static_cast<DWORD>(kb);
    constexpr DWORD kMaxKb = 0xFFFFFFFFu / 1024;
    return (value > kMaxKb ? kMaxKb : value) * 1024;
}

BOOL IsWin32sHost() {
    return GetPlatformIdentity() == PlatformIdentity::Win32s;
}

CString TempFolder() {
    char buffer[MAX_PATH];
    const DWORD n = GetTempPath(sizeof(buffer), buffer);
    if (n == 0 || n >= sizeof(buffer))
        return "/";
    return buffer;
}

} // namespace

CString GetPersonalFolder() {
    HKEY key = nullptr;
    CString folder;
    if (RegOpenKeyEx(HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                     KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueEx(key, "Personal", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            type == REG_SZ && size > 1 && size < 4096) {
            CString text;
            char* p = text.GetBuffer(static_cast<int>(size));
            DWORD got = size;
            if (RegQueryValueEx(key, "Personal", nullptr, &type, reinterpret_cast<LPBYTE>(p),
                                &got) == ERROR_SUCCESS) {
                p[size - 1] = '\0';
                text.ReleaseBuffer();
                folder = text;
            } else {
                text.ReleaseBuffer(0);
            }
        }
        RegCloseKey(key);
    }
    if (folder.IsEmpty())
        folder = GetEnvironmentValueOr("HOME", "").c_str();
    return folder.IsEmpty() ? CString("/") : folder;
}

void CKeloSettings::Load(const CProfileStore& store) {
    m_strImagePath = store.GetString("Image", "Path", "");
    m_strCachePath = store.GetString("Cache", "Path", "");
    m_bCacheAll = store.GetInt("Cache", "All", 0);
    m_bCacheUse = store.GetInt("Cache", "Use", 0);
    m_bCacheNetDrives = store.GetInt("Cache", "NetDrives", 0);
    m_nMaxFileSize = KilobytesToBytes(store.GetInt("Cache", "MaxFileSize", 32));
    m_nMaxCacheSize = KilobytesToBytes(store.GetInt("Cache", "MaxCacheSize", 16384));

    ReadInts(*this, store, kGeneralOptions);
    const BOOL windows4 = IsWindows4OrLater();
    m_bDisplayShellIcons = store.GetInt("General", "DisplayShellIcons", windows4 ? 1 : 0);
    ReadInts(*this, store, kGeneralOptions2);
    m_bJoliet = store.GetInt("General", "Joliet", IsWin32sHost() ? 0 : 1);
    m_bMode2XA = store.GetInt("General", "Mode2XA", 0);
    ReadInts(*this, store, kGeneralOptions3);

    m_strLanguage = store.GetString("Language", "Current", "");
    m_strWorkingDir = store.GetString("Settings", "WorkingDir", "");
    m_nOpenFilterIndex = store.GetInt("Settings", "OpenFilterIndex", 1);
    m_strBrowserDir = store.GetString("Settings", "BrowserDir", "");
    m_strBrowserFont = store.GetString("Settings", "BrowserFont", "");
    m_strTrackSaveDir = store.GetString("Settings", "TrackSaveDir", "");

    // The cache folder must take a file, else the temporary folder stands in.
    if (m_strCachePath.IsEmpty() || !CanCreateFileIn(m_strCachePath))
        m_strCachePath = TempFolder();
    if (!windows4)
        m_bDisplayShellIcons = 0;
    if (m_strWorkingDir.IsEmpty())
        m_strWorkingDir = GetPersonalFolder();
}

void CKeloSettings::Save(CProfileStore& store) const {
    store.WriteString("Image", "Path", m_strImagePath);
    store.WriteString("Cache", "Path", m_strCachePath);
    store.WriteInt("Cache", "All", m_bCacheAll);
    store.WriteInt("Cache", "Use", m_bCacheUse);
    store.WriteInt("Cache", "NetDrives", m_bCacheNetDrives);
    store.WriteInt("Cache", "MaxFileSize", static_cast<int>(m_nMaxFileSize >> 10));
    store.WriteInt("Cache", "MaxCacheSize", static_cast<int>(m_nMaxCacheSize / 1024));

    WriteInts(*this, store, kGeneralOptions);
    store.WriteInt("General", "DisplayShellIcons", m_bDisplayShellIcons);
    WriteInts(*this, store, kGeneralOptions2);
    store.WriteInt("General", "Joliet", m_bJoliet);
    store.WriteInt("General", "Mode2XA", m_bMode2XA ? 1 : 0);
    WriteInts(*this, store, kGeneralOptions3);

    store.WriteString("Language", "Current", m_strLanguage);
    store.WriteString("Settings", "WorkingDir", m_strWorkingDir);
    store.WriteInt("Settings", "OpenFilterIndex", m_nOpenFilterIndex);
    store.WriteString("Settings", "BrowserDir", m_strBrowserDir);
    store.WriteString("Settings", "BrowserFont", m_strBrowserFont);
    store.WriteString("Settings", "TrackSaveDir", m_strTrackSaveDir);
}
