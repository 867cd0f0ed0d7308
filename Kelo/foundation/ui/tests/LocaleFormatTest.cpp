#include "Kelo/foundation/ui/LocaleFormat.h"
#include "platform/win32/Environment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

// Makes one locale the calling thread's for the life of the object.
class ScopedThreadLocale {
public:
    explicit ScopedThreadLocale(const char* name) {
        m_locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
        if (m_locale != static_cast<locale_t>(0))
            m_previous = uselocale(m_locale);
    }
    ~ScopedThreadLocale() {
        if (m_locale != static_cast<locale_t>(0)) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    bool Ok() const { return m_locale != static_cast<locale_t>(0); }

private:
    locale_t m_locale = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};

#define USE_LOCALE(name)                                                                           \
    ScopedThreadLocale scopedLocale(name);                                                         \
    if (!scopedLocale.Ok())                                                                        \
    GTEST_SKIP() << name << " is not installed (locale-gen " << name << ")"

time_t Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

// Times are local; a fixed zone keeps 1 January 1970 at a time value of 0.
class LocaleFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedTz = GetEnvironmentValue("TZ");
        SetEnvironmentVariable("TZ", "UTC");
        tzset();
    }
    void TearDown() override {
        SetEnvironmentVariable("TZ", m_savedTz ? m_savedTz->c_str() : nullptr);
        tzset();
    }

private:
    std::optional<std::string> m_savedTz;
};

// A locale of the test's own, for the shapes no installed locale has.
std::map<LocaleItem, std::string> g_fakeLocale;
int g_failAt = -1;

int FakeQuery(LocaleItem item, char* buffer, int size) {
    if (static_cast<int>(item) == g_failAt)
        return 0;
    auto it = g_fakeLocale.find(item);
    if (it == g_fakeLocale.end() || static_cast<int>(it->second.size()) >= size)
        return 0;
    std::strcpy(buffer, it->second.c_str());
    return static_cast<int>(it->second.size()) + 1;
}

// 12-hour clock with the marker in front of the time, year-month-day dates.
std::map<LocaleItem, std::string> MarkerFirstLocale() {
    return {
        {LocaleItem::DateSeparator, "-"},
        {LocaleItem::TimeSeparator, ":"},
        {LocaleItem::ShortDateFormat, "%Y-%m-%d"},
        {LocaleItem::TimeFormat, "%p %l:%M:%S"},
        {LocaleItem::TimeFormatIndicator, "0"},
        {LocaleItem::TimeMarkerPosition, "1"},
        {LocaleItem::AmText, " A M "},
        {LocaleItem::PmText, "PM"},
        {LocaleItem::DateOrder, "2"},
        {LocaleItem::DecimalSeparator, "."},
        {LocaleItem::ThousandsSeparator, " "},
        {LocaleItem::Grouping, "3;0"},
        {LocaleItem::FractionDigits, "3"},
        {LocaleItem::LeadingZero, "0"},
        {LocaleItem::NegativeOrder, "0"},
        {LocaleItem::TimeLeadingZero, "0"},
    };
}

struct TimeCase {
    const char* text;
    int result;
    int hour, minute, second;
};

void ExpectTimes(const CLocaleFormat& format, const TimeCase* cases, size_t count) {
    const time_t day = Local(1999, 3, 15, 8, 0, 0);
    for (size_t i = 0; i < count; ++i) {
        const TimeCase& c = cases[i];
        time_t value = day;
        EXPECT_EQ(c.result, format.ParseTime(c.text, value)) << "\"" << c.text << "\"";
        if (c.result == 0)
            EXPECT_EQ(Local(1999, 3, 15, c.hour, c.minute, c.second), value) << c.text;
        else
            EXPECT_EQ(day, value) << "failed parse changed the value: " << c.text;
    }
}

TEST_F(LocaleFormatTest, TwelveHourTimesWithMarkerAfter) {
    USE_LOCALE("en_US.UTF-8");
    CLocaleFormat format;
    ASSERT_TRUE(format.IsValid());
    EXPECT_TRUE(format.Is12HourClock());
    EXPECT_EQ(':', format.GetTimeSeparator());
    static const TimeCase cases[] = {
        {"12:30 AM", 0, 0, 30, 0},
        {"1:05 PM", 0, 13, 5, 0},
        {"13:00 PM", -4, 0, 0, 0},
        {"7", -1, 0, 0, 0},
        {"7:5", 0, 7, 5, 0},
        {"12:00 PM", 0, 12, 0, 0},
        {"11:59:58 pm", 0, 23, 59, 58},
        {" 9 : 15 ", 0, 9, 15, 0},
        {"", -2, 0, 0, 0},
        {"   ", -2, 0, 0, 0},
        {"x7:00", -1, 0, 0, 0},
        {"7:", -1, 0, 0, 0},
        {"24:00", -4, 0, 0, 0},
        {"7:60", -4, 0, 0, 0},
        {"7:00:60", -4, 0, 0, 0},
        {"99999999999:00", -4, 0, 0, 0},
    };
    ExpectTimes(format, cases, std::size(cases));
}

