// The generator contract: the calls of one burn, the dry runs, the transfer check, a cancel,
// and the plug-in as the burn routine loads it.
#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/IsoLayout.h"
#include "errlist/KeloError.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "platform/win32/Module.h"
#include "testing/NullProgress.h"
#include "testing/TestCompilation.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace isotest;

namespace {

// A transfer of another interface version.
class COldTransfer : public CPlainIsoTransfer {
public:
    using CPlainIsoTransfer::CPlainIsoTransfer;
    int GetOption(int option, unsigned long* value) override {
        if (option == TRFOPT_VERSION) {
            *value = 0x20005;
            return 0;
        }
        return CPlainIsoTransfer::GetOption(option, value);
    }
};

// A transfer that pads every ISO track to at least minimum blocks.
class CPaddingTransfer : public CPlainIsoTransfer {
public:
    using CPlainIsoTransfer::CPlainIsoTransfer;
    unsigned long minimum = 300;
    int GetOption(int option, unsigned long* value) override {
        if (option == TRFOPT_MINISOTRACK) {
            *value = minimum;
            return 0;
        }
        return CPlainIsoTransfer::GetOption(option, value);
    }
};

// A status dialog that counts what it is told and cancels on the n-th progress report.
class CProgressDouble : public kelotest::NullProgress {
public:
    int cancelAt = -1;
    int reports = 0;
    int phasesBegun = 0;
    int phasesEnded = 0;
    std::vector<std::string> items;

    int Progress(int, int) override { return ++reports == cancelAt ? 1 : 0; }
    int StartItem(CItemKind* item) override {
        items.push_back(item && item->GetName() ? item->GetName() : "");
        return 0;
    }
    CBurnProgress* BeginPhase(int) override {
        ++phasesBegun;
        return this;
    }
    void EndPhase(CBurnProgress*) override { ++phasesEnded; }
};

class IsoGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }
    kelotest::TempDir dir;
    std::filesystem::path image = dir / "image.iso";
    CTestCompilation comp;
};

} // namespace

TEST_F(IsoGeneratorTest, AnotherKindOfCompilationIsRefused) {
    comp.kind8 = false;
    CIsoGenerator generator;
    CPlainIsoTransfer transfer(image.string(), false);
    EXPECT_EQ(generator.Prepare(nullptr, &comp, &transfer, 360000), -1);
    ASSERT_NE(CKeloError::GetLast(), nullptr);
    EXPECT_EQ(CKeloError::GetLast()->GetError(), kIsoGenPrepareFailed);
    EXPECT_EQ(CKeloError::GetLast()->Fatal(), 1);
    unsigned long blocks = 0, bytes = 0;
    EXPECT_EQ(generator.GetSizeInBlocks(&transfer, &comp, &blocks), -1);
    EXPECT_EQ(blocks, 1048725u);
    EXPECT_EQ(generator.GetSizeInBytes(&transfer, &comp, &bytes), -1);
    EXPECT_EQ(bytes, (1048725u - 150u) * 2048u);
    EXPECT_EQ(generator.GetFirstTrackMode(&comp, nullptr), 0);
    comp.kind8 = true;
    comp.sessionStart = -1;
    EXPECT_EQ(generator.Prepare(nullptr, &comp, &transfer, 360000), -1);
}

TEST_F(IsoGeneratorTest, SizesAreTheDryRunsImage) {
    comp.AddFile("F", std::string(700 * 2048, 'x'));
    CIsoGenerator generator;
    CPlainIsoTransfer transfer(image.string(), false);
    unsigned long blocks = 0, bytes = 0;
    ASSERT_EQ(generator.GetSizeInBlocks(&transfer, &comp, &blocks), 0);
    ASSERT_EQ(generator.GetSizeInBytes(&transfer, &comp, &bytes), 0);
    EXPECT_EQ(bytes, (blocks - 150) * 2048);
    ASSERT_EQ(generator.Prepare(nullptr, &comp, &transfer, 360000), 0);
    EXPECT_EQ(generator.GetImageBlocks() + 150, blocks);
    // Every pass sends the same image.
    for (int pass = 0; pass < 2; ++pass) {
        std::filesystem::path copy = dir / ("pass" + std::to_string(pass) + ".iso");
        CPlainIsoTransfer out(copy.string(), false);
        ASSERT_EQ(generator.Generate(nullptr, &out, 1, 1), 0);
    }
    generator.Cleanup(nullptr);
    EXPECT_EQ(kelotest::ReadFileBytes(dir / "pass0.iso"),
              kelotest::ReadFileBytes(dir / "pass1.iso"));
    EXPECT_EQ(std::filesystem::file_size(dir / "pass0.iso"), (blocks - 150) * 2048);
}

