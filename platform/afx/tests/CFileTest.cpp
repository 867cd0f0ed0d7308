#include "platform/afx/CFile.h"
#include "platform/afx/CException.h"
#include "platform/afx/CMemFile.h"
#include "platform/afx/CTime.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include <sys/stat.h>

namespace {

TEST(CFileTest, WriteSeekReadAndStatus) {
    kelotest::TempDir dir;
    std::string path = (dir / "data.bin").string();
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_EQ(f.Seek(-5, CFile::end), 6);
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
        EXPECT_STREQ(buf, "world");
        f.SetLength(5);
        EXPECT_EQ(f.SeekToEnd(), 5u);
        EXPECT_EQ(f.GetFileName(), "data.bin");
        EXPECT_EQ(f.GetFileTitle(), "data");
        EXPECT_EQ(f.GetFilePath(), path.c_str());
        f.Close();
    }
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_GT(status.m_mtime.GetTime(), 0);

    // modeNoTruncate keeps the contents.
    CFile again;
    ASSERT_TRUE(
        again.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead));
    EXPECT_EQ(again.GetLength(), 5u);
    again.Close();

    std::string moved = (dir / "moved.bin").string();
    CFile::Rename(path.c_str(), moved.c_str());
    EXPECT_FALSE(CFile::GetStatus(path.c_str(), status));
    CFile::Remove(moved.c_str());
    EXPECT_FALSE(CFile::GetStatus(moved.c_str(), status));
}

// Positions and sizes are 32-bit: a file past 2 GB must neither show a negative size nor seek
// to a position that wrapped around.
TEST(CFileTest, FilesPastTwoGigabytesAreHeldAtTheLargestSize) {
    kelotest::TempDir dir;
    const std::string path = (dir / "big.bin").string();
    kelotest::WriteFileText(path, "");
    std::filesystem::resize_file(path, 3ull << 30); // sparse: no room taken
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, std::numeric_limits<LONG>::max());

    CFile f(path.c_str(), CFile::modeRead);
    int cause = -1;
    try {
        f.Seek(0, CFile::end);
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::badSeek);
}

TEST(CFileTest, OpenFailuresCarryCauseAndWin32Code) {
    kelotest::TempDir dir;
    struct Case {
        std::string path;
        UINT flags;
        int cause;
        LONG osError;
    } cases[] = {
        {(dir / "missing").string(), CFile::modeRead, CFileException::fileNotFound, 2},
        {(dir / "no/such/folder/x").string(), CFile::modeCreate | CFile::modeWrite,
         CFileException::fileNotFound, 2},
        // A folder is not a file here either.
        {dir.Str(), CFile::modeRead, CFileException::accessDenied, 5},
        // A FIFO named like a compilation, with no writer: opening it waited for ever.
        {(dir / "fifo.kdi").string(), CFile::modeRead, CFileException::accessDenied, 5},
        {(dir / "fifo.kdi").string(), CFile::modeReadWrite, CFileException::accessDenied, 5},
    };
    ASSERT_EQ(mkfifo((dir / "fifo.kdi").c_str(), 0600), 0);
    for (const Case& c : cases) {
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &e)) << c.path;
        EXPECT_EQ(e.m_cause, c.cause) << c.path;
        EXPECT_EQ(e.m_lOsError, c.osError) << c.path;
        EXPECT_EQ(e.m_strFileName, c.path.c_str());
        char message[256];
        EXPECT_TRUE(e.GetErrorMessage(message, sizeof message));
        EXPECT_NE(std::strstr(message, c.path.c_str()), nullptr) << message;
    }
}

TEST(CFileTest, ConstructorAndStaticsThrowFileExceptions) {
    kelotest::TempDir dir;
    std::string missing = (dir / "missing").string();
    int cause = -1;
    try {
        CFile f(missing.c_str(), CFile::modeRead);
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);

    // The class library's macros delete the exception when the handler ends (ASan would see a
    // leak otherwise) and pass it on with THROW_LAST.
    bool caught = false;
    bool rethrown = false;
    try {
        TRY {
            CFile::Remove(missing.c_str());
        }
        CATCH(CFileException, e) {
            caught = e->m_cause == CFileException::fileNotFound && e->m_lOsError == 2;
            THROW_LAST();
        }
        END_CATCH
    } catch (CException* e) {
        rethrown = e->IsKindOf(RUNTIME_CLASS(CFileException));
        e->Delete();
    }
    EXPECT_TRUE(caught);
    EXPECT_TRUE(rethrown);

    TRY {
        AfxThrowMemoryException(); // a static exception: Delete leaves it alone
    }
    CATCH_ALL(e) {
        caught = e->IsKindOf(RUNTIME_CLASS(CMemoryException));
    }
    END_CATCH_ALL
    EXPECT_TRUE(caught);
}

