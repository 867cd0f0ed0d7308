#include "base/WinPFile.h"

#include "base/WinPFileError.h"
#include "platform/win32/Errors.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

class WinPFileTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }

    std::string Path(const char* name) const { return (m_dir / name).string(); }

    void MakeFile(const char* name, const std::string& text) const {
        kelotest::WriteFileText(m_dir / name, text);
    }

    static std::string ReadAll(PFile& f, unsigned len = 64) {
        std::string buf(len, '\0');
        unsigned read = 0;
        EXPECT_EQ(f.Read(buf.data(), len, &read), 0);
        buf.resize(read);
        return buf;
    }

    static std::string Line(const CKeloError& e, int line) {
        char buf[300];
        e.GetDescriptionLine(line, buf, sizeof buf);
        return buf;
    }

    kelotest::TempDir m_dir;
};

TEST_F(WinPFileTest, MissingFileGivesCodeTwoAndARecordNamingThePath) {
    const std::string path = Path("missing.bin");
    WinPFile f(path.c_str(), kPFileRead);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetError(), 2);
    ASSERT_EQ(CKeloError::GetErrorCount(), 1u);
    const CKeloError* record = CKeloError::GetLast();
    EXPECT_STREQ(record->GetTypeName(), "WINPFILE");
    EXPECT_EQ(record->GetError(), 2);
    EXPECT_STREQ(record->GetErrorFile(), "winpfile.cpp");
    EXPECT_EQ(record->GetLine(), 89);
    EXPECT_EQ(Line(*record, 1), path);

    // The object stays usable: once the file exists the next Read opens it.
    MakeFile("missing.bin", "now here");
    EXPECT_EQ(ReadAll(f), "now here");
    EXPECT_EQ(f.GetError(), 0);
}

TEST_F(WinPFileTest, WriteThenReadBack) {
    const std::string path = Path("data.bin");
    {
        WinPFile out(path.c_str(), kPFileWrite);
        ASSERT_EQ(out.GetError(), 0);
        unsigned written = 0;
        EXPECT_EQ(out.Write("0123456789", 10, &written), 0);
        EXPECT_EQ(written, 10u);
        int size = 0;
        EXPECT_EQ(out.GetSize(&size), 0);
        EXPECT_EQ(size, 10);
    }
    WinPFile in(path.c_str(), kPFileRead);
    EXPECT_EQ(ReadAll(in, 4), "0123");
    int position = 0;
    EXPECT_EQ(in.GetPosition(&position), 0);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(ReadAll(in), "456789");
    EXPECT_EQ(ReadAll(in), ""); // end of file: no error, nothing read
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u);

    char buf[4];
    unsigned read = 0;
    EXPECT_EQ(in.Read(nullptr, 4, &read), -1);
    EXPECT_EQ(in.Read(buf, 4, nullptr), -1);
}

TEST_F(WinPFileTest, SeekOrigins) {
    MakeFile("ten.bin", "0123456789");
    struct Case {
        int origin;
        int offset;
        int result;
        int position;
    };
    const Case cases[] = {
        {0, 8, 0, 3},                // no move
        {1, 6, 0, 6},                // from the start
        {2, -2, 0, 8},               // from the end
        {3, 4, 0, 7},                // from the current position
        {3, -3, 0, 0}, {7, 1, 1, 3}, // unknown origin: 1, no move
        {-1, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << " offset " << c.offset);
        WinPFile f(Path("ten.bin").c_str(), kPFileRead);
        ASSERT_EQ(f.Seek(1, 3), 0);
        EXPECT_EQ(f.Seek(c.origin, c.offset), c.result);
        int position = -1;
        EXPECT_EQ(f.GetPosition(&position), 0);
        EXPECT_EQ(position, c.position);
    }
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u);

    WinPFile f(Path("ten.bin").c_str(), kPFileRead);
    EXPECT_NE(f.Seek(1, -5), 0); // before the start
    EXPECT_EQ(CKeloError::GetLast()->GetLine(), 222);
}

TEST_F(WinPFileTest, CloseThenReopen) {
    MakeFile("a.bin", "abcdef");
    WinPFile reader(Path("a.bin").c_str(), kPFileRead);
    EXPECT_EQ(ReadAll(reader, 3), "abc");
    EXPECT_EQ(reader.Close(), 0);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Close(), 0);         // closing a closed file
    EXPECT_EQ(ReadAll(reader, 3), "abc"); // reopened at its start
    reader.Close();                       // a writer shares the file with no one

    WinPFile writer(Path("a.bin").c_str(), kPFileWrite); // always create: emptied
    EXPECT_EQ(fs::file_size(m_dir / "a.bin"), 0u);
    unsigned written = 0;
    writer.Write("xyz", 3, &written);
    writer.Close();
    EXPECT_EQ(writer.Write("12", 2, &written), 0); // reopened with always create
    writer.Close();
    EXPECT_EQ(kelotest::ReadFileText(m_dir / "a.bin"), "12");
}

