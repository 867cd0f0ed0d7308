// The write tool as a user runs it: a saved compilation into a disc image, and audio files onto a
// recorder of a bus file whose disc is saved and read again.
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "emulated/CdDisc.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CMemFile.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/Module.h"
#include "testing/KdgTestReader.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Saves doc as a compilation file at path.
void SaveAs(CAudioDoc& doc, const std::filesystem::path& path) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    kelotest::WriteFileBytes(path, file.GetBufferPtr(), file.GetLength());
}

class KeloAudioWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kelotest::HaveTool("sox"));
        for (const char* name : {"a.wav", "b.flac"}) {
            const kelotest::ToolResult made =
                kelotest::RunTool("sox -r 44100 -c 2 -n -r 44100 -c 2 -b 16 " +
                                  kelotest::Quote(Path(name)) + " synth 4.5 sine 440 vol 0.5 2>&1");
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    // Runs the tool; with a limit in seconds, a run that outlives it is stopped (status 124).
    kelotest::ToolResult Run(const std::string& arguments, int limitSeconds = 0) const {
        const std::string bound =
            limitSeconds > 0 ? "timeout " + std::to_string(limitSeconds) + " " : "";
        return kelotest::RunTool(bound + kelotest::Quote(ProgramFolder() + "/KeloAudioWrite") +
                                 " " + arguments + " 2>&1");
    }
    // The run failed, said what, and left no image behind.
    void ExpectRefused(const kelotest::ToolResult& run, const std::string& said) const {
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(Path("out.kdg")));
    }
    // Saves the compilation of a.wav and b.flac as two.kda.
    void SaveTwoTracks() {
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        CAudioDoc doc;
        ASSERT_TRUE(doc.AddFile(-1, Path("a.wav").c_str()));
        ASSERT_TRUE(doc.AddFile(-1, Path("b.flac").c_str()));
        SaveAs(doc, m_dir / "two.kda");
        AfxSetMessageBoxHook(nullptr);
    }
    static std::string ProgramFolder() {
        char path[4096] = {};
        GetModuleFileName(nullptr, path, sizeof(path));
        const std::string self = path;
        return self.substr(0, self.rfind('/'));
    }
    kelotest::TempDir m_dir;
};

TEST_F(KeloAudioWriteTest, ASavedCompilationIntoAnImage) {
    {
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        CAudioDoc doc;
        ASSERT_TRUE(doc.AddFile(-1, Path("a.wav").c_str()));
        ASSERT_TRUE(doc.AddFile(-1, Path("b.flac").c_str()));
        doc.GetTracks().GetEntry(1)->m_wPause = 75;
        doc.m_strCatalog = "4006381333931";
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            doc.Serialize(ar);
            ar.Close();
        }
        kelotest::WriteFileBytes(m_dir / "two.kda", file.GetBufferPtr(), file.GetLength());
        AfxSetMessageBoxHook(nullptr);
    }
    const kelotest::ToolResult run =
        Run("--dao --kdg " + kelotest::Quote(Path("out.kdg")) + " " + Path("two.kda"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("2 tracks, 901 blocks written disc-at-once"), std::string::npos)
        << run.output;
    const kdgtest::Image image = kdgtest::Parse(kelotest::ReadFileBytes(Path("out.kdg")));
    ASSERT_TRUE(image.error.empty()) << image.error;
    ASSERT_NE(image.Find("DAOI"), nullptr);
    const kdgtest::DaoRecord dao = kdgtest::Dao(*image.Find("DAOI"));
    EXPECT_EQ(dao.catalog, "4006381333931");
    ASSERT_EQ(dao.tracks.size(), 2u);
    EXPECT_EQ(dao.tracks[1].index1 - dao.tracks[1].index0, 75u * 2352);
    EXPECT_EQ(image.firstChunk, (150u + 338 + 75 + 338) * 2352);
}

