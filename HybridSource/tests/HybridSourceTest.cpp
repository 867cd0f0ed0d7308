// The hybrid generator plug-in as the burn routine uses it: loaded by name, driven through one
// burn into a plain image, and judged by the outside tools of both worlds.
#include "HybridSource/tests/HybridTestSupport.h"
#include "IsoSource/mkiso/PlainIsoTransfer.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "interfaces/TrackGenerator.h"
#include "loader/PluginLibrary.h"

#include <gtest/gtest.h>

#include <string>

using namespace hybridtest;
using kelotest::Quote;
using kelotest::RunTool;

namespace {

class HybridLibrary {
public:
    HybridLibrary() {
        m_library.Load("HYBRIDSOURCE.DLL", Entry("OpenGenerator", open),
                       Entry("CloseGenerator", close));
    }

    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;

private:
    CPluginLibrary m_library;
};

class HybridSourceTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }

    kelotest::TempDir m_dir;
};

TEST_F(HybridSourceTest, ExportsTheGeneratorContract) {
    HybridLibrary library;
    ASSERT_NE(library.open, nullptr);
    ASSERT_NE(library.close, nullptr);
    library.close(nullptr); // nothing to delete
    CTrackGenerator* generator = library.open();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->ReportError("x", 1, -1), 0);
    EXPECT_EQ(generator->GetFirstTrackMode(nullptr, nullptr), 0);
    library.close(generator);
}

// A fixture tree and an HFS volume made by hformat become one image: hfsutils mount its HFS
// partition and list the volume, xorriso finds the Apple partition map with its three entries,
// and isoinfo lists the ISO side.
TEST_F(HybridSourceTest, HybridImageReadsAsHfsAndAsIso) {
    KELO_REQUIRE_TOOL("hformat");
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("isoinfo");
    MakeTree(m_dir / "tree");
    const fs::path hfsImage = MakeHfsVolume(m_dir.Path(), 800 * 1024, "KeloMac");
    ASSERT_FALSE(hfsImage.empty());
    const fs::path image = m_dir / "hybrid.iso";

    {
        WinPFile volume(hfsImage.string().c_str(), kPFileRead);
        CHybridCompilation compilation(m_dir / "tree", &volume);
        std::string error;
        ASSERT_TRUE(compilation.Build(&error)) << error;

        HybridLibrary library;
        ASSERT_NE(library.open, nullptr);
        CTrackGenerator* generator = library.open();
        ASSERT_NE(generator, nullptr);
        CPlainIsoTransfer transfer(image.string(), false);
        ASSERT_TRUE(transfer.IsOpen());
        unsigned long blocks = 0;
        int result = generator->GetSizeInBlocks(&transfer, &compilation, &blocks);
        if (result == 0)
            result = generator->Prepare(nullptr, &compilation, &transfer, 360000);
        if (result == 0)
            result = generator->Generate(nullptr, &transfer, 1, 1);
        generator->Cleanup(nullptr);
        library.close(generator);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
        EXPECT_EQ(fs::file_size(image), (blocks - 150) * 2048);
    }

    // hfsutils count only the HFS partitions of a partitioned medium: ours is the one.
    kelotest::ToolResult mounted = Hfs(m_dir.Path(), "hmount " + Quote(image.string()) + " 1");
    ASSERT_EQ(mounted.exitCode, 0) << mounted.output;
    EXPECT_NE(mounted.output.find("Volume name is \"KeloMac\""), std::string::npos)
        << mounted.output;
    kelotest::ToolResult listed = Hfs(m_dir.Path(), "hls -R");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("ReadMe"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Inner"), std::string::npos) << listed.output;
    kelotest::ToolResult copied =
        Hfs(m_dir.Path(), "hcopy -r :Folder:Inner " + Quote((m_dir / "inner.out").string()));
    EXPECT_EQ(copied.exitCode, 0) << copied.output;
    EXPECT_EQ(kelotest::ReadFileText(m_dir / "inner.out"), "A file on the Mac side\n");
    Hfs(m_dir.Path(), "humount");

    // Our map: three entries, the map's own first.
    const auto bytes = kelotest::ReadFileBytes(image);
    ASSERT_GE(bytes.size(), 2048u);
    auto be32 = [&](size_t at) {
        std::uint32_t value = 0;
        EXPECT_TRUE(ReadBE32(bytes, at, value)) << at;
        return value;
    };
    auto text = [&](size_t at) { return std::string(reinterpret_cast<const char*>(&bytes[at])); };
    for (size_t entry = 512; entry < 2048; entry += 512) {
        EXPECT_EQ(bytes[entry], 'P');
        EXPECT_EQ(bytes[entry + 1], 'M');
        EXPECT_EQ(be32(entry + 4), 3u); // entries in the map
    }
    EXPECT_EQ(text(512 + 48), "Apple_partition_map");
    const unsigned isoBlocks = be32(1024 + 12);
    const unsigned hfsStart = be32(1536 + 8);
    const unsigned hfsBlocks = be32(1536 + 12);
    EXPECT_EQ(hfsBlocks, 1600u);
    // The HFS master directory block ("BD") lies 1024 bytes into the partition.
    ASSERT_GT(bytes.size(), size_t{hfsStart} * 512 + 1026);
    EXPECT_EQ(bytes[size_t{hfsStart} * 512 + 1024], 'B');
    EXPECT_EQ(bytes[size_t{hfsStart} * 512 + 1025], 'D');

    // xorriso reads the Apple partition map; it numbers the partitions behind the map's own.
    kelotest::ToolResult area = RunTool("xorriso -indev " + Quote(image.string()) +
                                        " -report_system_area plain 2>/dev/null");
    EXPECT_EQ(area.exitCode, 0) << area.output;
    for (const std::string& line :
         {std::string("APM block size     :      512"),
          std::string("APM partition name :   1  KELO_HYBRID"),
          std::string("APM partition type :   1  ISO 9660"),
          "APM start and size :   1  0  " + std::to_string(isoBlocks),
          std::string("APM partition name :   2  MacOS"),
          std::string("APM partition type :   2  Apple_HFS"),
          "APM start and size :   2  " + std::to_string(hfsStart) + "  1600"})
        EXPECT_NE(area.output.find(line), std::string::npos) << line << "\n" << area.output;

    // The ISO side.
    kelotest::ToolResult iso = RunTool("isoinfo -l -i " + Quote(image.string()) + " 2>&1");
    EXPECT_EQ(iso.exitCode, 0) << iso.output;
    for (const char* name :
         {"Directory listing of /DOCS/DEEP/", "README.TXT;1", "NONE.DAT;1", "EMPTY", "20000"})
        EXPECT_NE(iso.output.find(name), std::string::npos) << name << "\n" << iso.output;
    kelotest::ToolResult data =
        RunTool("isoinfo -i " + Quote(image.string()) + " -x '/DOCS/DEEP/DATA.BIN;1' > " +
                Quote((m_dir / "data.out").string()));
    EXPECT_EQ(data.exitCode, 0) << data.output;
    EXPECT_EQ(kelotest::ReadFileBytes(m_dir / "data.out"),
              kelotest::ReadFileBytes(m_dir / "tree" / "docs" / "deep" / "data.bin"));
}

} // namespace
