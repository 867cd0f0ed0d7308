// The profile (INI) reader as a fuzz entry point: the bytes become a profile file, every section,
// key and value is read back (lists cut by small buffers too), then a key is added and one
// replaced. The value written must read back as written, and every other value must read as it
// did before: a write that changes other settings, or that cannot be read back, loses them.
// ProfileFuzzTest replays the corpus in tests/data/profiles.
#include "platform/win32/Profile.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "profile: %s\n", what);
    std::abort();
}

// Room for any list or value the current file holds (its size, a zero per name, the end zero).
std::size_t g_room = 0;

const std::string& ProfilePath() {
    static const std::string path = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/kelo-inifuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            Fail("no private folder");
        return std::string(name.data()) + "/fuzz.ini";
    }();
    return path;
}

// A list of zero-terminated names ended by a second zero, read with a buffer of the given size;
// nothing may be written past it.
std::vector<std::string> ReadList(LPCSTR section, DWORD size) {
    std::vector<char> buffer(size + 1, '\x7F');
    DWORD got =
        GetPrivateProfileString(section, nullptr, "", buffer.data(), size, ProfilePath().c_str());
    if (buffer[size] != '\x7F' || got >= size + (size == 0 ? 1u : 0u))
        Fail("a list went past its buffer");
    std::vector<std::string> names;
    for (DWORD at = 0; at < got;) {
        std::string name(buffer.data() + at);
        names.push_back(name);
        at += DWORD(name.size()) + 1;
    }
    return names;
}

std::string Value(const std::string& section, const std::string& key) {
    std::vector<char> buffer(g_room, '\0');
    DWORD got = GetPrivateProfileString(section.c_str(), key.c_str(), "\x01", buffer.data(),
                                        DWORD(buffer.size()), ProfilePath().c_str());
    if (got >= buffer.size() || buffer[got] != '\0')
        Fail("a value is not terminated within its buffer");
    GetPrivateProfileInt(section.c_str(), key.c_str(), -7, ProfilePath().c_str());
    return std::string(buffer.data(), got);
}

// Every section and key with the value the first lookup gives, as text.
std::string Dump() {
    std::string out;
    for (const auto& section : ReadList(nullptr, DWORD(g_room))) {
        out += "[" + section + "]\n";
        for (const auto& key : ReadList(section.c_str(), DWORD(g_room)))
            out += key + "=" + Value(section, key) + "\n";
        ReadList(section.c_str(), 7);
    }
    ReadList(nullptr, 0);
    ReadList(nullptr, 1);
    ReadList(nullptr, 5);
    return out;
}

bool Writable(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n=]") == std::string::npos &&
           name.find('\0') == std::string::npos && name.find_first_not_of(" \t") != 0 &&
           !std::isspace(static_cast<unsigned char>(name.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    const std::string& path = ProfilePath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        Fail("cannot write the profile");
    g_room = 2 * size + 64;
    std::string before = Dump();
    bool hadSection = false;
    for (const auto& section : ReadList(nullptr, DWORD(g_room)))
        hadSection = hadSection || strcasecmp(section.c_str(), "KeloFuzzAdded") == 0;

    // A new key in a new section: the file reads as before, with the new value after it.
    if (!WritePrivateProfileString("KeloFuzzAdded", "Key", "added value", path.c_str()) ||
        Value("KeloFuzzAdded", "Key") != "added value")
        Fail("an added key does not read back");
    std::string added = Dump();
    if (!hadSection && added != before + "[KeloFuzzAdded]\nKey=added value\n") {
        std::fprintf(stderr, "before:\n%s\nafter adding:\n%s\n", before.c_str(), added.c_str());
        Fail("adding a key changed what the file held");
    }

    // The first key of the first section replaced: it reads back as written.
    std::vector<std::string> sections = ReadList(nullptr, DWORD(g_room));
    if (!sections.empty() && Writable(sections[0])) {
        std::vector<std::string> keys = ReadList(sections[0].c_str(), DWORD(g_room));
        if (!keys.empty() && Writable(keys[0])) {
            if (!WritePrivateProfileString(sections[0].c_str(), keys[0].c_str(), "replaced",
                                           path.c_str()) ||
                Value(sections[0], keys[0]) != "replaced")
                Fail("a replaced key does not read back");
        }
    }
    std::remove(path.c_str());
    return 0;
}
