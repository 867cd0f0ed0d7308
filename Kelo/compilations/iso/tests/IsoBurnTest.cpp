// ISO, boot and hybrid compilations built in code over a fixture tree and written the way the
// program writes them: through the burn routine, the ISO generator plug-in, the transfer engine
// and the image recorder. Outside tools judge the images: isoinfo and xorriso list the names and
// descriptor texts and extract the files, qemu boots the boot image, hfsutils read the HFS side.
#include "Kelo/compilation/burn/tests/BurnDoubles.h"
#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "Kelo/compilation/burn/tests/WriteTestSupport.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "testing/HfsVolumes.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace burntest;
namespace fs = std::filesystem;
using Names = std::set<std::string>;

namespace {

// The paths an "isoinfo -l" listing shows: "Directory listing of /DIR/" heads each folder, and
// every line of an entry ends with "]  NAME".
Names ListedPaths(const std::string& listing) {
    Names paths;
    std::istringstream lines(listing);
    std::string folder;
    const std::string head = "Directory listing of ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(head, 0) == 0) {
            folder = line.substr(head.size());
            continue;
        }
        const size_t bracket = line.find("]  ");
        if (bracket == std::string::npos)
            continue;
        std::string name = line.substr(bracket + 3);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name != "." && name != ".." && !name.empty())
            paths.insert(folder + name);
    }
    return paths;
}

std::string Tool(const std::string& command) {
    kelotest::ToolResult r = kelotest::RunTool(command + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.output;
    return r.output;
}

// The ISO data of a disc image: the blocks the primary volume descriptor counts.
fs::path IsoPart(const fs::path& image, const fs::path& to) {
    std::vector<unsigned char> bytes = kelotest::ReadFileBytes(image);
    const size_t pvd = 16 * 2048;
    EXPECT_GT(bytes.size(), pvd + 84);
    const size_t blocks = bytes[pvd + 80] | bytes[pvd + 81] << 8 | bytes[pvd + 82] << 16 |
                          static_cast<size_t>(bytes[pvd + 83]) << 24;
    bytes.resize(std::min(bytes.size(), blocks * 2048));
    kelotest::WriteFileBytes(to, bytes.data(), bytes.size());
    return to;
}

class IsoBurnTest : public ::testing::Test {
protected:
    void SetUp() override {
        KELO_REQUIRE_TOOL("xorriso");
        KELO_REQUIRE_TOOL("isoinfo");
        TestBurnApp().Reset();
        TestBurnApp().m_strCacheFolder = (m_dir / "cache").string();
        fs::create_directories(m_dir / "cache");
        fs::create_directories(m_dir / "out");
        CKeloError::ClearErrors();
        isotest::MakeFixtureTree(m_dir / "tree");
        m_recorder.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
        ASSERT_TRUE(m_recorder.Connect());
        TestBurnApp().m_pRecorder = &m_recorder;
        m_prompts.onWait = PollOnce;
        // The burn routine clears the error list at its end: the status object keeps it.
        SetStatusDialogFactory(
            [](CCompilationDoc* doc) -> CBurnStatus* { return new CRecordingStatus(doc); });
    }
    void TearDown() override {
        SetStatusDialogFactory(nullptr);
        CIsoDoc::SetPartitionOpener(nullptr);
        m_recorder.Disconnect();
        TestBurnApp().Reset();
        CKeloError::ClearErrors();
        AfxPumpPending();
    }

    // The document of the fixture tree with descriptor texts.
    void Fill(CIsoDoc& doc) {
        ASSERT_EQ(doc.AddFolderContentsOf((m_dir / "tree").c_str()), 1);
        doc.GetRoot()->SetLongName("Fixture Disc");
        isotest::Edit(doc)->m_texts[kTextPublisher] = "Kelo Publisher";
        isotest::Edit(doc)->m_texts[kTextPreparer] = "the iso model test";
        isotest::Edit(doc)->m_texts[kTextApplication] = "Kelo - Caldra";
        isotest::Edit(doc)->m_texts[kTextCopyright] = "copying.txt";
    }
    // Writes the document once, write pass only, into out/name.kdg.
    fs::path Burn(CIsoDoc& doc, const std::string& name) {
        const fs::path image = m_dir / "out" / (name + ".kdg");
        m_prompts.imagePath = image.string();
        doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, 2147483647, 1);
        CRecordingStatus::finishedFailed = -1;
        doc.BurnCD(doc.GetInterface());
        EXPECT_EQ(CRecordingStatus::finishedFailed, 0);
        EXPECT_TRUE(fs::exists(image));
        // After the run the document holds no names and no open files of the run.
        EXPECT_TRUE(doc.GetRootList()->GetEntry(0)->IsoName().IsEmpty());
        return image;
    }

    kelotest::TempDir m_dir;
    CRecorder m_recorder;
    CPromptScript m_prompts;
};