TEST_F(KeloAudioWriteTest, AudioFilesOntoARecorderOfABusFile) {
    kelotest::WriteFileText(m_dir / "bus.txt",
                            "adapter \"Virtual SCSI\" id=7\n"
                            "device 1 0 recorder vendor=YAMAHA product=CDR400\n");
    const kelotest::ToolResult run =
        Run("--dao --isrc 2=DEA129912345 --catalog 4006381333931 --bus " +
            kelotest::Quote(Path("bus.txt")) + " --target 1 --save-disc " +
            kelotest::Quote(Path("disc.kcd")) + " " + Path("a.wav") + " " + Path("b.flac"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string error;
    std::unique_ptr<aspi::CCdDisc> disc = aspi::CCdDisc::Load(Path("disc.kcd"), &error);
    ASSERT_TRUE(disc) << error;
    ASSERT_EQ(disc->Tracks().size(), 2u);
    EXPECT_EQ(disc->Tracks()[0].length, 338);
    EXPECT_EQ(disc->Tracks()[1].start, 338 + 150);
    EXPECT_EQ(disc->Tracks()[1].isrc, "DEA129912345");
    EXPECT_EQ(disc->Catalog(), "4006381333931");

    // A refused file is named, and nothing is written without tracks.
    kelotest::WriteFileText(m_dir / "notes.txt", "words\n");
    const kelotest::ToolResult refused =
        Run("--kdg " + kelotest::Quote(Path("x.kdg")) + " " + Path("notes.txt"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("The file 'notes.txt' is not a WAVE file."), std::string::npos)
        << refused.output;
}

// Inputs the tool cannot take stop it before anything is written, each named: a mono file, a
// missing one, a WAVE file whose data chunk promises more than the file holds, and a 100th
// track. The image's name is not touched.
TEST_F(KeloAudioWriteTest, ARefusedInputStopsTheRunWithItsName) {
    ASSERT_EQ(kelotest::RunTool("sox -n -r 44100 -c 1 -b 16 " + kelotest::Quote(Path("mono.wav")) +
                                " synth 1 sine 440 2>&1")
                  .exitCode,
              0);
    Bytes wave = kelotest::ReadFileBytes(Path("a.wav"));
    wave.resize(wave.size() / 2);
    kelotest::WriteFileBytes(m_dir / "short.wav", wave.data(), wave.size());
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += " " + Path("a.wav");
    // Seven hours of CD audio written where the length was not known (a sparse file: it takes
    // no room). Its size, cut to an int, once made it a track of its first 19 minutes, written
    // with 0.
    wave = kelotest::ReadFileBytes(Path("a.wav"));
    wave.resize(44);
    ASSERT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
    for (int k : {4, 40})
        std::fill(wave.begin() + k, wave.begin() + k + 4, 0xFF);
    kelotest::WriteFileBytes(m_dir / "big.wav", wave.data(), wave.size());
    std::filesystem::resize_file(Path("big.wav"), 4500000044u);
    // Two Ogg streams one after another: only the first was written.
    ASSERT_EQ(kelotest::RunTool("sox " + kelotest::Quote(Path("b.flac")) + " " +
                                kelotest::Quote(Path("part.ogg")) + " 2>&1")
                  .exitCode,
              0);
    Bytes chained = kelotest::ReadFileBytes(Path("part.ogg"));
    const Bytes part = chained;
    chained.insert(chained.end(), part.begin(), part.end());
    kelotest::WriteFileBytes(m_dir / "chained.ogg", chained.data(), chained.size());
    struct Case {
        std::string inputs;
        std::string named;
    };
    const Case cases[] = {
        {Path("a.wav") + " " + Path("mono.wav"), "mono.wav: not taken as a track"},
        {Path("a.wav") + " " + Path("missing.wav"), "missing.wav: not taken as a track"},
        {Path("short.wav"), "The audiofile 'short.wav' is corrupted."},
        {hundred, "The maximum number of entries in the audio compilation is 99!"},
        {Path("big.wav"), "The audiofile 'big.wav' is larger than 2 GB"},
        {Path("chained.ogg"), "The audiofile 'chained.ogg' holds several streams one after "
                              "another; only single streams are read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const kelotest::ToolResult run =
            Run("--kdg " + kelotest::Quote(Path("out.kdg")) + " " + c.inputs);
        ExpectRefused(run, c.named);
    }
}

// A write that fails reports its records and ends with 1 (the records' classes live in the
// libraries loaded for the write, which once went before the records were printed); the user's
// file of the image's name stays as it was, and no partial image is left beside it.
TEST_F(KeloAudioWriteTest, AFailedWriteReportsAndLeavesTheTargetAsItWas) {
    {
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        CAudioDoc doc;
        ASSERT_TRUE(doc.AddFile(-1, Path("a.wav").c_str()));
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            doc.Serialize(ar);
            ar.Close();
        }
        kelotest::WriteFileBytes(m_dir / "one.kda", file.GetBufferPtr(), file.GetLength());
        AfxSetMessageBoxHook(nullptr);
    }
    // The track's file loses its data after the compilation was saved.
    Bytes wave = kelotest::ReadFileBytes(Path("a.wav"));
    wave.resize(wave.size() / 2);
    kelotest::WriteFileBytes(m_dir / "a.wav", wave.data(), wave.size());
    kelotest::WriteFileText(m_dir / "out.kdg", "the user's own file\n");
    const kelotest::ToolResult run =
        Run("--kdg " + kelotest::Quote(Path("out.kdg")) + " " + Path("one.kda"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("writing failed"), std::string::npos) << run.output;
    EXPECT_EQ(kelotest::ReadFileText(m_dir / "out.kdg"), "the user's own file\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.wav", "b.flac", "one.kda", "out.kdg"}));
}

// A compilation file that is no file stops the run at once, named: a FIFO of that name used to
// hold the run for ever, a link to /dev/zero to read it into memory without end.
TEST_F(KeloAudioWriteTest, ACompilationThatIsNoFileIsRefusedAtOnce) {
    kelotest::MakeFifo(m_dir / "fifo.kda");
    std::filesystem::create_symlink("/dev/zero", m_dir / "zero.kda");
    std::filesystem::create_directory(m_dir / "folder.kda");
    for (const char* name : {"fifo.kda", "zero.kda", "folder.kda"}) {
        SCOPED_TRACE(name);
        // The run is given 60 seconds; one that waits is ended by timeout with 124.
        const kelotest::ToolResult run = kelotest::RunTool(
            "timeout 60 " + kelotest::Quote(ProgramFolder() + "/KeloAudioWrite") + " --kdg " +
            kelotest::Quote(Path("out.kdg")) + " " + kelotest::Quote(Path(name)) + " 2>&1");
        ExpectRefused(run, Path(name) + ": not a regular file");
    }
}

// A CD numbers at most 99 tracks. A compilation file of 120 was written, "120 tracks" said,
// into a disc image and onto the recorder, a disc that nothing could read after. It is refused
// before anything is written, on either road, track-at-once and disc-at-once.
TEST_F(KeloAudioWriteTest, MoreTracksThanACdHoldsAreRefusedBeforeAnythingIsWritten) {
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
    CAudioDoc doc;
    ASSERT_TRUE(doc.AddFile(-1, Path("a.wav").c_str()));
    CAudioListEntry* first = doc.GetTracks().GetEntry(0);
    // Past the 99 that adding files allows, as a file made elsewhere may hold them.
    for (int i = 1; i < 120; ++i) {
        auto* entry = new CAudioListEntry(first->m_pFolder, "a.wav");
        entry->m_dwLength = first->m_dwLength;
        entry->m_strTitle = first->m_strTitle;
        doc.GetTracks().InsertEntry(-1, entry);
    }
    SaveAs(doc, m_dir / "long.kda");
    AfxSetMessageBoxHook(nullptr);
    kelotest::WriteFileText(m_dir / "bus.txt",
                            "adapter \"Virtual SCSI\" id=7\n"
                            "device 1 0 recorder vendor=YAMAHA product=CDR400\n");
    const std::string roads[] = {
        "--kdg " + kelotest::Quote(Path("out.kdg")),
        "--dao --kdg " + kelotest::Quote(Path("out.kdg")),
        "--bus " + kelotest::Quote(Path("bus.txt")) + " --target 1 --save-disc " +
            kelotest::Quote(Path("disc.kcd")),
        "--dao --bus " + kelotest::Quote(Path("bus.txt")) + " --target 1 --save-disc " +
            kelotest::Quote(Path("disc.kcd")),
    };
    for (const std::string& road : roads) {
        SCOPED_TRACE(road);
        const kelotest::ToolResult run = Run(road + " " + Path("long.kda"));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("A CD holds at most 99 tracks (120 tracks)"), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("written"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(Path("out.kdg")));
        EXPECT_FALSE(std::filesystem::exists(Path("disc.kcd")));
    }
}

// Tracks whose files are gone or are no files are each named with what is wrong: a missing file,
// a FIFO and a folder of the track's name had "Unknown AudioSourceerator error" without a name,
// a link to /dev/zero "Error in missing file".
TEST_F(KeloAudioWriteTest, TracksThatAreNoFilesAreNamedWithWhatIsWrong) {
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
    const char* names[] = {"gone.wav", "fifo.wav", "folder.wav", "zero.wav"};
    CAudioDoc doc;
    for (const char* name : names) {
        std::filesystem::copy_file(Path("a.wav"), Path(name));
        ASSERT_TRUE(doc.AddFile(-1, Path(name).c_str()));
    }
    ASSERT_EQ(doc.GetTracks().GetSize(), 4);
    SaveAs(doc, m_dir / "four.kda");
    AfxSetMessageBoxHook(nullptr);
    for (const char* name : names)
        std::filesystem::remove(Path(name));
    kelotest::MakeFifo(m_dir / "fifo.wav");
    std::filesystem::create_directory(m_dir / "folder.wav");
    std::filesystem::create_symlink("/dev/zero", m_dir / "zero.wav");

    const kelotest::ToolResult run = kelotest::RunTool(
        "timeout 60 " + kelotest::Quote(ProgramFolder() + "/KeloAudioWrite") + " --kdg " +
        kelotest::Quote(Path("out.kdg")) + " " + Path("four.kda") + " 2>&1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find("Unknown"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Error in missing file (gone.wav)"), std::string::npos) << run.output;
    for (const char* name : {"fifo.wav", "folder.wav", "zero.wav"})
        EXPECT_NE(run.output.find("Error: not a regular file (a folder, a pipe or a device) (" +
                                  std::string(name) + ")"),
                  std::string::npos)
            << name << "\n"
            << run.output;
    EXPECT_FALSE(std::filesystem::exists(Path("out.kdg")));
}

// The PCM samples of a WAV file: what follows its "data" chunk header (empty when it has none).
Bytes WavSamples(const Bytes& wav) {
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const std::uint32_t size = std::uint32_t(wav[at + 4]) | std::uint32_t(wav[at + 5]) << 8 |
                                   std::uint32_t(wav[at + 6]) << 16 |
                                   std::uint32_t(wav[at + 7]) << 24;
        if (std::equal(wav.begin() + long(at), wav.begin() + long(at) + 4, "data"))
            return Bytes(wav.begin() + long(at) + 8,
                         wav.begin() + long(std::min<std::size_t>(wav.size(), at + 8 + size)));
        at += 8 + size + (size & 1);
    }
    return {};
}

