// Times, dates and numbers the way the user's locale writes them, and times and dates typed by
// the user read back. The locale is read once, when the object is made; a program that changes
// its locale makes a new one.
//
// Time values are seconds since 1 January 1970, broken down as local time; -1 is "no time".
// Moments (the *At formatters) are the same seconds for any year, before 1970 as well.
#pragma once

#include "Kelo/foundation/ui/LocaleInfo.h"
#include "platform/afx/CString.h"

#include <cstdint>
#include <ctime>

class CLocaleFormat {
public:
    // The number layout of the locale, as the formatter takes it.
    struct NumberFormat {
        UINT NumDigits = 0;   // digits after the decimal separator
        UINT LeadingZero = 0; // 1: "0.5", 0: ".5"
        UINT Grouping = 0;    // digits per group, 0 = no groups
        char* lpDecimalSep = nullptr;
        char* lpThousandSep = nullptr;
        UINT NegativeOrder = 0; // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
    };

    // Reads the thread's locale; a test hands in a query of its own.
    explicit CLocaleFormat(LocaleQuery query = QueryThreadLocale);
    ~CLocaleFormat();
    CLocaleFormat(const CLocaleFormat&) = delete;
    CLocaleFormat& operator=(const CLocaleFormat&) = delete;

    BOOL IsValid() const { return m_bValid; }

    // 0; -3 the locale is not valid or formatting failed; -5 no memory.
    // A negative time other than -1 is unknown: the locale's shape with question marks.
    int FormatTime(time_t time, CString& out) const;
    int FormatDate(time_t time, CString& out) const;
    // The date and time of a moment of any year (a file's write time): negative seconds are
    // before 1970, not unknown. 0; -3 the locale is not valid or the moment lies beyond what
    // the calendar of the system breaks down; -5 no memory.
    int FormatDateAt(std::int64_t seconds, CString& out) const;
    int FormatTimeAt(std::int64_t seconds, CString& out) const;
    // 0, or -3 when the locale is not valid.
    int FormatHMS(int h, int m, int s, CString& out) const;
    int FormatMSF(int m, int s, int f, CString& out) const;
    // The number text in ("-1234.5": an optional minus, digits, an optional point and digits)
    // is replaced by its locale form; without decimals no digits follow the separator.
    // 0; -1 the text is not a number; -3 the locale is not valid.
    int FormatNumber(CString& inout, BOOL decimals) const;

    // 0; -1 not a time (date); -2 empty; -3 the locale is not valid; -4 a value out of range.
    // A time keeps the date of inout, a date the time of day of inout (midnight for -1).
    int ParseTime(const CString& text, time_t& inout) const;
    int ParseDate(const CString& text, time_t& inout) const;

    // Checks a date; a year below 100 becomes 19yy from 70 on, else 20yy (written back).
    static BOOL CheckDate(int* day, int* month, int* year);

    char GetTimeSeparator() const { return m_cTimeSep; }
    char GetDateSeparator() const { return m_cDateSep; }
    int GetDateOrder() const { return m_nDateOrder; }
    BOOL Is12HourClock() const { return m_b12Hour; }

private:
    int FormatPicture(time_t time, const CString& picture, char separator, CString& out) const;
    int FormatMoment(std::int64_t seconds, const CString& picture, CString& out) const;

    BOOL m_bValid = 0;
    char m_cTimeSep = 0;
    char m_cDateSep = 0;
    int m_nDateOrder = 0;
    BOOL m_b12Hour = 0;
    BOOL m_bMarkerFirst = 0;
    BOOL m_bTimeLeadingZero = 0;
    NumberFormat m_numberFormat;
    CString m_strAM;
    CString m_strPM;
    CString m_strTimeFormat;
    CString m_strShortDateFormat;
};

// Parse with a freshly read locale; TRUE when the text was good.
BOOL ParseLocaleTime(const CString& text, time_t& inout);
BOOL ParseLocaleDate(const CString& text, time_t& inout);
