// Private-profile files: the Win32 reading and writing rules over a fixture file.
#include "platform/win32/Profile.h"
#include "platform/win32/Errors.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tests check reading and writing of INI files on a private copy of the fixture file, made
// anew for each test, so a write cannot reach the shared data or the next test. Read and List ask
// through the profile calls and turn the filled buffers into strings. Text fetches the raw file
// instead, which lets the write tests compare everything around a change, comments and line ends
// included. Expected values depend on the contents and order of profile.ini, so a change there
// must be matched here.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = (m_dir / "profile.ini").string();
        fs::copy_file(fs::path(KELO_TEST_DATA) / "profile.ini", m_file);
    }

    // The default "DEF" marks an absent key, which keeps it apart from a key that is present with
    // an empty value. Values of 256 characters or more would come back cut.
    std::string Read(const char* section, const char* key, const char* def = "DEF") {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof(buf), m_file.c_str());
        return buf;
    }

    // A null key asks for the key names of a section, and a null section for the section names.
    std::vector<std::string> List(const char* section) {
        char buf[512];
        DWORD n = GetPrivateProfileString(section, nullptr, "", buf, sizeof(buf), m_file.c_str());
        std::vector<std::string> out;
        // Each name ends in a zero and a second zero ends the list. For "Key" and "29", p moves on
        // by 4 and then by 3, and stops at the closing zero at index 7.
        for (const char* p = buf; p < buf + n && *p; p += std::strlen(p) + 1)
            out.emplace_back(p);
        return out;
    }

    std::string Text() { return kelotest::ReadFileText(m_file); }

    kelotest::TempDir m_dir;
    std::string m_file;
};

TEST_F(ProfileTest, ReadsWithTheWin32Rules) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Blanks around the names asked for are dropped as well, so " 29 " finds 29. "Empty" and
    // "Missing" show the two cases that the default must keep apart.
    const Case cases[] = {
        {"Drives", "29", "Fast Drive"},         // value trimmed
        {"DRIVES", "FFFFFFFF", "Quoted value"}, // names without case, quotes stripped
        {"drives", "single", "single"},         // single quotes too
        {"Drives", "Empty", ""},                // present but empty: not the default
        {"Drives", "Missing", "DEF"},
        {"Drives", "OnlyHere", "second"}, // a repeated section is searched too
        {"Other", "29", "other"},         // keys belong to their own section
        {"Nowhere", "29", "DEF"},
        {" Drives ", " 29 ", "Fast Drive"},
        {"Drives", "; Drive parameters", "DEF"}, // comments are no keys
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, FirstMatchWinsAndListsKeepFileOrder) {
    EXPECT_EQ(Read("Drives", "29"), "Fast Drive");
    // Lookups treat "Drives" and "drives" as one section, but the list names each header line as
    // the file spells it.
    EXPECT_EQ(List(nullptr), (std::vector<std::string>{"Drives", "drives", "Other"}));
    EXPECT_EQ(List("Other"), (std::vector<std::string>{"Key", "29"}));
}

TEST_F(ProfileTest, IntegersTakeLeadingDigits) {
    struct Case {
        const char* key;
        UINT expected;
    };
    // The default 77 is for a missing key alone. An empty value gives 0, and so does "ffffffff",
    // which finds the text "Quoted value" without a leading digit. A negative number comes back
    // wrapped into the unsigned type.
    const Case cases[] = {{"Count", 42},   {"Negative", static_cast<UINT>(-3)},
                          {"Junk", 12},    {"Empty", 0},
                          {"ffffffff", 0}, {"Missing", 77}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("Drives", c.key, 77, m_file.c_str()), c.expected) << c.key;
}

TEST_F(ProfileTest, ShortBuffersAreCutAndTerminated) {
    // Four characters and the zero fit, so the answer is size - 1 and the rest of "Fast Drive" is
    // dropped.
    char buf[5];
    EXPECT_EQ(GetPrivateProfileString("Drives", "29", "", buf, sizeof(buf), m_file.c_str()), 4u);
    EXPECT_STREQ(buf, "Fast");
    // A cut list keeps its double zero and answers size - 2.
    char list[9];
    // "Drives" and its zero take bytes 0 to 6, so the next name would begin at byte 7. Zeros at 7
    // and 8 show that no piece of it is left for a caller to take as a name.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", list, sizeof(list), m_file.c_str()),
              7u);
    EXPECT_EQ(list[7], '\0');
    EXPECT_EQ(list[8], '\0');
}

