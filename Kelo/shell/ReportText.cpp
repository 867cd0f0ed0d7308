#include "Kelo/shell/ReportText.h"

#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/ScsiScan.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "Kelo/shell/ProgramVersion.h"
#include "Kelo/shell/ShellResource.h"
#include "errlist/KeloError.h"
#include "platform/win32/Version.h"

#include <ctime>

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kLabelWidth = 22;
constexpr int kNameWidth = 48;

CString Text(UINT id, LPCSTR fallback) {
    CString s;
    if (!s.LoadString(id))
        s = fallback;
    return s;
}

void PadTo(CString& line, int width) {
    while (line.GetLength() < width)
        line += ' ';
}

// "<name>" behind the label, the line filled to 48 characters.
void AppendName(CString& line, const CString& name) {
    line += "<" + name + ">";
    PadTo(line, kNameWidth);
}

CString AdapterLine(const CReportDrive& drive) {
    CString line = " " + Text(IDS_ADAPTER_LABEL, "Adapter driver:");
    PadTo(line, kLabelWidth);
    if (!drive.present)
        return line + "???";
    AppendName(line, drive.adapterText);
    CString ha;
    ha.Format("HA %d", drive.host);
    return line + ha;
}

// The file name and extension of a source path, without its folders.
CString FileNameOf(const char* path) {
    if (path == nullptr)
        return CString();
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

} // namespace

CString BuildReportText(const CReportSystem& system, const CKeloError* first, LPCSTR callerText,
                        const ReportTimeFormatter& formatTime) {
    CString out;
    CString line;

    out += (system.system.IsEmpty() ? CString("???") : system.system) + kLineEnd;

    const CString keloVersion = Text(IDS_KELO_VERSION, "Kelo Version:");
    if (system.hasProgramVersion)
        line.Format("%s %d.%d.%d.%d", static_cast<LPCSTR>(keloVersion), system.programVersion[0],
                    system.programVersion[1], system.programVersion[2], system.programVersion[3]);
    else
        line = keloVersion + " ???";
    out += line + kLineEnd;

    const CString version = Text(IDS_VERSION, "Version");
    const CReportDrive& rec = system.recorder;
    line = Text(IDS_RECORDER_LABEL, "Recorder:");
    PadTo(line, kLabelWidth);
    if (rec.present) {
        AppendName(line, rec.name);
        CString tail;
        tail.Format("%s: %s - HA %d TA %d - ", static_cast<LPCSTR>(version),
                    static_cast<LPCSTR>(rec.revision), rec.host, rec.target);
        line += tail;
        if (rec.hasDriverVersion)
            line += FormatVersionParts(rec.driverVersion);
        else
            line += Text(IDS_NO_DRIVER_VERSION, "(no version information)");
    } else {
        line += "???";
    }
    out += line + kLineEnd;
    out += AdapterLine(rec) + kLineEnd;

    const CReportDrive& src = system.sourceDrive;
    line = Text(IDS_CDROM_LABEL, "CD-ROM:");
    PadTo(line, kLabelWidth);
    if (src.present) {
        AppendName(line, src.name);
        CString tail;
        tail.Format("%s: %s - HA %d TA %d", static_cast<LPCSTR>(version),
                    static_cast<LPCSTR>(src.revision), src.host, src.target);
        line += tail;
    } else {
        line += "???";
    }
    out += line + kLineEnd;
    out += AdapterLine(src) + kLineEnd;

    out += kLineEnd;
    out += CString(callerText ? callerText : "") + kLineEnd;
    // The date as the user's locale orders it (a fixed day-month-year read wrongly in the
    // month-day-year order of an English locale).
    const char sep = system.dateSeparator ? system.dateSeparator : '.';
    switch (system.dateOrder) {
    case 0:
        line.Format("%d%c%d%c%d", system.month, sep, system.day, sep, system.year);
        break;
    case 2:
        line.Format("%d%c%02d%c%02d", system.year, sep, system.month, sep, system.day);
        break;
    default:
        line.Format("%d%c%d%c%d", system.day, sep, system.month, sep, system.year);
        break;
    }
    out += line + kLineEnd + kLineEnd;

    int number = 1;
    char buffer[500];
    for (const CKeloError* e = first; e != nullptr; e = e->GetNext(), ++number) {
        CString head;
        head.Format("\t#%d %s %d File %s, Line %d", number, e->GetTypeName(), e->GetError(),
                    static_cast<LPCSTR>(FileNameOf(e->GetErrorFile())), e->GetLine());
        out += (formatTime ? formatTime(e->GetTime()) : CString()) + head + kLineEnd + "\t";
        for (int i = 0; i < 1000; ++i) {
            buffer[0] = '\0';
            const int n = e->GetDescriptionLine(i, 1, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            buffer[sizeof(buffer) - 1] = '\0';
            out += CString(buffer) + kLineEnd + "\t";
        }
        out += kLineEnd;
    }
    return out;
}

CReportDrive DescribeReportDrive(CRecorder* drive, BOOL withDriverVersion) {
    CReportDrive d;
    if (drive == nullptr)
        return d;
    if (drive->GetDriver() == nullptr) {
        // A drive no driver serves (a CD-ROM drive while the reader library is missing) is
        // still the drive the settings name: the report says which, from what the drive tells.
        if (drive->GetName().IsEmpty() || drive->GetHost() < 0)
            return d;
        d.present = TRUE;
        d.name = drive->GetName();
        d.revision = InquiryRevision(drive->GetHost(), drive->GetTarget());
        if (d.revision.IsEmpty())
            d.revision = "???";
        d.adapterText = drive->GetAdapter();
        d.host = drive->GetHost();
        d.target = drive->GetTarget();
        return d;
    }
    d.present = TRUE;
    d.name = drive->GetName();
    d.revision = drive->GetRevisionText();
    d.adapterText = drive->GetAdapterText();
    d.host = drive->GetHost();
    d.target = drive->GetTarget();
    if (withDriverVersion)
        d.hasDriverVersion = ReadModuleFileVersion(drive->GetLibrary(), d.driverVersion);
    return d;
}

CReportSystem CollectReportSystem() {
    CReportSystem s;
    // The reader of a report wants the system Kelo really ran on, not the Windows identity the
    // platform layer answers to Kelo's own version checks.
    s.system = GetSystemNameAndRelease().c_str();
    s.hasProgramVersion = ReadProgramFileVersion(s.programVersion);
    s.recorder = DescribeReportDrive(GetCurrentRecorder(), TRUE);
    s.sourceDrive = DescribeReportDrive(GetCurrentSourceDrive(), FALSE);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    s.day = local.tm_mday;
    s.month = local.tm_mon + 1;
    s.year = local.tm_year + 1900;
    const CLocaleFormat locale;
    if (locale.IsValid()) {
        s.dateOrder = locale.GetDateOrder();
        s.dateSeparator = locale.GetDateSeparator();
    }
    return s;
}

CString FormatRecordTime(long time) {
    CLocaleFormat locale;
    CString text;
    locale.FormatTime(static_cast<time_t>(time), text);
    return text;
}
