// The burn routine against doubles of the recorder, the generator and the document: the checks
// before the passes (recorder abilities, disc prompts, the capacity test), the speed walk, the
// change-over between simulation and writing, the copies, and what the document and the status
// dialog learn at the end. The image recorder measures the speed for real.
#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilation/burn/tests/BurnDoubles.h"
#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "Kelo/compilation/burn/tests/FakeDriver.h"
#include "Kelo/devices/CDStamp.h"
#include "Kelo/devices/MountDriver.h"
#include "loader/PluginLibrary.h"
#include "platform/afx/wnd/CDialog.h"
#include "platform/win32/Module.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>

using namespace burntest;

// A copy of a CD, recognised by its class.
class CDiscCopyDoc : public CTestDoc {
    DECLARE_DYNAMIC(CDiscCopyDoc)
};
IMPLEMENT_DYNAMIC(CDiscCopyDoc, CDocument)

namespace {

using Strings = std::vector<std::string>;

class CIsoCompilation : public CCompilationInterface {
public:
    int IsKind(int kind) override { return kind == kCompilationIso; }
    const char* GetTypeName() override { return "ISO9660COMPILATION"; }
};

// The current recorder: its driver is the double; lower speeds come from its capability 7.
class CFakeRecorder : public CRecorder {
public:
    explicit CFakeRecorder(CFakeDriver& driver) : m_fake(driver) {}
    CDRDriver* GetDriver() const override { return &m_fake; }
    int GetLowerWriteSpeed(int speed) override {
        CAPVALUE value = speed;
        return m_fake.GetCapability(CDRCAP_NEXTWRITESPEED, &value) == 0 ? int(value) : 0;
    }

private:
    CFakeDriver& m_fake;
};

// A mount driver that takes every request.
class CWillingMount : public CMountDriver {
public:
    BOOL SetFirstSwitch(DWORD, DWORD, DWORD*) override { return TRUE; }
    BOOL SetSecondSwitch(DWORD, DWORD, DWORD*) override { return TRUE; }
};

using PFN_SetGenerator = void (*)(CTrackGenerator*);
using PFN_Counts = void (*)(int*, int*);

class BurnRoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestBurnApp().Reset();
        TestBurnApp().m_pRecorder = &m_recorder;
        CKeloError::ClearErrors();
        // The generator double lives with the other test modules, out of the program folder:
        // the run gets a program folder of its own, with it beside links to the program
        // folder's files.
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(GetProgramFolder()))
            if (entry.is_regular_file())
                fs::create_symlink(entry.path(), m_programFolder.Path() / entry.path().filename());
        fs::create_symlink(fs::path(KELO_TEST_MODULES) / "TestGen.so",
                           m_programFolder.Path() / "TestGen.so");
        SetProgramFolderForTesting(m_programFolder.Str());
        ASSERT_TRUE(m_library.Load("TESTGEN.DLL", Entry("TestGenCounts", m_counts),
                                   Entry("TestGenSetGenerator", m_setGenerator)))
            << m_library.Error().Describe();
        m_setGenerator(&m_generator);

        m_driver.caps = {{CDRCAP_DAOMODES, 1},       {CDRCAP_TESTWRITE, 1},
                         {CDRCAP_WRITE, 1},          {CDRCAP_DISCCAPACITY, 360000},
                         {CDRCAP_IMAGEFILE, 0},      {CDRCAP_SIMULATIONFILE, 0},
                         {CDRCAP_REZEROAFTERSIM, 1}, {CDRCAP_LOAD, 0},
                         {CDRCAP_DAOVALUE1, 0},      {CDRCAP_DAOVALUE2, 0}};
        // The recorder writes at 1200, 900, 600 and 300 KB/s.
        m_driver.capFunction = [](int id, CAPVALUE* value) {
            if (id != CDRCAP_NEXTWRITESPEED)
                return -15;
            const int speeds[] = {1200, 900, 600, 300};
            CAPVALUE next = 0;
            for (int s : speeds)
                if (s < *value) {
                    next = s;
                    break;
                }
            *value = next;
            return 0;
        };
        m_doc.GetBurnSettings().Set(0, 0, 1, 1, 0, 0, 0, 32768, 1200, 1);
        CRecordingStatus::cancelInPhase = -1;
        CRecordingStatus::finishedList.clear();
        CRecordingStatus::finishedFailed = -1;
    }
    void TearDown() override {
        SetProgramFolderForTesting("");
        if (m_setGenerator)
            m_setGenerator(nullptr);
        m_library.Free();
        TestBurnApp().Reset();
        CKeloError::ClearErrors();
        // The window layer frees the wrappers of closed dialogs when it is idle.
        AfxPumpPending();
    }

    void Burn(CTestDoc& doc) {
        Events().clear();
        m_driver.log.clear();
        m_driver.sets.clear();
        int opened = 0, closed = 0;
        m_counts(&opened, &closed);
        EXPECT_EQ(doc.BurnCD(&m_compilation), 0);
        int openedAfter = 0, closedAfter = 0;
        m_counts(&openedAfter, &closedAfter);
        m_opens = openedAfter - opened;
        // Whatever happened, the run closed what it opened and left nothing behind.
        EXPECT_EQ(closedAfter - closed, m_generatorOpened() ? 1 : 0);
        EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
        EXPECT_FALSE(doc.GetStatusDialog());
        EXPECT_EQ(TestBurnApp().m_nBurnRunning, 0);
    }
    void Burn() { Burn(m_doc); }
    bool m_generatorOpened() const { return m_opens > 0; }
    bool Has(const std::string& event) const {
        return std::find(Events().begin(), Events().end(), event) != Events().end();
    }
    int Count(const std::string& event) const {
        return int(std::count(Events().begin(), Events().end(), event));
    }
    bool DriverDid(const std::string& call) const {
        return std::find(m_driver.log.begin(), m_driver.log.end(), call) != m_driver.log.end();
    }

    CFakeDriver m_driver;
    CFakeRecorder m_recorder{m_driver};
    CScriptGenerator m_generator;
    CIsoCompilation m_compilation;
    CTestDoc m_doc;
    CPromptScript m_prompts;
    kelotest::TempDir m_programFolder;
    CPluginLibrary m_library;
    PFN_Counts m_counts = nullptr;
    PFN_SetGenerator m_setGenerator = nullptr;
    int m_opens = 0;
};