// One recorder of each family of the bus, written by the write tool and read back by the copy
// tool, each through the library the program's probe gives the drive: the audio track reads back
// as its source, and both tools end with 0. The drives' faults of a bus-file line are repeatable
// the same way: a recovered error on one write, or a drive that says it is still at work once
// after the closing SYNCHRONIZE CACHE, still gives a whole disc with 0; a drive whose TEST UNIT
// READY always fails hard ends the write (1) within a minute. The Mitsumi library has no track
// information of its own yet, which the copy engine needs, so its disc is read from the saved
// file instead.
TEST_F(KeloAudioWriteTest, EveryFamilyIsWrittenAndReadBackThroughTheLibraryThatClaimsIt) {
    // Four seconds of a tone: exactly 300 blocks.
    ASSERT_EQ(kelotest::RunTool("sox -n -r 44100 -c 2 -b 16 " + kelotest::Quote(Path("t.wav")) +
                                " synth 4 sine 330 vol 0.5 2>&1")
                  .exitCode,
              0);
    const Bytes source = WavSamples(kelotest::ReadFileBytes(Path("t.wav")));
    ASSERT_EQ(source.size(), 300u * 2352);
    const char* const kRecovered = "fault 1 0 sense=01/17/01 opcode=write skip=2 count=1";
    const char* const kInProgress = "fault 1 0 sense=02/04/08 opcode=0x00 after=0x35 count=1";
    const char* const kHardReady = "fault 1 0 sense=03/0C/00 opcode=0x00";
    struct Case {
        const char* recorder;
        bool dao;
        const char* library;
        const char* fault = "";
        int exit = 0;
        bool copyTool = true;
    };
    const Case cases[] = {
        {"vendor=YAMAHA product=CDR400", false, "StdRec.so"},
        {"vendor=YAMAHA product=CDR400", true, "StdRec.so"},
        {"model=cdu924s", false, "SonyRec.so"},
        {"model=cdu924s", true, "SonyRec.so"},
        {"model=cd-r50s", false, "TeacRec.so"},
        {"model=cd-r50s", true, "TeacRec.so"},
        {"model=cdd2000", false, "PhilipsRec.so"},
        {"model=cdd2000", true, "PhilipsRec.so"},
        {"model=cr-2201cs", false, "MitsumiRec.so", "", 0, false},
        {"model=ro-1420c", false, "RicohRec.so"},
        {"model=cdr100", false, "YamahaRec.so"},
        {"model=dw-s114x", false, "PioneerRec.so"},
        {"vendor=YAMAHA product=CDR400", false, "StdRec.so", kRecovered},
        {"model=cd-r50s", false, "TeacRec.so", kRecovered},
        {"model=cd-r50s", true, "TeacRec.so", kRecovered},
        {"model=cdd2000", true, "PhilipsRec.so", kInProgress},
        {"vendor=YAMAHA product=CDR400", false, "StdRec.so", kHardReady, 1},
        {"model=cdu924s", false, "SonyRec.so", kHardReady, 1},
        {"model=cd-r50s", false, "TeacRec.so", kHardReady, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recorder) + (c.dao ? " disc-at-once " : " track-at-once ") +
                     c.fault);
        std::filesystem::remove(Path("disc.kcd"));
        std::filesystem::remove(Path("back.wav"));
        kelotest::WriteFileText(m_dir / "bus.txt", std::string("adapter \"Virtual SCSI\" id=7\n"
                                                               "device 1 0 recorder ") +
                                                       c.recorder + "\n" + c.fault + "\n");
        // A failed poll ends the wait at once: a run that outlives a minute is stopped (status
        // 124) and fails the row.
        const kelotest::ToolResult written =
            Run(std::string(c.dao ? "--dao " : "") + "--bus " + kelotest::Quote(Path("bus.txt")) +
                    " --target 1 --save-disc " + kelotest::Quote(Path("disc.kcd")) + " " +
                    Path("t.wav"),
                c.exit != 0 ? 60 : 0);
        ASSERT_EQ(written.exitCode, c.exit) << written.output;
        EXPECT_NE(written.output.find(std::string("through ") + c.library), std::string::npos)
            << written.output;
        if (c.exit != 0) {
            EXPECT_NE(written.output.find("writing failed"), std::string::npos) << written.output;
            continue;
        }

        if (!c.copyTool) {
            std::string error;
            std::unique_ptr<aspi::CCdDisc> disc = aspi::CCdDisc::Load(Path("disc.kcd"), &error);
            ASSERT_TRUE(disc) << error;
            ASSERT_EQ(disc->Tracks().size(), 1u);
            Bytes back;
            std::array<BYTE, 2352> sector{};
            for (int k = 0; k < 300; ++k) {
                ASSERT_TRUE(disc->RawSector(disc->Tracks()[0].start + k, sector));
                back.insert(back.end(), sector.begin(), sector.end());
            }
            EXPECT_TRUE(back == source);
            continue;
        }
        kelotest::WriteFileText(m_dir / "read.txt", std::string("adapter \"Virtual SCSI\" id=7\n"
                                                                "device 1 0 recorder ") +
                                                        c.recorder + " disc=disc.kcd\n");
        const kelotest::ToolResult read =
            kelotest::RunTool("KELO_VIRTUAL_BUS=" + kelotest::Quote(Path("read.txt")) + " " +
                              kelotest::Quote(ProgramFolder() + "/KeloDiscCopy") + " --wav 1 0 1 " +
                              kelotest::Quote(Path("back.wav")) + " 2>&1");
        ASSERT_EQ(read.exitCode, 0) << read.output;
        EXPECT_NE(read.output.find(std::string("through ") + c.library), std::string::npos)
            << read.output;
        const Bytes back = WavSamples(kelotest::ReadFileBytes(Path("back.wav")));
        ASSERT_GE(back.size(), source.size());
        EXPECT_TRUE(std::equal(source.begin(), source.end(), back.begin()));
    }
}

