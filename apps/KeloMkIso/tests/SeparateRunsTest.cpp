// Generations one after another in one process share nothing: each image is byte for byte the
// one a process of its own makes of the same compilation, after a generation of another
// compilation and after a failed one alike.
#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/mkiso/MkIsoCompilation.h"
#include "apps/KeloMkIso/tests/SeparateRunFixture.h"
#include "apps/KeloMkIso/tests/ToolListing.h"
#include "errlist/KeloError.h"
#include "platform/win32/Module.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

// A folder compilation with the folder tool's volume records, Joliet and CD-ROM XA: the
// opposite of the separate-run compilation. (No multisession information file: the tool stamps
// it with the time it is made.)
mkiso::MkIsoOptions FolderOptions(const fs::path& folder) {
    mkiso::MkIsoOptions options;
    options.source = folder.string();
    options.xa = true;
    options.date = 981173106;
    options.volumeId = "FIRST";
    options.systemId = "FIRST SYSTEM";
    options.publisher = "FIRST PUBLISHER";
    options.preparer = "FIRST PREPARER";
    options.copyright = "COPY.TXT";
    return options;
}
const char kFolderArguments[] = "--xa --date 981173106 "
                                "--volume-id FIRST --system-id 'FIRST SYSTEM' "
                                "--publisher 'FIRST PUBLISHER' --preparer 'FIRST PREPARER' "
                                "--copyright COPY.TXT";

// One run of generator as the burn routine makes it: size, prepare, generate, clean up.
int Run(CIsoGenerator& generator, CIsoCompilationInterface& compilation, const fs::path& image,
        unsigned long capacity = 360000) {
    CPlainIsoTransfer transfer(image.string(), false);
    unsigned long blocks = 0;
    int result = generator.GetSizeInBlocks(&transfer, &compilation, &blocks);
    if (result == 0)
        result = generator.Prepare(nullptr, &compilation, &transfer, capacity);
    if (result == 0)
        result = generator.Generate(nullptr, &transfer, 1, 1);
    generator.Cleanup(nullptr);
    EXPECT_EQ(generator.GetLayout(), nullptr) << "Cleanup ends the run";
    return result;
}

// The folder compilation, built and written; the compilation is gone when it returns.
int RunFolder(CIsoGenerator& generator, const fs::path& folder, const fs::path& image) {
    const mkiso::MkIsoOptions options = FolderOptions(folder);
    mkiso::CMkIsoCompilation compilation(options);
    std::string error;
    if (!compilation.Build(&error)) {
        ADD_FAILURE() << error;
        return -1;
    }
    return Run(generator, compilation, image, std::max(360000ul, compilation.GetNeededBlocks()));
}

int RunSeparateRunCompilation(CIsoGenerator& generator, const fs::path& image) {
    CTestCompilation compilation;
    BuildSeparateRunCompilation(compilation);
    return Run(generator, compilation, image);
}

// Two files of one Joliet name: the layout builds both trees, then fails.
int RunFailing(CIsoGenerator& generator, const fs::path& image) {
    CTestCompilation compilation;
    compilation.joliet = true;
    compilation.volumeId = "FAILING";
    compilation.AddFile("SAME.TXT", "one");
    compilation.AddFile("SAME.TXT", "two");
    CKeloError::ClearErrors();
    const int result = Run(generator, compilation, image);
    EXPECT_NE(CKeloError::GetFirst(), nullptr);
    EXPECT_EQ(CKeloError::GetFirst()->GetError(), kIsoGenDuplicateNames);
    CKeloError::ClearErrors();
    return result;
}

} // namespace

TEST(SeparateRuns, EachImageIsTheOneAFreshProcessMakes) {
    kelotest::TempDir dir;
    const fs::path folder = dir / "folder";
    fs::create_directories(folder / "docs");
    kelotest::WriteFileText(folder / "docs/first.txt", "the first compilation\n");
    kelotest::WriteFileText(folder / "COPY.TXT", "copyright\n");
    kelotest::WriteFileText(folder / "big.bin", std::string(70000, 'b'));

    // The images of processes that make one generation each.
    std::string output;
    ASSERT_EQ(RunMkIso(std::string(kFolderArguments) + " -o " +
                           kelotest::Quote((dir / "fresh-folder.iso").string()) + " " +
                           kelotest::Quote(folder.string()),
                       &output),
              0)
        << output;
    const kelotest::ToolResult fresh =
        kelotest::RunTool(kelotest::Quote(GetProgramFolder() + "/IsoFreshImage") + " " +
                          kelotest::Quote((dir / "fresh-second.iso").string()) + " 2>&1");
    ASSERT_EQ(fresh.exitCode, 0) << fresh.output;
    const auto freshFolder = kelotest::ReadFileBytes(dir / "fresh-folder.iso");
    const auto freshSecond = kelotest::ReadFileBytes(dir / "fresh-second.iso");
    ASSERT_NE(freshFolder, freshSecond);

    // One generator in this process: a failed run first, the two compilations, another failed
    // run and the second compilation again.
    CIsoGenerator generator;
    EXPECT_EQ(RunFailing(generator, dir / "failed1.iso"), -1);
    ASSERT_EQ(RunFolder(generator, folder, dir / "folder.iso"), 0);
    ASSERT_EQ(RunSeparateRunCompilation(generator, dir / "second.iso"), 0);
    EXPECT_EQ(RunFailing(generator, dir / "failed2.iso"), -1);
    ASSERT_EQ(RunSeparateRunCompilation(generator, dir / "second-again.iso"), 0);

    EXPECT_TRUE(kelotest::ReadFileBytes(dir / "folder.iso") == freshFolder);
    EXPECT_TRUE(kelotest::ReadFileBytes(dir / "second.iso") == freshSecond);
    EXPECT_TRUE(kelotest::ReadFileBytes(dir / "second-again.iso") == freshSecond);

    // And a generator of its own for each run, as the burn routine opens one per run.
    CIsoGenerator other;
    ASSERT_EQ(RunSeparateRunCompilation(other, dir / "second-own.iso"), 0);
    EXPECT_TRUE(kelotest::ReadFileBytes(dir / "second-own.iso") == freshSecond);
}