TEST_F(IsoBurnTest, AFixtureTreeWritesAnImageTheToolsRead) {
    CIsoDoc doc;
    Fill(doc);
    isotest::Edit(doc)->m_nIsoLevel = kIsoLevel1;
    const fs::path image = Burn(doc, "fixture");
    const std::string q = kelotest::Quote(image.string());

    const std::string descriptor = Tool("isoinfo -d -i " + q);
    for (const char* line :
         {"Volume id: FIXTURE_DISC", "Publisher id: KELO PUBLISHER",
          "Data preparer id: THE ISO MODEL TEST", "Application id: KELO - CALDRA",
          "Copyright File id: COPYING.TXT", "Joliet with UCS level 3"})
        EXPECT_NE(descriptor.find(line), std::string::npos) << line << "\n" << descriptor;

    // Level 1 names, numbered where they collide in a folder.
    EXPECT_EQ(ListedPaths(Tool("isoinfo -l -i " + q)),
              (Names{"/A_VEHOLD.DOC;1", "/DOCS", "/DOCS/DEEP", "/DOCS/DEEP/DEEPER",
                     "/DOCS/DEEP/DEEPER/LEAF.BIN;1", "/DOCS/NOTES.TXT;1", "/DOCS/NOTES1.TXT;1",
                     "/EMPTLDER", "/EMPTY.DAT;1", "/GROEASSE.TXT;1", "/README.TXT;1",
                     "/REPORT.TXT;1", "/REPORT1.TXT;1", "/REPORT11.TXT;1"}));
    // The Joliet tree carries the long names.
    // isoinfo shows Joliet names in a single-byte character set: Latin-1, read back here.
    Names joliet;
    for (const std::string& latin1 : ListedPaths(Tool("isoinfo -J -j iso8859-1 -l -i " + q))) {
        std::string utf8;
        for (unsigned char c : latin1) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                utf8 += static_cast<char>(0xC0 | c >> 6);
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        joliet.insert(utf8);
    }
    const Names longNames = {"/a very long file name that no eight-three name can hold.document;1",
                             "/Docs",
                             "/Docs/Deep",
                             "/Docs/Deep/Deeper",
                             "/Docs/Deep/Deeper/leaf.bin;1",
                             "/Docs/Notes.txt;1",
                             "/Docs/notes.TXT1;1",
                             "/Empty Folder",
                             "/empty.dat;1",
                             "/Größe und Maße.txt;1",
                             "/readme.txt;1",
                             "/report.txt;1",
                             "/report.txt1;1",
                             "/report1.txt;1"};
    EXPECT_EQ(joliet, longNames);

    const std::string found = Tool("xorriso -indev " + q + " -find /");
    for (const char* path : {"'/Docs/Deep/Deeper/leaf.bin'", "'/Größe und Maße.txt'",
                             "'/Empty Folder'", "'/report1.txt'"})
        EXPECT_NE(found.find(path), std::string::npos) << path << "\n" << found;

    // Every file comes back with its contents, the empty ones too.
    EXPECT_EQ(Extracted(image, m_dir / "extracted"), Files(m_dir / "tree"));
}

