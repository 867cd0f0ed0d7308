// KeloMkIso: turns a folder into an ISO compilation and writes it through the ISO generator
// plug-in (loaded by name, as the burn routine loads it) into a plain image file of the data
// area. It is how tests and benchmarks feed the generator.
//
//   KeloMkIso [options] -o IMAGE [FOLDER]
//
// With --kdg the image goes the whole way of a burn instead: through the transfer engine and the
// image recorder into a disc image file (.kdg).
//
// Through the program's ISO compilation:
//   KeloMkIso [options] --save-compilation FILE.kdi|.kdb|.kdh FOLDER
//   KeloMkIso [--kdg] [--hfs VOLUME] --from-compilation FILE -o IMAGE
#include "IsoSource/mkiso/MkIsoCompilation.h"
#include "IsoSource/mkiso/PlainIsoTransfer.h"
#include "apps/KeloMkIso/KdgOutput.h"
#include "apps/KeloMkIso/MkIsoDocument.h"
#include "errlist/KeloError.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "platform/win32/ReplacementFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: KeloMkIso [options] -o IMAGE [FOLDER]\n"
                 "  -o, --output IMAGE       the image file (the session's data area)\n"
                 "  --kdg                    write IMAGE through the transfer engine and the\n"
                 "                           image recorder (a .kdg disc image)\n"
                 "  --volume-id TEXT         volume identifier (default CDROM)\n"
                 "  --level 1|2              ISO level of the names (default 2)\n"
                 "  --no-joliet              no Joliet names\n"
                 "  --deep-paths             allow folders deeper than the 8 levels of ISO 9660\n"
                 "                           without a warning\n"
                 "  --xa                     CD-ROM XA (Mode 2 Form 1)\n"
                 "  --start SECTOR           first sector of the session\n"
                 "  --absolute               write sector n at byte n x 2048 of IMAGE\n"
                 "  --previous DISC          continue the session of DISC that starts at\n"
                 "  --previous-start SECTOR    SECTOR (DISC holds sector n at n x 2048)\n"
                 "  --msinfo                 add the multisession information file\n"
                 "  --msinfo-number N        the number in its name\n"
                 "  --boot IMAGE             El Torito boot image\n"
                 "  --boot-media N           0 none, 1-3 floppies, 4 hard disk (default 2)\n"
                 "  --load-segment N         --sector-count N   --boot-text TEXT\n"
                 "  --date SECONDS           volume dates (seconds since 1970)\n"
                 "  --system-id, --volume-set, --publisher, --preparer, --application,\n"
                 "  --copyright, --abstract, --bibliographic TEXT\n"
                 "  --capacity BLOCKS        room for the file area (default: what the files\n"
                 "                           need, at least 360000)\n"
                 "  --save-compilation FILE  save the compilation of FOLDER as a compilation\n"
                 "                           file (.kdi ISO, .kdb boot, .kdh hybrid) instead\n"
                 "  --from-compilation FILE  write a saved compilation file to IMAGE through\n"
                 "                           the burn routine (a plain ISO, or .kdg with --kdg)\n"
                 "  --hfs VOLUME             the HFS partition of a hybrid compilation\n");
}

void PrintErrors() {
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        std::fprintf(stderr, "%s\n", e->Describe().c_str());
}

// The whole of text as a number (decimal, 0x hex or 0 octal) that fits an int, or the run ends
// naming the option: a number read up to the first character that is none, as "07C0" was
// read as 7, puts another value on the disc than the one asked for.
long Number(const std::string& option, const char* text, long least = INT_MIN,
            long most = INT_MAX) {
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE || n < least || n > most) {
        std::fprintf(stderr, "KeloMkIso: %s needs a number from %ld to %ld, not \"%s\"\n",
                     option.c_str(), least, most, text);
        std::exit(2);
    }
    return n;
}

// The road through the program's document, loaded when it is asked for. It stays loaded for the
// rest of the run: the window layer it brings is not one to take down again.
template <typename Fn> Fn DocumentEntry(const char* name) {
    static CPluginLibrary* const library = [] {
        auto* loaded = new CPluginLibrary;
        loaded->Load("KELOMKISODOC.DLL");
        return loaded;
    }();
    Fn entry = nullptr;
    if (!library->IsLoaded() || !library->Resolve(Entry(name, entry)))
        std::fprintf(stderr, "KeloMkIso: cannot load the document road (%s)\n",
                     library->Error().Describe().c_str());
    return entry;
}