// The burn asks the size several times of one generator; an answer given once serves again only
// the same question. Each step changes one thing the size depends on, and the generator that
// answered before must answer as a new one does.
TEST_F(IsoGeneratorTest, ASizeIsAskedAgainWhenTheQuestionChanged) {
    comp.AddFile("F", std::string(700 * 2048, 'x'));
    CTestCompilation other;
    other.AddFile("G", std::string(900 * 2048, 'y'));
    CIsoGenerator generator;
    CPaddingTransfer transfer(image.string(), false);
    auto freshAnswer = [&](CCompilationInterface* compilation) {
        CIsoGenerator fresh;
        unsigned long blocks = 0;
        EXPECT_EQ(fresh.GetSizeInBlocks(&transfer, compilation, &blocks), 0);
        return blocks;
    };
    struct Step {
        const char* change;
        std::function<void()> apply;
        CCompilationInterface* compilation;
    };
    const Step steps[] = {
        {"nothing", [] {}, &comp},
        {"Joliet names wanted", [&] { comp.joliet = true; }, &comp},
        {"the session starts further on", [&] { comp.sessionStart = 30000; }, &comp},
        {"another compilation", [] {}, &other},
        {"back to the first", [] {}, &comp},
        {"the transfer pads to 2000 blocks", [&] { transfer.minimum = 2000; }, &comp},
    };
    unsigned long previous = 0;
    std::set<unsigned long> answers;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        unsigned long blocks = 0, bytes = 0;
        ASSERT_EQ(generator.GetSizeInBlocks(&transfer, step.compilation, &blocks), 0);
        EXPECT_EQ(blocks, freshAnswer(step.compilation));
        ASSERT_EQ(generator.GetSizeInBytes(&transfer, step.compilation, &bytes), 0);
        EXPECT_EQ(bytes, (blocks - 150) * 2048);
        EXPECT_EQ(generator.GetImageBlocks() + 150, blocks);
        answers.insert(blocks);
        previous = blocks;
    }
    EXPECT_EQ(previous, 2000u + 150u);
    // Joliet names, the padding and the other compilation each changed the size.
    EXPECT_GE(answers.size(), 4u);
    // The burn's own Prepare lays the image out as the answers said.
    ASSERT_EQ(generator.Prepare(nullptr, &comp, &transfer, 360000), 0);
    EXPECT_EQ(generator.GetImageBlocks() + 150, previous);
    generator.Cleanup(nullptr);
}

TEST_F(IsoGeneratorTest, GenerateChecksTheTransferAndDrivesTheIsoTrack) {
    comp.xa = true;
    comp.AddFile("F", "data");
    CIsoGenerator generator;
    CPlainIsoTransfer transfer(image.string(), false);
    ASSERT_EQ(generator.Prepare(nullptr, &comp, &transfer, 360000), 0);
    COldTransfer old(image.string(), false);
    EXPECT_EQ(generator.Generate(nullptr, &old, 1, 1), -1);
    EXPECT_EQ(generator.Generate(nullptr, nullptr, 1, 1), -1);
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u) << "a wrong transfer is refused without a record";

    transfer.SetRecordCalls(true);
    ASSERT_EQ(generator.Generate(nullptr, &transfer, 1, 1), 0);
    generator.Cleanup(nullptr);
    const auto& calls = transfer.GetCalls();
    ASSERT_GE(calls.size(), 4u);
    // XA on with the sector map as sub-header provider, then the track of the whole image.
    EXPECT_EQ(calls[0].op, "SetOption");
    EXPECT_EQ(calls[0].a, static_cast<unsigned long>(TRFOPT_XA));
    EXPECT_EQ(calls[0].b, 1u);
    EXPECT_EQ(calls[1].a, static_cast<unsigned long>(TRFOPT_SUBHEADERS));
    EXPECT_NE(calls[1].b, 0u);
    EXPECT_EQ(calls[2].op, "IsoStartTrack");
    EXPECT_EQ(calls[2].a, 0u);
    EXPECT_EQ(calls[2].b, generator.GetImageBlocks() * 2048u);
    EXPECT_EQ(calls.back().op, "IsoEndTrack");
    EXPECT_EQ(calls.back().a, 0u);
    // The padding behind the files goes out with zero sub-headers.
    int zeroOn = 0, zeroOff = 0;
    for (const auto& c : calls)
        if (c.op == "SetOption" && c.a == TRFOPT_ZEROSUBHEADERS)
            (c.b ? zeroOn : zeroOff)++;
    EXPECT_EQ(zeroOn, 1);
    EXPECT_EQ(zeroOff, 1);
}