TEST_F(LocaleFormatTest, TwentyFourHourTimesAndDayMonthYearDates) {
    USE_LOCALE("de_DE.UTF-8");
    CLocaleFormat format;
    ASSERT_TRUE(format.IsValid());
    EXPECT_FALSE(format.Is12HourClock());
    EXPECT_EQ('.', format.GetDateSeparator());
    EXPECT_EQ(1, format.GetDateOrder());
    static const TimeCase times[] = {
        {"14:05", 0, 14, 5, 0},
        {"14:05:09", 0, 14, 5, 9},
        {"2:05 PM", 0, 2, 5, 0},
        {"14.05", -1, 0, 0, 0},
    };
    ExpectTimes(format, times, std::size(times));

    struct DateCase {
        const char* text;
        int result;
        int year, month, day;
    } dates[] = {
        {"29.2.96", 0, 1996, 2, 29},
        {"29.2.97", -4, 0, 0, 0},
        {"1.1.69", -4, 0, 0, 0},
        {"1.1.70", 0, 1970, 1, 1},
        {"31.12.2029", 0, 2029, 12, 31},
        {"1.1.2030", -4, 0, 0, 0},
        {"31.4.2001", -4, 0, 0, 0},
        {"1.13.2001", -4, 0, 0, 0},
        {"0.1.2001", -4, 0, 0, 0},
        {"1.1.1969", -4, 0, 0, 0},
        {"1.1", -1, 0, 0, 0},
        {"1/1/99", -1, 0, 0, 0},
        {"", -2, 0, 0, 0},
        {"a.1.99", -1, 0, 0, 0},
        {"1.1.99x", 0, 1999, 1, 1},
    };
    const time_t before = Local(1999, 3, 15, 8, 9, 10);
    for (const DateCase& c : dates) {
        time_t value = before;
        EXPECT_EQ(c.result, format.ParseDate(c.text, value)) << c.text;
        if (c.result == 0)
            EXPECT_EQ(Local(c.year, c.month, c.day, 8, 9, 10), value) << c.text;
        else
            EXPECT_EQ(before, value) << c.text;
    }
    // Without a time of day to keep, a parsed date is midnight.
    time_t none = -1;
    EXPECT_EQ(0, format.ParseDate("29.2.96", none));
    EXPECT_EQ(Local(1996, 2, 29), none);
}

TEST_F(LocaleFormatTest, FormatsTimesAndDatesByLocale) {
    const time_t sample = Local(1996, 2, 29, 10, 36, 59);
    struct Case {
        const char* locale;
        const char* date;
        const char* time;
        const char* datePlaceholder;
        const char* timePlaceholder;
        const char* msf;
    } cases[] = {
        {"de_DE.UTF-8", "29.02.1996", "10:36:59", "??.??.????", "??:??:??", "03:07.42"},
        {"en_US.UTF-8", "02/29/1996", "10:36:59 AM", "?\?/?\?/????", "??:??:?? ??", "03:07.42"},
        {"C.UTF-8", "02/29/96", "10:36:59", "?\?/?\?/??", "??:??:??", "03:07.42"},
    };
    for (const Case& c : cases) {
        ScopedThreadLocale locale(c.locale);
        if (!locale.Ok()) {
            ADD_FAILURE() << c.locale << " is not installed";
            continue;
        }
        SCOPED_TRACE(c.locale);
        CLocaleFormat format;
        ASSERT_TRUE(format.IsValid());
        CString text("unchanged");
        EXPECT_EQ(0, format.FormatDate(sample, text));
        EXPECT_STREQ(c.date, text);
        EXPECT_EQ(0, format.FormatTime(sample, text));
        EXPECT_STREQ(c.time, text);
        EXPECT_EQ(0, format.FormatDate(-2, text));
        EXPECT_STREQ(c.datePlaceholder, text);
        EXPECT_EQ(0, format.FormatTime(-2, text));
        EXPECT_STREQ(c.timePlaceholder, text);
        EXPECT_EQ(0, format.FormatTime(-1, text));
        EXPECT_STREQ("", text);
        EXPECT_EQ(0, format.FormatMSF(3, 7, 42, text));
        EXPECT_STREQ(c.msf, text);
        EXPECT_EQ(0, format.FormatHMS(1, 2, 3, text));
        EXPECT_STREQ("01:02:03", text);

        // What the locale writes, it reads back.
        time_t back = -1;
        EXPECT_EQ(0, format.ParseDate(c.date, back));
        EXPECT_EQ(0, format.ParseTime(c.time, back));
        EXPECT_EQ(sample, back);
    }
}