TEST_F(BurnRoutineTest, ASimulatedAndWrittenRunGoesThroughItsFrames) {
    Burn();
    EXPECT_EQ(EventsOf({"phase", "prompt", "box", "name", "prepare", "msi", "generate", "cleanup",
                        "burn-finished", "finish", "sizes"}),
              (Strings{"name", "prompt 61239", "sizes 1000 2048000", "prepare", "msi", "phase 32",
                       "generate", "phase 33", "phase 36", "generate", "phase 37", "cleanup",
                       "burn-finished 1", "finish 0"}));
    EXPECT_EQ(m_generator.preparedCapacity, 360000u);
    // The recorder took the progress object, the write speed, the test-write switch, a re-zero
    // between the passes, and lost the progress object at the end.
    EXPECT_EQ(m_driver.SetsOf(CDRCAP_WRITESPEED), std::vector<CAPVALUE>{1200});
    EXPECT_EQ(m_driver.SetsOf(CDRCAP_TESTWRITE), (std::vector<CAPVALUE>{1, 0}));
    EXPECT_EQ(m_driver.SetsOf(CDRCAP_PROGRESS).back(), 0);
    EXPECT_TRUE(DriverDid("Rezero"));
    EXPECT_EQ(m_driver.log.back(), "AbortQueue");
    EXPECT_EQ(CRecordingStatus::finishedFailed, 0);
    // Every modal dialog of the run keeps the status list still.
    EXPECT_EQ(Count("active 0"), Count("active 1"));
    EXPECT_EQ(TestBurnApp().m_burnRunningLog, (std::vector<int>{1, 0}));
}

