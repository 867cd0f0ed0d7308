// KeloDiscCopy: copies the disc in a drive into a disc image file (.kdg), or saves one audio
// track as a WAV file, with the copy engine's settings; the error list is printed at the end.
// The drive is reached through the SCSI layer and the driver library the program's probe gives
// it (the library that claims it, else the reader library), so an emulated drive of a bus file
// named by KELO_VIRTUAL_BUS serves as well as a real one, whatever its family.
//
//     KeloDiscCopy [options] ADAPTER TARGET OUTPUT
//
// Exit status: 0 a clean copy, 1 a copy with blocks that do not hold what the disc holds,
// 2 no copy.
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DriverProbe.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/DiscCopyEngine.h"
#include "loader/PluginLibrary.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ReplacementFile.h"
#include "platform/win32/Volume.h"
#include "scsi/KeloScsi.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: KeloDiscCopy [options] ADAPTER TARGET OUTPUT\n"
                 "  --wav TRACK        save audio track TRACK (1 = the first) as a WAV file\n"
                 "  --mode1 N          Mode 1 tracks: 0 user data, 1 raw and corrected, 2 raw\n"
                 "  --mode2 N          the same for Mode 2 tracks\n"
                 "  --retries N        reads of a failing run or unconfirmed audio position\n"
                 "  --no-jitter        no jitter correction on audio reads\n"
                 "  --ignore-errors    copy data tracks with unreadable blocks anyway\n"
                 "  --speed KBS        the read speed to start from\n"
                 "  --driver NAME      this driver library instead of the one the probe finds\n");
}

struct Options {
    int adapter = -1;
    int target = -1;
    std::string output;
    int wavTrack = 0;
    int speed = 0;
    std::string driver; // empty: the library the probe finds
    COPYSETTINGS changes{};
    bool mode1 = false, mode2 = false, retries = false, noJitter = false, ignore = false;
};

bool Number(const char* text, int& value) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 0);
    if (!text[0] || *end || n < -1000000 || n > 1000000)
        return false;
    value = int(n);
    return true;
}

bool Parse(int argc, char** argv, Options& o) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](int& out) { return i + 1 < argc && Number(argv[++i], out); };
        if (a == "--wav") {
            if (!value(o.wavTrack) || o.wavTrack < 1)
                return false;
        } else if (a == "--mode1") {
            o.mode1 = value(o.changes.mode1ReadOption);
            if (!o.mode1)
                return false;
        } else if (a == "--mode2") {
            o.mode2 = value(o.changes.mode2ReadOption);
            if (!o.mode2)
                return false;
        } else if (a == "--retries") {
            o.retries = value(o.changes.retries);
            if (!o.retries)
                return false;
        } else if (a == "--speed") {
            if (!value(o.speed))
                return false;
        } else if (a == "--driver") {
            if (i + 1 >= argc)
                return false;
            o.driver = argv[++i];
        } else if (a == "--no-jitter") {
            o.noJitter = true;
        } else if (a == "--ignore-errors") {
            o.ignore = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return false;
        } else if (positional == 0) {
            if (!Number(argv[i], o.adapter))
                return false;
            ++positional;
        } else if (positional == 1) {
            if (!Number(argv[i], o.target))
                return false;
            ++positional;
        } else if (positional == 2) {
            o.output = a;
            ++positional;
        } else {
            return false;
        }
    }
    return positional == 3;
}

// The engine's settings of the job with the user's changes.
COPYSETTINGS Settings(CDiscCopy* engine, const Options& o) {
    COPYSETTINGS s{};
    engine->GetCopySettings(s);
    if (o.mode1)
        s.mode1ReadOption = o.changes.mode1ReadOption;
    if (o.mode2)
        s.mode2ReadOption = o.changes.mode2ReadOption;
    if (o.retries)
        s.retries = o.changes.retries;
    if (o.noJitter) {
        s.jitterCorrection = 0;
        s.jitterRecovery = 2;
    }
    if (o.ignore)
        s.ignoreDataErrors = 1;
    return s;
}

