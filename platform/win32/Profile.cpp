#include "platform/win32/Profile.h"

#include "platform/win32/Errors.h"
#include "platform/win32/FolderFile.h"
#include "platform/win32/ReplacementFile.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum class LineKind { Other, Section, Key };

struct Line {
    std::string text; // as in the file, without the line end
    LineKind kind = LineKind::Other;
    std::string name;  // section or key name, trimmed
    std::string value; // key value, trimmed, quotes kept
};

struct IniFile {
    std::vector<Line> lines;
    std::string bom;
    std::string newline = "\r\n";
    bool endsWithNewline = true;
};

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A name or value ends at a zero byte: callers get them as zero-terminated strings, and a list
// of names that kept the zero would show its rest as one more name.
std::string TrimToZero(const std::string& s) {
    return Trim(s.substr(0, s.find('\0')));
}

Line ParseLine(const std::string& text) {
    Line line;
    line.text = text;
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';')
        return line;
    if (t[0] == '[') {
        auto close = t.find(']');
        line.kind = LineKind::Section;
        line.name =
            TrimToZero(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    auto eq = t.find('=');
    if (eq == std::string::npos)
        return line;
    line.kind = LineKind::Key;
    line.name = TrimToZero(t.substr(0, eq));
    line.value = TrimToZero(t.substr(eq + 1));
    return line;
}

std::string PosixName(LPCSTR fileName) {
    return fileName ? MapDosPath(fileName) : std::string();
}

// Reads the file; false (with the error set) only when it exists but cannot be read.
bool Load(const std::string& path, IniFile& ini) {
    std::string data;
    if (const int error = ReadWholeFile(path, data); error != 0) {
        if (error == ENOENT || error == ENOTDIR)
            return true; // a missing file is an empty one
        SetLastError(Win32ErrorFromErrno(error));
        return false;
    }
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        ini.bom = data.substr(0, 3);
        data.erase(0, 3);
    }
    auto firstNewline = data.find('\n');
    if (firstNewline != std::string::npos)
        ini.newline = firstNewline > 0 && data[firstNewline - 1] == '\r' ? "\r\n" : "\n";
    ini.endsWithNewline = data.empty() || data.back() == '\n';
    size_t start = 0;
    while (start < data.size()) {
        auto end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string text = data.substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        ini.lines.push_back(ParseLine(text));
        start = end + 1;
    }
    return true;
}

// Writes the whole file beside its place and renames it there, so that a reader never sees
// half of it and a failed write leaves the old file as it was.
bool Save(const std::string& path, const IniFile& ini) {
    std::string data = ini.bom;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        data += ini.lines[i].text;
        if (i + 1 < ini.lines.size() || ini.endsWithNewline)
            data += ini.newline;
    }
    return ReplaceFileContents(path, data, 0644);
}

