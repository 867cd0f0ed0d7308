// The image generator as the burn routine gets it: ImageSource.so loaded by its Win32 name, with
// the generator made and deleted by the library's own exports.
#pragma once

#include "interfaces/TrackGenerator.h"
#include "loader/PluginLibrary.h"

#include <memory>

namespace srctest {

struct GeneratorLibrary {
    CPluginLibrary module;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;

    // Loaded once for the test program: records of the library may outlive a test.
    static GeneratorLibrary& Get() {
        static auto* library = new GeneratorLibrary;
        if (!library->module.IsLoaded())
            library->module.Load("IMAGESOURCE.DLL", Entry("OpenGenerator", library->open),
                                 Entry("CloseGenerator", library->close));
        return *library;
    }
    bool Loaded() const { return open != nullptr; }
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
