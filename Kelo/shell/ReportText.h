// The text of an error report: the system, the program's version, the recorder and the source
// drive, the caller's text, the date, then one block per error record. Lines end with "\r\n".
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

#include <functional>

class CKeloError;
class CRecorder;

// What the report says of one drive.
struct CReportDrive {
    BOOL present = FALSE; // a current recorder (source drive) with a driver
    CString name;
    CString revision;
    CString adapterText;
    int host = 0;
    int target = 0;
    BOOL hasDriverVersion = FALSE; // the version information of the driver library
    WORD driverVersion[4] = {0, 0, 0, 0};
};

// What the report says of the machine and the program.
struct CReportSystem {
    CString system; // the system's name and release ("Linux 6.1.0-18-amd64")
    BOOL hasProgramVersion = FALSE;
    WORD programVersion[4] = {0, 0, 0, 0};
    CReportDrive recorder;
    CReportDrive sourceDrive;
    int day = 1;
    int month = 1;
    int year = 1970;
    // How the user's locale writes a date: 0 month-day-year, 1 day-month-year, 2
    // year-month-day, with its separator; the year has four digits.
    int dateOrder = 1;
    char dateSeparator = '.';
};

// The time of a record as the report shows it.
using ReportTimeFormatter = std::function<CString(long time)>;

// The report for the records from first (oldest first, null for none) with the caller's text.
CString BuildReportText(const CReportSystem& system, const CKeloError* first, LPCSTR callerText,
                        const ReportTimeFormatter& formatTime);

// The running program's system part: the system's name and release, the program's version,
// the current recorder and source drive, today's date.
CReportSystem CollectReportSystem();
// The part of one drive descriptor.
CReportDrive DescribeReportDrive(CRecorder* drive, BOOL withDriverVersion);
// The locale's time of a record.
CString FormatRecordTime(long time);