// File dates are moments of any year: before 1970 (where a time value is negative) and past the
// 32-bit end in 2038 they show as dates, never as the placeholder or as nothing.
TEST_F(LocaleFormatTest, FormatsMomentsOfAnyYear) {
    ScopedThreadLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.Ok()) << "de_DE.UTF-8 is not installed";
    CLocaleFormat format;
    ASSERT_TRUE(format.IsValid());
    const struct {
        std::int64_t seconds;
        const char* date;
        const char* time;
    } cases[] = {
        {-2208988800LL, "01.01.1900", "00:00:00"},
        {-141823800LL, "04.07.1965", "12:30:00"},
        {-1, "31.12.1969", "23:59:59"}, // the "no time" of a time value
        {-2, "31.12.1969", "23:59:58"}, // an unknown time of a time value
        {0, "01.01.1970", "00:00:00"},
        {2147483648LL, "19.01.2038", "03:14:08"}, // one second past 32 bits
        {4102444800LL, "01.01.2100", "00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        CString date("unchanged"), time("unchanged");
        EXPECT_EQ(0, format.FormatDateAt(c.seconds, date));
        EXPECT_STREQ(c.date, date);
        EXPECT_EQ(0, format.FormatTimeAt(c.seconds, time));
        EXPECT_STREQ(c.time, time);
    }
    // A count beyond any calendar year is refused, not wrapped round.
    CString text("unchanged");
    EXPECT_EQ(-3, format.FormatDateAt(INT64_MAX, text));
    EXPECT_EQ(-3, format.FormatTimeAt(INT64_MIN, text));
    EXPECT_STREQ("unchanged", text);
}

TEST_F(LocaleFormatTest, FormatsNumbersByLocale) {
    struct Case {
        const char* locale;
        const char* in;
        BOOL decimals;
        int result;
        const char* out;
    } cases[] = {
        {"en_US.UTF-8", "1234567.891", TRUE, 0, "1,234,567.89"},
        {"en_US.UTF-8", "1234567.891", FALSE, 0, "1,234,568"},
        {"en_US.UTF-8", "999.995", TRUE, 0, "1,000.00"},
        {"en_US.UTF-8", "-0.5", TRUE, 0, "-0.50"},
        {"en_US.UTF-8", "650", FALSE, 0, "650"},
        {"en_US.UTF-8", "12ab", TRUE, -1, "12ab"},
        {"en_US.UTF-8", "", TRUE, -1, ""},
        {"de_DE.UTF-8", "1234567.891", TRUE, 0, "1.234.567,89"},
        {"de_DE.UTF-8", "-1234", FALSE, 0, "-1.234"},
        {"C.UTF-8", "1234567.891", TRUE, 0, "1234567.89"},
    };
    for (const Case& c : cases) {
        ScopedThreadLocale locale(c.locale);
        if (!locale.Ok()) {
            ADD_FAILURE() << c.locale << " is not installed";
            continue;
        }
        CLocaleFormat format;
        CString text(c.in);
        EXPECT_EQ(c.result, format.FormatNumber(text, c.decimals)) << c.locale << " " << c.in;
        EXPECT_STREQ(c.out, text) << c.locale << " " << c.in;
    }
}

