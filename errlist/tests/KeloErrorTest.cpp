#include "errlist/KeloError.h"
#include "errlist/tests/ErrorListFixture.h"
#include "testing/TestSupport.h"

#include <ctime>
#include <string>
#include <vector>

namespace {

std::vector<int> Codes() {
    std::vector<int> codes;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        codes.push_back(e->GetError());
    return codes;
}

TEST_F(ErrorListTest, RecordsLinkInOrderAndNumberFromTheNewest) {
    AddRecords(3);
    EXPECT_EQ(Codes(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CKeloError::GetLast()->GetPrevious()->GetError(), 2);
    EXPECT_EQ(CKeloError::GetLast()->GetNumber(), 1);
    EXPECT_EQ(CKeloError::GetFirst()->GetNumber(), 3);
    EXPECT_EQ(ERRGetErrorCount(), 3u);
    EXPECT_EQ(CKeloError::GetDirtyBit(), 1);

    CKeloError::ClearDirtyBit();
    delete CKeloError::GetFirst()->GetNext(); // a record unlinks itself
    EXPECT_EQ(Codes(), (std::vector<int>{1, 3}));
    EXPECT_EQ(CKeloError::GetDirtyBit(), 1);

    ERRClearErrors();
    EXPECT_EQ(ERRGetErrorCount(), 0u);
    EXPECT_EQ(CKeloError::GetFirst(), nullptr);
    EXPECT_EQ(CKeloError::GetLast(), nullptr);
}

TEST_F(ErrorListTest, TheRecordOverTheLimitTrimsTheOldest) {
    AddRecords(201);
    EXPECT_EQ(CKeloError::GetErrorCount(), 200u);
    EXPECT_EQ(CKeloError::GetFirst()->GetError(), 2);
    EXPECT_EQ(CKeloError::GetFirst()->GetPrevious(), nullptr);
    EXPECT_EQ(CKeloError::GetLast()->GetError(), 201);
    EXPECT_EQ(CKeloError::GetFirst()->GetNumber(), 200);
}

TEST_F(ErrorListTest, SetMaxErrorsTrimsTheNewest) {
    AddRecords(5);
    CKeloError::SetMaxErrors(0);
    EXPECT_EQ(Codes(), (std::vector<int>{1, 2, 3, 4, 5}));
    CKeloError::SetMaxErrors(3);
    EXPECT_EQ(Codes(), (std::vector<int>{1, 2, 3}));
    new CTestError("test.cpp", 1, 6); // the limit now trims the oldest
    EXPECT_EQ(Codes(), (std::vector<int>{2, 3, 6}));
}

TEST_F(ErrorListTest, RollbackToAMark) {
    struct Case {
        const char* name;
        int markIndex; // -1: null mark (the list was empty when it was taken)
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"newest deletes nothing", 3, {1, 2, 3, 4}},
        {"middle deletes the newer", 1, {1, 2}},
        {"oldest keeps only itself", 0, {1}},
        {"null mark empties the list", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKeloError::ClearErrors();
        AddRecords(4);
        CKeloError* mark = nullptr;
        if (c.markIndex >= 0) {
            mark = CKeloError::GetFirst();
            for (int i = 0; i < c.markIndex; ++i)
                mark = mark->GetNext();
        }
        CKeloError::RollbackTo(mark);
        EXPECT_EQ(Codes(), c.expected);
        EXPECT_EQ(CKeloError::GetErrorCount(), c.expected.size());
    }

    CKeloError::ClearErrors();
    AddRecords(3);
    CKeloError::GetFirst()->Rollback(); // the member form, on a record in the list
    EXPECT_EQ(Codes(), (std::vector<int>{1}));
}

// A mark taken before a long step whose records pushed the mark's own record out of a full
// list used to be dereferenced after it was freed. Such a mark is older than everything left,
// so the whole list goes; the sanitizer build proves the freed record is never touched.
TEST_F(ErrorListTest, RollbackToATrimmedMarkClearsWithoutTouchingIt) {
    CKeloError::SetMaxErrors(3);
    AddRecords(2);
    CKeloError* mark = CKeloError::GetLast(); // record 2
    AddRecords(3, 3);                         // 3, 4, 5: records 1 and 2 are trimmed
    EXPECT_EQ(Codes(), (std::vector<int>{3, 4, 5}));
    CKeloError::RollbackTo(mark);
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
    EXPECT_EQ(CKeloError::GetFirst(), nullptr);
}

TEST_F(ErrorListTest, ACopyIsNotAMemberOfTheList) {
    auto* original = new CDebugInfo("test.cpp", 5, "text", 7);
    {
        CDebugInfo copy(*original);
        EXPECT_EQ(copy.GetError(), 7);
        EXPECT_EQ(copy.GetLine(), 5);
        EXPECT_EQ(copy.GetTime(), original->GetTime());
        EXPECT_STREQ(copy.GetText(), "text");
        EXPECT_EQ(copy.GetNext(), nullptr);
        EXPECT_EQ(CKeloError::GetErrorCount(), 1u);
    }
    EXPECT_EQ(CKeloError::GetErrorCount(), 1u);
    EXPECT_EQ(CKeloError::GetFirst(), original);
    EXPECT_EQ(CKeloError::GetLast(), original);
}

TEST_F(ErrorListTest, BaseRecordDefaults) {
    auto* failed = new CTestError("test.cpp", 1, -3);
    auto* none = new CTestError("test.cpp", 2, 0);
    EXPECT_EQ(failed->Fatal(), 1);
    EXPECT_EQ(none->Fatal(), 0);
    EXPECT_EQ(failed->GetErrorIcon(), 32513);
    EXPECT_EQ(Line(*failed, 0), ""); // no message file set
    EXPECT_EQ(Line(*failed, 0, 1), "");
}

TEST_F(ErrorListTest, MessageFileLookup) {
    UseFixtureMessages();
    struct Case {
        const char* type;
        int code;
        const char* expected;
    };
    const Case cases[] = {
        {"Phase", 29, "Measured %dx (%d KB/s)"}, // key "29"
        {"lowerType", -1, "Minus one in hex"},   // key "ffffffff"
        {"lowerType", 42, "Forty-two in hex"},   // key "002a"
        {"TEST", -3, "Text from the message file"},
        {"TEST", 3, ""},     // missing key
        {"Nowhere", 29, ""}, // missing section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.code));
        CTestError e("test.cpp", 1, c.code, c.type);
        EXPECT_EQ(Line(e, 0), c.expected);
        EXPECT_EQ(Line(e, 0, 0), c.expected); // the base ignores the detail flag
        EXPECT_EQ(Line(e, 1), "");
    }

    CTestError e("test.cpp", 1, 29, "Phase");
    EXPECT_EQ(Line(e, 0, -1, 9), "Measured"); // cut to size with its terminator

    SetMsgFileName("");
    EXPECT_EQ(Line(e, 0), "");
}

TEST_F(ErrorListTest, AnOverlongMessageFilePathClearsTheSetting) {
    UseFixtureMessages();
    CTestError e("test.cpp", 1, 29, "Phase");
    ASSERT_NE(Line(e, 0), "");

    // 260 characters cannot be held with the terminator; cutting would name another file.
    std::string longPath(KELO_TEST_DATA "/messages.ini");
    longPath.insert(0, 260 - longPath.size(), '/');
    ASSERT_EQ(longPath.size(), 260u);
    SetMsgFileName(longPath.c_str());
    EXPECT_EQ(Line(e, 0), "");

    longPath.erase(0, 1); // 259 characters fit
    SetMsgFileName(longPath.c_str());
    EXPECT_EQ(Line(e, 0), "Measured %dx (%d KB/s)");
}

TEST_F(ErrorListTest, DebugInfoLines) {
    struct Case {
        const char* text;
        int value;
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {"Checkpoint", 0, 256, "Checkpoint"},
        {"Checkpoint", 5, 256, "Checkpoint: 5"},
        {"Checkpoint", -12, 256, "Checkpoint: -12"},
        {"Checkpoint", 5, 8, "Checkpo"},
        {nullptr, 0, 256, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CDebugInfo* info = new CDebugInfo("test.cpp", 1, c.text, c.value);
        EXPECT_STREQ(info->GetTypeName(), "Debug");
        EXPECT_EQ(info->GetError(), c.value);
        EXPECT_EQ(Line(*info, 0, 0, c.size), c.expected);
        EXPECT_EQ(Line(*info, 0, 1, c.size), c.expected);
        EXPECT_EQ(Line(*info, 1, 1), "");
    }

    std::string longText(300, 'x');
    CDebugInfo* info = new CDebugInfo("test.cpp", 1, longText.c_str(), 0);
    EXPECT_EQ(std::string(info->GetText()), std::string(199, 'x'));
}

long FixedTime() {
    return 1000000000L + 5; // 2001-09-09 01:46:45 UTC
}

TEST_F(ErrorListTest, WriteAllOnAnEmptyListPrintsTheBanners) {
    EXPECT_EQ(WriteAllText(),
              "******* Start Error Log *******\n\n*******  End Error Log *******\n");
}

TEST_F(ErrorListTest, WriteAllMatchesGolden) {
    std::string text;
    {
        const kelotest::ScopedEnvironment utc("TZ", "UTC");
        tzset();
        CKeloError::SetTimeSource(FixedTime);
        UseFixtureMessages();

        new CTestError("C:\\kelo\\src\\winpfile.cpp", 89, -3);
        new CDebugInfo("/home/build/kelo/dlgbrnst.cpp", 1200, "not in the log", 5);
        new CTestError("Makefile", 7, 29, "Phase");
        text = WriteAllText();
    }
    tzset();
    EXPECT_EQ(kelotest::CompareGolden(KELO_TEST_DATA "/WriteAll.golden", text), "");
}

} // namespace