TEST_F(BurnRoutineTest, ARecorderWithoutDiscAtOnceStopsADiscAtOnceDocument) {
    m_doc.needsDao = 1;
    m_driver.caps[CDRCAP_DAOMODES] = 4;
    Burn();
    EXPECT_TRUE(Has("box 61260"));
    EXPECT_FALSE(Has("name"));
    EXPECT_EQ(m_opens, 0);
    EXPECT_TRUE(m_doc.finished.empty());
    EXPECT_TRUE(Has("finish 1"));
    // Bit 1 alone is disc-at-once too.
    m_driver.caps[CDRCAP_DAOMODES] = 2;
    Burn();
    EXPECT_FALSE(Has("box 61260"));
    EXPECT_TRUE(Has("phase 37"));
}

// A generator library that is missing, or lacks an entry point, stops the run with the general
// message; the status list names the library and what failed.
TEST_F(BurnRoutineTest, AGeneratorLibraryThatCannotBeUsedStopsTheRunAndSaysWhy) {
    struct Case {
        const char* library;
        const char* record;
        const char* finished;
    };
    const Case cases[] = {
        {"NOSUCHGEN.DLL", "NOSUCHGEN.DLL: not found in the program folder: 126", "Debug 126"},
        {"KELOERR.DLL", "KELOERR.DLL: no entry point OpenGenerator: 127", "Debug 127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        m_doc.generatorName = c.library;
        std::string newest;
        AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
            Events().push_back("box " + std::to_string(IdOfText(box.text)));
            char line[256] = {};
            if (const CKeloError* last = CKeloError::GetLast())
                last->GetDescriptionLine(0, 1, line, sizeof line);
            newest = line;
            return IDOK;
        });
        Burn();
        EXPECT_EQ(EventsOf({"box", "prepare", "finish"}), (Strings{"box 7002", "finish 1"}));
        EXPECT_EQ(newest, c.record);
        EXPECT_EQ(CRecordingStatus::finishedList, Strings{c.finished});
        EXPECT_EQ(m_opens, 0);
    }
}

TEST_F(BurnRoutineTest, PassesTheRecorderCannotRunAreLeftOut) {
    struct Case {
        CAPVALUE canSimulate;
        CAPVALUE canWrite;
        Strings expected;
    };
    const Case cases[] = {
        {0, 1, {"prompt 61239", "phase 36", "phase 37", "burn-finished 1"}},
        {1, -1, {"prompt 61240", "phase 32", "phase 33", "burn-finished 0"}},
    };
    for (const Case& c : cases) {
        m_driver.caps[CDRCAP_TESTWRITE] = c.canSimulate;
        m_driver.caps[CDRCAP_WRITE] = c.canWrite;
        Burn();
        EXPECT_EQ(EventsOf({"prompt", "phase", "burn-finished"}), c.expected);
    }
}

TEST_F(BurnRoutineTest, WithoutPassesOnlyThePreparationAndTheCacheRun) {
    kelotest::TempDir cache;
    TestBurnApp().m_strCacheFolder = cache.Str();
    m_doc.GetBurnSettings().Set(0, 0, 0, 0, 0, 1, 0, 32768, 1200, 1);
    m_doc.SetStartAddress(77);
    Burn();
    EXPECT_EQ(
        EventsOf({"prompt", "phase", "prepare", "generate", "cleanup", "burn-finished"}),
        (Strings{"prepare", "phase 24", "generate", "phase 25", "cleanup", "burn-finished 0"}));
    EXPECT_EQ(m_doc.GetStartAddress(), 0);
    EXPECT_FALSE(DriverDid("Lock"));
    EXPECT_FALSE(DriverDid("FirstWriteableAddress"));
    // The cache file went with the run.
    EXPECT_TRUE(std::filesystem::is_empty(cache.Path()));
}