TEST_F(LocaleFormatTest, TwelveHourClockWithMarkerFirst) {
    g_fakeLocale = MarkerFirstLocale();
    g_failAt = -1;
    CLocaleFormat format(FakeQuery);
    ASSERT_TRUE(format.IsValid());
    static const TimeCase cases[] = {
        {"PM 1:05", 0, 13, 5, 0}, {"AM 12:10", 0, 0, 10, 0}, {"A M 7:00", 0, 7, 0, 0},
        {"7:00", 0, 7, 0, 0},     {"PM 13:00", -4, 0, 0, 0}, {"PM", -1, 0, 0, 0},
    };
    ExpectTimes(format, cases, std::size(cases));

    CString text;
    EXPECT_EQ(0, format.FormatHMS(1, 2, 3, text));
    EXPECT_STREQ("1:02:03", text); // no leading zero for hours
    EXPECT_EQ(0, format.FormatMSF(3, 7, 42, text));
    EXPECT_STREQ("3:07.42", text);

    text = "-1234567.5";
    EXPECT_EQ(0, format.FormatNumber(text, TRUE));
    EXPECT_STREQ("(1 234 567.500)", text);
    text = "0.25";
    EXPECT_EQ(0, format.FormatNumber(text, TRUE));
    EXPECT_STREQ(".250", text);

    time_t value = -1;
    EXPECT_EQ(0, format.ParseDate("1996-2-29", value));
    EXPECT_EQ(Local(1996, 2, 29), value);
}

TEST_F(LocaleFormatTest, IncompleteLocaleFormatsNothing) {
    // Every read failing in turn, and a date order that is not 0, 1 or 2.
    for (int failAt = 0; failAt <= static_cast<int>(LocaleItem::TimeLeadingZero) + 1; ++failAt) {
        g_fakeLocale = MarkerFirstLocale();
        g_failAt = failAt;
        if (failAt > static_cast<int>(LocaleItem::TimeLeadingZero)) {
            g_failAt = -1;
            g_fakeLocale[LocaleItem::DateOrder] = "3";
        }
        SCOPED_TRACE(failAt);
        CLocaleFormat format(FakeQuery);
        EXPECT_FALSE(format.IsValid());
        CString text("kept");
        time_t value = 12345;
        EXPECT_EQ(-3, format.FormatTime(0, text));
        EXPECT_EQ(-3, format.FormatDate(0, text));
        EXPECT_EQ(-3, format.FormatHMS(1, 2, 3, text));
        EXPECT_EQ(-3, format.FormatMSF(1, 2, 3, text));
        EXPECT_EQ(-3, format.FormatNumber(text, TRUE));
        EXPECT_EQ(-3, format.ParseTime("10:00", value));
        EXPECT_EQ(-3, format.ParseDate("1996-1-1", value));
        EXPECT_STREQ("kept", text);
        EXPECT_EQ(12345, value);
    }
    g_failAt = -1;
}

TEST_F(LocaleFormatTest, CheckDate) {
    struct Case {
        int day, month, year;
        BOOL ok;
        int yearAfter;
    } cases[] = {
        {29, 2, 96, TRUE, 1996},   {29, 2, 97, FALSE, 1997},   {1, 1, 69, FALSE, 2069},
        {1, 1, 70, TRUE, 1970},    {1, 1, 0, TRUE, 2000},      {31, 12, 29, TRUE, 2029},
        {1, 1, 30, FALSE, 2030},   {1, 1, 100, FALSE, 100},    {1, 1, 1969, FALSE, 1969},
        {1, 1, -1, FALSE, -1},     {30, 4, 2000, TRUE, 2000},  {31, 4, 2000, FALSE, 2000},
        {31, 1, 2000, TRUE, 2000}, {0, 1, 2000, FALSE, 2000},  {32, 1, 2000, FALSE, 2000},
        {1, 0, 2000, FALSE, 2000}, {1, 13, 2000, FALSE, 2000},
    };
    for (const Case& c : cases) {
        int day = c.day;
        int month = c.month;
        int year = c.year;
        EXPECT_EQ(c.ok, CLocaleFormat::CheckDate(&day, &month, &year))
            << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(c.yearAfter, year) << c.day << "." << c.month << "." << c.year;
    }
}

TEST_F(LocaleFormatTest, TimeWithoutDateAndFreeFunctions) {
    USE_LOCALE("de_DE.UTF-8");
    // A time typed for a value that has no date gives no time at all.
    time_t value = -1;
    CLocaleFormat format;
    EXPECT_EQ(0, format.ParseTime("10:00", value));
    EXPECT_EQ(-1, value);

    value = Local(2001, 5, 6, 7, 8, 9);
    EXPECT_TRUE(ParseLocaleTime("23:59", value));
    EXPECT_EQ(Local(2001, 5, 6, 23, 59, 0), value);
    EXPECT_TRUE(ParseLocaleDate("24.12.2004", value));
    EXPECT_EQ(Local(2004, 12, 24, 23, 59, 0), value);
    EXPECT_FALSE(ParseLocaleDate("24/12/2004", value));
    EXPECT_FALSE(ParseLocaleTime("", value));
}

} // namespace

#undef USE_LOCALE