// Runs the job in the order the program does.
int Copy(CDiscCopy* engine, CDRDriver* driver, PFile* file, const Options& o) {
    int result = engine->Run(driver, driver, file, nullptr, nullptr, 0);
    if (result != 0)
        return result;
    if (o.wavTrack > 0) {
        int track = o.wavTrack - 1;
        result = engine->StartTrack(track);
        if (result == 0)
            result = engine->CopyTrack(track, 1);
        int ended = engine->EndTrack(track);
        return result != 0 ? result : ended;
    }
    for (int track = 0; result == 0 && track < engine->GetTrackCount(); ++track) {
        result = engine->StartTrack(track);
        if (result == 0)
            result = engine->CopyTrack(track, 0);
        int ended = engine->EndTrack(track);
        if (result == 0)
            result = ended;
    }
    return result != 0 ? result : engine->WriteImageFooter();
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        Usage();
        return 2;
    }
    SCSIInit(16);
    // The drive's descriptor owns its library and driver while it is connected.
    CString why = "it does not connect";
    std::unique_ptr<CCDRomReader> drive;
    if (o.driver.empty())
        drive = FindReaderAt(o.adapter, o.target, &why);
    else
        drive = std::make_unique<CCDRomReader>("", o.driver.c_str(), o.adapter, o.target, 1);
    CDRDriver* driver = drive ? drive->Connect() : nullptr;
    if (!driver) {
        std::fprintf(
            stderr, "no drive at %d:%d%s%s: %s\n", o.adapter, o.target, drive ? " through " : "",
            drive ? static_cast<LPCSTR>(drive->GetDriverFile()) : "", static_cast<LPCSTR>(why));
        CKeloError::WriteAll(stderr);
        CKeloError::ClearErrors();
        drive.reset();
        SCSIExit();
        return 2;
    }
    std::printf("drive at %d:%d: %s through %s\n", o.adapter, o.target,
                static_cast<LPCSTR>(drive->GetName()), static_cast<LPCSTR>(drive->GetDriverFile()));

    // The copy goes to a name of its own and replaces the output only once it is complete.
    CReplacementFile output(o.output);
    if (!output.Made())
        std::fprintf(stderr, "%s: cannot make a file beside it: %s\n", o.output.c_str(),
                     output.DescribeError().c_str());
    CDiscCopy* engine = OpenDiscCopy(o.wavTrack > 0 ? COPY_WAVE : COPY_IMAGE, nullptr);
    int result = -4;
    int unsound = 0;
    int filled = 0;
    long firstFilled = 0;
    long lastFilled = 0;
    auto begun = std::chrono::steady_clock::now();
    if (engine) {
        engine->SetCopySettings(Settings(engine, o));
        if (o.speed > 0)
            engine->SetReadSpeed(o.speed);
        // Without a file beside the output there is nothing to open (the open of no name only
        // added a record naming no file to the message above).
        std::unique_ptr<WinPFile> file;
        if (output.Made())
            file = std::make_unique<WinPFile>(LiteralPath(output.Path()).c_str(), kPFileReadWrite);
        result = file ? Copy(engine, driver, file.get(), o) : -3;
        unsound = engine->GetUnsoundBlocks();
        filled = engine->GetFilledBlocks(&firstFilled, &lastFilled);
        engine->Close();
        CloseDiscCopy(engine);
        if (file && file->Close() != 0 && result == 0)
            result = -3;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    // A whole copy that cannot take the output's name is no copy: said, as nothing else says it.
    if (result == 0 && !output.Commit()) {
        std::fprintf(stderr, "%s: the copy cannot take its place: %s\n", o.output.c_str(),
                     output.DescribeError().c_str());
        result = -3;
    }
    // The driver's records belong to its library: they are written and let go before it goes.
    // That the disc is copyrighted is information about the source, not a failure of the copy:
    // it is said beside the log, not in it.
    for (CKeloError* e = CKeloError::GetFirst(); e;) {
        CKeloError* next = e->GetNext();
        if (std::strcmp(e->GetTypeName(), "DISCCOPY") == 0 && e->GetError() == -1 && !e->Fatal()) {
            char text[200] = "";
            e->GetDescriptionLine(0, text, sizeof text);
            std::printf("note: %s\n", text);
            delete e;
        }
        e = next;
    }
    CKeloError::WriteAll(stdout);
    CKeloError::ClearErrors();
    drive.reset();
    // Blocks that could not be read went into the copy as zeros: how many, and where (times as
    // the drive counts them, two seconds before block 0).
    if (filled > 0) {
        const Msf from = LbaToMsf(std::int32_t(firstFilled));
        const Msf to = LbaToMsf(std::int32_t(lastFilled));
        std::printf("unreadable blocks filled with zeros: %d, %02u:%02u.%02u to %02u:%02u.%02u\n",
                    filled, from.minute, from.second, from.frame, to.minute, to.second, to.frame);
    }
    std::printf("result %d, unsound blocks %d, %.3f s\n", result, unsound, seconds);
    SCSIExit();
    if (result != 0)
        return 2;
    return unsound == 0 ? 0 : 1;
}
