#include "Kelo/shell/ProfileStore.h"

#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Registry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

const CProfileStore::SharedValue kSharedProfileValues[] = {
    {"Recorder", "Name", true},       {"Recorder", "Driver", true},
    {"Recorder", "Host", false},      {"Recorder", "Target", false},
    {"Recorder", "Speed", false},     {"SourceDrive", "Name", true},
    {"SourceDrive", "Driver", true},  {"SourceDrive", "Host", false},
    {"SourceDrive", "Target", false}, {"SaveTrackOptions", "LastFolder", true},
};
const int kSharedProfileValueCount =
    static_cast<int>(sizeof(kSharedProfileValues) / sizeof(kSharedProfileValues[0]));

namespace {

// Stands for "no such value" where the class library's profile answers with the default.
constexpr const char* kMissing = "\x01<missing>";

class CKey {
public:
    CKey(const CString& path, bool create) {
        if (create) {
            DWORD disposition = 0;
            if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &m_hKey, &disposition) != ERROR_SUCCESS)
                m_hKey = nullptr;
        } else if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &m_hKey) != ERROR_SUCCESS) {
            m_hKey = nullptr;
        }
    }
    ~CKey() {
        if (m_hKey)
            RegCloseKey(m_hKey);
    }
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    HKEY Get() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

// The REG_SZ value as text; false when it is missing or of another type.
bool QueryText(HKEY key, LPCSTR entry, CString& out) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    std::vector<char> buffer(size + 1, '\0');
    DWORD got = size;
    if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                        &got) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buffer[std::min<size_t>(got, size)] = '\0';
    out = buffer.data();
    return true;
}

bool QueryDword(HKEY key, LPCSTR entry, DWORD& out) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return false;
    out = value;
    return true;
}

} // namespace

CProfileStore::CProfileStore(LPCSTR keyPath) : m_strKeyPath(keyPath ? keyPath : "") {}

CString CProfileStore::SectionPath(LPCSTR section) const {
    CString path = m_strKeyPath;
    if (section && *section) {
        if (!path.IsEmpty())
            path += "\\";
        path += section;
    }
    return path;
}

int CProfileStore::GetInt(LPCSTR section, LPCSTR entry, int nDefault) const {
    CKey key(SectionPath(section), false);
    DWORD value = 0;
    if (!key.Get() || !QueryDword(key.Get(), entry, value))
        return nDefault;
    return static_cast<int>(value);
}

BOOL CProfileStore::HasInt(LPCSTR section, LPCSTR entry) const {
    CKey key(SectionPath(section), false);
    DWORD value = 0;
    return key.Get() && QueryDword(key.Get(), entry, value);
}

CString CProfileStore::GetString(LPCSTR section, LPCSTR entry, LPCSTR lpszDefault) const {
    CKey key(SectionPath(section), false);
    CString text;
    if (!key.Get() || !QueryText(key.Get(), entry, text))
        return CString(lpszDefault ? lpszDefault : "");
    return text;
}

BOOL CProfileStore::WriteInt(LPCSTR section, LPCSTR entry, int value) {
    CKey key(SectionPath(section), true);
    if (!key.Get())
        return FALSE;
    const DWORD dw = static_cast<DWORD>(value);
    return RegSetValueEx(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw),
                         sizeof(dw)) == ERROR_SUCCESS;
}

BOOL CProfileStore::WriteString(LPCSTR section, LPCSTR entry, LPCSTR value) {
    CKey key(SectionPath(section), true);
    if (!key.Get())
        return FALSE;
    const char* text = value ? value : "";
    return RegSetValueEx(key.Get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

void CProfileStore::ImportInto(CWinApp& app) const {
    // The store is the truth for the values it shares: one it lacks is not kept from before.
    for (int i = 0; i < kSharedProfileValueCount; ++i)
        app.WriteProfileString(kSharedProfileValues[i].section, kSharedProfileValues[i].entry,
                               nullptr);
    CKey root(m_strKeyPath, false);
    if (!root.Get())
        return;
    for (DWORD i = 0;; ++i) {
        char section[256];
        if (RegEnumKey(root.Get(), i, section, sizeof(section)) != ERROR_SUCCESS)
            break;
        CKey key(SectionPath(section), false);
        if (!key.Get())
            continue;
        for (DWORD v = 0;; ++v) {
            char name[256];
            DWORD nameSize = sizeof(name);
            DWORD type = 0;
            if (RegEnumValue(key.Get(), v, name, &nameSize, nullptr, &type, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            DWORD dw = 0;
            CString text;
            if (type == REG_DWORD && QueryDword(key.Get(), name, dw))
                app.WriteProfileInt(section, name, static_cast<int>(dw));
            else if (type == REG_SZ && QueryText(key.Get(), name, text))
                app.WriteProfileString(section, name, text);
        }
    }
}

void CProfileStore::ExportFrom(CWinApp& app, const SharedValue* values, int count) {
    for (int i = 0; i < count; ++i) {
        const SharedValue& v = values[i];
        const CString text = app.GetProfileString(v.section, v.entry, kMissing);
        if (text == kMissing)
            continue;
        if (v.isText)
            WriteString(v.section, v.entry, text);
        else
            WriteInt(v.section, v.entry, static_cast<int>(std::strtol(text, nullptr, 10)));
    }
}
