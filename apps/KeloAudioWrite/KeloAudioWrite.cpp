// KeloAudioWrite: writes an audio compilation (a saved .kda, or audio files named on the command
// line) through the audio document, the audio generator AudioSource.DLL and the transfer engine,
// track-at-once or disc-at-once, into a disc image file (the image recorder) or onto a recorder
// of a virtual bus described in a bus file, reached through the driver library that claims it as
// the program's probe finds it; reports the blocks written and the time taken.
//
//   KeloAudioWrite [--dao] [--catalog N] [--isrc T=CODE] (--kdg OUT.kdg |
//                  --bus FILE --target T [--save-disc OUT.kcd]) (FILE.kda | AUDIO...)
#include "Kelo/compilation/burn/DiscFit.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/AudioRecorderLink.h"
#include "Kelo/devices/DriverProbe.h"
#include "Kelo/devices/Recorder.h"
#include "base/WinPFile.h"
#include "emulated/MmcRecorder.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CFile.h"
#include "platform/afx/CMemFile.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ReplacementFile.h"
#include "platform/win32/Volume.h"
#include "scsi/ScsiCmd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    bool discAtOnce = false;
    std::string catalog;
    std::vector<std::pair<int, std::string>> isrcs;
    std::string kdg;
    std::string bus;
    int target = -1;
    std::string saveDisc;
    std::vector<std::string> inputs;
};

int Usage() {
    std::fprintf(stderr, "usage: KeloAudioWrite [--dao] [--catalog N] [--isrc TRACK=CODE] "
                         "(--kdg OUT.kdg | --bus FILE --target T [--save-disc OUT.kcd]) "
                         "(FILE.kda | AUDIO...)\n");
    return 2;
}

bool ParseArguments(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--dao") {
            o.discAtOnce = true;
        } else if (a == "--catalog") {
            if (!value(o.catalog))
                return false;
        } else if (a == "--isrc") {
            const std::size_t equals = value(v) ? v.find('=') : std::string::npos;
            if (equals == std::string::npos || equals == 0 || equals > 2 ||
                v.find_first_not_of("0123456789") != equals)
                return false;
            o.isrcs.emplace_back(std::atoi(v.c_str()), v.substr(equals + 1));
        } else if (a == "--kdg") {
            if (!value(o.kdg))
                return false;
        } else if (a == "--bus") {
            if (!value(o.bus))
                return false;
        } else if (a == "--target") {
            if (!value(v))
                return false;
            o.target = std::atoi(v.c_str());
        } else if (a == "--save-disc") {
            if (!value(o.saveDisc))
                return false;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else {
            o.inputs.push_back(a);
        }
    }
    return !o.inputs.empty() && (o.kdg.empty() != o.bus.empty()) &&
           (o.bus.empty() || o.target >= 0);
}

// A compilation file is outside input. It is opened without waiting for a writer (a FIFO of
// that name would hold the run for ever), refused unless it is a regular file (a device such as
// /dev/zero never ends), and read only up to a size no audio compilation comes near. Empty with
// the compilation loaded, else what is wrong.
constexpr UINT kLongestCompilation = 16u << 20;

std::string LoadCompilation(CAudioDoc& doc, const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return "not a regular file";
    CFile file;
    CFileException fe;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite, &fe)) {
        char text[512] = "";
        fe.GetErrorMessage(text, sizeof text);
        return text;
    }
    std::vector<BYTE> bytes;
    try {
        for (;;) {
            const std::size_t at = bytes.size();
            if (at > kLongestCompilation)
                return "larger than any audio compilation";
            bytes.resize(at + 65536);
            const UINT got = file.Read(bytes.data() + at, 65536);
            bytes.resize(at + got);
            if (got == 0)
                break;
        }
    } catch (CException* e) {
        e->Delete();
        return "cannot be read";
    }
    CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&memory, CArchive::load);
    try {
        doc.Serialize(ar);
        return std::string();
    } catch (CException* e) {
        e->Delete();
        ar.Abort();
        return "not an audio compilation";
    }
}

bool AllOf(const std::string& s, std::size_t from, std::size_t to, const char* characters) {
    return s.find_first_not_of(characters, from) >= to;
}

