#include "Kelo/foundation/browse/DisplayFormat.h"

#include "Kelo/foundation/browse/BrowseResource.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "formats/Bytes.h"

#include <algorithm>
#include <cstdint>

CString FormatGroupedNumber(long n) {
    CString text;
    text.Format("%ld", n);
    CLocaleFormat format;
    format.FormatNumber(text, FALSE); // an unreadable locale leaves the plain digits
    return text;
}

CString FormatSizeKB(long kilobytes, long bytes) {
    CString text;
    AfxFormatString2(text, IDS_SIZE_KB_BYTES, FormatGroupedNumber(kilobytes),
                     FormatGroupedNumber(bytes));
    return text;
}

CString FormatMegabytes(unsigned long long bytes) {
    constexpr unsigned long long kMegabyte = 1024ULL * 1024ULL;
    // Whole megabytes and the rest in hundredths, so that no product can overflow.
    unsigned long long whole = bytes / kMegabyte;
    unsigned long long hundredths = ((bytes % kMegabyte) * 100 + kMegabyte - 1) / kMegabyte;
    if (hundredths == 100) {
        ++whole;
        hundredths = 0;
    }
    CString text;
    text.Format("%llu.%02llu", whole, hundredths);
    CLocaleFormat().FormatNumber(text, TRUE);
    return text;
}

CString FormatFileFolderCount(long files, long folders) {
    CString filePart;
    CString folderPart;
    AfxFormatString1(filePart, files > 1 ? IDS_N_FILES : IDS_ONE_FILE, FormatGroupedNumber(files));
    AfxFormatString1(folderPart, folders > 1 ? IDS_N_FOLDERS : IDS_ONE_FOLDER,
                     FormatGroupedNumber(folders));
    if (files > 0 && folders > 0) {
        CString text;
        AfxFormatString2(text, IDS_FILES_AND_FOLDERS, filePart, folderPart);
        return text;
    }
    if (files == 0 && folders > 0)
        return folderPart;
    if (files > 0 && folders == 0)
        return filePart;
    return CString();
}

BOOL FileTimeToTime(const FILETIME* pFileTime, time_t* pTime) {
    if (pFileTime == nullptr || pTime == nullptr)
        return FALSE;
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(pFileTime, &local) || !FileTimeToSystemTime(&local, &st))
        return FALSE;
    if (st.wDay < 1 || st.wDay > 31 || st.wMonth < 1 || st.wMonth > 12 || st.wYear < 1900)
        return FALSE;
    struct tm tm {};
    tm.tm_sec = st.wSecond;
    tm.tm_min = st.wMinute;
    tm.tm_hour = st.wHour;
    tm.tm_mday = st.wDay;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_year = st.wYear - 1900;
    tm.tm_isdst = -1; // the runtime decides on daylight saving
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1))
        return FALSE;
    *pTime = t;
    return TRUE;
}

void FormatFileTime(const FILETIME* pFileTime, CString& text) {
    CLocaleFormat format;
    CString date;
    CString time;
    // A file's write time is a moment of any year: one before 1970 (or 1900) is still a date.
    // FILETIME counts 100 ns steps from 1601; the count is unsigned, so the division floors.
    constexpr std::int64_t kUnixEpochSeconds = 11644473600;
    if (pFileTime) {
        const std::uint64_t ticks = (static_cast<std::uint64_t>(pFileTime->dwHighDateTime) << 32) |
                                    pFileTime->dwLowDateTime;
        const std::int64_t seconds =
            static_cast<std::int64_t>(ticks / 10'000'000) - kUnixEpochSeconds;
        if (format.FormatDateAt(seconds, date) == 0 && format.FormatTimeAt(seconds, time) == 0) {
            text = date + " " + time;
            return;
        }
    }
    // No time, or one the calendar cannot break down: the locale's shape with question marks.
    format.FormatDate(-2, date);
    format.FormatTime(-2, time);
    text = date + " " + time;
}

CString FormatBlocksMSF(long blocks, BOOL bWithBlocks) {
    const Msf msf = BlocksToMsf(static_cast<std::uint32_t>(std::max(blocks, 0L)));
    CString text;
    CLocaleFormat format;
    format.FormatMSF(static_cast<int>(msf.minute), static_cast<int>(msf.second),
                     static_cast<int>(msf.frame), text);
    if (bWithBlocks)
        text += "\n" + FormatGroupedNumber(blocks);
    return text;
}