// Whether the files of the write list take at least the transfer's shortest ISO track by
// themselves: each has sectors of its own, so the image is then at least that long and the
// generator's minimum length changes nothing in it.
bool FillsMinimumTrack(CIsoCompilationInterface& compilation, CTransfer* transfer) {
    unsigned long minimum = 0;
    if (transfer->GetOption(TRFOPT_MINISOTRACK, &minimum) != 0)
        return false;
    unsigned long long bytes = 0;
    for (CIsoFileItem* file = compilation.GetFirstWriteItem(); file; file = file->GetNextItem())
        if (file->GetPlacement() == kPlaceAllocate && file->GetSize() > 0)
            bytes += static_cast<unsigned long long>(file->GetSize());
    return bytes >= static_cast<unsigned long long>(minimum) * 2048;
}

} // namespace

int main(int argc, char** argv) {
    mkiso::MkIsoOptions options;
    std::string output;
    bool absolute = false;
    bool kdg = false;
    unsigned long capacity = 0; // 0: what the compilation needs, at least a CD
    std::string saveCompilation;
    std::string fromCompilation;
    std::string hfsVolume;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "KeloMkIso: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "-o" || a == "--output")
            output = value();
        else if (a == "--volume-id")
            options.volumeId = value();
        else if (a == "--level")
            options.level = Number(a, value()) == 1 ? mkiso::kLevel1 : mkiso::kLevel2;
        else if (a == "--no-joliet")
            options.joliet = false;
        else if (a == "--deep-paths")
            options.deepPaths = true;
        else if (a == "--xa")
            options.xa = true;
        else if (a == "--start")
            options.sessionStart = static_cast<int>(Number(a, value()));
        else if (a == "--absolute")
            absolute = true;
        else if (a == "--kdg")
            kdg = true;
        else if (a == "--previous")
            options.previousImage = value();
        else if (a == "--previous-start")
            options.previousStart = static_cast<int>(Number(a, value()));
        else if (a == "--msinfo")
            options.multiSessionInfo = true;
        else if (a == "--msinfo-number")
            options.multiSessionNumber = static_cast<int>(Number(a, value()));
        else if (a == "--boot")
            options.bootImage = value();
        else if (a == "--boot-media")
            options.bootMedia = static_cast<int>(Number(a, value()));
        else if (a == "--load-segment")
            options.loadSegment = static_cast<int>(Number(a, value()));
        else if (a == "--sector-count")
            options.sectorCount = static_cast<int>(Number(a, value()));
        else if (a == "--boot-text")
            options.bootText = value();
        else if (a == "--date")
            options.date = static_cast<std::time_t>(Number(a, value(), LONG_MIN, LONG_MAX));
        else if (a == "--system-id")
            options.systemId = value();
        else if (a == "--volume-set")
            options.volumeSet = value();
        else if (a == "--publisher")
            options.publisher = value();
        else if (a == "--preparer")
            options.preparer = value();
        else if (a == "--application")
            options.application = value();
        else if (a == "--copyright")
            options.copyright = value();
        else if (a == "--abstract")
            options.abstract = value();
        else if (a == "--bibliographic")
            options.bibliographic = value();
        else if (a == "--capacity")
            capacity = static_cast<unsigned long>(Number(a, value(), 0));
        else if (a == "--save-compilation")
            saveCompilation = value();
        else if (a == "--from-compilation")
            fromCompilation = value();
        else if (a == "--hfs")
            hfsVolume = value();
        else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "KeloMkIso: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        } else
            options.source = a;
    }
    if (!saveCompilation.empty()) {
        auto save = DocumentEntry<PFN_MkIsoSaveFolderCompilation>("MkIsoSaveFolderCompilation");
        std::string error;
        if (!save)
            return 1;
        if (!save(options, hfsVolume, saveCompilation, &error)) {
            std::fprintf(stderr, "KeloMkIso: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (output.empty()) {
        Usage();
        return 2;
    }
    if (!fromCompilation.empty()) {
        auto write = DocumentEntry<PFN_MkIsoWriteCompilationFile>("MkIsoWriteCompilationFile");
        std::string error;
        if (!write)
            return 1;
        if (!write(fromCompilation, hfsVolume, output, kdg, &error)) {
            std::fprintf(stderr, "KeloMkIso: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    // The folder road makes no hybrid disc: an image without the HFS volume asked for would be
    // written as if it had one.
    if (!hfsVolume.empty()) {
        std::fprintf(stderr, "KeloMkIso: --hfs makes a hybrid disc only through a compilation "
                             "file: save the folder as a .kdh with --save-compilation, then write "
                             "it with --from-compilation\n");
        return 2;
    }
    mkiso::CMkIsoCompilation compilation(options);
    std::string error;
    const bool built = compilation.Build(&error);
    for (const std::string& warning : compilation.GetWarnings())
        std::fprintf(stderr, "KeloMkIso: warning: %s\n", warning.c_str());
    if (!built) {
        std::fprintf(stderr, "KeloMkIso: %s\n", error.c_str());
        return 1;
    }

    if (capacity == 0)
        capacity = std::max(360000ul, compilation.GetNeededBlocks());

    CPluginLibrary library;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;
    CTrackGenerator* generator = nullptr;
    if (library.Load("ISOSOURCE.DLL", Entry("OpenGenerator", open), Entry("CloseGenerator", close)))
        generator = open();
    if (!generator) {
        std::fprintf(stderr, "KeloMkIso: cannot load the ISO generator (%s)\n",
                     library.Error() ? library.Error().Describe().c_str() : "IsoSource.so");
        return 1;
    }

    int result = 0;
    std::vector<std::string> filesNotOpened;
    std::string shortFile;
    // The image is written beside the file of that name and takes its name only when whole: a
    // run that fails or is killed leaves an older image as it was. A session added to a disc
    // file starts from a copy of the sessions before it.
    CReplacementFile image(output, absolute && !kdg ? CReplacementFile::Start::kCopyOfOld
                                                    : CReplacementFile::Start::kEmpty);
    // The libraries of the --kdg road stay loaded until their error records are shown.
    std::unique_ptr<CRecorderChain> chain;
    std::unique_ptr<CPlainIsoTransfer> plain;
    CTransfer* transfer = nullptr;
    if (!image.Made()) {
        std::fprintf(stderr, "KeloMkIso: cannot write the image %s: %s\n", output.c_str(),
                     image.DescribeError().c_str());
        result = -1;
    } else if (kdg) {
        chain = std::make_unique<CRecorderChain>();
        std::string message;
        if (chain->Open(image.Path(), output, &message)) {
            transfer = chain->GetTransfer();
        } else {
            std::fprintf(stderr, "KeloMkIso: %s\n", message.c_str());
            result = -1;
        }
    } else {
        plain = std::make_unique<CPlainIsoTransfer>(image.Path(), absolute, output);
        transfer = plain.get();
        if (!plain->IsOpen())
            result = -1; // GetFailure says why
    }
    if (result == 0) {
        // The dry run sizes the compilation for a CD and sets the minimum track length; a
        // compilation too big for a CD still goes on with the given capacity. The size is not
        // needed here, so the dry run (a whole layout) is left out where the minimum cannot
        // matter: the files alone fill more than the shortest track.
        if (!FillsMinimumTrack(compilation, transfer)) {
            unsigned long blocks = 0;
            CKeloError* mark = CKeloError::GetLast();
            if (generator->GetSizeInBlocks(transfer, &compilation, &blocks) != 0)
                CKeloError::RollbackTo(mark);
        }
        result = generator->Prepare(nullptr, &compilation, transfer, capacity);
        if (result == 0)
            result = generator->Generate(nullptr, transfer, 1, 1);
        generator->Cleanup(nullptr);
    }
    if (plain) {
        filesNotOpened = plain->GetFilesNotOpened();
        shortFile = plain->GetShortFile();
    }
    if (!shortFile.empty())
        std::fprintf(stderr,
                     "KeloMkIso: %s ended before its size while it was read (it changed during "
                     "the run)\n",
                     shortFile.c_str());
    if (result != 0 && transfer) {
        if (plain && !plain->GetFailure().empty())
            std::fprintf(stderr, "KeloMkIso: %s\n", plain->GetFailure().c_str());
        else
            std::fprintf(stderr, "KeloMkIso: the image %s could not be written (%d)\n",
                         output.c_str(), result);
        PrintErrors();
    }
    // What the generator warned of on a run that succeeded (a hard-disk boot image whose boot
    // sector names no FAT type boots nothing), once each: the dry run lays out as well.
    if (result == 0)
        for (const std::string& warning : mkiso::RecordedWarnings())
            std::fprintf(stderr, "KeloMkIso: warning: %s\n", warning.c_str());
    CKeloError::ClearErrors();
    // The recorder and the transfer let go of the file before it takes the image's name.
    chain.reset();
    plain.reset();
    close(generator);
    library.Free();
    if (result == 0 && !image.Commit()) {
        std::fprintf(stderr, "KeloMkIso: cannot write the image %s: %s\n", output.c_str(),
                     image.DescribeError().c_str());
        result = -1;
    }
    if (result != 0 && !image.InPlace() && std::filesystem::exists(image.Target()))
        std::fprintf(stderr, "KeloMkIso: %s is left as it was before the run\n", output.c_str());
    if (result == 0 && !filesNotOpened.empty()) {
        for (const std::string& name : filesNotOpened)
            std::fprintf(stderr, "KeloMkIso: %s could not be opened; written as zeros\n",
                         name.c_str());
        std::fprintf(stderr, "KeloMkIso: %zu files could not be opened\n", filesNotOpened.size());
        return 1;
    }
    return result == 0 ? 0 : 1;
}
