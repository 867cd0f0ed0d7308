// One plug-in library of the program folder, held for the life of the object: loaded by its
// module name ("ISOSOURCE.DLL"), its entry points resolved by name and type in one call, and,
// when something is missing, one error that names the library and the missing entry point (or
// why the file did not load). The caller turns that error into the record or message of its own
// module; the loader itself reports nothing.
//
//     CPluginLibrary library;
//     PFN_OpenGenerator open = nullptr;
//     PFN_CloseGenerator close = nullptr;
//     if (!library.Load(name, Entry("OpenGenerator", open), Entry("CloseGenerator", close)))
//         Report(library.Error().Describe());
//
// Only a bare module name is taken: a name with a folder part never loads, so a stored or listed
// name cannot reach a library outside the program folder.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>
#include <type_traits>

// Why a library could not be used. The code is the system's: ERROR_MOD_NOT_FOUND (no such file in
// the program folder), ERROR_ACCESS_DENIED (a name with a folder part), ERROR_BAD_EXE_FORMAT (the
// file does not load), ERROR_PROC_NOT_FOUND (entry names the missing entry point); 0 for none.
struct CPluginError {
    std::string library;
    std::string entry;
    DWORD code = 0;

    explicit operator bool() const { return code != 0; }
    // One line for an error record or a log: "ISOSOURCE.DLL: no entry point OpenGenerator",
    // "ISOREADER.DLL: not found in the program folder", ...
    std::string Describe() const;
};

// A named entry point and the typed pointer it is resolved into.
template <typename Fn> struct CPluginEntry {
    static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>,
                  "an entry point is resolved into a function pointer");
    const char* name;
    Fn* target;
};

template <typename Fn> CPluginEntry<Fn> Entry(const char* name, Fn& target) {
    return {name, &target};
}

class CPluginLibrary {
public:
    CPluginLibrary() = default;
    explicit CPluginLibrary(const char* name) { Load(name); }
    CPluginLibrary(const CPluginLibrary&) = delete;
    CPluginLibrary& operator=(const CPluginLibrary&) = delete;
    CPluginLibrary(CPluginLibrary&& other) noexcept;
    CPluginLibrary& operator=(CPluginLibrary&& other) noexcept;
    ~CPluginLibrary() { Free(); }

    // Frees what the object held and loads name. False, with Error() saying why, when it did
    // not load.
    bool Load(const char* name);
    // Loads name and resolves every entry; false with Error() set when either step fails, and
    // then every target is null. A library that loaded stays held even when an entry is missing.
    template <typename... Fn> bool Load(const char* name, CPluginEntry<Fn>... entries) {
        Load(name);
        return Resolve(entries...);
    }

    // Resolves every entry or none: when one is missing (or nothing is loaded), every target is
    // set to null and Error() names the first missing entry point.
    template <typename... Fn> bool Resolve(CPluginEntry<Fn>... entries) {
        static_assert(sizeof...(Fn) > 0, "name the entry points to resolve");
        const char* names[] = {entries.name...};
        FARPROC procs[sizeof...(Fn)] = {};
        const bool all = ResolveAll(names, procs, sizeof...(Fn));
        std::size_t i = 0;
        ((*entries.target = all ? reinterpret_cast<Fn>(procs[i]) : nullptr, ++i), ...);
        return all;
    }

    // An entry point the caller can do without: null when the library lacks it. Error() is
    // left as it was.
    template <typename Fn> Fn Find(const char* name) const {
        static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>);
        return reinterpret_cast<Fn>(FindProc(name));
    }

    // Unloads the library; the error stays until the next Load.
    void Free();

    bool IsLoaded() const { return m_module != nullptr; }
    explicit operator bool() const { return IsLoaded(); }
    HMODULE Handle() const { return m_module; }
    // The name the library was asked for, as the caller spelled it.
    const std::string& Name() const { return m_name; }
    const CPluginError& Error() const { return m_error; }

private:
    bool ResolveAll(const char* const* names, FARPROC* procs, std::size_t count);
    FARPROC FindProc(const char* name) const;
    void Fail(const char* entry, DWORD code);

    HMODULE m_module = nullptr;
    std::string m_name;
    CPluginError m_error;
};
