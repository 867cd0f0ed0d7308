// HFS volume images made with hformat, and the hfsutils commands run with a private HOME
// (hfsutils keeps its current volume in ~/.hcwd): for the tests of everything that writes or
// reads an HFS partition.
#pragma once

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelotest {

// An hfsutils command line run with HOME in dir.
inline ToolResult Hfs(const std::filesystem::path& dir, const std::string& command) {
    return RunTool("HOME=" + Quote(dir.string()) + " " + command);
}

// An HFS volume image of bytes (a multiple of 512, at least 800 KB for hformat) named name,
// holding a file ReadMe and a folder Folder with a file Inner. Empty path on failure.
inline std::filesystem::path MakeHfsVolume(const std::filesystem::path& dir, unsigned bytes,
                                           const std::string& name) {
    const std::filesystem::path image = dir / (name + ".hfs");
    std::vector<unsigned char> zero(bytes);
    WriteFileBytes(image, zero.data(), zero.size());
    WriteFileText(dir / "readme.src", "A file on the Mac side\n");
    const std::string q = Quote(image.string());
    for (const std::string& command :
         {"hformat -l " + Quote(name) + " " + q,
          "hcopy -r " + Quote((dir / "readme.src").string()) + " :ReadMe",
          std::string("hmkdir :Folder"),
          "hcopy -r " + Quote((dir / "readme.src").string()) + " :Folder:Inner",
          std::string("humount")}) {
        ToolResult r = Hfs(dir, command);
        if (r.exitCode != 0) {
            ADD_FAILURE() << command << ": " << r.output;
            return {};
        }
    }
    return image;
}

} // namespace kelotest
