// Files, folders, searches and temporary files, with the Win32 error codes callers test.
#include "platform/win32/FileApi.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Volume.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <sys/file.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileApiTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) { return (m_dir / name).string(); }

    HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition,
                DWORD flags = FILE_ATTRIBUTE_NORMAL) {
        return CreateFile(P(name).c_str(), access, share, nullptr, disposition, flags, nullptr);
    }

    std::vector<std::string> Find(const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATA fd;
        HANDLE h = FindFirstFile(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(fd.cFileName);
        while (FindNextFile(h, &fd));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    }

    kelotest::TempDir m_dir;
};

TEST_F(FileApiTest, CreationDispositions) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool succeeds;
        DWORD error;      // GetLastError after the call
        size_t sizeAfter; // of the file that held "old!" when it existed
    };
    // clang-format off
    const Case cases[] = {
        {CREATE_NEW,        false, true,  ERROR_SUCCESS,        0},
        {CREATE_NEW,        true,  false, ERROR_FILE_EXISTS,    4},
        {CREATE_ALWAYS,     false, true,  ERROR_SUCCESS,        0},
        {CREATE_ALWAYS,     true,  true,  ERROR_ALREADY_EXISTS, 0},
        {OPEN_EXISTING,     false, false, ERROR_FILE_NOT_FOUND, 0},
        {OPEN_EXISTING,     true,  true,  ERROR_SUCCESS,        4},
        {OPEN_ALWAYS,       false, true,  ERROR_SUCCESS,        0},
        {OPEN_ALWAYS,       true,  true,  ERROR_ALREADY_EXISTS, 4},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        {TRUNCATE_EXISTING, true,  true,  ERROR_SUCCESS,        0},
        {0,                 true,  false, ERROR_INVALID_PARAMETER, 4},
    };
    // clang-format on
    int i = 0;
    for (const auto& c : cases) {
        std::string name = std::string(1, 'f').append(std::to_string(i++));
        if (c.exists)
            kelotest::WriteFileText(P(name), "old!");
        HANDLE h = Open(name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        DWORD error = GetLastError();
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds) << name;
        EXPECT_EQ(error, c.error) << name;
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        if (fs::exists(P(name))) {
            EXPECT_EQ(fs::file_size(P(name)), c.sizeAfter) << name;
        }
    }
    // A missing folder is told apart from a missing file; a folder cannot be opened.
    EXPECT_EQ(Open("none/x", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    fs::create_directory(P("dir"));
    EXPECT_EQ(Open("dir", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileApiTest, ReadWriteSeekAndSize) {
    HANDLE h = Open("data", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_CURRENT), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &done, nullptr));
    EXPECT_EQ(done, 4u);
    EXPECT_STREQ(buf, "6789");
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &done, nullptr)); // at the end: success, 0 bytes
    EXPECT_EQ(done, 0u);

    // Before the start: refused and the pointer stays.
    EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(h, &high), 3u);
    EXPECT_EQ(high, 0u);

    // Past 4 GB with the high part; the file stays sparse.
    LONG moveHigh = 1;
    EXPECT_EQ(SetFilePointer(h, 16, &moveHigh, FILE_BEGIN), 16u);
    EXPECT_EQ(moveHigh, 1);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, &high), 16u);
    EXPECT_EQ(high, 1u);
    // Without the high part the caller could not see the position: refused.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    moveHigh = -1; // -4 GB + 16 from the end
    EXPECT_EQ(SetFilePointer(h, 0, &moveHigh, FILE_END), 16u);
    EXPECT_EQ(moveHigh, 0);
    EXPECT_TRUE(FlushFileBuffers(h));

    FILETIME created, accessed, written;
    ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
    FILETIME stamp = FileTimeFromUnixTime(1000000000);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &stamp));
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
    EXPECT_EQ(CompareFileTime(&written, &stamp), 0);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FileApiTest, HandlesAreCheckedAndAccessIsKept) {
    HANDLE h = Open("ro", GENERIC_READ, FILE_SHARE_READ, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 7;
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(done, 0u);
    ASSERT_TRUE(CloseHandle(h));

    int local = 0;
    char buf[4];
    for (HANDLE bad :
         {h, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), static_cast<HANDLE>(&local)}) {
        SetLastError(0);
        EXPECT_FALSE(ReadFile(bad, buf, sizeof(buf), &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    }
    // A search handle is no file handle, and the reverse.
    WIN32_FIND_DATA fd;
    HANDLE search = FindFirstFile(P("*").c_str(), &fd);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(search, buf, sizeof(buf), &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(FindClose(search));
}

TEST_F(FileApiTest, SharingRules) {
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    };
    // clang-format off
    const Case cases[] = {
        {GENERIC_READ,  FILE_SHARE_READ,                    GENERIC_READ,  FILE_SHARE_READ,  true},
        {GENERIC_READ,  FILE_SHARE_READ,                    GENERIC_WRITE, FILE_SHARE_READ,  false},
        {GENERIC_WRITE, FILE_SHARE_READ,                    GENERIC_READ,  FILE_SHARE_READ,  false},
        {GENERIC_WRITE, FILE_SHARE_READ,                    GENERIC_READ,  FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_READ,  0,                                  GENERIC_READ,  FILE_SHARE_READ,  false},
    };
    // clang-format on
    kelotest::WriteFileText(P("shared"), "keep me");
    for (const auto& c : cases) {
        HANDLE first = Open("shared", c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open("shared", c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        CloseHandle(first);
    }
    // A refused CREATE_ALWAYS must not have cut the file first.
    HANDLE reader = Open("shared", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(Open("shared", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(kelotest::ReadFileText(P("shared")), "keep me");
    // An open file without FILE_SHARE_DELETE cannot be deleted.
    EXPECT_FALSE(DeleteFile(P("shared").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(reader);
    EXPECT_TRUE(DeleteFile(P("shared").c_str()));
}

// The name goes as the file opens, so that a process killed with the file open leaves nothing;
// the handle keeps the contents until it is closed.
TEST_F(FileApiTest, DeleteOnClose) {
    HANDLE h =
        Open("scratch", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(P("scratch")));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "kept", 4, &done, nullptr));
    ASSERT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    char back[8] = {};
    ASSERT_TRUE(ReadFile(h, back, sizeof back, &done, nullptr));
    EXPECT_EQ(std::string(back, done), "kept");
    // A file of the same name made meanwhile is another file, and stays.
    kelotest::WriteFileText(P("scratch"), "other");
    CloseHandle(h);
    EXPECT_EQ(kelotest::ReadFileText(P("scratch")), "other");
}

TEST_F(FileApiTest, NamesAndFolders) {
    kelotest::WriteFileText(P("a.txt"), "alpha");
    kelotest::WriteFileText(P("b.txt"), "beta");
    ASSERT_TRUE(CreateDirectory(P("sub").c_str(), nullptr));
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        DWORD error;
    };
    const Case cases[] = {
        {"create existing folder", [&] { return CreateDirectory(P("sub").c_str(), nullptr); },
         ERROR_ALREADY_EXISTS},
        {"create in missing folder", [&] { return CreateDirectory(P("x/y").c_str(), nullptr); },
         ERROR_PATH_NOT_FOUND},
        {"move onto existing", [&] { return MoveFile(P("a.txt").c_str(), P("b.txt").c_str()); },
         ERROR_ALREADY_EXISTS},
        {"move missing", [&] { return MoveFile(P("none").c_str(), P("c").c_str()); },
         ERROR_FILE_NOT_FOUND},
        {"copy onto existing",
         [&] { return CopyFile(P("a.txt").c_str(), P("b.txt").c_str(), TRUE); }, ERROR_FILE_EXISTS},
        {"copy missing", [&] { return CopyFile(P("none").c_str(), P("c").c_str(), FALSE); },
         ERROR_FILE_NOT_FOUND},
        {"copy a folder", [&] { return CopyFile(P("sub").c_str(), P("c").c_str(), FALSE); },
         ERROR_ACCESS_DENIED},
        {"copy into missing folder",
         [&] { return CopyFile(P("a.txt").c_str(), P("x/c").c_str(), FALSE); },
         ERROR_PATH_NOT_FOUND},
        {"delete missing", [&] { return DeleteFile(P("none").c_str()); }, ERROR_FILE_NOT_FOUND},
        {"delete in missing folder", [&] { return DeleteFile(P("x/none").c_str()); },
         ERROR_PATH_NOT_FOUND},
        {"delete a folder", [&] { return DeleteFile(P("sub").c_str()); }, ERROR_ACCESS_DENIED},
        {"remove a file", [&] { return RemoveDirectory(P("a.txt").c_str()); }, ERROR_DIRECTORY},
        {"empty name", [&] { return DeleteFile(""); }, ERROR_PATH_NOT_FOUND},
        {"unknown drive", [&] { return DeleteFile("Q:\\x"); }, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(kelotest::ReadFileText(P("b.txt")), "beta");

    ASSERT_TRUE(CopyFile(P("a.txt").c_str(), P("sub\\copy.txt").c_str(), FALSE));
    EXPECT_EQ(kelotest::ReadFileText(P("sub/copy.txt")), "alpha");
    EXPECT_EQ(fs::last_write_time(P("sub/copy.txt")), fs::last_write_time(P("a.txt")));
    ASSERT_TRUE(CopyFile(P("b.txt").c_str(), P("sub/copy.txt").c_str(), FALSE)); // replaces
    EXPECT_EQ(kelotest::ReadFileText(P("sub/copy.txt")), "beta");
    EXPECT_FALSE(RemoveDirectory(P("sub").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    ASSERT_TRUE(MoveFile(P("sub/copy.txt").c_str(), P("moved.txt").c_str()));
    ASSERT_TRUE(MoveFileEx(P("moved.txt").c_str(), P("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    // Through to the disk: the same move, which also waits for the contents and the name.
    kelotest::WriteFileText(P("sub/new.txt"), "gamma");
    ASSERT_TRUE(MoveFileEx(P("sub/new.txt").c_str(), P("a.txt").c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(kelotest::ReadFileText(P("a.txt")), "gamma");
    // Into a folder reached through a link.
    fs::create_directory_symlink(P("sub"), P("linked"));
    kelotest::WriteFileText(P("sub/delta.part"), "delta");
    ASSERT_TRUE(MoveFileEx(P("linked/delta.part").c_str(), P("linked/delta.txt").c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        << GetLastError();
    EXPECT_EQ(kelotest::ReadFileText(P("sub/delta.txt")), "delta");
    ASSERT_TRUE(DeleteFile(P("sub/delta.txt").c_str()));
    fs::remove(P("linked"));
    EXPECT_FALSE(MoveFileEx(P("sub/new.txt").c_str(), P("a.txt").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(RemoveDirectory(P("sub").c_str()));
    // No temporary files are left behind by the copies.
    EXPECT_EQ(Find(P("*")), (std::vector<std::string>{".", "..", "a.txt", "b.txt"}));
}

TEST_F(FileApiTest, TheRootListsNoDotEntriesUnderAnyOfItsPaths) {
    for (const std::string root : {"/*", "/tmp/../*", "//*"}) {
        const std::vector<std::string> names = Find(root);
        EXPECT_NE(std::find(names.begin(), names.end(), "tmp"), names.end()) << root;
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& n) { return n == "." || n == ".."; }),
                  0)
            << root;
    }
}

TEST_F(FileApiTest, Attributes) {
    kelotest::WriteFileText(P("plain"), "x");
    kelotest::WriteFileText(P(".hidden"), "x");
    fs::create_directory(P("dir"));
    EXPECT_EQ(GetFileAttributes(P("plain").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(P(".hidden").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributes(P("dir\\").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    ASSERT_TRUE(SetFileAttributes(P("plain").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(P("plain").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributes(P("plain").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(P("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(P("none/deeper").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileApiTest, WildcardSearch) {
    for (const char* name : {"A.TXT", "b.txt", "c.doc", "noext", "long.name.txt"})
        kelotest::WriteFileText(P(name), "12345");
    fs::create_directory(P("sub"));
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.txt", {"A.TXT", "b.txt", "long.name.txt"}},
        {"*", {".", "..", "A.TXT", "b.txt", "c.doc", "long.name.txt", "noext", "sub"}},
        {"*.*", {".", "..", "A.TXT", "b.txt", "c.doc", "long.name.txt", "noext", "sub"}},
        {"?.doc", {"c.doc"}},
        {"?.*", {".", "..", "A.TXT", "b.txt", "c.doc"}}, // the dot entries match as on the system
        {"?.t*", {"A.TXT", "b.txt"}},
        {"noext.*", {"noext"}},
        {"*.", {".", "..", "noext", "sub"}},
        {"B.TXT", {}}, // a name without wildcards is taken as it is spelled
        {"b.txt", {"b.txt"}},
        {"*x*t", {"A.TXT", "b.txt", "long.name.txt", "noext"}},
        {"missing*", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(P(c.pattern)), c.names) << c.pattern;

    WIN32_FIND_DATA fd;
    ASSERT_NE(FindFirstFile(P("c.doc").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.nFileSizeLow, 5u);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    EXPECT_EQ(fd.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    EXPECT_EQ(FindFirstFile(P("missing*").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile(P("nodir\\*").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFile(P("sub\\").c_str(), &fd), INVALID_HANDLE_VALUE);
}

// A name with a backslash is one name on Linux. Behind the literal prefix the calls reach that
// file, never the one that mapping the backslash to a separator would name.
TEST_F(FileApiTest, LiteralPathsKeepBackslashesInNames) {
    fs::create_directories(P("a"));
    kelotest::WriteFileText(P("a/b.txt"), "decoy");
    kelotest::WriteFileText(P("a\\b.txt"), "real");
    fs::create_directories(P("x\\y"));
    kelotest::WriteFileText(P("x\\y/inner.txt"), "inner");

    auto readAll = [](const std::string& path) {
        HANDLE h = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return std::string("(not opened)");
        char buf[64] = {};
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
        CloseHandle(h);
        return std::string(buf, got);
    };
    EXPECT_EQ(readAll(LiteralPath(P("a\\b.txt"))), "real");
    EXPECT_EQ(readAll(P("a\\b.txt")), "decoy"); // Kelo's own Win32-style paths are still mapped
    EXPECT_EQ(Find(LiteralPath(P("x\\y") + "/*")),
              (std::vector<std::string>{".", "..", "inner.txt"}));
    EXPECT_EQ(GetFileAttributes(LiteralPath(P("x\\y")).c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// Entries that are not regular files show as devices and are never opened: opening a FIFO for
// reading would wait for a writer for ever. Links show as reparse points with their target's
// kind.
TEST_F(FileApiTest, FifosSocketsAndLinksInFoldersAndOpens) {
    kelotest::WriteFileText(P("file"), "x");
    fs::create_directory(P("dir"));
    kelotest::MakeFifo(P("fifo"));
    kelotest::MakeSocket(P("sock"));
    fs::create_symlink(P("file"), P("to-file"));
    fs::create_symlink(P("dir"), P("to-dir"));
    fs::create_symlink(P("nothing"), P("to-nothing"));
    struct Case {
        const char* name;
        DWORD attributes;
        bool opens;
    };
    // clang-format off
    const Case cases[] = {
        {"file",       FILE_ATTRIBUTE_NORMAL,                                true},
        {"dir",        FILE_ATTRIBUTE_DIRECTORY,                             false},
        {"fifo",       FILE_ATTRIBUTE_DEVICE,                                false},
        {"sock",       FILE_ATTRIBUTE_DEVICE,                                false},
        {"to-file",    FILE_ATTRIBUTE_REPARSE_POINT,                         true},
        {"to-dir",     FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {"to-nothing", FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        WIN32_FIND_DATA fd;
        HANDLE search = FindFirstFile(P(c.name).c_str(), &fd);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << c.name;
        FindClose(search);
        EXPECT_EQ(fd.dwFileAttributes, c.attributes) << c.name;
        EXPECT_EQ(GetFileAttributes(P(c.name).c_str()), c.attributes) << c.name;
        for (DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
            HANDLE h = Open(c.name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
            EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name << " access " << access;
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
    }
    // Nothing waits for a writer: the FIFO is still unopened by anyone.
    HANDLE fifo = Open("fifo", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(fifo, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// A folder opens for its identity only with FILE_FLAG_BACKUP_SEMANTICS; every path to it, a
// link included, gives the same volume serial number and file index.
TEST_F(FileApiTest, FolderIdentityThroughEveryPath) {
    fs::create_directories(P("dir/inner"));
    fs::create_directory(P("other"));
    fs::create_symlink(P("dir"), P("dir/inner/up"));
    auto identity = [&](const std::string& name) {
        HANDLE h = Open(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
        BY_HANDLE_FILE_INFORMATION info{};
        EXPECT_TRUE(GetFileInformationByHandle(h, &info)) << name;
        CloseHandle(h);
        EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY)) << name;
        return std::make_tuple(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    };
    EXPECT_EQ(identity("dir"), identity("dir/inner/up"));
    EXPECT_NE(identity("dir"), identity("other"));
    EXPECT_NE(identity("dir"), identity("dir/inner"));
    EXPECT_EQ(Open("dir", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, nullptr));
}

TEST_F(FileApiTest, CurrentAndFullPaths) {
    char saved[4096];
    ASSERT_GT(GetCurrentDirectory(sizeof(saved), saved), 0u);
    ASSERT_TRUE(SetCurrentDirectory(m_dir.Str().c_str()));
    char buf[4096];
    DWORD n = GetCurrentDirectory(sizeof(buf), buf);
    EXPECT_EQ(fs::path(buf), fs::canonical(m_dir.Path()));
    EXPECT_EQ(GetCurrentDirectory(3, buf), n + 1); // too small: the size needed

    LPSTR filePart = nullptr;
    n = GetFullPathName("x\\..\\y\\.\\file.txt", sizeof(buf), buf, &filePart);
    std::string expected = fs::canonical(m_dir.Path()).string() + "/y/file.txt";
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(n, expected.size());
    ASSERT_NE(filePart, nullptr);
    EXPECT_STREQ(filePart, "file.txt");
    GetFullPathName("/a/b/../../../c/", sizeof(buf), buf, &filePart);
    EXPECT_STREQ(buf, "/c/");
    EXPECT_EQ(filePart, nullptr);

    EXPECT_FALSE(SetCurrentDirectory(P("none").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(SetCurrentDirectory(saved));
}

TEST_F(FileApiTest, TemporaryFiles) {
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    setenv("TMPDIR", m_dir.Str().c_str(), 1);
    char path[MAX_PATH];
    DWORD n = GetTempPath(sizeof(path), path);
    EXPECT_EQ(std::string(path), m_dir.Str() + "/");
    EXPECT_EQ(GetTempPath(2, path), n + 1);
    setenv("TMPDIR", (m_dir.Str() + "/missing").c_str(), 1);
    GetTempPath(sizeof(path), path);
    EXPECT_STREQ(path, "/tmp/");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    char name[MAX_PATH];
    UINT first = GetTempFileName(m_dir.Str().c_str(), "KeloTmp", 0, name);
    ASSERT_NE(first, 0u);
    const std::regex randomName("Kel[0-9A-F]{12}\\.tmp");
    EXPECT_EQ(fs::path(name).parent_path(), m_dir.Path());
    EXPECT_TRUE(std::regex_match(fs::path(name).filename().string(), randomName)) << name;
    EXPECT_TRUE(fs::exists(name)); // created, as the system does
    char second[MAX_PATH];
    ASSERT_NE(GetTempFileName(m_dir.Str().c_str(), "Kel", 0, second), 0u);
    EXPECT_STRNE(name, second);

    EXPECT_EQ(GetTempFileName(m_dir.Str().c_str(), "ab", 0x1ABCD, name), 0xABCDu);
    EXPECT_EQ(std::string(name), m_dir.Str() + "/abABCD.tmp");
    EXPECT_FALSE(fs::exists(name)); // a given number only forms the name
    EXPECT_EQ(GetTempFileName(P("missing").c_str(), "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

// A temporary name's file is held while its name leads to it, and let go once it is deleted,
// renamed or loses its name on opening: the process keeps no descriptor of a file that is gone.
TEST_F(FileApiTest, ATemporaryFileIsHeldWhileItsNameLeadsToIt) {
    const auto descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    char deleted[MAX_PATH], moved[MAX_PATH], scratch[MAX_PATH];
    // A file made and deleted first lets go of what earlier tests' folders took with them.
    ASSERT_NE(GetTempFileName(m_dir.Str().c_str(), "KEL", 0, deleted), 0u);
    ASSERT_TRUE(DeleteFile(deleted));
    const auto before = descriptors();
    ASSERT_NE(GetTempFileName(m_dir.Str().c_str(), "KEL", 0, deleted), 0u);
    ASSERT_NE(GetTempFileName(m_dir.Str().c_str(), "KEL", 0, moved), 0u);
    ASSERT_NE(GetTempFileName(m_dir.Str().c_str(), "iso", 0, scratch), 0u);
    EXPECT_EQ(descriptors(), before + 3);
    // Another opening cannot take the file for itself while it is held.
    const int probe = ::open(deleted, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);

    ASSERT_TRUE(DeleteFile(deleted));
    ASSERT_TRUE(MoveFileEx(moved, P("kept.txt").c_str(), 0));
    HANDLE h = CreateFile(scratch, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(descriptors(), before + 1); // the scratch file's own handle
    CloseHandle(h);
    EXPECT_EQ(descriptors(), before);
}

// Temporary files hold copies of the user's data, often in a shared folder: however open the
// process's umask, they are made for their owner alone and never through a link that someone
// else left where the file is to be.
TEST_F(FileApiTest, TemporaryFilesAreTheOwnersAlone) {
    const mode_t savedMask = umask(0);
    char name[MAX_PATH];
    const bool made = GetTempFileName(m_dir.Str().c_str(), "KEL", 0, name) != 0;
    HANDLE scratch = Open("scratch.tmp", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY);
    HANDLE plain = Open("plain.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    umask(savedMask);
    ASSERT_TRUE(made);
    ASSERT_NE(scratch, INVALID_HANDLE_VALUE);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    CloseHandle(scratch);
    CloseHandle(plain);
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions(); };
    EXPECT_EQ(mode(name), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(P("scratch.tmp")), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(P("plain.txt")) & fs::perms::others_read, fs::perms::others_read);

    // A link planted at the name is not followed: its target keeps its contents.
    kelotest::WriteFileText(P("victim.txt"), "keep me");
    fs::create_symlink(P("victim.txt"), P("planted.tmp"));
    for (DWORD disposition : {CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING, TRUNCATE_EXISTING}) {
        HANDLE h = Open("planted.tmp", GENERIC_READ | GENERIC_WRITE, 0, disposition,
                        FILE_ATTRIBUTE_TEMPORARY);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << disposition;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    EXPECT_EQ(kelotest::ReadFileText(P("victim.txt")), "keep me");
}

} // namespace