// A zero byte ends a name: the lists hold one name per section or key line, not one per
// piece between zeros.
TEST_F(ProfileTest, ZeroBytesEndNames) {
    // The length must come from sizeof, less the literal's own end zero, because strlen would stop
    // after "[A". Keep digits from following a \0 here: they would become part of the octal
    // escape.
    const char text[] = "[A\0B]\r\nx\0y=1\r\nz=a\0b\r\n[C \0D\0E]\r\nk=v\r\n";
    kelotest::WriteFileBytes(m_file, text, sizeof(text) - 1);
    EXPECT_EQ(List(nullptr), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(List("A"), (std::vector<std::string>{"x", "z"}));
    // The zero cuts the key to "x", but the value is still taken from behind the equals sign. In
    // the next line the zero cuts the value itself.
    EXPECT_EQ(Read("A", "x"), "1");
    EXPECT_EQ(Read("A", "z"), "a");
    EXPECT_EQ(Read("C", "k"), "v");
}

TEST_F(ProfileTest, MissingFileReadsAsDefault) {
    std::string missing = (m_dir / "none.ini").string();
    char buf[32];
    // The default is trimmed at its end too: of its ten characters, eight come back.
    EXPECT_EQ(GetPrivateProfileString("A", "B", "fallback  ", buf, sizeof(buf), missing.c_str()),
              8u);
    EXPECT_STREQ(buf, "fallback");
    EXPECT_EQ(GetPrivateProfileInt("A", "B", 5, missing.c_str()), 5u);
    EXPECT_FALSE(fs::exists(missing));
    // No regular file under the name reads as none and takes no write: a pipe held the read
    // for ever waiting for a writer, and a device that never ends was read until memory ran out.
    const std::string pipe = (m_dir / "pipe.ini").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string device = (m_dir / "device.ini").string();
    fs::create_symlink("/dev/zero", device);
    for (const std::string& name : {pipe, device}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetPrivateProfileString("A", "B", "fallback", buf, sizeof(buf), name.c_str()),
                  8u);
        EXPECT_EQ(GetPrivateProfileInt("A", "B", 5, name.c_str()), 5u);
        EXPECT_FALSE(WritePrivateProfileString("A", "B", "C", name.c_str()));
    }
    // The refused writes must leave the pipe and the link in place. A writer that renames a new
    // file over the old name would replace them without an error.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(device));
}

TEST_F(ProfileTest, WriteReplacesInPlaceAndKeepsEverythingElse) {
    std::string before = Text();
    ASSERT_TRUE(WritePrivateProfileString("DRIVES", "29", "Slow", m_file.c_str()));
    std::string expected = before;
    // The 17 characters are the whole old line with its two trailing blanks. The new line has no
    // blanks around the equals sign, and the header stays "Drives" although the write said
    // "DRIVES".
    expected.replace(expected.find("29 = Fast Drive  "), 17, "29=Slow");
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(Read("Drives", "29"), "Slow");
    EXPECT_EQ(Read("drives", "OnlyHere"), "second");
}

TEST_F(ProfileTest, WriteAddsKeysAndSectionsAndDeletes) {
    ASSERT_TRUE(WritePrivateProfileString("Other", "New", "1", m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Fresh", "A", "b", m_file.c_str()));
    EXPECT_EQ(Read("Other", "New"), "1");
    EXPECT_EQ(Read("Fresh", "A"), "b");
    std::string text = Text();
    // The new key goes right behind the last key of its section, and a blank line parts the new
    // section from what stands before it.
    EXPECT_NE(text.find("29=other\r\nNew=1\r\n\r\n[Fresh]\r\nA=b\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("; trailing comment in section"), std::string::npos);

    ASSERT_TRUE(WritePrivateProfileString("Drives", "Count", nullptr, m_file.c_str()));
    EXPECT_EQ(Read("Drives", "Count"), "DEF");
    // A null key deletes the section. Both "Drives" and the repeated "drives" go, as the list
    // below shows.
    ASSERT_TRUE(WritePrivateProfileString("Drives", nullptr, nullptr, m_file.c_str()));
    EXPECT_EQ(List(nullptr), (std::vector<std::string>{"Other", "Fresh"}));
    EXPECT_EQ(Text().rfind("; Drive parameters", 0), 0u); // lines before any section stay
}

TEST_F(ProfileTest, WriteCreatesAFileAtomically) {
    std::string path = (m_dir / "new.ini").string();
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "V", path.c_str()));
    EXPECT_EQ(kelotest::ReadFileText(path), "[S]\r\nK=V\r\n");
    // Nothing but the file itself is left in the folder.
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(m_dir.Path())) {
        (void)e;
        ++entries;
    }
    // The two are profile.ini from SetUp and new.ini; a leftover temporary file would make three.
    EXPECT_EQ(entries, 2u);

    // A missing folder is not created for the file; the write fails.
    std::string noFolder = (m_dir / "missing" / "x.ini").string();
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", noFolder.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ProfileTest, RefusesTextThatWouldForgeLines) {
    std::string before = Text();
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Written as given, the first value would end its line and open a section of its own, "a=b"
    // would read back as key "a", and a bracket or line break would end the header early. A null
    // section leaves no place to write to.
    const Case cases[] = {{"Drives", "29", "x\r\n[Evil]\r\nk=v"},
                          {"Drives", "a=b", "v"},
                          {"Dri]ves", "k", "v"},
                          {"Dr\nives", "k", "v"},
                          {nullptr, "k", "v"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, m_file.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // One comparison after the loop covers all rows, since a change made by any of them would
    // still show.
    EXPECT_EQ(Text(), before);
}

} // namespace