TEST_F(BurnRoutineTest, TheFitTestKeepsTheLeadInAndLeadOutFree) {
    const unsigned long blocks = 50000;
    struct Case {
        const char* name;
        int start;
        long free; // relative to blocks
        int write;
        int finalize;
        int answer; // to the finalize question
        Strings prompts;
        const char* fixation; // of the write (or simulation) pass; "" when none ran
    };
    const Case cases[] = {
        {"blank, just fits", 0, 11255, 1, 0, IDYES, {}, "Fixation 1"},
        {"blank, one short: finalized", 0, 11254, 1, 0, IDYES, {"box 61252"}, "Fixation 0"},
        {"blank, declined", 0, 11254, 1, 0, IDNO, {"box 61252", "prompt 61254"}, ""},
        {"blank, finalize already on", 0, 11254, 1, 1, IDNO, {}, "Fixation 0"},
        {"blank, simulation only", 0, 11254, 0, 0, IDNO, {}, "Fixation 0"},
        {"blank, even finalized too small", 0, -148, 1, 0, IDYES, {"prompt 61254"}, ""},
        {"blank, finalized just fits", 0, -147, 1, 0, IDYES, {"box 61252"}, "Fixation 0"},
        // A blank disc that reports -150 needs the same reserve as one at 0.
        {"blank at -150, just fits", -150, 11255 - 150, 1, 0, IDYES, {}, "Fixation 1"},
        {"blank at -150, one short", -150, 11254 - 150, 1, 0, IDYES, {"box 61252"}, "Fixation 0"},
        {"blank at -150, a later session's reserve is not enough",
         -150,
         6605,
         1,
         0,
         IDYES,
         {"box 61252"},
         "Fixation 0"},
        {"later session, just fits", 20000, 20000 + 6755, 1, 0, IDYES, {}, "Fixation 1"},
        {"later session, one short", 20000, 20000 + 6754, 1, 0, IDYES, {"box 61252"}, "Fixation 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_generator.blocks = blocks;
        m_driver.startAddress = c.start;
        m_driver.freeBlocks = int(long(blocks) + c.free);
        m_doc.GetBurnSettings().Set(0, 0, 1, c.write, c.finalize, 0, 0, 32768, 1200, 1);
        m_prompts.boxAnswers = {{61252, c.answer}};
        m_prompts.onWait = [](UINT id, CDialog*) { return id == 61254 ? IDCANCEL : IDOK; };
        Burn();
        Strings prompts = EventsOf({"box", "prompt"});
        prompts.erase(prompts.begin()); // the first disc prompt
        EXPECT_EQ(prompts, c.prompts);
        std::string fixation;
        for (const std::string& call : m_driver.log)
            if (call.rfind("Fixation", 0) == 0)
                fixation = call;
        EXPECT_EQ(fixation, c.fixation);
        EXPECT_EQ(m_doc.GetStartAddress(), c.start);
    }
}

TEST_F(BurnRoutineTest, ARejectedDiscIsEjectedAndAnotherAwaitedWithoutRecords) {
    m_doc.needsEmpty = 1;
    m_driver.startAddress = 5000;
    m_driver.startResult = -1; // not writable at first
    m_prompts.onWait = [this](UINT id, CDialog*) {
        if (id == 61253)
            m_driver.startResult = 0; // a disc with data
        if (id == 61261)
            m_driver.startAddress = -150; // an empty one
        return IDOK;
    };
    Burn();
    EXPECT_EQ(EventsOf({"prompt"}), (Strings{"prompt 61262", "prompt 61253", "prompt 61261"}));
    EXPECT_EQ(std::count(m_driver.log.begin(), m_driver.log.end(), "Eject"), 3); // two + end
    EXPECT_TRUE(Has("phase 37"));
    // The records of the rejected discs were rolled back.
    EXPECT_EQ(CRecordingStatus::finishedList,
              (Strings{"Phase 32", "Phase 33", "Phase 36", "Phase 37"}));
    EXPECT_EQ(m_doc.finished, std::vector<int>{1});
}

TEST_F(BurnRoutineTest, AFullMultisessionDiscEndsTheRunWithTheSizesInMegabytes) {
    const BYTE block[56] = {};
    const BYTE* p = block;
    CCDStamp stamp(p, sizeof block);
    m_doc.stamp = &stamp;
    m_driver.startAddress = 300000;
    m_driver.freeBlocks = 310000;
    m_generator.blocks = 20000;
    m_generator.bytes = 20000 * 2048;
    std::string text;
    AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
        text = box.text;
        return IDOK;
    });
    Burn();
    EXPECT_EQ(EventsOf({"prompt"}), Strings{"prompt 61274"});
    EXPECT_NE(text.find("free space of 19 MB"), std::string::npos) << text; // 10000 >> 9
    EXPECT_NE(text.find("data of 40 MB"), std::string::npos) << text;
    EXPECT_NE(text.find("requires 14 MB"), std::string::npos) << text;
    EXPECT_EQ(m_doc.finished, std::vector<int>{0});
    EXPECT_TRUE(DriverDid("Unlock") && DriverDid("Eject"));
    EXPECT_FALSE(Has("prepare"));
    EXPECT_FALSE(Has("finish 0") || Has("finish 1"));
}