// A saved compilation whose files were rewritten with other lengths since it was saved. Disc-at-
// once, the session was laid out at the lengths the compilation file remembered and the tracks
// sent at their new ones: an image whose track table cut the first track short and began the
// second inside it, reported as written with 0. The layout now takes the files as they are, so
// the image's tracks hold the new files' audio, each where the table puts it.
TEST_F(KeloAudioWriteTest, DiscAtOnceTracksOfFilesChangedSinceTheCompilationWasSaved) {
    ASSERT_NO_FATAL_FAILURE(SaveTwoTracks());
    // 4.5 s each when saved; now 9 s (675 blocks) and 1 s (75 blocks, written as the shortest
    // track of 300).
    for (const auto& [name, seconds] : {std::pair{"a.wav", "9"}, std::pair{"b.flac", "1"}})
        ASSERT_EQ(kelotest::RunTool("sox -n -r 44100 -c 2 -b 16 " + kelotest::Quote(Path(name)) +
                                    " synth " + seconds + " sine 330 vol 0.5 2>&1")
                      .exitCode,
                  0);
    const kelotest::ToolResult run =
        Run("--dao --kdg " + kelotest::Quote(Path("out.kdg")) + " " + Path("two.kda"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Bytes file = kelotest::ReadFileBytes(Path("out.kdg"));
    const kdgtest::Image image = kdgtest::Parse(file);
    ASSERT_TRUE(image.error.empty()) << image.error;
    ASSERT_NE(image.Find("DAOI"), nullptr);
    const kdgtest::DaoRecord dao = kdgtest::Dao(*image.Find("DAOI"));
    ASSERT_EQ(dao.tracks.size(), 2u);
    EXPECT_EQ(dao.tracks[0].end - dao.tracks[0].index1, 675u * 2352);
    EXPECT_EQ(dao.tracks[1].index0, dao.tracks[0].end);
    EXPECT_EQ(dao.tracks[1].end - dao.tracks[1].index1, 300u * 2352);
    EXPECT_EQ(image.firstChunk, dao.tracks[1].end);
    const Bytes first = WavSamples(kelotest::ReadFileBytes(Path("a.wav")));
    ASSERT_EQ(first.size(), 675u * 2352);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), file.begin() + dao.tracks[0].index1));
}