// Joliet names over 64 characters are shortened as ISO names are: the extension stays, no name
// ends in a blank, siblings that would meet are numbered, and the run lists each shortened name
// as a warning.
TEST_F(IsoBurnTest, LongJolietNamesAreShortenedAsTheToolsShowThem) {
    const fs::path tree = m_dir / "long";
    const std::string minutes = "Minutes of the yearly general meeting of all the Kelo user club";
    const std::string x35(35, 'X');
    const std::string folder = "A folder whose name runs on far beyond what a Joliet name can hold";
    fs::create_directories(tree / folder);
    kelotest::WriteFileText(tree / (minutes + " in Lund.txt"), "minutes");
    kelotest::WriteFileText(tree / (x35 + "a" + x35 + ".txt"), "a");
    kelotest::WriteFileText(tree / (x35 + "b" + x35 + ".txt"), "b");
    kelotest::WriteFileText(tree / folder / "inner.txt", "inner");
    CIsoDoc doc;
    ASSERT_EQ(doc.AddFolderContentsOf(tree.c_str()), 1);
    doc.GetRoot()->SetLongName("Long Names");
    const fs::path image = Burn(doc, "long");
    const std::string q = kelotest::Quote(image.string());

    const std::string shortFolder =
        "A folder whose name runs on far yond what a Joliet name can hold";
    // The 64th character of the minutes' name is a blank: the cut now falls inside the base.
    const Names expected = {
        "/" + shortFolder,
        "/" + shortFolder + "/inner.txt;1",
        "/Minutes of the yearly general all the Kelo user club in Lund.txt;1",
        "/" + std::string(60, 'X') + ".txt;1",
        "/" + std::string(59, 'X') + "1.txt;1",
    };
    EXPECT_EQ(ListedPaths(Tool("isoinfo -J -l -i " + q)), expected);
    const std::string found = Tool("xorriso -indev " + q + " -find / -type f");
    for (const std::string& path :
         {std::string("'/Minutes of the yearly general all the Kelo user club in Lund.txt'"),
          "'/" + std::string(60, 'X') + ".txt'", "'/" + std::string(59, 'X') + "1.txt'"})
        EXPECT_NE(found.find(path), std::string::npos) << path << "\n" << found;
    for (const std::string& path : expected)
        EXPECT_LE(path.substr(path.rfind('/') + 1).size(), 64u + 2) << path;

    // The run goes on and the error list shows one warning.
    const std::vector<std::string>& listed = CRecordingStatus::finishedList;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "MAKEJOLIETNAMES -4"), 1) << listed.size();
    // Each file comes back under its shortened name with its contents.
    EXPECT_EQ(Extracted(image, m_dir / "extracted"),
              (std::map<std::string, std::string>{
                  {shortFolder + "/inner.txt", "inner"},
                  {"Minutes of the yearly general all the Kelo user club in Lund.txt", "minutes"},
                  {std::string(60, 'X') + ".txt", "a"},
                  {std::string(59, 'X') + "1.txt", "b"}}));
}

TEST_F(IsoBurnTest, ABootCompilationBootsInAnEmulator) {
    KELO_REQUIRE_TOOL("qemu-system-x86_64");
    // A boot sector that writes a marker to the first serial port and ends the emulator
    // through its debug-exit port. It finds its text relative to itself (call/pop), so it runs
    // whether the firmware jumps to 07C0:0000 or to 0000:7C00. It takes no interrupt: the
    // firmware copies its screen to the same port from its timer, and text of its own left
    // to copy would land inside the marker.
    // clang-format off
    std::vector<unsigned char> boot = {
        0xFA,                   // cli
        0xE8, 0x00, 0x00,       // call next
        0x5E,                   // next: pop si
        0x83, 0xC6, 0x1A,       // add si, message - next
        0x8C, 0xC8,             // mov ax, cs
        0x8E, 0xD8,             // mov ds, ax
        0xBA, 0xF8, 0x03,       // mov dx, 0x3F8
        0xAC,                   // print: lodsb
        0x84, 0xC0,             // test al, al
        0x74, 0x03,             // jz done
        0xEE,                   // out dx, al
        0xEB, 0xF8,             // jmp print
        0xB0, 0x00,             // done: mov al, 0
        0xE6, 0xF4,             // out 0xF4, al
        0xF4,                   // halt: hlt
        0xEB, 0xFD,             // jmp halt
    };
    // clang-format on
    const std::string marker = "KELO-BOOT-MARKER";
    boot.insert(boot.end(), marker.begin(), marker.end());
    boot.insert(boot.end(), {'\r', '\n', 0});
    boot.resize(2048, 0);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    kelotest::WriteFileBytes(m_dir / "boot.img", boot.data(), boot.size());

    CIsoDoc doc;
    Fill(doc);
    doc.SetCompilationType(4);
    isotest::Edit(doc)->m_nBootFromDrive = 0;
    isotest::Edit(doc)->m_strBootImage = (m_dir / "boot.img").string().c_str();
    isotest::Edit(doc)->m_nBootMedia = 0;
    isotest::Edit(doc)->m_wSectorCount = 4;
    const fs::path image = Burn(doc, "boot");
    const std::string q = kelotest::Quote(image.string());
    EXPECT_NE(Tool("isoinfo -d -i " + q).find("El Torito"), std::string::npos);
    // xorriso finds the boot catalog and its one entry: bootable, for BIOS, no emulation, loaded
    // at 07C0 with 4 sectors (the system type in between is the generator's own).
    const std::string torito = Tool("xorriso -indev " + q + " -report_el_torito plain");
    EXPECT_NE(torito.find("El Torito catalog  : "), std::string::npos) << torito;
    EXPECT_TRUE(std::regex_search(
        torito, std::regex("El Torito boot img :   1  BIOS  y   none  0x07c0  0x[0-9a-f]{2} +4 ")))
        << torito;

    const fs::path iso = IsoPart(image, m_dir / "boot.iso");
    kelotest::ToolResult booted = kelotest::RunTool(
        "timeout -k 10 120 qemu-system-x86_64 -nographic -no-reboot -m 32 -boot d -cdrom " +
        kelotest::Quote(iso.string()) +
        " -device isa-debug-exit,iobase=0xf4,iosize=0x04 2>&1 </dev/null");
    EXPECT_NE(booted.output.find(marker), std::string::npos) << booted.output;
    EXPECT_TRUE(booted.exitCode != 124 && booted.exitCode != 137)
        << "the emulator did not end in time";
    // The files are there beside the boot image.
    EXPECT_EQ(Extracted(image, m_dir / "extracted"), Files(m_dir / "tree"));
}