TEST(CFileTest, ErrnoMapsToWin32Codes) {
    struct Case {
        int err;
        LONG osError;
        int cause;
    } cases[] = {
        {ENOENT, 2, CFileException::fileNotFound}, {EACCES, 5, CFileException::accessDenied},
        {ENOSPC, 112, CFileException::diskFull},   {EMFILE, 4, CFileException::tooManyOpenFiles},
        {ENOTDIR, 3, CFileException::badPath},     {EIO, 1117, CFileException::hardIO},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFileException::ErrnoToOsError(c.err), c.osError) << c.err;
        EXPECT_EQ(CFileException::ErrnoToException(c.err), c.cause) << c.err;
        EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause) << c.err;
    }
}

TEST(CMemFileTest, GrowsAndDetaches) {
    CMemFile f(16);
    for (int i = 0; i < 100; ++i)
        f.Write("abcdefghij", 10);
    EXPECT_EQ(f.GetLength(), 1000u);
    f.Seek(1010, CFile::begin); // a gap is zero-filled by the next write
    f.Write("z", 1);
    EXPECT_EQ(f.GetLength(), 1011u);
    EXPECT_EQ(f.GetBufferPtr()[1005], 0);
    f.SeekToBegin();
    char buf[5] = {};
    EXPECT_EQ(f.Read(buf, 4), 4u);
    EXPECT_STREQ(buf, "abcd");
    BYTE* p = f.Detach();
    EXPECT_EQ(f.GetLength(), 0u);
    std::free(p);

    bool thrown = false;
    try {
        f.Seek(-1, CFile::begin);
    } catch (CFileException* e) {
        thrown = e->m_cause == CFileException::badSeek;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(CMemFileTest, AttachedBufferIsNeverWrittenPastItsEnd) {
    BYTE outside[12] = {};
    std::memset(outside, 0xAA, sizeof outside);
    BYTE* buffer = outside + 2; // 8 bytes of buffer between guard bytes
    {
        CMemFile fixed(buffer, 8); // cannot grow
        fixed.Write("12345678", 8);
        bool thrown = false;
        try {
            fixed.Write("9", 1);
        } catch (CMemoryException* e) {
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown);
    }
    {
        CMemFile growing(buffer, 8, 64); // grows into memory of its own
        growing.SeekToEnd();
        growing.Write("abcdefgh", 8);
        EXPECT_EQ(growing.GetLength(), 16u);
        EXPECT_EQ(std::memcmp(growing.GetBufferPtr(), "12345678abcdefgh", 16), 0);
    }
    EXPECT_EQ(outside[0], 0xAA);
    EXPECT_EQ(outside[1], 0xAA);
    EXPECT_EQ(outside[10], 0xAA);
    EXPECT_EQ(outside[11], 0xAA);
}

TEST(CTimeTest, FieldsFormatAndArithmetic) {
    CTime t(1998, 3, 14, 15, 9, 26);
    EXPECT_EQ(t.GetYear(), 1998);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 14);
    EXPECT_EQ(t.GetHour(), 15);
    EXPECT_EQ(t.GetMinute(), 9);
    EXPECT_EQ(t.GetSecond(), 26);
    EXPECT_EQ(t.GetDayOfWeek(), 7); // a Saturday
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "1998-03-14 15:09:26");
    EXPECT_EQ(CTime(0).FormatGmt("%Y%m%d"), "19700101");

    CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.Format("%D days %H:%M:%S"), "1 days 02:03:04");
    CTime later = t + span;
    EXPECT_EQ((later - t).GetTotalSeconds(), 93784);
    EXPECT_TRUE(later > t);
    EXPECT_GE(CTime::GetCurrentTime().GetYear(), 2024);

    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 1998);
    EXPECT_EQ(st.wDayOfWeek, 6);
    EXPECT_EQ(CTime(st), t);
    EXPECT_EQ(CTime(FileTimeFromUnixTime(t.GetTime())), t);
}

} // namespace
