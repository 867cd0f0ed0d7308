// Video-CDs of MPEG-1 files that ffmpeg makes for Video-CDs, written through the Video-CD
// generator (VideoCDSource.DLL, loaded by name) and the transfer engine into the image recorder.
// The image's tracks are turned into a BIN/CUE pair (each 2336-byte block behind a sync and a
// header of its address), which the Video-CD tools judge: vcd-info reads a Video-CD 2.0 with its
// tracks and entries, vcdxrip gives back MPEG streams with as many frames as their sources
// (ffprobe counts them), and isoinfo finds the "CD-XA001" mark in the ISO track.
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "Kelo/compilations/vcd/VcdIsoDoc.h"
#include "Kelo/compilations/vcd/tests/VcdTestSupport.h"
#include "base/WinPFile.h"
#include "emulated/VendorCueRecorder.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "platform/afx/wnd/CWinApp.h"
#include "testing/CdrTestSupport.h"
#include "testing/ImageTestSupport.h"
#include "testing/KdgTestReader.h"
#include "testing/NullProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

struct GeneratorLibrary {
    GeneratorLibrary() {
        library.Load("VIDEOCDSOURCE.DLL", Entry("OpenGenerator", open),
                     Entry("CloseGenerator", close));
    }
    CPluginLibrary library;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;
    // Kept to the end of the process: the error list may still hold the generator's records.
    static GeneratorLibrary& Get() {
        static auto* library = new GeneratorLibrary;
        return *library;
    }
};

std::string ErrorList() {
    std::string text;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        char line[512] = {};
        e->GetDescriptionLine(0, line, sizeof line);
        text += std::string(e->GetTypeName()) + " " + std::to_string(e->GetError()) + " " + line;
        line[0] = 0;
        e->GetDescriptionLine(1, line, sizeof line);
        text += std::string(" ") + line + "\n";
    }
    return text;
}

unsigned char Bcd(long v) {
    return static_cast<unsigned char>(((v / 10) << 4) | (v % 10));
}

std::string Msf(long lba) {
    char text[64];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", lba / 75 / 60, (lba / 75) % 60, lba % 75);
    return text;
}

// Frames of the video stream of an MPEG file, as ffprobe counts them.
long CountFrames(const std::string& path) {
    const kelotest::ToolResult probe =
        kelotest::RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=nb_read_frames -of csv=p=0 " +
                          kelotest::Quote(path) + " 2>/dev/null");
    return probe.exitCode == 0 ? std::atol(probe.output.c_str()) : -1;
}

class VcdBurnTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKeloError::ClearErrors();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        ASSERT_TRUE(GeneratorLibrary::Get().open)
            << GeneratorLibrary::Get().library.Error().Describe();
        ASSERT_TRUE(kelotest::HaveTool("ffmpeg") && kelotest::HaveTool("vcd-info"));
        m_doc.GetIsoPart()->SetCdiFolder(m_dir.Str());
    }
    void TearDown() override {
        AfxSetMessageBoxHook(nullptr);
        CKeloError::ClearErrors();
    }

    void Add(const std::string& path) {
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(
            m_doc.GetMPEGPart()->AddFile(m_doc.GetMPEGPart()->GetTrackCount() + 1, path.c_str()));
        m_sources.push_back(path);
    }

    // The document's write through the generator into an image file; the image's bytes.
    Bytes WriteImage() {
        imagetest::DriverPtr recorder = imagetest::ConnectRecorder();
        EXPECT_NE(recorder, nullptr);
        if (!recorder)
            return {};
        const std::string out = (m_dir / "vcd.kdg").string();
        {
            WinPFile file(out.c_str(), kPFileWrite);
            EXPECT_EQ(recorder->SetCapability(CDRCAP_IMAGEFILE, imagetest::ToCap(&file)), 0);
            EXPECT_STREQ(m_doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
            CTransfer* transfer = OpenTransfer(recorder.get(), kTransferInterfaceVersion);
            EXPECT_NE(transfer, nullptr);
            transfer->SetOption(TRFOPT_FINALIZE, 1);
            CTrackGenerator* generator = GeneratorLibrary::Get().open();
            kelotest::NullProgress progress;
            unsigned long blocks = 0;
            EXPECT_EQ(generator->GetSizeInBlocks(transfer, m_doc.GetInterface(), &blocks), 0);
            int result = generator->Prepare(&progress, m_doc.GetInterface(), transfer, 360000);
            if (result == 0)
                result = generator->Generate(&progress, transfer, 1, 1);
            EXPECT_EQ(result, 0) << ErrorList();
            generator->Cleanup(&progress);
            GeneratorLibrary::Get().close(generator);
            CloseTransfer(transfer);
            m_doc.OnBurnFinished(result == 0);
            recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
            m_blocks = blocks;
        }
        return kelotest::ReadFileBytes(out);
    }

    // The image as BIN/CUE: every 2336-byte block from track 1's first sector on, behind a
    // sync and its header; the cue names the tracks' pregaps and starts. The path of the cue.
    std::string ToBinCue(const Bytes& image) {
        const kdgtest::Image parsed = kdgtest::Parse(image);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        const kdgtest::Chunk* daoi = parsed.Find("DAOI");
        EXPECT_NE(daoi, nullptr);
        if (!daoi)
            return "";
        const kdgtest::DaoRecord dao = kdgtest::Dao(*daoi);
        const std::uint32_t first = dao.tracks.at(0).index1;
        std::ofstream bin((m_dir / "vcd.bin").string(), std::ios::binary);
        static const unsigned char kSync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
        long lba = 0;
        for (std::uint32_t at = first; at + 2336 <= parsed.firstChunk; at += 2336, ++lba) {
            const long a = lba + 150;
            const unsigned char header[4] = {Bcd(a / 75 / 60), Bcd((a / 75) % 60), Bcd(a % 75), 2};
            bin.write(reinterpret_cast<const char*>(kSync), 12);
            bin.write(reinterpret_cast<const char*>(header), 4);
            bin.write(reinterpret_cast<const char*>(image.data() + at), 2336);
        }
        m_sectors = lba;
        std::ostringstream cue;
        cue << "FILE \"vcd.bin\" BINARY\n";
        for (std::size_t t = 0; t < dao.tracks.size(); ++t) {
            const kdgtest::DaoTrack& track = dao.tracks[t];
            EXPECT_EQ(track.blockSize, 2336);
            char number[32];
            std::snprintf(number, sizeof number, "%02zu", t + 1);
            cue << "  TRACK " << number << " MODE2/2352\n";
            if (t > 0)
                cue << "    INDEX 00 " << Msf((long(track.index0) - long(first)) / 2336) << "\n";
            cue << "    INDEX 01 " << Msf((long(track.index1) - long(first)) / 2336) << "\n";
        }
        const std::string path = (m_dir / "vcd.cue").string();
        std::ofstream(path) << cue.str();
        return path;
    }

    // The 2048 data bytes of track 1's Mode 2 Form 1 sectors, as an ISO image.
    std::string IsoTrack(const Bytes& image, std::uint32_t blocks) {
        const kdgtest::Image parsed = kdgtest::Parse(image);
        const kdgtest::DaoRecord dao = kdgtest::Dao(*parsed.Find("DAOI"));
        const std::string path = (m_dir / "track1.iso").string();
        std::ofstream iso(path, std::ios::binary);
        for (std::uint32_t k = 0; k < blocks; ++k)
            iso.write(
                reinterpret_cast<const char*>(image.data() + dao.tracks[0].index1 + k * 2336 + 8),
                2048);
        return path;
    }

    kelotest::TempDir m_dir;
    CVCDDoc m_doc;
    std::vector<std::string> m_sources;
    unsigned long m_blocks = 0;
    long m_sectors = 0;
};