TEST_F(WinPFileTest, ReadWriteModeCreatesAndUpdates) {
    WinPFile f(Path("update.bin").c_str(), kPFileReadWrite);
    ASSERT_EQ(f.GetError(), 0);
    unsigned written = 0;
    EXPECT_EQ(f.Write("0123456789", 10, &written), 0);
    EXPECT_EQ(f.Seek(1, 4), 0);
    EXPECT_EQ(f.SetEndOfFile(), 0);
    int size = 0;
    EXPECT_EQ(f.GetSize(&size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(f.Seek(1, 0), 0);
    EXPECT_EQ(ReadAll(f), "0123");
    f.Close();

    WinPFile again(Path("update.bin").c_str(), kPFileReadWrite); // existing: not emptied
    EXPECT_EQ(ReadAll(again), "0123");
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
}

TEST_F(WinPFileTest, UnknownModeIsRefusedWithCodeFive) {
    MakeFile("a.bin", "abc");
    WinPFile f(Path("a.bin").c_str(), 9);
    EXPECT_EQ(f.GetError(), 5);
    EXPECT_FALSE(f.IsOpen());
    ASSERT_EQ(CKeloError::GetErrorCount(), 1u);
    EXPECT_EQ(CKeloError::GetLast()->GetError(), 5);
    EXPECT_EQ(CKeloError::GetLast()->GetLine(), 89);
}

TEST_F(WinPFileTest, DeleteRemovesTheFileAndReportsAMissingOne) {
    MakeFile("a.bin", "abc");
    WinPFile f(Path("a.bin").c_str(), kPFileRead);
    EXPECT_EQ(f.Delete(), 0);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(fs::exists(m_dir / "a.bin"));
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
    EXPECT_EQ(f.Delete(), 2);
    EXPECT_EQ(CKeloError::GetLast()->GetLine(), 331);
}

TEST_F(WinPFileTest, CloneOpensTheSamePathInTheSameMode) {
    MakeFile("a.bin", "abcdef");
    WinPFile f(Path("a.bin").c_str(), kPFileRead);
    ReadAll(f, 2);
    std::unique_ptr<PFile> copy(f.Clone());
    ASSERT_NE(copy, nullptr);
    auto* winCopy = dynamic_cast<WinPFile*>(copy.get());
    ASSERT_NE(winCopy, nullptr);
    EXPECT_EQ(winCopy->GetMode(), kPFileRead);
    EXPECT_EQ(ReadAll(*copy), "abcdef");
}

// A path longer than the MAX_PATH buffer that callers hand to GetName used to be copied whole,
// past the end of the caller's buffer; the name is now cut to fit.
TEST_F(WinPFileTest, GetNameStaysInsideAMaxPathBuffer) {
    std::string longPath = m_dir.Str() + "/" + std::string(300, 'n');
    WinPFile f(longPath.c_str(), 3);
    CKeloError::ClearErrors();
    auto buf = std::make_unique<char[]>(MAX_PATH);
    EXPECT_EQ(f.GetName(buf.get()), buf.get());
    EXPECT_EQ(std::string(buf.get()), longPath.substr(0, MAX_PATH - 1));
    EXPECT_EQ(f.GetName(nullptr), nullptr);

    const std::string path = Path("short.bin");
    WinPFile shortName(path.c_str(), kPFileRead);
    char name[MAX_PATH];
    EXPECT_STREQ(shortName.GetName(name), path.c_str());
}

// A size is answered only when an int holds it. Cut to an int, the size of a file of 4.5 GB came
// back as 205 MB (an audio file of seven hours was written as a track of 19 minutes) and that of
// a file of 2.5 GB as a negative number. The files are sparse: they take no room on the disk.
TEST_F(WinPFileTest, ASizeAnIntCannotHoldIsRefused) {
    struct Case {
        std::uintmax_t bytes;
        bool answered;
    };
    const Case cases[] = {
        {std::uintmax_t(INT_MAX), true},
        {std::uintmax_t(INT_MAX) + 1, false},
        {4500000044u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CKeloError::ClearErrors();
        const std::string path = Path("sparse.bin");
        { std::ofstream made(path, std::ios::binary); }
        fs::resize_file(path, c.bytes);
        WinPFile f(path.c_str(), kPFileRead);
        ASSERT_EQ(f.GetError(), 0);
        int size = 0;
        if (c.answered) {
            EXPECT_EQ(f.GetSize(&size), 0);
            EXPECT_EQ(size, INT_MAX);
            EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
            continue;
        }
        EXPECT_EQ(f.GetSize(&size), ERROR_FILE_TOO_LARGE);
        EXPECT_EQ(f.GetError(), ERROR_FILE_TOO_LARGE);
        ASSERT_EQ(CKeloError::GetErrorCount(), 1u);
        EXPECT_EQ(Line(*CKeloError::GetLast(), 0), "The file is too large for this operation.");
        EXPECT_EQ(Line(*CKeloError::GetLast(), 1), path);
    }
}

} // namespace
