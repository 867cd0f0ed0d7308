#include "base/WinPFileError.h"
#include "Kelo/foundation/NTPartReadFileError.h"
#include "platform/win32/Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SystemCodeErrorTest : public ::testing::Test {
protected:
    void TearDown() override {
        CKeloError::ClearErrors();
        SetMsgFileName(nullptr);
    }
    static std::string Line(const CKeloError& e, int line, int size = 256) {
        std::string buf(static_cast<size_t>(size), '\x7f');
        int length = e.GetDescriptionLine(line, buf.data(), size);
        std::string text(buf.c_str());
        EXPECT_EQ(length, static_cast<int>(text.size()));
        return text;
    }
    static std::string SystemText(int code) {
        char buf[256] = "";
        FormatSystemMessage(static_cast<DWORD>(code), buf, sizeof buf);
        std::string text(buf);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
};

constexpr int kCodeWithoutText = 0x7ffffff0;

TEST_F(SystemCodeErrorTest, WinPFileErrorLines) {
    SetMsgFileName(KELO_TEST_DATA "/messages.ini");
    ASSERT_NE(SystemText(2), "");
    ASSERT_EQ(SystemText(kCodeWithoutText), "");
    struct Case {
        int code;
        std::string line0;
    };
    const Case cases[] = {
        {5, "Access to the file was refused"}, // the message file first
        {2, SystemText(2)},                    // then the system's text, without its line break
        {kCodeWithoutText, "Unknown PFile error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto* e = new CWinPFileError("winpfile.cpp", 89, c.code, "/data/track01.wav");
        EXPECT_STREQ(e->GetTypeName(), "WINPFILE");
        EXPECT_EQ(Line(*e, 0), c.line0);
        EXPECT_EQ(Line(*e, 1), "/data/track01.wav");
        EXPECT_EQ(Line(*e, 2), "");
        EXPECT_EQ(e->Fatal(), 1);
        EXPECT_EQ(e->GetErrorIcon(), 30);
        char buf[8];
        EXPECT_EQ(e->GetDescriptionLine(0, 1, buf, sizeof buf), 7); // the four-argument form
    }
    // A path in its literal form is shown as the user knows it.
    CWinPFileError literal("winpfile.cpp", 144, 112, "\\\\?\\/tmp/out/image.kdg");
    EXPECT_EQ(Line(literal, 1), "/tmp/out/image.kdg");
    CWinPFileError noPath("winpfile.cpp", 89, 2, nullptr);
    EXPECT_EQ(Line(noPath, 1), "");
    EXPECT_EQ(Line(noPath, 0, 8), SystemText(2).substr(0, 7));
    CWinPFileError unknown("winpfile.cpp", 89, kCodeWithoutText, nullptr);
    EXPECT_EQ(Line(unknown, 0, 6), "Unkno");
}

TEST_F(SystemCodeErrorTest, NTPartReadFileErrorLines) {
    SetMsgFileName(KELO_TEST_DATA "/messages.ini");
    CNTPartReadFileError fromFile("NTPartitionReadFile.cpp", 1, 2);
    CNTPartReadFileError fromSystem("NTPartitionReadFile.cpp", 1, 5);
    CNTPartReadFileError unknown("NTPartitionReadFile.cpp", 1, kCodeWithoutText);
    EXPECT_STREQ(fromFile.GetTypeName(), "NTPARTREADFILE");
    EXPECT_EQ(Line(fromFile, 0), "No such partition");
    EXPECT_EQ(Line(fromSystem, 0), SystemText(5));
    EXPECT_EQ(Line(unknown, 0), "Unknown NTPartitionReadFile error");
    EXPECT_EQ(Line(fromFile, 1), "");
    EXPECT_EQ(fromFile.Fatal(), 1);
    EXPECT_EQ(fromFile.GetErrorIcon(), 30);
}

} // namespace