// The codes of the sub-channel are checked before anything is written, from the command line and
// from a saved compilation alike: a catalog number of other than 13 digits, an ISRC that is not
// five letters or digits and seven digits, and an ISRC for a track the compilation does not
// have were taken without a word, the first two sent to the recorder as they were (a code
// nothing reads, or a cue sheet the recorder refuses once the write has begun), the last
// dropped. A catalog number track-at-once, where the recorder is given none, was left off the
// disc and the run reported as written. An ISRC whose owner code holds letters, as most do, is
// written.
TEST_F(KeloAudioWriteTest, CodesTheSubChannelCannotCarryAreRefusedBeforeWriting) {
    {
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        CAudioDoc doc;
        ASSERT_TRUE(doc.AddFile(-1, Path("a.wav").c_str()));
        doc.m_strCatalog = "n/a"; // the Info page takes any text
        SaveAs(doc, m_dir / "typed.kda");
        AfxSetMessageBoxHook(nullptr);
    }
    const std::string two = Path("a.wav") + " " + Path("b.flac");
    struct Case {
        std::string arguments;
        std::string named; // empty: written
        bool discAtOnce = true;
    };
    const Case cases[] = {
        {"--catalog 12345 " + two, "catalog number '12345': a catalog number is 13 digits"},
        // Track-at-once a disc has no catalog number: it was written without it.
        {"--catalog 4006381333931 " + two,
         "catalog number '4006381333931': a catalog number is written disc-at-once only (--dao)",
         false},
        {"--isrc 1=GBAYE0601498 " + two, "", false},
        {"--catalog 400638133393A " + two, "catalog number '400638133393A'"},
        {"--isrc 2=bad! " + two,
         "track 2, ISRC 'bad!': an ISRC is five capital letters or digits and seven digits"},
        {"--isrc 1=DEA12991234X " + two, "track 1, ISRC 'DEA12991234X'"},
        {"--isrc 1=gbaye0601498 " + two, "track 1, ISRC 'gbaye0601498'"},
        {"--isrc 3=DEA129912345 " + two, "--isrc 3=DEA129912345: there is no track 3"},
        {Path("typed.kda"), "catalog number 'n/a'"},
        {"--catalog 4006381333931 --isrc 1=GBAYE0601498 --isrc 2=DEA129912345 " + two, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::filesystem::remove(Path("out.kdg"));
        const kelotest::ToolResult run = Run(std::string(c.discAtOnce ? "--dao " : "") + "--kdg " +
                                             kelotest::Quote(Path("out.kdg")) + " " + c.arguments);
        if (c.named.empty()) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(std::filesystem::exists(Path("out.kdg")));
            continue;
        }
        ExpectRefused(run, c.named);
    }
}

