// A new version of a file written beside it and put in its place only when whole: what the
// target holds before and after Commit, the mode and the links it keeps, what is left when no
// Commit comes, and the targets that are written in place.
#include "platform/win32/ReplacementFile.h"
#include "platform/win32/Errors.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Put(const CReplacementFile& file, const std::string& text) {
    ASSERT_EQ(::write(file.Fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::path& entry : kelotest::FolderEntries(folder))
        names.push_back(entry.filename().string());
    return names;
}

// Until Commit the old file is untouched and the new version lies beside it; after it the name
// holds the new version with the old file's mode, and nothing else is left in the folder.
TEST(ReplacementFile, TheOldFileStaysUntilTheNewOneIsWholeAndGivesItItsMode) {
    kelotest::TempDir dir;
    const fs::path target = dir / "disc.kda";
    kelotest::WriteFileText(target, "old contents");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);

    CReplacementFile file(target.string());
    ASSERT_TRUE(file.Made()) << file.GetError();
    EXPECT_FALSE(file.InPlace());
    EXPECT_EQ(fs::path(file.Path()).parent_path(), dir.Path());
    EXPECT_NE(file.Path(), target.string());
    Put(file, "new contents, longer than the old");
    EXPECT_EQ(kelotest::ReadFileText(target), "old contents");
    ASSERT_TRUE(file.Commit()) << file.GetError();
    EXPECT_EQ(kelotest::ReadFileText(target), "new contents, longer than the old");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"disc.kda"});
}

// A new version that never comes to Commit (a failed write) is removed; the old file, or the
// absence of one, stays.
TEST(ReplacementFile, WithoutCommitNothingChanges) {
    kelotest::TempDir dir;
    kelotest::WriteFileText(dir / "old.kdi", "old");
    {
        CReplacementFile file((dir / "old.kdi").string());
        ASSERT_TRUE(file.Made());
        Put(file, "half a new");
    }
    {
        CReplacementFile file((dir / "new.kdi").string());
        ASSERT_TRUE(file.Made());
        Put(file, "half a new");
        file.Discard();
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"old.kdi"});
    EXPECT_EQ(kelotest::ReadFileText(dir / "old.kdi"), "old");
}

// A file made anew takes the mode the creation mask gives, as a file opened for writing would.
TEST(ReplacementFile, ANewFileTakesTheModeOfTheCreationMask) {
    kelotest::TempDir dir;
    const mode_t mask = umask(027);
    CReplacementFile file((dir / "new.kdv").string());
    umask(mask);
    ASSERT_TRUE(file.Made());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ModeOf(dir / "new.kdv"), 0640u);
}

// The file a symbolic link leads to is replaced, in its own folder; the link stays a link.
TEST(ReplacementFile, ALinkLeadsToTheFileReplaced) {
    kelotest::TempDir dir;
    fs::create_directories(dir / "real");
    kelotest::WriteFileText(dir / "real" / "disc.kdm", "old");
    fs::create_symlink(dir / "real" / "disc.kdm", dir / "link.kdm");
    CReplacementFile file((dir / "link.kdm").string());
    ASSERT_TRUE(file.Made());
    EXPECT_EQ(fs::path(file.Path()).parent_path(), dir / "real");
    Put(file, "new");
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(fs::is_symlink(dir / "link.kdm"));
    EXPECT_EQ(kelotest::ReadFileText(dir / "real" / "disc.kdm"), "new");
}

// A session added to a disc file starts from the sessions before it.
TEST(ReplacementFile, ACopyOfTheOldFileToAddTo) {
    kelotest::TempDir dir;
    const std::string old(300000, 'x');
    kelotest::WriteFileText(dir / "disc.iso", old);
    CReplacementFile file((dir / "disc.iso").string(), CReplacementFile::Start::kCopyOfOld);
    ASSERT_TRUE(file.Made());
    ASSERT_EQ(lseek(file.Fd(), 0, SEEK_END), static_cast<off_t>(old.size()));
    Put(file, "session two");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(kelotest::ReadFileText(dir / "disc.iso"), old + "session two");
}

// A device is written where it is and never removed; a folder that is not there is said.
TEST(ReplacementFile, ADeviceIsWrittenInPlaceAndAMissingFolderIsSaid) {
    CReplacementFile device("/dev/null");
    EXPECT_TRUE(device.Made());
    EXPECT_TRUE(device.InPlace());
    EXPECT_EQ(device.Path(), "/dev/null");
    EXPECT_TRUE(device.Commit());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    kelotest::TempDir dir;
    CReplacementFile missing((dir / "no" / "such.kda").string());
    EXPECT_FALSE(missing.Made());
    EXPECT_EQ(missing.GetError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(missing.DescribeError().empty());
}

// A writer killed before its Commit leaves its new version beside the target; the next new
// version of that target removes it. It used to stay for good, a file the size of a disc image
// beside the user's file. The file of a writer still at work, files of the user's that only look
// alike and those of other targets stay.
TEST(ReplacementFile, WhatAKilledWriterLeftGoesWithTheNextNewVersion) {
    kelotest::TempDir dir;
    const fs::path target = dir / "disc.kdg";
    kelotest::WriteFileText(target, "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CReplacementFile killed(target.string());
        (void)::write(killed.Fd(), "half", 4);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(Names(dir.Path()).size(), 2u) << "the killed writer left its file";
    // A new version of the new version (a writer that writes through another) goes too.
    kelotest::WriteFileText(dir / "disc.kdg.0123456789ab.tmp.abcdef012345.tmp", "half");
    const std::vector<std::string> alike = {"disc.kdg.0123456789AB.tmp", "disc.kdg.notes.tmp",
                                            "disc.kdg.0123456789ab.tmp.keep",
                                            "other.kdg.0123456789ab.tmp"};
    for (const std::string& name : alike)
        kelotest::WriteFileText(dir / name, "the user's");

    CReplacementFile atWork(target.string());
    ASSERT_TRUE(atWork.Made());
    CReplacementFile next(target.string());
    ASSERT_TRUE(next.Made());
    Put(next, "new");
    ASSERT_TRUE(next.Commit());
    std::vector<std::string> expected = alike;
    expected.push_back("disc.kdg");
    expected.push_back(fs::path(atWork.Path()).filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_EQ(kelotest::ReadFileText(target), "new");
    // The writer at work still puts its version in place.
    Put(atWork, "newer");
    EXPECT_TRUE(atWork.Commit());
    EXPECT_EQ(kelotest::ReadFileText(target), "newer");
}

} // namespace
