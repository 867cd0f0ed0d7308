#include "Kelo/foundation/browse/DisplayFormat.h"

#include "Kelo/foundation/ui/LocaleFormat.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <string>

namespace {

// Runs the test in a locale that groups thousands with ",", when the system has one.
class GroupingLocale : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, "en_US.UTF-8") == nullptr &&
            std::setlocale(LC_ALL, "en_US.utf8") == nullptr)
            GTEST_SKIP() << "no en_US locale on this system";
    }
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }
    std::string m_previous;
};

TEST_F(GroupingLocale, CountsOfFilesAndFolders) {
    struct Case {
        long files;
        long folders;
        const char* text;
    } cases[] = {
        {1, 0, "1 File"},
        {2, 1, "2 Files and 1 Folder"},
        {0, 3, "3 Folders"},
        {0, 0, ""},
        {-1, 2, ""}, // a negative count gives nothing
        {1000, 0, "1,000 Files"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileFolderCount(c.files, c.folders), c.text) << c.files << " " << c.folders;
    EXPECT_EQ(FormatSizeKB(1234, 1263616), "1,234 KB (1,263,616 Bytes)");
    EXPECT_EQ(FormatGroupedNumber(-1234567), "-1,234,567");
}

TEST_F(GroupingLocale, BlocksAsMinutesSecondsAndFrames) {
    CLocaleFormat format;
    CString oneMinuteOneSecond;
    ASSERT_EQ(format.FormatMSF(1, 1, 0, oneMinuteOneSecond), 0);
    EXPECT_EQ(FormatBlocksMSF(4575, FALSE), oneMinuteOneSecond);
    EXPECT_EQ(FormatBlocksMSF(4575, TRUE), oneMinuteOneSecond + "\n4,575");
    CString frames;
    format.FormatMSF(0, 0, 74, frames);
    EXPECT_EQ(FormatBlocksMSF(74, FALSE), frames);
}

TEST(DisplayFormatTest, FileTimesThatCannotBeShown) {
    time_t t = 0;
    EXPECT_FALSE(FileTimeToTime(nullptr, &t));
    const FILETIME before1900{0, 0}; // 1 January 1601
    EXPECT_FALSE(FileTimeToTime(&before1900, &t));
    const FILETIME ft = FileTimeFromUnixTime(1000000000);
    ASSERT_TRUE(FileTimeToTime(&ft, &t));
    EXPECT_EQ(t, 1000000000);

    // The list shows every write time as the locale's date and time, those before 1970 and
    // 1900 too; only a missing one shows the locale's form with question marks.
    CLocaleFormat format;
    const struct {
        std::int64_t seconds;
        FILETIME ft;
    } moments[] = {
        {1000000000, ft},
        {-1, FileTimeFromUnixTime(-1)},                 // the last second of 1969
        {-315619200, FileTimeFromUnixTime(-315619200)}, // 1 January 1960
        {-11644473600, before1900},                     // 1 January 1601
    };
    for (const auto& m : moments) {
        CString date;
        CString time;
        ASSERT_EQ(format.FormatDateAt(m.seconds, date), 0) << m.seconds;
        ASSERT_EQ(format.FormatTimeAt(m.seconds, time), 0) << m.seconds;
        CString text;
        FormatFileTime(&m.ft, text);
        EXPECT_EQ(text, date + " " + time) << m.seconds;
        EXPECT_EQ(text.Find('?'), -1) << text.Str();
    }

    CString text;
    FormatFileTime(nullptr, text);
    if (format.IsValid()) {
        EXPECT_NE(text.Find('?'), -1) << text.Str();
        for (char ch : text.Str())
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(ch))) << text.Str();
    }
}

} // namespace