TEST_F(IsoBurnTest, AHybridCompilationReadsAsHfsAndAsIso) {
    KELO_REQUIRE_TOOL("hformat");
    const fs::path hfs = kelotest::MakeHfsVolume(m_dir.Path(), 800 * 1024, "KeloMac");
    ASSERT_FALSE(hfs.empty());
    CIsoDoc::SetPartitionOpener(
        [hfs](const CIsoDoc&) -> PFile* { return new WinPFile(hfs.string().c_str(), kPFileRead); });
    CIsoDoc doc;
    Fill(doc);
    doc.SetCompilationType(5);
    isotest::Edit(doc)->m_nHybridLength = 800 * 1024 / 512;
    const fs::path image = Burn(doc, "hybrid");

    kelotest::ToolResult mounted =
        kelotest::Hfs(m_dir.Path(), "hmount " + kelotest::Quote(image.string()) + " 1");
    ASSERT_EQ(mounted.exitCode, 0) << mounted.output;
    EXPECT_NE(mounted.output.find("Volume name is \"KeloMac\""), std::string::npos)
        << mounted.output;
    kelotest::ToolResult listed = kelotest::Hfs(m_dir.Path(), "hls -R");
    EXPECT_NE(listed.output.find("ReadMe"), std::string::npos) << listed.output;
    kelotest::ToolResult copied = kelotest::Hfs(
        m_dir.Path(), "hcopy -r :Folder:Inner " + kelotest::Quote((m_dir / "inner.out").string()));
    EXPECT_EQ(copied.exitCode, 0) << copied.output;
    EXPECT_EQ(kelotest::ReadFileText(m_dir / "inner.out"), "A file on the Mac side\n");
    kelotest::Hfs(m_dir.Path(), "humount");

    EXPECT_EQ(Extracted(image, m_dir / "extracted"), Files(m_dir / "tree"));
}

TEST_F(IsoBurnTest, ABootCompilationWithoutItsImageGetsNoGenerator) {
    CIsoDoc doc;
    Fill(doc);
    doc.SetCompilationType(4);
    isotest::Edit(doc)->m_nBootFromDrive = 0;
    isotest::Edit(doc)->m_strBootImage = (m_dir / "missing.img").string().c_str();
    EXPECT_EQ(doc.GetGeneratorName(), nullptr);
    ASSERT_EQ(CKeloError::GetErrorCount(), 1u);
    EXPECT_STREQ(CKeloError::GetFirst()->GetTypeName(), "ISODOC");
    EXPECT_EQ(CKeloError::GetFirst()->GetError(), -5);
}

// "Write CD..." needs a recorder, something to write, and for a multisession disc a real drive:
// the image recorder (no host adapter) writes no multisession compilation; a boot or hybrid
// compilation is never multisession.
TEST_F(IsoBurnTest, WriteCdIsEnabledOnlyForWhatTheRecorderCanWrite) {
    struct Case {
        const char* what;
        int type; // compilation type: 3 ISO, 4 boot
        int multiSession;
        bool filled, recorder;
        BOOL enabled;
    };
    const Case cases[] = {
        {"ISO", 3, kMultiSessionNone, true, true, TRUE},
        {"empty ISO", 3, kMultiSessionNone, false, true, FALSE},
        {"multisession ISO on the image recorder", 3, kMultiSessionStart, true, true, FALSE},
        {"empty boot compilation", 4, kMultiSessionNone, false, true, TRUE},
        {"no recorder", 3, kMultiSessionNone, true, false, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CIsoDoc doc;
        if (c.filled)
            Fill(doc);
        doc.SetCompilationType(c.type);
        if (c.type == 3) {
            isotest::Edit(doc)->m_nMultiSessionType = c.multiSession;
            isotest::Edit(doc)->m_bMultiSession = c.multiSession != kMultiSessionNone;
        }
        TestBurnApp().m_pRecorder = c.recorder ? &m_recorder : nullptr;
        EXPECT_EQ(doc.CanWriteCD(), c.enabled);
    }
}

} // namespace