constexpr char kDigits[] = "0123456789";
constexpr char kDigitsAndLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The codes a disc carries in its sub-channel, as the recorders encode them: a catalog number
// (UPC/EAN) of 13 digits, and ISRCs of a country and an owner code (five letters or digits)
// followed by a year and a serial number (seven digits). Anything else is refused before the
// disc is touched, named: a recorder given it writes a code nothing reads, or refuses the cue
// sheet once the write has begun. The catalog number goes to the recorder with the cue sheet of a
// disc-at-once write alone: track-at-once the disc was written without it and reported as
// written. Empty when they are sound, else what is wrong.
std::string CheckCodes(CAudioDoc& doc, bool discAtOnce) {
    const std::string catalog = doc.m_strCatalog.Str();
    if (!catalog.empty() && (catalog.size() != 13 || !AllOf(catalog, 0, 13, kDigits)))
        return "catalog number '" + catalog + "': a catalog number is 13 digits";
    if (!catalog.empty() && !discAtOnce)
        return "catalog number '" + catalog +
               "': a catalog number is written disc-at-once only (--dao)";
    for (int i = 0; i < doc.GetTracks().GetSize(); ++i) {
        const std::string isrc = doc.GetTracks().GetEntry(i)->m_strISRC.Str();
        if (!isrc.empty() && (isrc.size() != 12 || !AllOf(isrc, 0, 5, kDigitsAndLetters) ||
                              !AllOf(isrc, 5, 12, kDigits)))
            return "track " + std::to_string(i + 1) + ", ISRC '" + isrc +
                   "': an ISRC is five capital letters or digits and seven digits";
    }
    return std::string();
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The output file that is one of the files the write reads (the compilation file, or a track's
// audio file), or empty. Given such a name by a slip, the write read the file and then put the
// image in its place: the user's audio or compilation was gone.
std::string OutputThatIsAnInput(const Options& o, CAudioDoc& doc) {
    std::vector<std::string> inputs;
    if (o.inputs.size() == 1 && EndsWith(o.inputs[0], ".kda"))
        inputs.push_back(o.inputs[0]);
    for (int i = 0; i < doc.GetTracks().GetSize(); ++i)
        inputs.push_back(doc.GetTracks().GetEntry(i)->GetPath(nullptr).Str());
    for (const std::string& output : {o.kdg, o.saveDisc}) {
        for (const std::string& input : inputs) {
            std::error_code error;
            if (!output.empty() && std::filesystem::equivalent(output, input, error))
                return output;
        }
    }
    return std::string();
}

// Prints the error records and empties the list. A record's class may live in a library loaded
// for the write: this runs before that library goes.
void PrintErrors() {
    char line[512];
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        e->GetDescriptionLine(0, line, sizeof(line));
        std::fprintf(stderr, "%s %d: %s", e->GetTypeName(), e->GetError(), line);
        if (e->GetDescriptionLine(1, line, sizeof(line)) > 0)
            std::fprintf(stderr, " (%s)", line);
        std::fprintf(stderr, "\n");
    }
    CKeloError::ClearErrors();
}

// Whether the disc in the recorder takes blocks blocks of the generator's compilation, counted as
// the program's write counts them: within the disc's nominal capacity, and with the room of the
// session's lead-in and lead-out in what the disc has free (or, finalizing, without the room a
// further session would take). A recorder that cannot answer is left to refuse the write itself.
// Empty when the compilation fits, else what is wrong.
std::string CheckFits(CDRDriver* driver, CTrackGenerator* generator, CAudioDoc& doc,
                      unsigned long blocks) {
    CKeloError* mark = CKeloError::GetLast();
    CAPVALUE nominal = 0;
    int unused = 0;
    int start = 0;
    int free = 0;
    const bool answered =
        driver->GetCapability(CDRCAP_DISCCAPACITY, &nominal) == 0 &&
        driver->FirstWriteableAddress(
            generator->GetFirstTrackMode(doc.GetCompilationInterface(), &unused), &start) == 0 &&
        driver->GetCapacity(&free) == 0;
    if (!answered) {
        CKeloError::RollbackTo(mark);
        return std::string();
    }
    const DiscFit fit = FitOnDisc(blocks, start, static_cast<std::uint32_t>(free));
    if (static_cast<unsigned long>(nominal) >= blocks &&
        (fit == DiscFit::kFits ||
         (fit == DiscFit::kOnlyFinalized && doc.GetBurnSettings().m_bFinalize)))
        return std::string();
    char text[160];
    std::snprintf(text, sizeof text,
                  "the compilation takes %lu blocks (%lu:%02lu minutes); the disc holds %lu%s",
                  blocks, blocks / 75 / 60, blocks / 75 % 60,
                  static_cast<unsigned long>(std::min<CAPVALUE>(nominal, free)),
                  fit == DiscFit::kOnlyFinalized ? " when it is finalized" : "");
    return text;
}

// One pass of the generator over a transfer to driver; the generator's result.
int Write(CAudioDoc& doc, CDRDriver* driver, const Options& o, unsigned long* blocks) {
    CPluginLibrary source;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;
    if (!source.Load("AUDIOSOURCE.DLL", Entry("OpenGenerator", open),
                     Entry("CloseGenerator", close))) {
        std::fprintf(stderr, "%s\n", source.Error().Describe().c_str());
        return -1;
    }
    const CDRDriver* before = SetAudioRecorderDriver(driver);
    (void)before;
    doc.GetBurnSettings().m_bDiscAtOnce = o.discAtOnce ? 1 : 0;
    const int problems = doc.CheckTrackProperties(FALSE);
    if (problems != 0) {
        std::fprintf(stderr, "the tracks do not fit the recorder (problems %d); changing them\n",
                     problems);
        if (problems < 0 || problems == kProblemEmptyDao || doc.CheckTrackProperties(TRUE) != 0)
            return -1;
    }
    doc.NumberTracks();
    doc.GetGeneratorName();
    CTransfer* transfer = OpenTransfer(driver, kTransferInterfaceVersion);
    if (!transfer)
        return -1;
    transfer->SetOption(TRFOPT_FINALIZE, doc.GetBurnSettings().m_bFinalize ? 1 : 0);
    CKeloError* mark = CKeloError::GetLast();
    CTrackGenerator* generator = open();
    int result = generator->GetSizeInBlocks(transfer, doc.GetCompilationInterface(), blocks);
    if (result == 0) {
        // A compilation the disc cannot hold was written: into an image no recorder takes, or
        // onto a recorder until the disc ran out.
        if (const std::string wrong = CheckFits(driver, generator, doc, *blocks); !wrong.empty()) {
            std::fprintf(stderr, "%s\n", wrong.c_str());
            result = -1;
        }
    }
    if (result == 0)
        result = generator->Prepare(nullptr, doc.GetCompilationInterface(), transfer, 0);
    if (result == 0)
        result = generator->Generate(nullptr, transfer, 1, 1);
    generator->Cleanup(nullptr);
    close(generator);
    CloseTransfer(transfer);
    SetAudioRecorderDriver(nullptr);
    // The generator names a track it cannot read in a record and goes on with the others; the
    // disc so written is not the one asked for.
    for (CKeloError* e = mark ? mark->GetNext() : CKeloError::GetFirst(); e && result == 0;
         e = e->GetNext())
        if (e->Fatal())
            result = -1;
    PrintErrors();
    return result;
}

int WriteToImage(CAudioDoc& doc, const Options& o, unsigned long* blocks) {
    CPluginLibrary image;
    PFN_CDRConnectDrive connect = nullptr;
    PFN_CDRDisconnectDriver disconnect = nullptr;
    if (!image.Load("IMAGE.DLL", Entry("CDRConnectDrive", connect),
                    Entry("CDRDisconnectDriver", disconnect))) {
        std::fprintf(stderr, "%s\n", image.Error().Describe().c_str());
        return -1;
    }
    CDRDriver* recorder = connect(-1, 0, kCdrInterfaceVersion);
    if (!recorder)
        return -1;
    // The image grows under a name of its own beside the target and takes the target's name
    // only when it is whole; a failed write leaves neither a partial image nor a changed target.
    CReplacementFile output(o.kdg);
    if (!output.Made()) {
        std::fprintf(stderr, "%s: cannot make a file beside it: %s\n", o.kdg.c_str(),
                     output.DescribeError().c_str());
        disconnect(recorder);
        PrintErrors();
        return -1;
    }
    int result = 0;
    {
        WinPFile file(LiteralPath(output.Path()).c_str(), kPFileWrite);
        result = file.GetError();
        if (result == 0)
            result = recorder->SetCapability(
                CDRCAP_IMAGEFILE, reinterpret_cast<CAPVALUE>(static_cast<PFile*>(&file)));
        if (result == 0)
            result = Write(doc, recorder, o, blocks);
        recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
        disconnect(recorder);
        if (file.Close() != 0 && result == 0)
            result = -1;
    }
    if (result == 0 && !output.Commit()) {
        std::fprintf(stderr, "%s: cannot replace the file: %s\n", o.kdg.c_str(),
                     output.DescribeError().c_str());
        result = -1;
    }
    PrintErrors();
    return result;
}

int WriteToBus(CAudioDoc& doc, const Options& o, unsigned long* blocks) {
    std::string error;
    std::shared_ptr<aspi::CVirtualBus> bus = aspi::CVirtualBus::FromFile(o.bus, &error);
    if (!bus) {
        std::fprintf(stderr, "%s: %s\n", o.bus.c_str(), error.c_str());
        return -1;
    }
    std::shared_ptr<aspi::CAspiBackend> previous = aspi::InstallBackend(bus);
    int result = -1;
    if (SCSIInit(64) == 0) {
        // The recorder is found as the program finds it: every driver library beside the
        // program is asked, and the one that claims the drive writes to it.
        CString why;
        std::unique_ptr<CRecorder> recorder = FindRecorderAt(0, o.target, &why);
        CDRDriver* driver = recorder ? recorder->Connect() : nullptr;
        if (driver) {
            std::printf("recorder at target %d: %s through %s\n", o.target,
                        static_cast<LPCSTR>(recorder->GetName()),
                        static_cast<LPCSTR>(recorder->GetDriverFile()));
            result = Write(doc, driver, o, blocks);
        } else {
            std::fprintf(stderr, "no recorder at target %d: %s\n", o.target,
                         recorder ? "its driver does not connect" : static_cast<LPCSTR>(why));
        }
        auto* emulated = dynamic_cast<aspi::CMmcRecorder*>(bus->Device(0, o.target, 0));
        if (result == 0 && emulated && !o.saveDisc.empty() &&
            !emulated->Disc()->Save(o.saveDisc, &error)) {
            std::fprintf(stderr, "%s: %s\n", o.saveDisc.c_str(), error.c_str());
            result = -1;
        }
        // The driver's records belong to its library: printed before it goes.
        PrintErrors();
        recorder.reset();
        SCSIExit();
    }
    aspi::InstallBackend(previous);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArguments(argc, argv, o))
        return Usage();
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord& box) {
        std::fprintf(stderr, "%s\n", static_cast<LPCSTR>(box.text));
        return IDOK;
    });

    CAudioDoc doc;
    if (o.inputs.size() == 1 && EndsWith(o.inputs[0], ".kda")) {
        const std::string refused = LoadCompilation(doc, o.inputs[0]);
        if (!refused.empty()) {
            std::fprintf(stderr, "%s: %s\n", o.inputs[0].c_str(), refused.c_str());
            return 1;
        }
    } else {
        // Every input becomes a track, or the run stops before writing: a disc without one of
        // the tracks asked for is not what was asked for.
        for (const std::string& input : o.inputs) {
            const int before = doc.GetTracks().GetSize();
            doc.AddFile(-1, input.c_str());
            if (doc.GetTracks().GetSize() == before) {
                std::fprintf(stderr, "%s: not taken as a track\n", input.c_str());
                PrintErrors();
                return 1;
            }
        }
    }
    if (!o.catalog.empty())
        doc.m_strCatalog = o.catalog.c_str();
    for (const auto& [track, code] : o.isrcs) {
        CAudioListEntry* entry = doc.GetTracks().GetEntry(track - 1);
        if (!entry) {
            std::fprintf(stderr, "--isrc %d=%s: there is no track %d\n", track, code.c_str(),
                         track);
            return 1;
        }
        entry->m_strISRC = code.c_str();
    }
    if (doc.IsEmpty()) {
        std::fprintf(stderr, "no audio track to write\n");
        return 1;
    }
    if (const std::string wrong = CheckCodes(doc, o.discAtOnce); !wrong.empty()) {
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return 1;
    }
    if (const std::string output = OutputThatIsAnInput(o, doc); !output.empty()) {
        std::fprintf(stderr, "%s: the output would replace a file of the compilation\n",
                     output.c_str());
        return 1;
    }

    unsigned long blocks = 0;
    const auto started = std::chrono::steady_clock::now();
    const int result = o.kdg.empty() ? WriteToBus(doc, o, &blocks) : WriteToImage(doc, o, &blocks);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    PrintErrors();
    if (result != 0) {
        std::fprintf(stderr, "writing failed: %d\n", result);
        return 1;
    }
    std::printf("%d tracks, %lu blocks written %s in %.3f s (%.1f x)\n", doc.GetTracks().GetSize(),
                blocks, o.discAtOnce ? "disc-at-once" : "track-at-once", seconds,
                seconds > 0 ? blocks / 75.0 / seconds : 0.0);
    return 0;
}
