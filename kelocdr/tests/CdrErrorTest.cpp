// The recorder error records: the text, fatal flag and icon of every kind of code, and the sense
// records of a model family, read from their section of the message file.
#include "kelocdr/CdrError.h"
#include "errlist/KeloError.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Line(const CKeloError& error, int line) {
    char buf[300] = "x";
    error.GetDescriptionLine(line, buf, sizeof(buf));
    return buf;
}

class CdrErrorTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override {
        SetMsgFileName(nullptr);
        CKeloError::ClearErrors();
    }
};

struct Row {
    int code;
    const char* text;
    int fatal;
    int icon;
};

TEST_F(CdrErrorTest, CodesReadWithTheirTableRow) {
    const Row rows[] = {
        {-2, "Bad DLL version", 1, 32513},
        {-3, "Recorder function not implemented", 1, 245},
        {-14, "Capability read only", 0, 245},
        {-15, "Capability unknown", 0, 245},
        {-201, "Invalid writestate", 1, 245},
        {-1000, "SCSI error", 1, 245},
        {-1002, "PCA area full", 1, 245}, // stands out of order, near the end
        {-1013, "Buffer underrun", 1, 245},
        {-1014, "Calibration area allmost full", 0, 245},
        {-1046, "This is not a CD-Recordable", 0, 245},
        {-1105, "Power calibration error", 1, 245},
        {-1106, "Power calibration error", 1, 245},
        {-1138, "Writing leadin or leadout in progress", 1, 245},
        {-599, "May be an SCSI-Error occured", 0, 245},
        {-1, "Unspecified Recorder Error", 1, 32513},
        {-1102, "Unspecified Recorder Error", 1, 32513}, // no row
        {-1109, "Unspecified Recorder Error", 1, 32513},
        {-1169, "Unspecified Recorder Error", 1, 32513},
    };
    for (const Row& row : rows) {
        CCdrError error("test.cpp", 7, row.code);
        EXPECT_STREQ(error.GetTypeName(), "CDR");
        EXPECT_EQ(Line(error, 0), row.text) << row.code;
        EXPECT_EQ(error.Fatal(), row.fatal) << row.code;
        EXPECT_EQ(error.GetErrorIcon(), row.icon) << row.code;
        EXPECT_EQ(Line(error, 1), "") << row.code;
    }
}

TEST_F(CdrErrorTest, SenseRecordsReadFromTheirModelSection) {
    kelotest::TempDir dir;
    kelotest::WriteFileText(dir / "msg.ini", "[stdrec]\n2400=Invalid field in the command block\n"
                                             "[CDR]\n-1066=Field error from the file\n");
    SetMsgFileName((dir / "msg.ini").c_str());

    CCdrSenseError known("test.cpp", 1, 0x2400, "stdrec");
    EXPECT_STREQ(known.GetTypeName(), "stdrec");
    EXPECT_EQ(known.GetError(), 0x2400);
    EXPECT_EQ(Line(known, 0), "Invalid field in the command block");
    EXPECT_EQ(Line(known, 1), "");

    // Without a text of its own a sense record reads as row 0.
    CCdrSenseError unknown("test.cpp", 2, 0x6481, "stdrec");
    EXPECT_EQ(Line(unknown, 0), "Unspecified Recorder Error");
    EXPECT_EQ(unknown.Fatal(), 1);
    EXPECT_EQ(unknown.GetErrorIcon(), 32513);

    // A sense the driver mapped to a code of the table reads as that code: "no disc", not an
    // unspecified error; the model's own text still comes first.
    CCdrSenseError noDisc("test.cpp", 5, 0x3A00, "stdrec", -1080);
    EXPECT_EQ(Line(noDisc, 0), "Medium not present");
    EXPECT_EQ(noDisc.GetError(), 0x3A00);
    EXPECT_EQ(noDisc.GetErrorIcon(), 245);
    CCdrSenseError explained("test.cpp", 6, 0x2400, "stdrec", -1066);
    EXPECT_EQ(Line(explained, 0), "Invalid field in the command block");

    // An ordinary record takes its text from the file first, then from the table.
    CCdrError fromFile("test.cpp", 3, -1066);
    EXPECT_EQ(Line(fromFile, 0), "Field error from the file");
    CCdrError fromTable("test.cpp", 4, -1064);
    EXPECT_EQ(Line(fromTable, 0), "Invalid block address");
}

} // namespace