TEST_F(BurnRoutineTest, CancellingTheFirstPromptEndsQuietly) {
    m_prompts.onWait = [](UINT, CDialog*) { return IDCANCEL; };
    Burn();
    EXPECT_FALSE(Has("finish 0") || Has("finish 1"));
    EXPECT_TRUE(EventsOf({"phase"}).empty());
    // The document still releases what it prepared for the burn.
    EXPECT_EQ(m_doc.finished, std::vector<int>{0});
    EXPECT_TRUE(Has("status-deleted"));

    // A CD copy says the user aborted.
    CDiscCopyDoc copy;
    copy.GetBurnSettings() = m_doc.GetBurnSettings();
    Burn(copy);
    EXPECT_EQ(EventsOf({"phase", "finish"}), (Strings{"phase 40", "finish 1"}));
    EXPECT_EQ(copy.finished, std::vector<int>{0});
}

TEST_F(BurnRoutineTest, TheMeasuredRateLowersTheWriteSpeed) {
    m_doc.GetBurnSettings().Set(0, 1, 0, 1, 0, 0, 0, 32768, 1200, 1);
    m_generator.onGenerate = [](int pass, CBurnProgress* progress) {
        if (pass != 0)
            return 0;
        // The image recorder measured 600 KB/s; the status object reads it at the next report.
        CRecordingStatus* status = CRecordingStatus::Current();
        EXPECT_TRUE(status && status->IsMeasuring() && status->GetMeasuringDriver());
        status->GetMeasuringDriver()->SetCapability(CDRCAP_MEASUREDRATE, 600);
        progress->StartItem(nullptr);
        return 0;
    };
    Burn();
    EXPECT_EQ(EventsOf({"phase"}), (Strings{"phase 28", "phase 29", "phase 36", "phase 37"}));
    EXPECT_EQ(m_driver.SetsOf(CDRCAP_WRITESPEED), std::vector<CAPVALUE>{600});
    EXPECT_EQ(m_doc.finished, std::vector<int>{1});
}

TEST_F(BurnRoutineTest, AFailedMeasurementWritesNothing) {
    m_doc.GetBurnSettings().Set(0, 1, 1, 1, 0, 0, 0, 32768, 1200, 1);
    m_generator.passResults = {-20};
    Burn();
    EXPECT_EQ(EventsOf({"phase", "burn-finished", "finish"}),
              (Strings{"phase 28", "phase 30", "burn-finished 0", "finish 1"}));
    // The unchanged write speed still goes to the recorder.
    EXPECT_EQ(m_driver.SetsOf(CDRCAP_WRITESPEED), std::vector<CAPVALUE>{1200});
}