// A compilation longer than the disc holds is refused before anything is written, as the
// program's write refuses it. Two tracks of 40 minutes (81 with their pauses) were written into
// an image of 850 MB, reported as written, that no recorder takes: the image recorder's disc
// holds 74 minutes. The files are sparse: silence that takes no room.
TEST_F(KeloAudioWriteTest, ACompilationLongerThanTheDiscIsRefusedBeforeWriting) {
    Bytes header = kelotest::ReadFileBytes(Path("a.wav"));
    header.resize(44);
    ASSERT_EQ(std::string(header.begin() + 36, header.begin() + 40), "data");
    const std::uint32_t bytes = 40 * 60 * 44100 * 4;
    for (int k = 0; k < 4; ++k) {
        header[40 + k] = BYTE(bytes >> (8 * k));
        header[4 + k] = BYTE((bytes + 36) >> (8 * k));
    }
    kelotest::WriteFileBytes(m_dir / "long.wav", header.data(), header.size());
    std::filesystem::resize_file(Path("long.wav"), 44 + bytes);
    for (const char* mode : {"", "--dao "}) {
        SCOPED_TRACE(mode);
        const kelotest::ToolResult run =
            Run(std::string(mode) + "--kdg " + kelotest::Quote(Path("out.kdg")) + " " +
                Path("long.wav") + " " + Path("long.wav"));
        ExpectRefused(run, "the compilation takes 360300 blocks (80:04 minutes); the disc holds "
                           "333750");
    }
}

