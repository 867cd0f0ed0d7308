#include "platform/win32/Module.h"

#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Version.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LoadedModule {
    std::string path;
    int references = 0;
};

struct ModuleState {
    std::mutex lock;
    std::string programFolderOverride;
    std::map<void*, LoadedModule> loaded; // dlopen handle -> file and our reference count
};

ModuleState& State() {
    static auto* state = new ModuleState;
    return *state;
}

// A handle value that is no address of any loaded object.
HMODULE KernelModule() {
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x4B3200));
}

// The program's own handle (the global scope of the process).
void* ProgramHandle() {
    static void* handle = dlopen(nullptr, RTLD_NOW);
    return handle;
}

std::string ToLower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWithLowerCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && ToLower(s.substr(s.size() - suffix.size())) == suffix;
}

std::string ModuleRealPathOr(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string ExecutablePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return {};
    buf[n] = '\0';
    return buf;
}

struct KernelEntry {
    const char* name;
    FARPROC proc;
};

// Kernel entry points that Kelo looks up by name rather than linking against.
const KernelEntry kKernelEntries[] = {
    {"GetDiskFreeSpaceExA", reinterpret_cast<FARPROC>(&GetDiskFreeSpaceEx)},
    {"GetDiskFreeSpaceA", reinterpret_cast<FARPROC>(&GetDiskFreeSpace)},
    {"GetVersionExA", reinterpret_cast<FARPROC>(&GetVersionEx)},
    {"GetVersion", reinterpret_cast<FARPROC>(&GetVersion)},
};