TEST_F(VcdBurnTest, TheVideoCdToolsReadTheDiscAndItsStreams) {
    // A CD-i file beside the program goes into the CDI folder as an ordinary file.
    std::filesystem::create_directory(m_dir / "CDI");
    const Bytes rtf(5000, 'r');
    vcdtest::WriteBytes(m_dir, "CDI/CDI_ALL.RTF", rtf);
    Add(vcdtest::MakeVcdStream(m_dir, "first.mpg", "pal-vcd", 3, 440));
    Add(vcdtest::MakeVcdStream(m_dir, "second.mpg", "pal-vcd", 2, 660));
    Add(vcdtest::MakeVcdStream(m_dir, "third.mpg", "ntsc-vcd", 2, 880));
    const Bytes image = WriteImage();
    ASSERT_FALSE(image.empty());
    const std::string cue = ToBinCue(image);
    ASSERT_FALSE(cue.empty());
    // The size the generator answered covers the disc: the 150 before track 1 and every
    // sector the image holds from track 1 on.
    EXPECT_EQ(long(m_blocks), m_sectors + 150);

    const kelotest::ToolResult info = kelotest::RunTool("cd " + kelotest::Quote(m_dir.Str()) +
                                                        " && vcd-info --no-banner -c vcd.cue 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("VCD 2.0"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("WARN"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("ERROR"), std::string::npos) << info.output;
    // Both tracks' entries, each at its track's first pack behind the front margin.
    EXPECT_NE(info.output.find("entries: 3"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("CD-ROM TRACKS (1 - 4)"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("CDI_ALL.RTF"), std::string::npos) << info.output;

    const kelotest::ToolResult rip = kelotest::RunTool("cd " + kelotest::Quote(m_dir.Str()) +
                                                       " && vcdxrip --cue-file=vcd.cue -p 2>&1");
    EXPECT_EQ(rip.exitCode, 0) << rip.output;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "avseq%02zu.mpg", i + 1);
        SCOPED_TRACE(name);
        const long expected = CountFrames(m_sources[i]);
        EXPECT_GT(expected, 0);
        EXPECT_EQ(CountFrames((m_dir / name).string()), expected) << rip.output;
    }

    const kdgtest::Image parsed = kdgtest::Parse(image);
    const kdgtest::DaoRecord dao = kdgtest::Dao(*parsed.Find("DAOI"));
    const std::uint32_t isoBlocks = (dao.tracks[0].end - dao.tracks[0].index1) / 2336;
    const kelotest::ToolResult iso =
        kelotest::RunTool("isoinfo -d -i " + kelotest::Quote(IsoTrack(image, isoBlocks)) + " 2>&1");
    EXPECT_EQ(iso.exitCode, 0) << iso.output;
    EXPECT_NE(iso.output.find("CD-ROM is in ISO 9660 format"), std::string::npos) << iso.output;
    EXPECT_NE(iso.output.find("System id: CD-ROTS CD-BRIDGE"), std::string::npos) << iso.output;
    // The volume covers the whole disc, the MPEG tracks with the AVSEQ files in them.
    EXPECT_NE(iso.output.find("Volume size is: " + std::to_string(m_sectors)), std::string::npos)
        << iso.output;
    // isoinfo does not print the application use field; the mark is read at its place, byte
    // 1024 of the primary descriptor in sector 16.
    const Bytes track1 = kelotest::ReadFileBytes((m_dir / "track1.iso").string());
    ASSERT_GT(track1.size(), 16u * 2048 + 1032);
    EXPECT_EQ(std::string(track1.begin() + 16 * 2048 + 1024, track1.begin() + 16 * 2048 + 1032),
              "CD-XA001");
    // The CD-i file reads back from the ISO track as it was.
    const fs::path copy = m_dir / "cdi-copy.rtf";
    const kelotest::ToolResult extracted = kelotest::RunTool(
        "isoinfo -i " + kelotest::Quote((m_dir / "track1.iso").string()) +
        " -x '/CDI/CDI_ALL.RTF;1' > " + kelotest::Quote(copy.string()) + " 2>/dev/null");
    EXPECT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(kelotest::ReadFileBytes(copy), rtf);
}

// What vcd-info tells of a Video-CD that matters to a player: its tracks, each entry's track
// and place in it, the PAL flags, and the MPEG files of its ISO track (their XA attributes, where
// they start and their sizes).
struct VcdFacts {
    std::vector<long> tracks;         // the first sector of each track
    std::vector<std::string> entries; // "track#: sectors after the track's start"
    std::string palFlags;
    std::vector<std::string> files; // "form, sectors after the track's start, sizes, name"
    std::string output;
};

VcdFacts ReadVcd(const fs::path& folder, const std::string& cue) {
    VcdFacts facts;
    facts.output = kelotest::RunTool("cd " + kelotest::Quote(folder.string()) +
                                     " && vcd-info --no-banner -c " + cue + " 2>&1")
                       .output;
    std::istringstream lines(facts.output);
    std::string line;
    bool inTracks = false;
    std::vector<std::pair<int, long>> entries;
    std::vector<std::pair<std::string, long>> files;
    while (std::getline(lines, line)) {
        int number = 0, m = 0, sec = 0, f = 0;
        long lsn = 0;
        char type[8] = {};
        if (line.rfind("CD-ROM TRACKS", 0) == 0) {
            inTracks = true;
        } else if (inTracks &&
                   std::sscanf(line.c_str(), " %d: %d:%d:%d %ld %7s", &number, &m, &sec, &f, &lsn,
                               type) == 6 &&
                   std::string(type) != "leadout") {
            facts.tracks.push_back(lsn);
        } else if (std::sscanf(line.c_str(), " ENTRY[%*d]: track# %d (SEQUENCE[%*d]), LSN %ld",
                               &number, &lsn) == 2) {
            entries.emplace_back(number, lsn);
        } else if (line.find("pal flags:") != std::string::npos) {
            facts.palFlags = line.substr(line.find(':') + 1);
            if (std::getline(lines, line))
                facts.palFlags += line;
        } else if (line.find("AVSEQ") != std::string::npos &&
                   line.find("[LSN") != std::string::npos) {
            files.emplace_back(line, 0);
        }
    }
    // Places relative to the tracks: the ISO track may differ in length.
    for (auto [track, lsn] : entries)
        facts.entries.push_back(std::to_string(track) + ": " +
                                std::to_string(lsn - facts.tracks.at(std::size_t(track))));
    for (auto& [text, unused] : files) {
        char attributes[16] = {};
        long lsn = 0, xaSize = 0, size = 0;
        char name[32] = {};
        if (std::sscanf(text.c_str(), " - %15s %*d %*d [fn %*d] [LSN %ld] %ld ( %ld) %31s",
                        attributes, &lsn, &xaSize, &size, name) == 5) {
            const int track = std::atoi(name + 5) + 1;
            // The form of the file's sectors; the permissions are each writer's own.
            facts.files.push_back(std::string(1, attributes[3]) + " " +
                                  std::to_string(lsn - facts.tracks.at(std::size_t(track - 1))) +
                                  " " + std::to_string(xaSize) + " " + std::to_string(size) + " " +
                                  name);
        } else {
            facts.files.push_back("unread: " + text);
        }
    }
    return facts;
}

// The sub-headers of a BIN's sectors from a sector on.
std::vector<std::string> SubHeaders(const fs::path& bin, long from) {
    const Bytes bytes = kelotest::ReadFileBytes(bin);
    std::vector<std::string> found;
    for (std::size_t at = std::size_t(from) * 2352; at + 2352 <= bytes.size(); at += 2352) {
        char text[24];
        std::snprintf(text, sizeof text, "%02X %02X %02X %02X", bytes[at + 16], bytes[at + 17],
                      bytes[at + 18], bytes[at + 19]);
        found.push_back(text);
    }
    return found;
}

// The same MPEG files, a PAL and an NTSC stream, and a PAL stream without sound and one without
// picture (which ffmpeg lays out with an empty sector wherever the missing stream's pack would
// be, to keep the rate of 75 sectors a second), as Kelo's disc and as vcdimager's: vcd-info
// finds the same tracks, entries, PAL flags and AVSEQ files on both, and vcdxrip gives back the
// same streams from either disc, the first two byte for byte as their sources. From the first
// MPEG track's pregap to the end of the disc every sector carries the sub-header vcdimager gives
// it: the pregaps, margins and postgap, each stream's system headers, video and audio packs and
// empty sectors, the end of its record and file.
TEST_F(VcdBurnTest, TheDiscReadsAsVcdimagersDiscOfTheSameStreams) {
    ASSERT_TRUE(kelotest::HaveTool("vcdimager") && kelotest::HaveTool("vcdxrip"));
    Add(vcdtest::MakeVcdStream(m_dir, "pal.mpg", "pal-vcd", 3, 440));
    Add(vcdtest::MakeVcdStream(m_dir, "ntsc.mpg", "ntsc-vcd", 2, 660));
    Add(vcdtest::MakeVcdStream(m_dir, "mute.mpg", "pal-vcd", 2, 440, "-an"));
    Add(vcdtest::MakeVcdStream(m_dir, "sound.mpg", "pal-vcd", 2, 550, "-vn"));
    const Bytes image = WriteImage();
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(ToBinCue(image).empty());
    const kelotest::ToolResult made =
        kelotest::RunTool("cd " + kelotest::Quote(m_dir.Str()) +
                          " && vcdimager -t vcd2 -c reference.cue -b reference.bin pal.mpg "
                          "ntsc.mpg mute.mpg sound.mpg 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;

    const VcdFacts kelo = ReadVcd(m_dir.Path(), "vcd.cue");
    const VcdFacts reference = ReadVcd(m_dir.Path(), "reference.cue");
    EXPECT_EQ(kelo.tracks.size(), 5u) << kelo.output;
    EXPECT_EQ(kelo.tracks.size(), reference.tracks.size()) << reference.output;
    EXPECT_EQ(kelo.entries, reference.entries) << kelo.output << reference.output;
    EXPECT_EQ(kelo.palFlags, reference.palFlags);
    const std::size_t firstFlag = kelo.palFlags.find_first_not_of(' ');
    EXPECT_EQ(kelo.palFlags.substr(std::min(firstFlag, kelo.palFlags.size()), 8), "10100000")
        << "the PAL streams' flags, not the NTSC stream's or the pictureless one's";
    EXPECT_EQ(kelo.files, reference.files);
    ASSERT_GE(kelo.tracks.size(), 2u);
    ASSERT_GE(reference.tracks.size(), 2u);
    const std::vector<std::string> ours = SubHeaders(m_dir / "vcd.bin", kelo.tracks[1] - 150);
    const std::vector<std::string> theirs =
        SubHeaders(m_dir / "reference.bin", reference.tracks[1] - 150);
    EXPECT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        ASSERT_EQ(ours[i], theirs[i]) << "sector " << i << " from the first MPEG track's pregap";

    for (const auto& [cue, folder] :
         {std::pair{"vcd.cue", "kelo-rip"}, std::pair{"reference.cue", "reference-rip"}}) {
        SCOPED_TRACE(cue);
        const fs::path out = m_dir / folder;
        fs::create_directories(out);
        const kelotest::ToolResult rip =
            kelotest::RunTool("cd " + kelotest::Quote(out.string()) + " && vcdxrip --cue-file=" +
                              kelotest::Quote((m_dir / cue).string()) + " -p 2>&1");
        EXPECT_EQ(rip.exitCode, 0) << rip.output;
        // The ripper leaves the empty sectors out: the streams with them come back as their
        // packs alone, the same from both discs.
        for (std::size_t i = 0; i < 2; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "avseq%02zu.mpg", i + 1);
            EXPECT_TRUE(kelotest::ReadFileBytes(out / name) ==
                        kelotest::ReadFileBytes(m_sources[i]))
                << name << " differs from " << m_sources[i];
        }
    }
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "avseq%02zu.mpg", i + 1);
        const Bytes ours = kelotest::ReadFileBytes(m_dir / "kelo-rip" / name);
        EXPECT_FALSE(ours.empty()) << name;
        EXPECT_TRUE(ours == kelotest::ReadFileBytes(m_dir / "reference-rip" / name))
            << name << " differs between the discs";
    }
}