// An output named after a file the write reads is refused, named, and every file stays as it
// was. Given the name of its own input by a slip, the tool read the file and then put the image
// in its place: the audio file, or the compilation file, was gone.
TEST_F(KeloAudioWriteTest, AnOutputThatWouldReplaceAnInputIsRefused) {
    ASSERT_NO_FATAL_FAILURE(SaveTwoTracks());
    std::filesystem::create_symlink(Path("b.flac"), Path("link.kdg"));
    const Bytes audio = kelotest::ReadFileBytes(Path("a.wav"));
    const Bytes lossless = kelotest::ReadFileBytes(Path("b.flac"));
    const Bytes compilation = kelotest::ReadFileBytes(Path("two.kda"));
    kelotest::WriteFileText(m_dir / "bus.txt",
                            "adapter \"Virtual SCSI\" id=7\n"
                            "device 1 0 recorder vendor=YAMAHA product=CDR400\n");
    struct Case {
        std::string arguments;
        std::string output;
    };
    const Case cases[] = {
        {"--kdg " + Path("a.wav") + " " + Path("a.wav") + " " + Path("b.flac"), Path("a.wav")},
        {"--kdg " + Path("two.kda") + " " + Path("two.kda"), Path("two.kda")},
        // A track of the compilation, reached through a link.
        {"--dao --kdg " + Path("link.kdg") + " " + Path("two.kda"), Path("link.kdg")},
        {"--bus " + Path("bus.txt") + " --target 1 --save-disc " + Path("a.wav") + " " +
             Path("a.wav"),
         Path("a.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const kelotest::ToolResult run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(
            run.output.find(c.output + ": the output would replace a file of the compilation"),
            std::string::npos)
            << run.output;
        EXPECT_TRUE(kelotest::ReadFileBytes(Path("a.wav")) == audio);
        EXPECT_TRUE(kelotest::ReadFileBytes(Path("b.flac")) == lossless);
        EXPECT_TRUE(kelotest::ReadFileBytes(Path("two.kda")) == compilation);
    }
}

} // namespace
