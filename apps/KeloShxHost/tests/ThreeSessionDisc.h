// What the Volumes page's tests share: a disc of three sessions that xorriso makes (each session's
// tree beside the last, a new session addressed from where the last one ended: the classic
// multisession layout), a bus file with an emulated recorder holding it, and what isoinfo reads
// of each session, which the page's lines must show.
#pragma once

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace shxtest {

struct Session {
    std::uint32_t start = 0;
    std::string volumeId;
    std::string year, month, day; // of the creation date
    std::uint32_t blocks = 0;
};

// What isoinfo reads from the volume descriptor of the session that starts at `start`.
inline Session ReadSession(const std::filesystem::path& image, std::uint32_t start) {
    Session s;
    s.start = start;
    const std::string out =
        kelotest::RunTool("isoinfo -d -debug -N " + std::to_string(start) + " -T " +
                          std::to_string(start) + " -i " + kelotest::Quote(image.string()))
            .output;
    std::smatch m;
    if (std::regex_search(out, m, std::regex("Volume id: ([^\\n]*)")))
        s.volumeId = m[1];
    if (std::regex_search(out, m, std::regex("Volume size is: ([0-9]+)")))
        s.blocks = std::uint32_t(std::stoul(m[1]));
    if (std::regex_search(out, m, std::regex("Creation Date: *([0-9]{4}) ([0-9]{2}) ([0-9]{2})")))
        s.year = m[1], s.month = m[2], s.day = m[3];
    return s;
}

// Runs a shell line of outside tools; false, with what they said, when it fails.
inline ::testing::AssertionResult Run(const std::string& line) {
    const kelotest::ToolResult r = kelotest::RunTool(line);
    if (r.exitCode == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << line << ": " << r.output;
}

// The disc three.iso in dir and the bus file dir/bus with an emulated recorder (KELO CD WRITER,
// target 1) holding it; the sessions as isoinfo reads them.
inline void MakeThreeSessionDisc(const std::filesystem::path& dir, std::vector<Session>* sessions) {
    namespace fs = std::filesystem;
    for (int i = 1; i <= 3; ++i) {
        fs::create_directories(dir / ("d" + std::to_string(i)));
        std::ofstream(dir / ("d" + std::to_string(i)) / "file.txt") << "session " << i;
    }
    const fs::path image = dir / "three.iso";
    const std::string d = dir.string();
    const auto session = [&](int n, const std::string& previous) {
        return "xorriso -as mkisofs -quiet -V SESSION_" + std::to_string(n) + " -J " + previous +
               " -o " + d + "/s" + std::to_string(n) + ".iso " + d + "/d" + std::to_string(n);
    };
    ASSERT_TRUE(Run(session(1, "")));
    const std::uint32_t second = std::uint32_t(fs::file_size(dir / "s1.iso") / 2048);
    ASSERT_TRUE(Run(session(2, "-C 0," + std::to_string(second) + " -M " + d + "/s1.iso")));
    ASSERT_TRUE(Run("cat " + d + "/s1.iso " + d + "/s2.iso > " + image.string()));
    const std::uint32_t third = std::uint32_t(fs::file_size(image) / 2048);
    ASSERT_TRUE(Run(session(3, "-C " + std::to_string(second) + "," + std::to_string(third) +
                                   " -M " + image.string())));
    ASSERT_TRUE(Run("cat " + d + "/s3.iso >> " + image.string()));
    for (std::uint32_t start : {0u, second, third})
        sessions->push_back(ReadSession(image, start));
    ASSERT_EQ((*sessions)[1].volumeId, "SESSION_2");
    std::ofstream(dir / "bus") << "adapter\ndevice 1 0 recorder image=three.iso sessions=0,"
                               << second << "," << third
                               << " vendor=\"KELO\" product=\"CD WRITER\"\n";
}

// The page's lines (name, type, created, size, start) are the sessions as isoinfo reads them.
inline void ExpectSessionLines(const std::vector<std::vector<std::string>>& rows,
                               const std::vector<Session>& sessions) {
    ASSERT_EQ(rows.size(), sessions.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Session& s = sessions[i];
        SCOPED_TRACE("session " + std::to_string(i + 1));
        ASSERT_EQ(rows[i].size(), 5u);
        EXPECT_EQ(rows[i][0], s.volumeId);
        EXPECT_NE(rows[i][1].find("Joliet"), std::string::npos) << rows[i][1];
        // The date in the locale's short form: month, day and year (two digits) are there.
        ASSERT_EQ(s.year.size(), 4u) << "isoinfo gave no creation date";
        for (const std::string& part : {s.month, s.day, s.year.substr(2)})
            EXPECT_NE(rows[i][2].find(part), std::string::npos) << rows[i][2] << " " << part;
        const std::uint32_t megabytes = (s.blocks * 2 + 1023) / 1024;
        EXPECT_EQ(rows[i][3], std::to_string(megabytes) + " MB");
        // The start: the address on the disc as time.
        char start[16];
        std::snprintf(start, sizeof start, "%02u:%02u.%02u", (s.start / 75 + 2) / 60,
                      (s.start / 75 + 2) % 60, s.start % 75);
        EXPECT_EQ(rows[i][4], start);
    }
}

} // namespace shxtest