std::string StripQuotes(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// Copies a list of zero-terminated names, ended by a second zero; when it does not fit, as
// much as fits is kept with both zeros and size - 2 is returned.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size) {
    if (size == 0)
        return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    std::string all;
    for (const auto& n : names) {
        all += n;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        if (all.empty())
            out[1 < size ? 1 : 0] = '\0';
        return static_cast<DWORD>(all.size());
    }
    std::memcpy(out, all.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

DWORD CopyValue(const std::string& value, LPSTR out, DWORD size) {
    if (size == 0)
        return 0;
    DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

bool HasLineBreak(LPCSTR s) {
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

} // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                              DWORD size, LPCSTR fileName) {
    if (!out || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string defaultText = defaultValue ? defaultValue : "";
    while (!defaultText.empty() && defaultText.back() == ' ')
        defaultText.pop_back();
    std::string path = PosixName(fileName);
    IniFile ini;
    if (path.empty() || !Load(path, ini)) {
        if (!section || !key)
            return CopyList({}, out, size);
        return CopyValue(defaultText, out, size);
    }
    if (!section) {
        std::vector<std::string> names;
        for (const auto& line : ini.lines)
            if (line.kind == LineKind::Section)
                names.push_back(line.name);
        return CopyList(names, out, size);
    }
    std::vector<std::string> keys;
    bool inSection = false;
    for (const auto& line : ini.lines) {
        if (line.kind == LineKind::Section) {
            inSection = SameNameNoCase(line.name, Trim(section));
            continue;
        }
        if (!inSection || line.kind != LineKind::Key)
            continue;
        if (!key)
            keys.push_back(line.name);
        else if (SameNameNoCase(line.name, Trim(key)))
            return CopyValue(StripQuotes(line.value), out, size);
    }
    if (!key)
        return CopyList(keys, out, size);
    return CopyValue(defaultText, out, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    char buffer[64];
    // A marker that no file value can equal tells a missing key from an empty one.
    const char* kMissing = "\x01";
    GetPrivateProfileString(section, key, kMissing, buffer, sizeof(buffer), fileName);
    if (std::strcmp(buffer, kMissing) == 0)
        return static_cast<UINT>(defaultValue);
    const char* p = buffer;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        if (value > 0xFFFFFFFFLL)
            value = 0xFFFFFFFFLL; // keeps a long run of digits from overflowing
        ++p;
    }
    if (negative)
        value = -value;
    return static_cast<UINT>(static_cast<std::uint32_t>(value));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    std::string path = PosixName(fileName);
    // A name or value with a line break, a key with '=' or a section with ']' would write
    // lines that read back as something else.
    if (!section || path.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || std::strchr(section, ']') || (key && std::strchr(key, '=')) ||
        Trim(section).empty() || (key && Trim(key).empty())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    IniFile ini;
    if (!Load(path, ini))
        return FALSE;
    std::string sectionName = Trim(section);
    std::string keyName = key ? Trim(key) : std::string();

    // The first section of that name, and where its lines end.
    size_t sectionAt = ini.lines.size();
    for (size_t i = 0; i < ini.lines.size(); ++i)
        if (ini.lines[i].kind == LineKind::Section &&
            SameNameNoCase(ini.lines[i].name, sectionName)) {
            sectionAt = i;
            break;
        }
    auto sectionEnd = [&](size_t start) {
        size_t end = start + 1;
        while (end < ini.lines.size() && ini.lines[end].kind != LineKind::Section)
            ++end;
        return end;
    };

    if (!key) {
        // Removes every section of that name with its lines.
        std::vector<Line> kept;
        bool dropping = false;
        bool changed = false;
        for (auto& line : ini.lines) {
            if (line.kind == LineKind::Section)
                dropping = SameNameNoCase(line.name, sectionName);
            if (dropping)
                changed = true;
            else
                kept.push_back(std::move(line));
        }
        if (!changed)
            return TRUE;
        ini.lines = std::move(kept);
        return Save(path, ini) ? TRUE : FALSE;
    }

    if (sectionAt == ini.lines.size()) {
        if (!value)
            return TRUE; // nothing to delete
        if (!ini.lines.empty() && !Trim(ini.lines.back().text).empty())
            ini.lines.push_back(ParseLine(""));
        ini.lines.push_back(ParseLine("[" + sectionName + "]"));
        ini.lines.push_back(ParseLine(keyName + "=" + value));
        ini.endsWithNewline = true;
        return Save(path, ini) ? TRUE : FALSE;
    }

    size_t end = sectionEnd(sectionAt);
    for (size_t i = sectionAt + 1; i < end; ++i) {
        Line& line = ini.lines[i];
        if (line.kind != LineKind::Key || !SameNameNoCase(line.name, keyName))
            continue;
        if (!value)
            ini.lines.erase(ini.lines.begin() + static_cast<long>(i));
        else
            line = ParseLine(line.name + "=" + value); // keeps the key as it was spelled
        return Save(path, ini) ? TRUE : FALSE;
    }
    if (!value)
        return TRUE;
    // A new key goes after the section's last non-blank line.
    size_t insertAt = end;
    while (insertAt > sectionAt + 1 && Trim(ini.lines[insertAt - 1].text).empty())
        --insertAt;
    ini.lines.insert(ini.lines.begin() + static_cast<long>(insertAt),
                     ParseLine(keyName + "=" + value));
    if (insertAt == ini.lines.size() - 1)
        ini.endsWithNewline = true;
    return Save(path, ini) ? TRUE : FALSE;
}
