// The transfer's error records: texts, the file record's lines and the records the transfer
// object appends.
#include "DataPump/TransferError.h"
#include "base/WinPFileError.h"
#include "errlist/KeloError.h"
#include "interfaces/Transfer.h"
#include "platform/win32/Errors.h"
#include "testing/TestSupport.h"
#include "testing/TransferDoubles.h"

#include <gtest/gtest.h>

#include <string>

using namespace pumptest;

namespace {

// The buffer starts out empty, so a line the record does not write comes back as an empty string,
// which the tests take to mean that there is no such line. A detail of 0 asks for the summary
// form.
std::string Line(const CKeloError& e, int line, int detail = 1) {
    char buf[512] = "";
    e.GetDescriptionLine(line, detail, buf, sizeof buf);
    return buf;
}

// The message file name and the error list outlive a single test, so both are reset before and
// after each one. Otherwise a leftover record could silence or precede the records of the next
// test.
class TransferErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMsgFileName(nullptr);
        ERRClearErrors();
    }
    void TearDown() override {
        // The temporary directory of the message file test is already gone at this point, so the
        // name must not stay set for later tests.
        SetMsgFileName(nullptr);
        ERRClearErrors();
    }
};

} // namespace

TEST_F(TransferErrorTest, TextsOfTheCodes) {
    struct Case {
        int code;
        const char* text;
    };
    // A code without a text of its own shows its number in front of a general text, as -13 does.
    const Case cases[] = {{0, "No Error"},
                          {1, "User aborted"},
                          {-7, "Error opening cache file"},
                          {-20, "Could not perform Write"},
                          {-25, "Error reading Data"},
                          {-13, "-13 Unknown error"},
                          {-30, "-30 Unknown error"}};
    for (const Case& c : cases) {
        CTransferError* e = new CTransferError(__FILE__, __LINE__, c.code);
        EXPECT_STREQ(e->GetTypeName(), "TRANSFER");
        EXPECT_EQ(Line(*e, 0), c.text);
        EXPECT_EQ(Line(*e, 1), "");
        // Zero is the one code here that is not fatal; an abort by the user, code 1, counts as
        // fatal too.
        EXPECT_EQ(e->Fatal(), c.code != 0 ? 1 : 0);
    }
}

TEST_F(TransferErrorTest, MessageFileTakesPrecedence) {
    kelotest::TempDir dir;
    // The section is the record's type name and the key is its code. Code -9 has no entry in the
    // file, so the second record falls back to the built-in text.
    kelotest::WriteFileText(dir / "msg.ini", "[TRANSFER]\n-7=Cache file could not be opened\n");
    SetMsgFileName((dir / "msg.ini").c_str());
    CTransferError* e = new CTransferError(__FILE__, __LINE__, -7);
    EXPECT_EQ(Line(*e, 0), "Cache file could not be opened");
    CTransferError* other = new CTransferError(__FILE__, __LINE__, -9);
    EXPECT_EQ(Line(*other, 0), "Error: no driver");
}

TEST_F(TransferErrorTest, FileRecordCarriesSystemTextAndName) {
    CTransferFileError* e = new CTransferFileError(__FILE__, __LINE__, -14, 112, kCacheFileName);
    char expected[400] = "";
    ASSERT_GT(FormatSystemMessage(112, expected, sizeof expected), 0u);
    std::string text = expected;
    // System messages may end in a line break, which the record's line does not carry.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    EXPECT_EQ(Line(*e, 0), text);
    EXPECT_EQ(Line(*e, 1), "<CACHE>");
    EXPECT_EQ(Line(*e, 2), "");
    EXPECT_EQ(e->GetErrorIcon(), 30);

    // Without a system error the code's own text stands on line 0.
    CTransferFileError* open = new CTransferFileError(__FILE__, __LINE__, 2, 0, "/x/a.txt");
    EXPECT_EQ(Line(*open, 0), "Error opening file");
    EXPECT_EQ(Line(*open, 1), "/x/a.txt");
    // A name read from the file system is shown without its literal prefix, and byte for byte:
    // a backslash in it is part of the name.
    CTransferFileError* read =
        new CTransferFileError(__FILE__, __LINE__, 2, 0, "\\\\?\\/x/b\\c.txt");
    EXPECT_EQ(Line(*read, 1), "/x/b\\c.txt");
}

TEST_F(TransferErrorTest, FileRecordAfterFileLayerRecordOfSameErrorIsQuietInSummary) {
    // The record joins the error list as it is constructed, so the unused result still affects the
    // record made next. Both carry system error 5, so the second is empty in the summary but keeps
    // its text in the detailed form.
    new CWinPFileError(__FILE__, __LINE__, 5, "/x/locked.txt");
    CTransferFileError* same = new CTransferFileError(__FILE__, __LINE__, 2, 5, "/x/locked.txt");
    EXPECT_EQ(Line(*same, 0, 0), "");
    EXPECT_NE(Line(*same, 0, 1), "");

    new CWinPFileError(__FILE__, __LINE__, 5, "/x/locked.txt");
    // System error 2 after 5 is a different failure, so this record speaks in the summary as well.
    CTransferFileError* other = new CTransferFileError(__FILE__, __LINE__, 2, 2, "/x/gone.txt");
    EXPECT_NE(Line(*other, 0, 0), "");
}

TEST_F(TransferErrorTest, IsoTransferDoesNotRepeatTheNewestCode) {
    RecordingDriver driver;
    CTransfer* transfer = OpenTransfer(&driver, kTransferInterfaceVersion);
    ASSERT_NE(transfer, nullptr);
    transfer->ReportError("gen.cpp", 10, -20);
    transfer->ReportError("gen.cpp", 11, -20);
    // The second report of -20 adds nothing because that code is already the newest. Below, -19 is
    // appended and code 0 leaves the list as it is.
    EXPECT_EQ(ErrorCodes(), std::vector<int>{-20});
    transfer->ReportError("gen.cpp", 12, -19);
    transfer->RecordError("gen.cpp", 13, 0);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{-20, -19}));
    // The records carry the transfer's own source, not the caller's.
    EXPECT_STREQ(CKeloError::GetLast()->GetErrorFile(), "Isotrf.cpp");
    CloseTransfer(transfer);
}

TEST_F(TransferErrorTest, OpenTransferChecksVersionAndDriver) {
    RecordingDriver driver;
    EXPECT_EQ(OpenTransfer(&driver, 0x20005), nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_WRONG_VERSION});
    // ErrorCodes returns the whole list, so the version record has to go before the driver check
    // is compared.
    ERRClearErrors();
    EXPECT_EQ(OpenTransfer(nullptr, kTransferInterfaceVersion), nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_NO_DRIVER});
    // Closing a null transfer is allowed, so a teardown can run after a failed open.
    CloseTransfer(nullptr);
}