TEST_F(BurnRoutineTest, FurtherCopiesWaitForTheNextDisc) {
    struct Case {
        const char* name;
        std::vector<int> answers; // to the prompts for the next disc
        int nextStart;            // the next disc's first writable block
        int passes;
        Strings end;
    };
    const Case cases[] = {
        {"all three", {IDOK, IDOK}, 0, 3, {"burn-finished 1", "finish 0"}},
        // Declining a further copy ends the run as a success of the copies written.
        {"declined after one", {IDCANCEL}, 0, 1, {"burn-finished 1", "finish 0"}},
        {"declined after two", {IDOK, IDCANCEL}, 0, 2, {"burn-finished 1", "finish 0"}},
        {"a disc that is not blank", {IDOK}, 8000, 1, {"burn-finished 0", "finish 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, 1200, 3);
        m_driver.startAddress = 0;
        size_t answered = 0;
        m_prompts.onWait = [&](UINT id, CDialog*) {
            if (id != 61243)
                return IDOK;
            m_driver.startAddress = c.nextStart;
            return c.answers.at(answered++);
        };
        Burn();
        EXPECT_EQ(m_generator.passes, c.passes);
        m_generator.passes = 0;
        EXPECT_EQ(EventsOf({"burn-finished", "finish"}), c.end);
        EXPECT_FALSE(Has("phase 40"));
    }
}

TEST_F(BurnRoutineTest, AGeneratorThatFailsNeverEndsAsWritten) {
    struct Case {
        const char* name;
        int prepare;
        std::vector<int> passes;
        bool unreadableFile; // the write pass wrote zeros for a file it could not open
        Strings expected;
    };
    const Case cases[] = {
        {"preparation", -5, {}, false, {"phase 56", "burn-finished 0", "finish 1"}},
        {"simulation", 0, {-20}, false, {"phase 32", "phase 34", "burn-finished 0", "finish 1"}},
        {"write",
         0,
         {0, -20},
         false,
         {"phase 32", "phase 33", "phase 36", "phase 38", "burn-finished 0", "finish 1"}},
        {"zeros for an unreadable file",
         0,
         {},
         true,
         {"phase 32", "phase 33", "phase 36", "phase 38", "burn-finished 0", "finish 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_generator.prepareResult = c.prepare;
        m_generator.passResults = c.passes;
        m_generator.passes = 0;
        m_generator.onGenerate = nullptr;
        if (c.unreadableFile) {
            // The transfer records "Error opening file" and goes on with zeros.
            m_generator.onGenerate = [](int pass, CBurnProgress*) {
                if (pass == 1)
                    new CFakeDriverError("IsoTransfer", __LINE__, 2);
                return 0;
            };
        }
        Burn();
        EXPECT_EQ(EventsOf({"phase", "burn-finished", "finish"}), c.expected);
        EXPECT_EQ(Count("cleanup"), c.prepare == 0 ? 1 : 0);
        m_generator.onGenerate = nullptr;
    }
}

TEST_F(BurnRoutineTest, AFailedMultisessionUpdateStopsBeforeThePasses) {
    m_doc.updateResult = 0;
    Burn();
    EXPECT_EQ(EventsOf({"box", "prepare", "msi", "generate", "cleanup", "burn-finished", "finish"}),
              (Strings{"prepare", "msi", "box 61278", "cleanup", "burn-finished 0"}));
    EXPECT_TRUE(DriverDid("Unlock"));
}

TEST_F(BurnRoutineTest, TheSystemCheckWarnsBeforeWritingToARealRecorder) {
    struct Case {
        BOOL autoInsert;
        BOOL disconnect;
        bool monitoringSuspended;
        const char* box;
    };
    const Case cases[] = {
        {TRUE, FALSE, false, "box 61298"},
        {TRUE, TRUE, false, "box 61255"},
        {FALSE, FALSE, false, "box 61297"},
        {FALSE, TRUE, false, nullptr},
        // The mount driver stopped watching the drive: Auto Insert Notification does no harm.
        {TRUE, TRUE, true, nullptr},
    };
    CWillingMount mount;
    for (const Case& c : cases) {
        TestBurnApp().m_bAutoInsert = c.autoInsert;
        TestBurnApp().m_bDisconnect = c.disconnect;
        TestBurnApp().m_pMountDriver = c.monitoringSuspended ? &mount : nullptr;
        for (int answer : {IDNO, IDYES}) {
            m_prompts.boxAnswers = {{61298, answer}, {61255, answer}, {61297, answer}};
            Burn();
            const Strings boxes = EventsOf({"box"});
            if (!c.box) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_TRUE(Has("phase 37"));
                continue;
            }
            EXPECT_EQ(boxes, Strings{c.box});
            EXPECT_EQ(Has("phase 40"), answer == IDNO);
            EXPECT_EQ(Has("phase 37"), answer == IDYES);
        }
    }
}

TEST_F(BurnRoutineTest, TheImageRecorderAsksForAFileWithRoomForTheImage) {
    kelotest::TempDir dir;
    m_driver.caps[CDRCAP_IMAGEFILE] = 1;
    Burn(); // the save dialog is cancelled
    EXPECT_EQ(EventsOf({"file", "phase", "finish"}), (Strings{"file", "phase 40", "finish 1"}));
    CString title;
    title.LoadString(61237);
    EXPECT_EQ(m_prompts.lastFileTitle, title);
    EXPECT_EQ(m_prompts.lastFileFlags, 0x406u);

    // An image larger than the free space of its drive: the run stops before it writes, and an
    // older image of the name stays (it used to be deleted as soon as the name was chosen).
    m_prompts.imagePath = (dir / "big.kdg").string();
    kelotest::WriteFileText(dir / "big.kdg", "an older image");
    m_generator.bytes = ULONG_MAX;
    Burn();
    EXPECT_EQ(EventsOf({"file", "box", "phase"}), (Strings{"file", "box 61258", "phase 40"}));
    EXPECT_EQ(kelotest::ReadFileText(dir / "big.kdg"), "an older image");
    EXPECT_EQ(kelotest::FolderEntries(dir.Path()).size(), 1u);
}

TEST_F(BurnRoutineTest, TheDiscLeavesTheDriveBetweenSimulationAndWriting) {
    struct Case {
        const char* name;
        CAPVALUE canLoad;
        bool multisession;
        int reinsertedStart;
        const char* prompt;
        bool loads;
        bool written;
    };
    const Case cases[] = {
        {"a tray that loads itself", 1, false, 0, "prompt 61241", true, true},
        {"a disc to reinsert", 0, false, 0, "prompt 61242", false, true},
        {"the same multisession disc", 0, true, 0, "prompt 61277", false, true},
        {"another disc", 0, false, 4000, "prompt 61242", false, false},
    };
    const BYTE block[56] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BYTE* p = block;
        CCDStamp stamp(p, sizeof block);
        m_doc.stamp = c.multisession ? &stamp : nullptr;
        m_driver.caps[CDRCAP_REZEROAFTERSIM] = 0;
        m_driver.caps[CDRCAP_LOAD] = c.canLoad;
        m_driver.startAddress = 0;
        m_prompts.onWait = [&](UINT id, CDialog*) {
            if (id == 61241 || id == 61242 || id == 61277)
                m_driver.startAddress = c.reinsertedStart;
            return IDOK;
        };
        Burn();
        Strings prompts = EventsOf({"prompt"});
        ASSERT_EQ(prompts.size(), 2u);
        EXPECT_EQ(prompts[1], c.prompt);
        EXPECT_EQ(DriverDid("Load"), c.loads);
        EXPECT_EQ(std::count(m_driver.log.begin(), m_driver.log.end(), "Rezero"), 1); // the check
        EXPECT_EQ(Has("phase 36"), c.written);
        EXPECT_EQ(m_doc.finished.back(), c.written ? 1 : 0);
    }
    m_doc.stamp = nullptr;
}

TEST_F(BurnRoutineTest, AFatalRecordBeforeWritingAsksWhetherToGoOn) {
    // Caching was asked for, but the cache folder cannot hold anything: "Caching of files
    // failed" is fatal, and the write (without a simulation first) asks.
    kelotest::TempDir dir;
    TestBurnApp().m_strCacheFolder = (dir / "missing").string();
    for (int answer : {IDNO, IDYES}) {
        m_doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 1, 0, 32768, 1200, 1);
        m_prompts.boxAnswers = {{61251, answer}};
        Burn();
        EXPECT_EQ(EventsOf({"phase", "box", "burn-finished"}),
                  answer == IDNO ? (Strings{"phase 26", "box 61251", "burn-finished 0"})
                                 : (Strings{"phase 26", "box 61251", "phase 36", "phase 37",
                                            "burn-finished 1"}));
    }
}

} // namespace
