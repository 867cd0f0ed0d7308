#include "Kelo/foundation/ui/LocaleFormat.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kLocaleBufferSize = 89;

// The seconds of a broken-down local time, with daylight saving left to the system; -1 for a
// moment that a time value cannot hold (before 1970), as the 32-bit library answered.
time_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    return t < 0 ? -1 : t;
}

CString WithoutWhiteSpace(const char* text) {
    CString out;
    for (const char* p = text; *p != '\0'; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            out += *p;
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the digits at pos; values beyond any time or date field stop growing, so that a long
// run of digits is out of range rather than wrapped round.
int ReadNumber(const char* text, int& pos) {
    int value = 0;
    while (IsDigit(text[pos])) {
        if (value < 100000)
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return value;
}

// A marker (AM or PM text) at pos, compared without regard to the case of ASCII letters, as
// users type "pm" as often as "PM". An empty marker never matches.
int MatchMarker(const char* text, int pos, const CString& marker) {
    int length = marker.GetLength();
    if (length == 0 || static_cast<int>(std::strlen(text + pos)) < length)
        return 0;
    for (int i = 0; i < length; ++i) {
        unsigned char a = static_cast<unsigned char>(text[pos + i]);
        unsigned char b = static_cast<unsigned char>(marker[i]);
        if (std::tolower(a) != std::tolower(b))
            return 0;
    }
    return length;
}

// strftime into a string; false when the picture yields nothing although it is not empty.
bool FormatBrokenDown(const CString& picture, const struct tm& tm, std::string& out) {
    if (picture.IsEmpty()) {
        out.clear();
        return true;
    }
    for (size_t size = 64; size <= 4096; size *= 4) {
        std::vector<char> buffer(size);
        size_t n = strftime(buffer.data(), buffer.size(), picture, &tm);
        if (n > 0) {
            out.assign(buffer.data(), n);
            return true;
        }
    }
    return false;
}

// A moment by the picture into out; with shapeOnly every character but the separator and spaces
// turned into a question mark. 0, -3 when the picture yields nothing, -5 when memory runs out.
int FormatByPicture(const CString& picture, const struct tm& tm, bool shapeOnly, char separator,
                    CString& out) {
    std::string text;
    try {
        if (!FormatBrokenDown(picture, tm, text))
            return -3;
    } catch (const std::bad_alloc&) {
        return -5;
    }
    if (shapeOnly) {
        for (char& c : text)
            if (c != separator && !std::isspace(static_cast<unsigned char>(c)))
                c = '?';
    }
    out = text;
    return 0;
}

// Group sizes of a Grouping value, counted from the decimal separator: 3 gives groups of 3;
// 32 gives 3, then 2s; a last digit 0 (30) stops after the listed groups.
void GroupSizes(UINT grouping, std::vector<int>& sizes, bool& repeat) {
    sizes.clear();
    repeat = true;
    if (grouping == 0)
        return;
    if (grouping % 10 == 0) {
        repeat = false;
        grouping /= 10;
    }
    std::string digits = std::to_string(grouping);
    for (char c : digits)
        sizes.push_back(c - '0');
}

std::string GroupDigits(const std::string& digits, UINT grouping, const char* separator) {
    std::vector<int> sizes;
    bool repeat = true;
    GroupSizes(grouping, sizes, repeat);
    if (sizes.empty())
        return digits;
    std::vector<std::string> groups;
    size_t end = digits.size();
    size_t index = 0;
    while (end > 0) {
        int size = 0;
        if (index < sizes.size())
            size = sizes[index];
        else if (repeat)
            size = sizes.back();
        if (size <= 0 || static_cast<size_t>(size) >= end) {
            groups.push_back(digits.substr(0, end));
            break;
        }
        groups.push_back(digits.substr(end - size, size));
        end -= size;
        ++index;
    }
    std::string out;
    for (size_t i = groups.size(); i-- > 0;) {
        out += groups[i];
        if (i > 0)
            out += separator;
    }
    return out;
}

// Adds one to the last digit of a digit string, carrying to the left.
void IncrementDigits(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The number text laid out by the format; false when the text is not a plain number.
bool LayOutNumber(const char* text, const CLocaleFormat::NumberFormat& format, std::string& out) {
    bool negative = false;
    const char* p = text;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    std::string whole;
    std::string fraction;
    while (IsDigit(*p))
        whole += *p++;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p))
            fraction += *p++;
    }
    if (*p != '\0' || (whole.empty() && fraction.empty()))
        return false;

    size_t digits = format.NumDigits;
    if (fraction.size() > digits) {
        bool roundUp = fraction[digits] >= '5';
        fraction.resize(digits);
        if (roundUp) {
            std::string all = whole + fraction;
            size_t wholeLength = whole.size();
            IncrementDigits(all);
            wholeLength += all.size() - (whole.size() + fraction.size());
            whole = all.substr(0, wholeLength);
            fraction = all.substr(wholeLength);
        }
    }
    fraction.resize(digits, '0');

    size_t firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? std::string() : whole.substr(firstDigit);
    if (negative && whole.empty() && fraction.find_first_not_of('0') == std::string::npos)
        negative = false;

    const char* thousands = format.lpThousandSep != nullptr ? format.lpThousandSep : "";
    const char* decimal = format.lpDecimalSep != nullptr ? format.lpDecimalSep : ".";
    std::string number;
    if (whole.empty())
        number = format.LeadingZero != 0 || digits == 0 ? "0" : "";
    else
        number = GroupDigits(whole, format.Grouping, thousands);
    if (digits > 0)
        number += decimal + fraction;

    if (!negative) {
        out = number;
        return true;
    }
    switch (format.NegativeOrder) {
    case 0:
        out = "(" + number + ")";
        break;
    case 2:
        out = "- " + number;
        break;
    case 3:
        out = number + "-";
        break;
    case 4:
        out = number + " -";
        break;
    default:
        out = "-" + number;
        break;
    }
    return true;
}

char* HeapCopy(const char* text) {
    size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

CLocaleFormat::CLocaleFormat(LocaleQuery query) {
    char buffer[kLocaleBufferSize];
    auto read = [&](LocaleItem item) {
        buffer[0] = '\0';
        return query(item, buffer, kLocaleBufferSize) > 0;
    };

    if (!read(LocaleItem::DateSeparator))
        return;
    m_cDateSep = buffer[0];
    if (!read(LocaleItem::TimeSeparator))
        return;
    m_cTimeSep = buffer[0];
    if (!read(LocaleItem::ShortDateFormat))
        return;
    m_strShortDateFormat = buffer;
    if (!read(LocaleItem::TimeFormat))
        return;
    m_strTimeFormat = buffer;

    if (!read(LocaleItem::TimeFormatIndicator))
        return;
    m_b12Hour = std::strcmp(buffer, "0") == 0;
    if (!read(LocaleItem::TimeMarkerPosition))
        return;
    m_bMarkerFirst = std::strcmp(buffer, "1") == 0;

    if (!read(LocaleItem::AmText))
        return;
    m_strAM = WithoutWhiteSpace(buffer);
    if (!read(LocaleItem::PmText))
        return;
    m_strPM = WithoutWhiteSpace(buffer);

    if (!read(LocaleItem::DateOrder))
        return;
    if (buffer[0] < '0' || buffer[0] > '2')
        return;
    m_nDateOrder = buffer[0] - '0';

    if (!read(LocaleItem::DecimalSeparator))
        return;
    m_numberFormat.lpDecimalSep = HeapCopy(buffer);
    if (!read(LocaleItem::ThousandsSeparator))
        return;
    m_numberFormat.lpThousandSep = HeapCopy(buffer);
    if (m_numberFormat.lpDecimalSep == nullptr || m_numberFormat.lpThousandSep == nullptr)
        return;
    if (!read(LocaleItem::Grouping))
        return;
    m_numberFormat.Grouping = static_cast<UINT>(std::strtoul(buffer, nullptr, 10));
    if (!read(LocaleItem::FractionDigits))
        return;
    m_numberFormat.NumDigits = static_cast<UINT>(std::strtoul(buffer, nullptr, 10));
    if (!read(LocaleItem::LeadingZero))
        return;
    m_numberFormat.LeadingZero = std::strcmp(buffer, "1") == 0 ? 1 : 0;
    if (!read(LocaleItem::NegativeOrder))
        return;
    m_numberFormat.NegativeOrder = static_cast<UINT>(std::strtoul(buffer, nullptr, 10));

    if (!read(LocaleItem::TimeLeadingZero))
        return;
    m_bTimeLeadingZero = std::strcmp(buffer, "1") == 0;
    m_bValid = 1;
}

CLocaleFormat::~CLocaleFormat() {
    // Whatever the constructor got to copy is freed, also when it stopped half-way.
    delete[] m_numberFormat.lpDecimalSep;
    delete[] m_numberFormat.lpThousandSep;
}

int CLocaleFormat::FormatPicture(time_t time, const CString& picture, char separator,
                                 CString& out) const {
    if (!m_bValid)
        return -3;
    if (time == -1) {
        out.Empty();
        return 0;
    }

    struct tm tm = {};
    bool placeholder = time < 0;
    if (placeholder) {
        // An unknown time shows as the shape of a real one: the digits and names of a sample
        // moment turned into question marks.
        tm.tm_year = 96;
        tm.tm_mon = 1;
        tm.tm_mday = 29;
        tm.tm_hour = 10;
        tm.tm_min = 36;
        tm.tm_sec = 59;
        tm.tm_isdst = -1;
        time_t sample = mktime(&tm);
        if (sample == -1 || localtime_r(&sample, &tm) == nullptr)
            return -3;
    } else if (localtime_r(&time, &tm) == nullptr) {
        return -3;
    }

    return FormatByPicture(picture, tm, placeholder, separator, out);
}

int CLocaleFormat::FormatMoment(std::int64_t seconds, const CString& picture, CString& out) const {
    // Every second of a 64-bit count is a moment; the years of a 32-bit count are no limit.
    static_assert(sizeof(time_t) >= sizeof(std::int64_t));
    if (!m_bValid)
        return -3;
    const time_t time = static_cast<time_t>(seconds);
    struct tm tm = {};
    if (localtime_r(&time, &tm) == nullptr)
        return -3;
    return FormatByPicture(picture, tm, false, 0, out);
}

int CLocaleFormat::FormatDateAt(std::int64_t seconds, CString& out) const {
    return FormatMoment(seconds, m_strShortDateFormat, out);
}

int CLocaleFormat::FormatTimeAt(std::int64_t seconds, CString& out) const {
    return FormatMoment(seconds, m_strTimeFormat, out);
}

int CLocaleFormat::FormatTime(time_t time, CString& out) const {
    return FormatPicture(time, m_strTimeFormat, m_cTimeSep, out);
}

int CLocaleFormat::FormatDate(time_t time, CString& out) const {
    return FormatPicture(time, m_strShortDateFormat, m_cDateSep, out);
}

int CLocaleFormat::FormatHMS(int h, int m, int s, CString& out) const {
    if (!m_bValid)
        return -3;
    if (m_bTimeLeadingZero)
        out.Format("%02d%c%02d%c%02d", h, m_cTimeSep, m, m_cTimeSep, s);
    else
        out.Format("%d%c%02d%c%02d", h, m_cTimeSep, m, m_cTimeSep, s);
    return 0;
}

int CLocaleFormat::FormatMSF(int m, int s, int f, CString& out) const {
    if (!m_bValid)
        return -3;
    if (m_bTimeLeadingZero)
        out.Format("%02d%c%02d.%02d", m, m_cTimeSep, s, f);
    else
        out.Format("%d%c%02d.%02d", m, m_cTimeSep, s, f);
    return 0;
}

int CLocaleFormat::FormatNumber(CString& inout, BOOL decimals) const {
    if (!m_bValid)
        return -3;
    NumberFormat format = m_numberFormat;
    if (!decimals)
        format.NumDigits = 0;
    std::string text;
    if (!LayOutNumber(inout, format, text) || text.empty())
        return -1;
    inout = text;
    return 0;
}

int CLocaleFormat::ParseTime(const CString& text, time_t& inout) const {
    if (!m_bValid)
        return -3;
    CString work = WithoutWhiteSpace(text);
    if (work.IsEmpty())
        return -2;
    const char* p = work;
    int pos = 0;
    int am = 0;
    int pm = 0;

    if (m_b12Hour && m_bMarkerFirst) {
        am = MatchMarker(p, pos, m_strAM);
        pm = MatchMarker(p, pos + am, m_strPM);
        pos += am + pm;
    }

    int numbers[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        if (!IsDigit(p[pos]))
            return -1;
        numbers[count++] = ReadNumber(p, pos);
        if (p[pos] == m_cTimeSep && m_cTimeSep != '\0') {
            ++pos;
            continue;
        }
        if (count < 2)
            return -1;
        break;
    }

    if (m_b12Hour && !m_bMarkerFirst) {
        am = MatchMarker(p, pos, m_strAM);
        pm = MatchMarker(p, pos + am, m_strPM);
    }

    int hour = numbers[0];
    int minute = numbers[1];
    int second = count > 2 ? numbers[2] : 0;
    if (second > 59 || minute > 59 || hour > 23)
        return -4;
    if (m_b12Hour) {
        if (hour == 12 && am != 0)
            hour = 0;
        else if (pm != 0 && hour != 12)
            hour += 12;
        if (hour > 23)
            return -4;
    }

    int year = 1900;
    int month = 1;
    int day = 0;
    struct tm date = {};
    if (inout >= 0 && localtime_r(&inout, &date) != nullptr) {
        year = date.tm_year + 1900;
        month = date.tm_mon + 1;
        day = date.tm_mday;
    }
    inout = MakeLocalTime(year, month, day, hour, minute, second);
    return 0;
}

int CLocaleFormat::ParseDate(const CString& text, time_t& inout) const {
    if (!m_bValid)
        return -3;
    if (text.IsEmpty())
        return -2;
    const char* p = text;
    int pos = 0;
    int numbers[3] = {0, 0, 0};
    for (int count = 0; count < 3; ++count) {
        if (!IsDigit(p[pos]))
            return -1;
        numbers[count] = ReadNumber(p, pos);
        if (count < 2) {
            if (p[pos] != m_cDateSep || m_cDateSep == '\0')
                return -1;
            ++pos;
        }
    }

    int day = 0;
    int month = 0;
    int year = 0;
    switch (m_nDateOrder) {
    case 0:
        month = numbers[0];
        day = numbers[1];
        year = numbers[2];
        break;
    case 1:
        day = numbers[0];
        month = numbers[1];
        year = numbers[2];
        break;
    default:
        year = numbers[0];
        month = numbers[1];
        day = numbers[2];
        break;
    }
    if (!CheckDate(&day, &month, &year))
        return -4;

    int hour = 0;
    int minute = 0;
    int second = 0;
    struct tm tm = {};
    if (inout >= 0 && localtime_r(&inout, &tm) != nullptr) {
        hour = tm.tm_hour;
        minute = tm.tm_min;
        second = tm.tm_sec;
    }
    inout = MakeLocalTime(year, month, day, hour, minute, second);
    return 0;
}

BOOL CLocaleFormat::CheckDate(int* day, int* month, int* year) {
    if (*day < 1 || *day > 31 || *month < 1 || *month > 12)
        return FALSE;
    if (*year < 0 || (*year >= 100 && *year < 1970))
        return FALSE;
    if (*year < 100)
        *year += *year >= 70 ? 1900 : 2000;
    if (*year < 1970 || *year > 2029)
        return FALSE;
    int days = 31;
    if (*month == 2)
        days = *year % 4 == 0 ? 29 : 28;
    else if (*month == 4 || *month == 6 || *month == 9 || *month == 11)
        days = 30;
    return *day <= days;
}

BOOL ParseLocaleTime(const CString& text, time_t& inout) {
    CLocaleFormat format;
    return format.ParseTime(text, inout) == 0;
}

BOOL ParseLocaleDate(const CString& text, time_t& inout) {
    CLocaleFormat format;
    return format.ParseDate(text, inout) == 0;
}
