// The image generator as the burn routine gets it: ImageSource.so loaded by its Win32 name, with
// the generator made and deleted by the library's own exports.
#pragma once

#include "interfaces/TrackGenerator.h"
#include "platform/win32/Module.h"

#include <memory>

namespace srctest {

struct GeneratorLibrary {
    HMODULE module = nullptr;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;

    // Loaded once for the test program: records of the library may outlive a test.
    static GeneratorLibrary& Get() {
        static GeneratorLibrary library;
        if (!library.module) {
            library.module = LoadLibrary("IMAGESOURCE.DLL");
            if (library.module) {
                library.open = reinterpret_cast<PFN_OpenGenerator>(
                    GetProcAddress(library.module, "OpenGenerator"));
                library.close = reinterpret_cast<PFN_CloseGenerator>(
                    GetProcAddress(library.module, "CloseGenerator"));
            }
        }
        return library;
    }
    bool Loaded() const { return module && open && close; }
};

struct CloseGenerator {
    void operator()(CTrackGenerator* generator) const { GeneratorLibrary::Get().close(generator); }
};
using GeneratorPtr = std::unique_ptr<CTrackGenerator, CloseGenerator>;

inline GeneratorPtr OpenImageGenerator() {
    GeneratorLibrary& library = GeneratorLibrary::Get();
    return GeneratorPtr(library.Loaded() ? library.open() : nullptr);
}

} // namespace srctest