// A file of the program folder named name without regard to case (an exact spelling wins), for
// a module name with an extension of its own, such as a language module "German.nls".
std::string ResolveOtherFile(const std::string& programFolder, const std::string& name) {
    std::string match;
    if (DIR* dir = opendir(programFolder.c_str())) {
        const std::string wanted = ToLower(name);
        while (dirent* e = readdir(dir)) {
            const std::string file = e->d_name;
            if (ToLower(file) != wanted)
                continue;
            struct stat st {};
            if (stat((programFolder + "/" + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (match.empty() || file == name)
                match = file;
        }
        closedir(dir);
    }
    if (match.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return {};
    }
    return programFolder + "/" + match;
}

// Resolves a Win32 module name to a .so file of the program folder. Returns the empty string
// and sets the error when the name points elsewhere or no file matches.
std::string ResolveModuleName(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return {};
    }
    std::string name = MapDosPath(fileName);
    if (name.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    std::string programFolder = GetProgramFolder();
    auto slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        std::string folder = slash == 0 ? "/" : name.substr(0, slash);
        // Only an absolute path naming the program folder itself is accepted: no search path,
        // no relative folders, no way out through "..".
        if (folder[0] != '/' || folder.find("/..") != std::string::npos ||
            ModuleRealPathOr(folder) != ModuleRealPathOr(programFolder)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return {};
        }
        name = name.substr(slash + 1);
    }
    if (name.empty() || name == "." || name == "..") {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    std::string stem = name;
    if (EndsWithLowerCase(stem, ".dll"))
        stem.resize(stem.size() - 4);
    else if (EndsWithLowerCase(stem, ".so"))
        stem.resize(stem.size() - 3);
    else if (stem.back() == '.')
        stem.pop_back(); // a trailing dot means "no extension"
    else if (stem.find('.') != std::string::npos)
        return ResolveOtherFile(programFolder, name); // another extension names the file itself
    if (stem.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return {};
    }
    // The file of that exact spelling wins over any other case: one look, not a listing of the
    // whole folder (the driver probe loads every library of it by its listed name).
    struct stat exact {};
    if (stat((programFolder + "/" + stem + ".so").c_str(), &exact) == 0 && S_ISREG(exact.st_mode))
        return programFolder + "/" + stem + ".so";
    std::string wanted = ToLower(stem) + ".so";
    std::string match;
    for (const auto& file : ListModuleFiles(programFolder)) {
        if (ToLower(file) != wanted)
            continue;
        if (match.empty() || file == stem + ".so")
            match = file; // an exact spelling wins over another case
    }
    if (match.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return {};
    }
    return programFolder + "/" + match;
}

// True when symbol lies in the library of handle itself. dlsym on a library's handle also
// searches the libraries it links, but a module's exports are its own: a plug-in that lacks an
// entry point must not answer with one of the error list's or the SCSI layer's.
bool DefinedIn(void* handle, void* symbol) {
    link_map* library = nullptr;
    link_map* holder = nullptr;
    Dl_info info{};
    return dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 &&
           dladdr1(symbol, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) != 0 &&
           library != nullptr && library == holder;
}

bool IsKernelName(LPCSTR fileName) {
    if (!fileName)
        return false;
    std::string name = ToLower(fileName);
    return name == "kernel32.dll" || name == "kernel32";
}

} // namespace

std::string GetProgramFolder() {
    {
        auto& s = State();
        std::lock_guard guard(s.lock);
        if (!s.programFolderOverride.empty())
            return s.programFolderOverride;
    }
    std::string exe = ExecutablePath();
    auto slash = exe.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

void SetProgramFolderForTesting(const std::string& folder) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.programFolderOverride = folder;
    while (s.programFolderOverride.size() > 1 && s.programFolderOverride.back() == '/')
        s.programFolderOverride.pop_back();
}

std::vector<std::string> ListModuleFiles(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return files;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() <= 3 || !EndsWithLowerCase(name, ".so"))
            continue;
        // A link (or a file system that does not tell the type) is taken for what it leads to.
        struct stat st {};
        if (e->d_type == DT_REG ||
            ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) &&
             stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)))
            files.push_back(name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

HMODULE LoadLibrary(LPCSTR fileName) {
    if (IsKernelName(fileName))
        return KernelModule();
    std::string path = ResolveModuleName(fileName);
    if (path.empty())
        return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        // A library that needs another one that is missing fails as the system reports it.
        SetLastError(why && std::strstr(why, "No such file") ? ERROR_MOD_NOT_FOUND
                                                             : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto& s = State();
    std::lock_guard guard(s.lock);
    auto& module = s.loaded[handle];
    module.path = path;
    ++module.references;
    return reinterpret_cast<HMODULE>(handle);
}

BOOL FreeLibrary(HMODULE module) {
    if (module == KernelModule() || reinterpret_cast<void*>(module) == ProgramHandle())
        return TRUE;
    void* handle = reinterpret_cast<void*>(module);
    {
        auto& s = State();
        std::lock_guard guard(s.lock);
        auto it = s.loaded.find(handle);
        if (it == s.loaded.end() || it->second.references == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--it->second.references == 0)
            s.loaded.erase(it);
    }
    dlclose(handle);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!procName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (module == KernelModule()) {
        for (const auto& e : kKernelEntries)
            if (std::strcmp(e.name, procName) == 0)
                return e.proc;
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* handle = reinterpret_cast<void*>(module);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (handle != ProgramHandle()) {
        auto& s = State();
        std::lock_guard guard(s.lock);
        if (s.loaded.find(handle) == s.loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    dlerror();
    void* symbol = dlsym(handle, procName);
    if (!symbol || (handle != ProgramHandle() && !DefinedIn(handle, symbol))) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path;
    if (!module || reinterpret_cast<void*>(module) == ProgramHandle()) {
        path = ExecutablePath();
    } else if (module == KernelModule()) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&GetModuleFileName), &info) && info.dli_fname)
            path = info.dli_fname;
    } else {
        auto& s = State();
        std::lock_guard guard(s.lock);
        auto it = s.loaded.find(reinterpret_cast<void*>(module));
        if (it != s.loaded.end())
            path = it->second.path;
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD length = static_cast<DWORD>(path.size());
    if (length + 1 > size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), length + 1);
    SetLastError(ERROR_SUCCESS);
    return length;
}

HMODULE GetModuleHandle(LPCSTR moduleName) {
    if (!moduleName)
        return reinterpret_cast<HMODULE>(ProgramHandle());
    if (IsKernelName(moduleName))
        return KernelModule();
    std::string path = ResolveModuleName(moduleName);
    if (path.empty())
        return nullptr;
    auto& s = State();
    std::lock_guard guard(s.lock);
    for (const auto& [handle, module] : s.loaded)
        if (module.path == path)
            return reinterpret_cast<HMODULE>(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE GetModuleOfAddress(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string path = info.dli_fname;
    if (path == ExecutablePath() || path.empty())
        return GetModuleHandle(nullptr);
    auto& s = State();
    std::lock_guard guard(s.lock);
    for (const auto& [handle, module] : s.loaded)
        if (module.path == path)
            return reinterpret_cast<HMODULE>(handle);
    // A library linked at load time: take one reference of our own, kept for the life of the
    // process, so that the handle names the library as long as its code is there to ask.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto& module = s.loaded[handle];
    if (module.path.empty())
        module.path = path;
    ++module.references;
    return reinterpret_cast<HMODULE>(handle);
}
