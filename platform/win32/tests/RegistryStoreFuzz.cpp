// The registry store file as a fuzz entry point: the bytes become the current user's store, every
// key and value is read back through the API, a key is added (which rewrites the file), and the
// store is read again from the file. What was read the first time must read back the same the
// second time: a store that does not survive its own rewrite loses the user's settings. A store
// the reader refuses must stay refused and untouched. RegistryStoreFuzzTest replays the corpus in
// tests/data/registry-store.
#include "platform/win32/Errors.h"
#include "platform/win32/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "registry store: %s\n", what);
    std::abort();
}

// A private settings folder; tmpfs when there is one, since every input is written and
// rewritten with fsync.
const std::string& StoreFolder() {
    static const std::string folder = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/kelo-regfuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            Fail("no private settings folder");
        std::string home(name.data());
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        mkdir((home + "/kelo").c_str(), 0700);
        return home + "/kelo";
    }();
    return folder;
}

void WriteStore(const std::uint8_t* data, std::size_t size) {
    std::string path = StoreFolder() + "/HKEY_CURRENT_USER.reg";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        Fail("cannot write the store");
}

std::string ReadStore() {
    std::string path = StoreFolder() + "/HKEY_CURRENT_USER.reg";
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}

// Every key below key with its values, as text, through the enumeration and query calls (with
// buffers too small first, then exact ones).
void Dump(HKEY key, const std::string& path, int depth, std::string& out) {
    if (depth > 600)
        Fail("keys deeper than any store the reader should take");
    for (DWORD i = 0;; ++i) {
        char name[300];
        DWORD nameSize = sizeof(name);
        DWORD type = 0, dataSize = 0;
        LONG rc = RegEnumValue(key, i, name, &nameSize, nullptr, &type, nullptr, &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        std::string valueName =
            rc == ERROR_MORE_DATA ? std::string("<long name>") : std::string(name, nameSize);
        out += path + "|" + valueName + "|" + std::to_string(type) + "|";
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            Fail("value enumeration failed");
        if (rc == ERROR_SUCCESS) {
            std::vector<BYTE> bytes(dataSize + 1, 0xCC);
            DWORD small = dataSize ? dataSize - 1 : 0;
            if (dataSize && RegQueryValueEx(key, name, nullptr, nullptr, bytes.data(), &small) !=
                                ERROR_MORE_DATA)
                out += "<small buffer taken>";
            DWORD exact = dataSize;
            rc = RegQueryValueEx(key, name, nullptr, nullptr, bytes.data(), &exact);
            if (bytes[dataSize] != 0xCC)
                Fail("a query wrote past the size it gave");
            if (rc == ERROR_SUCCESS)
                out.append(reinterpret_cast<const char*>(bytes.data()), exact);
            else
                out += "<query " + std::to_string(rc) + ">";
        }
        out += "\n";
    }
    for (DWORD i = 0;; ++i) {
        char name[300];
        DWORD nameSize = sizeof(name);
        LONG rc = RegEnumKeyEx(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_MORE_DATA) {
            out += path + "\\<long name>\n";
            continue;
        }
        if (rc != ERROR_SUCCESS)
            Fail("key enumeration failed");
        std::string child = path + "\\" + std::string(name, nameSize);
        HKEY sub = nullptr;
        rc = RegOpenKeyEx(key, name, 0, KEY_READ, &sub);
        out += child + (rc == ERROR_SUCCESS ? "\n" : " <open " + std::to_string(rc) + ">\n");
        if (rc == ERROR_SUCCESS) {
            Dump(sub, child, depth + 1, out);
            RegCloseKey(sub);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteStore(data, size);
    ResetRegistryForTesting();

    HKEY probe = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &probe) == ERROR_BADDB) {
        // Refused: no write may replace it.
        if (RegCreateKeyEx(HKEY_CURRENT_USER, "KeloFuzzProbe", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &probe, nullptr) != ERROR_BADDB ||
            ReadStore() != std::string(reinterpret_cast<const char*>(data), size))
            Fail("a refused store was taken or overwritten");
        return 0;
    }
    RegCloseKey(probe);
    std::string first;
    Dump(HKEY_CURRENT_USER, "", 0, first);

    // Adding a key rewrites the file: everything read must be written back. The store may hold
    // a key of the probe's name already.
    std::string probeName = "KeloFuzzProbe";
    for (DWORD disposition = 0; disposition != REG_CREATED_NEW_KEY; probeName += "+") {
        if (RegCreateKeyEx(HKEY_CURRENT_USER, probeName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &probe, &disposition) != ERROR_SUCCESS)
            Fail("the probe key cannot be added");
        RegCloseKey(probe);
        if (disposition == REG_CREATED_NEW_KEY &&
            RegDeleteKey(HKEY_CURRENT_USER, probeName.c_str()) != ERROR_SUCCESS)
            Fail("the probe key cannot be deleted");
    }
    ResetRegistryForTesting();
    std::string second;
    Dump(HKEY_CURRENT_USER, "", 0, second);
    if (first != second) {
        std::fprintf(stderr, "read first:\n%s\nread after the rewrite:\n%s\n", first.c_str(),
                     second.c_str());
        Fail("the store read back otherwise after its rewrite");
    }
    ResetRegistryForTesting();
    return 0;
}