TEST_F(IsoGeneratorTest, ACancelFromTheStatusDialogEndsThePassWithOne) {
    comp.AddFile("A", "a");
    comp.AddFile("B", "b");
    CProgressDouble progress;
    progress.cancelAt = 2;
    CIsoGenerator generator;
    CPlainIsoTransfer transfer(image.string(), false);
    transfer.SetRecordCalls(true);
    ASSERT_EQ(generator.Prepare(&progress, &comp, &transfer, 360000), 0);
    EXPECT_EQ(generator.Generate(&progress, &transfer, 1, 1), 1);
    generator.Cleanup(&progress);
    EXPECT_EQ(progress.phasesBegun, progress.phasesEnded);
    EXPECT_GE(progress.phasesBegun, 4); // reading, creating, generating, cleaning up
    ASSERT_FALSE(progress.items.empty());
    EXPECT_EQ(progress.items.front(), "A");
    // The track was ended with the cancel, and B never went out.
    EXPECT_EQ(transfer.GetCalls().back().op, "IsoEndTrack");
    EXPECT_EQ(transfer.GetCalls().back().a, 1u);
}

// The plug-in as the burn routine uses it: loaded by its Win32 name from the program folder.
TEST_F(IsoGeneratorTest, PluginIsLoadedByNameAndRunsACompilation) {
    CPluginLibrary library;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;
    ASSERT_TRUE(
        library.Load("ISOSOURCE.DLL", Entry("OpenGenerator", open), Entry("CloseGenerator", close)))
        << library.Error().Describe() << " (" << GetProgramFolder() << ")";
    using PFN_Start = void (*)();
    EXPECT_NE(library.Find<PFN_Start>("ISOGeneratorStart"), nullptr);
    close(nullptr);

    comp.joliet = true;
    auto* sub = comp.AddFolder("sub");
    comp.AddFile("IN.TXT", "inside", sub);
    CTrackGenerator* generator = open();
    ASSERT_NE(generator, nullptr);
    CPlainIsoTransfer transfer(image.string(), false);
    unsigned long blocks = 0;
    EXPECT_EQ(generator->GetSizeInBlocks(&transfer, &comp, &blocks), 0);
    EXPECT_EQ(blocks, 450u);
    EXPECT_EQ(generator->Prepare(nullptr, &comp, &transfer, 360000), 0);
    EXPECT_EQ(generator->Generate(nullptr, &transfer, 1, 1), 0);
    EXPECT_EQ(generator->Cleanup(nullptr), 0);
    close(generator);
    library.Free();
    // The plug-in reached the file through the items' interfaces.
    std::string data = kelotest::ReadFileText(image);
    EXPECT_NE(data.find("inside"), std::string::npos);
}

// The layout keeps interleave groups together; the transfer writes none of them.
TEST_F(IsoGeneratorTest, AnInterleaveGroupGoesToTheTransferWhole) {
    for (const char* name : {"A", "B"}) {
        CTestFile* file = comp.AddFile(name, std::string(5000, 'i'));
        file->unit = 2048;
        file->gap = 2048; // two members
    }
    CIsoGenerator generator;
    CPlainIsoTransfer transfer(image.string(), false);
    ASSERT_EQ(generator.Prepare(nullptr, &comp, &transfer, 360000), 0);
    // The members start one unit apart in one run.
    const auto& plan = generator.GetLayout()->GetPlan();
    EXPECT_EQ(*comp.Root()->GetAt(0)->GetDiscBlockWord(), plan.fileBase);
    EXPECT_EQ(*comp.Root()->GetAt(1)->GetDiscBlockWord(), plan.fileBase + 1);
    EXPECT_EQ(generator.Generate(nullptr, &transfer, 1, 1), -2);
    generator.Cleanup(nullptr);
    EXPECT_EQ(transfer.GetReportedErrors(), std::vector<int>{-2});
}