// The MPEG list takes 99 files, but a disc has 99 tracks and the first is the ISO track: the
// write stops in Prepare with a record that says so.
TEST_F(VcdBurnTest, NinetyNineMpegFilesDoNotFitBehindTheIsoTrack) {
    const std::string path = vcdtest::MakeStream(m_dir, "clip.mpg", 3000);
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(m_doc.GetMPEGPart()->AddFile(i + 1, path.c_str()));
    ASSERT_STREQ(m_doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
    CTrackGenerator* generator = GeneratorLibrary::Get().open();
    kelotest::NullProgress progress;
    EXPECT_EQ(generator->Prepare(&progress, m_doc.GetInterface(), nullptr, 360000), -11);
    EXPECT_NE(ErrorList().find("at most 98 MPEG tracks"), std::string::npos) << ErrorList();
    generator->Cleanup(&progress);
    GeneratorLibrary::Get().close(generator);
    m_doc.OnBurnFinished(0);
}

} // namespace

namespace {

// A file that went bad after it was added (cut inside a pack) stops the write in Prepare, before
// anything reaches the recorder, with a record that names it.
TEST_F(VcdBurnTest, AnMpegFileDamagedSinceItWasAddedStopsTheWriteBeforeItStarts) {
    const std::string path = vcdtest::MakeStream(m_dir, "clip.mpg", 20000);
    Add(path);
    Bytes bytes = kelotest::ReadFileBytes(path);
    bytes.resize(2324 * 3 + 100);
    vcdtest::WriteBytes(m_dir, "clip.mpg", bytes);
    ASSERT_STREQ(m_doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
    CTrackGenerator* generator = GeneratorLibrary::Get().open();
    kelotest::NullProgress progress;
    EXPECT_EQ(generator->Prepare(&progress, m_doc.GetInterface(), nullptr, 360000), -3);
    ASSERT_NE(CKeloError::GetLast(), nullptr);
    EXPECT_STREQ(CKeloError::GetLast()->GetTypeName(), "VIDEOCDSOURCE");
    EXPECT_NE(ErrorList().find("clip.mpg ends inside a packet"), std::string::npos) << ErrorList();
    generator->Cleanup(&progress);
    GeneratorLibrary::Get().close(generator);
    m_doc.OnBurnFinished(0);
}

// A stream of padding packs alone, longer than the list looks at when the file is added, stops
// the write in Prepare with a record that names it: its track would have nothing to play.
TEST_F(VcdBurnTest, AStreamWithoutVideoOrAudioStopsTheWriteBeforeItStarts) {
    Bytes bytes = kelotest::ReadFileBytes(vcdtest::MakeStream(m_dir, "tmp.mpg", 2324 * 100));
    for (std::size_t id = 15; id < bytes.size(); id += 2324)
        bytes[id] = 0xBE; // each pack's packet becomes padding
    Add(vcdtest::WriteBytes(m_dir, "padding.mpg", bytes));
    ASSERT_STREQ(m_doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
    CTrackGenerator* generator = GeneratorLibrary::Get().open();
    kelotest::NullProgress progress;
    EXPECT_EQ(generator->Prepare(&progress, m_doc.GetInterface(), nullptr, 360000), -3);
    EXPECT_NE(ErrorList().find("padding.mpg holds neither video nor audio"), std::string::npos)
        << ErrorList();
    generator->Cleanup(&progress);
    GeneratorLibrary::Get().close(generator);
    m_doc.OnBurnFinished(0);
}

// A burn asks for the size before it prepares: a stream read through for the size is not read
// again unless it changed, and one cut since is read again and stops the write, named.
TEST_F(VcdBurnTest, AnMpegFileCutAfterTheSizeQuestionStopsTheWrite) {
    const std::string path = vcdtest::MakeVcdStream(m_dir, "clip.mpg", "pal-vcd", 1, 440);
    Add(path);
    imagetest::DriverPtr recorder = imagetest::ConnectRecorder();
    ASSERT_NE(recorder, nullptr);
    CTransfer* transfer = OpenTransfer(recorder.get(), kTransferInterfaceVersion);
    ASSERT_NE(transfer, nullptr);
    ASSERT_STREQ(m_doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
    CTrackGenerator* generator = GeneratorLibrary::Get().open();
    kelotest::NullProgress progress;
    unsigned long blocks = 0;
    EXPECT_EQ(generator->GetSizeInBlocks(transfer, m_doc.GetInterface(), &blocks), 0)
        << ErrorList();
    EXPECT_EQ(generator->Prepare(&progress, m_doc.GetInterface(), transfer, 360000), 0);
    generator->Cleanup(&progress);
    Bytes bytes = kelotest::ReadFileBytes(path);
    bytes.resize(2324 * 3 + 100);
    vcdtest::WriteBytes(m_dir, "clip.mpg", bytes);
    EXPECT_EQ(generator->Prepare(&progress, m_doc.GetInterface(), transfer, 360000), -3);
    EXPECT_NE(ErrorList().find("clip.mpg ends inside a packet"), std::string::npos) << ErrorList();
    generator->Cleanup(&progress);
    GeneratorLibrary::Get().close(generator);
    CloseTransfer(transfer);
    m_doc.OnBurnFinished(0);
}

// A file that changes between Prepare, which counted its packs, and the write of its track is
// not written as it was counted: one that lost packs and one that gained them (appended behind
// its end code, or a pack more of a stream without one) both fail the write with a record that
// names the file, rather than a disc that leaves the new packs out and reports itself written.
TEST_F(VcdBurnTest, AnMpegFileThatChangesAfterPrepareFailsTheWrite) {
    struct Change {
        const char* what;
        bool ffmpeg; // an ffmpeg stream (with its end code), else one of MakeStream (without)
        long keep;   // bytes kept of the file, or -1 for all
        bool grow;   // a copy of the file's first pack goes behind it
    };
    const Change changes[] = {
        {"cut inside its packs", true, 2324 * 10, false},
        {"grown behind its end code", true, -1, true},
        {"grown by a pack", false, -1, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        CKeloError::ClearErrors();
        CVCDDoc doc;
        doc.GetIsoPart()->SetCdiFolder(m_dir.Str());
        const std::string name = std::string("clip-") + (change.ffmpeg ? "f" : "m") +
                                 std::to_string(change.keep) + ".mpg";
        const std::string path = change.ffmpeg
                                     ? vcdtest::MakeVcdStream(m_dir, name, "pal-vcd", 1, 440)
                                     : vcdtest::MakeStream(m_dir, name, 2324 * 20 + 100);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(doc.GetMPEGPart()->AddFile(1, path.c_str()));
        ASSERT_EQ(doc.GetMPEGPart()->GetTrackCount(), 1);

        imagetest::DriverPtr recorder = imagetest::ConnectRecorder();
        ASSERT_NE(recorder, nullptr);
        WinPFile image((m_dir / "changed.kdg").string().c_str(), kPFileWrite);
        ASSERT_EQ(recorder->SetCapability(CDRCAP_IMAGEFILE, imagetest::ToCap(&image)), 0);
        CTransfer* transfer = OpenTransfer(recorder.get(), kTransferInterfaceVersion);
        ASSERT_NE(transfer, nullptr);
        transfer->SetOption(TRFOPT_FINALIZE, 1);
        ASSERT_STREQ(doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
        CTrackGenerator* generator = GeneratorLibrary::Get().open();
        kelotest::NullProgress progress;
        EXPECT_EQ(generator->Prepare(&progress, doc.GetInterface(), transfer, 360000), 0)
            << ErrorList();

        Bytes bytes = kelotest::ReadFileBytes(path);
        const Bytes firstPack(bytes.begin(), bytes.begin() + 2324);
        if (change.keep >= 0)
            bytes.resize(static_cast<std::size_t>(change.keep));
        if (change.grow)
            bytes.insert(bytes.end(), firstPack.begin(), firstPack.end());
        vcdtest::WriteBytes(m_dir, name, bytes);

        EXPECT_EQ(generator->Generate(&progress, transfer, 1, 1), -8); // a track not written
        EXPECT_NE(ErrorList().find(name + " changed since it was read"), std::string::npos)
            << ErrorList();
        generator->Cleanup(&progress);
        GeneratorLibrary::Get().close(generator);
        CloseTransfer(transfer);
        recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
        doc.OnBurnFinished(0);
    }
}

} // namespace

namespace {

// The same Video-CD through the StdRec library to an emulated recorder of each write route, with
// the options the burn routine sets for a disc-at-once write (the start address, and the blocks
// before track 1 and of the lead-out that the driver asks for): the vendor layout of the RICOH
// models, which takes every block raw and data scrambled, and the multimedia commands' cue sheet
// of the YAMAHA models (classic and packet style) in 2336-byte blocks. The passes of the write
// sheet's defaults run first (the speed measured through the image recorder with the recorder's
// tables, a simulation that leaves the disc blank). Every block of the disc is the block the
// image recorder wrote, and vcd-info reads the disc as a Video-CD 2.0.
struct Route {
    const char* name;
    const char* vendor;
    const char* product;
    bool vendorLayout; // the RICOH route: raw sectors, the pregaps made by the transfer
};

class VcdRecorderTest : public cdrtest::RecorderBusTest,
                        public ::testing::WithParamInterface<Route> {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        ASSERT_TRUE(GeneratorLibrary::Get().open);
        ASSERT_TRUE(m_stdRec.Loaded());
        ASSERT_TRUE(kelotest::HaveTool("ffmpeg") && kelotest::HaveTool("vcd-info"));
        m_doc.GetIsoPart()->SetCdiFolder(m_dir.Str());
        // One write time for both writes, so that they make the same volume.
        SetIsoClockForTesting([] { return FileTimeOfSeconds(1700000000); });
    }
    void TearDown() override {
        SetIsoClockForTesting(nullptr);
        AfxSetMessageBoxHook(nullptr);
        RecorderBusTest::TearDown();
    }
    // One write pass of the generator to driver; burnOptions: the options the burn routine sets
    // from the recorder.
    int Write(CDRDriver* driver, bool burnOptions) {
        EXPECT_STREQ(m_doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
        CTransfer* transfer = OpenTransfer(driver, kTransferInterfaceVersion);
        if (!transfer)
            return -1000;
        transfer->SetOption(TRFOPT_FINALIZE, 1);
        if (burnOptions) {
            int start = 0;
            EXPECT_EQ(driver->FirstWriteableAddress(TRM_DATA_MODE2_2336, &start), 0);
            transfer->SetOption(TRFOPT_STARTADDRESS, static_cast<unsigned long>(start));
            for (auto [id, option] : {std::pair{CDRCAP_DAOVALUE1, TRFOPT_LEADINBLOCKS},
                                      std::pair{CDRCAP_DAOVALUE2, TRFOPT_LEADOUTBLOCKS}}) {
                CAPVALUE value = 0;
                if (driver->GetCapability(id, &value) != 0)
                    value = 0;
                transfer->SetOption(option, static_cast<unsigned long>(value));
            }
            CKeloError::ClearErrors(); // the refused vendor query of the other models
        }
        CTrackGenerator* generator = GeneratorLibrary::Get().open();
        kelotest::NullProgress progress;
        int result = generator->Prepare(&progress, m_doc.GetInterface(), transfer, 360000);
        if (result == 0)
            result = generator->Generate(&progress, transfer, 1, 1);
        generator->Cleanup(&progress);
        GeneratorLibrary::Get().close(generator);
        CloseTransfer(transfer);
        m_doc.OnBurnFinished(result == 0);
        return result;
    }
    kelotest::TempDir m_dir;
    CVCDDoc m_doc;
    cdrtest::CStdRecLibrary m_stdRec;
};

TEST_P(VcdRecorderTest, TheDiscHoldsTheImageRecordersBlocks) {
    for (auto [name, target, tone] :
         {std::tuple{"first.mpg", "pal-vcd", 440}, std::tuple{"second.mpg", "ntsc-vcd", 660}}) {
        const std::string path = vcdtest::MakeVcdStream(m_dir, name, target, 2, tone);
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(
            m_doc.GetMPEGPart()->AddFile(m_doc.GetMPEGPart()->GetTrackCount() + 1, path.c_str()));
    }
    // The image recorder's disc: 2336-byte blocks from track 1's pregap on.
    Bytes image;
    {
        imagetest::DriverPtr recorder = imagetest::ConnectRecorder();
        ASSERT_NE(recorder, nullptr);
        const std::string out = (m_dir / "vcd.kdg").string();
        {
            WinPFile file(out.c_str(), kPFileWrite);
            ASSERT_EQ(recorder->SetCapability(CDRCAP_IMAGEFILE, imagetest::ToCap(&file)), 0);
            ASSERT_EQ(Write(recorder.get(), false), 0) << ErrorList();
            recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
        }
        image = kelotest::ReadFileBytes(out);
    }
    const kdgtest::Image parsed = kdgtest::Parse(image);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    const kdgtest::DaoRecord dao = kdgtest::Dao(*parsed.Find("DAOI"));
    ASSERT_EQ(dao.tracks.size(), 3u);

    const Route& route = GetParam();
    aspi::CMmcRecorder* recorder =
        route.vendorLayout ? AddRecorder<aspi::CVendorCueRecorder>(1, route.vendor, route.product)
                           : AddRecorder(1, route.vendor, route.product);
    recorder->SetRealTime(false);
    cdrtest::CStdRecLibrary::Driver driver = m_stdRec.ConnectOwned(0, 1);
    ASSERT_TRUE(driver);
    // The passes of a write with the sheet's defaults: the speed measured through the image
    // recorder answering with this recorder's tables, a simulation on the recorder, which leaves
    // the disc blank, then the write.
    {
        imagetest::DriverPtr measure = imagetest::ConnectRecorder();
        ASSERT_NE(measure, nullptr);
        ASSERT_EQ(
            measure->SetCapability(CDRCAP_TABLEPROVIDER, reinterpret_cast<CAPVALUE>(driver.get())),
            0);
        ASSERT_EQ(measure->SetCapability(CDRCAP_TESTWRITE, 1), 0);
        EXPECT_EQ(Write(measure.get(), false), 0) << cdrtest::ErrorList();
        measure->SetCapability(CDRCAP_TABLEPROVIDER, 0);
    }
    ASSERT_EQ(driver->SetCapability(CDRCAP_TESTWRITE, 1), 0);
    EXPECT_EQ(Write(driver.get(), true), 0) << cdrtest::ErrorList();
    EXPECT_TRUE(recorder->Disc()->IsBlank());
    ASSERT_EQ(driver->SetCapability(CDRCAP_TESTWRITE, 0), 0);
    CKeloError::ClearErrors();
    ASSERT_EQ(Write(driver.get(), true), 0) << cdrtest::ErrorList();
    EXPECT_EQ(CKeloError::GetFirst(), nullptr) << cdrtest::ErrorList();

    const aspi::CCdDisc& disc = *recorder->Disc();
    EXPECT_TRUE(disc.Finalized());
    ASSERT_EQ(disc.Tracks().size(), 3u);
    std::array<unsigned char, 2352> sector{};
    for (std::size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(t + 1);
        const aspi::CCdTrack& track = disc.Tracks()[t];
        const kdgtest::DaoTrack& written = dao.tracks[t];
        EXPECT_EQ(track.dataMode, 2);
        EXPECT_EQ(track.pregapStart, long(written.index0 / 2336) - 150);
        EXPECT_EQ(track.start, long(written.index1 / 2336) - 150);
        EXPECT_EQ(track.End(), long(written.end / 2336) - 150);
        for (int lba = track.pregapStart; lba < track.End(); ++lba) {
            ASSERT_TRUE(disc.RawSector(lba, sector)) << lba;
            // Every sector's header: its address and Mode 2.
            const long msf = lba + 150;
            const unsigned char header[4] = {Bcd(msf / 4500), Bcd(msf / 75 % 60), Bcd(msf % 75), 2};
            ASSERT_TRUE(std::equal(header, header + 4, sector.begin() + 12)) << lba;
            const auto at = image.begin() + (lba + 150) * 2336L;
            if (lba < track.start && route.vendorLayout) {
                // A pregap the transfer made as raw sectors: empty Form 2 sectors.
                EXPECT_EQ(sector[18] & 0x20, 0x20) << lba;
                EXPECT_TRUE(std::all_of(sector.begin() + 24, sector.begin() + 2348,
                                        [](unsigned char b) { return b == 0; }))
                    << lba;
                continue;
            }
            ASSERT_TRUE(std::equal(sector.begin() + 16, sector.end(), at)) << lba;
        }
    }

    const std::string cue = vcdtest::DiscToBinCue(disc, m_dir, "disc");
    ASSERT_FALSE(cue.empty());
    const kelotest::ToolResult info = kelotest::RunTool(
        "cd " + kelotest::Quote(m_dir.Str()) + " && vcd-info --no-banner -c disc.cue 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("VCD 2.0"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("ERROR"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("CD-ROM TRACKS (1 - 3)"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("entries: 2"), std::string::npos) << info.output;
}

INSTANTIATE_TEST_SUITE_P(Routes, VcdRecorderTest,
                         ::testing::Values(Route{"VendorLayout", "RICOH", "MP6200S", true},
                                           Route{"CueSheet", "YAMAHA", "CDR400", false},
                                           Route{"CueSheetPacket", "YAMAHA", "CDR401", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
