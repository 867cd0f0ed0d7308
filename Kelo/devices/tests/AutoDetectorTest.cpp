// The CD-ROM autodetector on an emulated drive with the test disc, read through the real reader
// library: the command set it finds, the section it writes (read back with a reader of its own,
// not the program's INI code), a drive with a hostile INQUIRY text, and a read-only file.
#include "DevicesTestSupport.h"
#include "Kelo/devices/CDAutoDetector.h"
#include "Kelo/devices/ReaderParameterFile.h"
#include "codec/SectorCodec.h"
#include "emulated/BusFileReader.h"
#include "emulated/CdReader.h"
#include "emulated/MmcRecorder.h"
#include "interfaces/CdRomReader.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Environment.h"
#include "testing/KillAtMoments.h"
#include "testing/SmallFileSystem.h"
#include "testing/SourceDisc.h"

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr int kDataBlocks = 300;
constexpr int kAudioBlocks = 120;

// The test disc: a Mode 2 Form 1 track with an ISO 9660 volume descriptor at block 16, then an
// audio track with the test ramp in the left channel and one with it in the right.
std::unique_ptr<aspi::CCdDisc> TestDisc() {
    auto disc = aspi::CCdDisc::Blank(aspi::CdMedium::CdRom);
    aspi::CCdTrack track;
    track.number = 1;
    track.control = 4;
    track.dataMode = 2;
    track.form = aspi::CdBlockForm::Mode2;
    track.length = kDataBlocks;
    track.complete = true;
    const unsigned char header[4] = {0, 2, 0, 2};
    const unsigned char subHeader[8] = {0, 0, 8, 0, 0, 0, 8, 0};
    for (int block = 0; block < kDataBlocks; ++block) {
        unsigned char user[2048] = {};
        user[0] = BYTE(block);
        if (block == 16) {
            user[0] = 1;
            memcpy(user + 1, "CD001", 5);
            user[6] = 1;
        }
        unsigned char sector[2352] = {};
        EXPECT_EQ(EncodeMode2Form1Sector(user, header, subHeader, sector, 0), 1);
        track.data.insert(track.data.end(), sector + 16, sector + 2352);
    }
    disc->Tracks().push_back(std::move(track));
    for (int channel : {0, 1}) {
        std::vector<unsigned char> pcm(std::size_t(kAudioBlocks) * 2352, 0);
        for (std::size_t n = 0; n < std::size_t(kAudioBlocks) * 588; ++n) {
            auto value = std::int16_t(std::trunc((double(n % 588) / 587.0 - 0.5) * 2 * 32767));
            pcm[n * 4 + std::size_t(channel) * 2] = BYTE(value & 0xFF);
            pcm[n * 4 + std::size_t(channel) * 2 + 1] = BYTE((value >> 8) & 0xFF);
        }
        kelotest::AppendAudioTrack(*disc, kelotest::AudioTrackSpec(pcm));
    }
    return disc;
}

// An INI reader of the test's own: sections in order with their key lines as written.
struct IniFile {
    std::vector<std::string> sections;
    std::map<std::string, std::map<std::string, std::string>> keys;
    std::vector<std::string> badLines;
};

IniFile ReadIni(const std::string& path) {
    IniFile ini;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            ini.sections.push_back(section);
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos || section.empty()) {
            ini.badLines.push_back(line);
            continue;
        }
        ini.keys[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return ini;
}

class AutoDetectorTest : public VirtualBusTest {
protected:
    void SetUp() override {
        VirtualBusTest::SetUp();
        SetEnvironmentVariable("XDG_CONFIG_HOME", m_settings.Str().c_str());
        // Every reading of the clock moves it on by 10 ms: the measurements see time pass
        // without a wall clock.
        SetClockForTesting([this] { return m_ticks += 10; });
    }
    void TearDown() override {
        SetClockForTesting(nullptr);
        SetEnvironmentVariable("XDG_CONFIG_HOME", nullptr);
        VirtualBusTest::TearDown();
    }
    // The drive as the scan lists it: vendor (8), a blank, the product; the reader library.
    CCDRomReader AddTestDrive(const std::string& vendor, const std::string& product) {
        auto recorder = std::make_unique<aspi::CMmcRecorder>();
        recorder->SetIdentity(vendor, product, "1.0");
        recorder->InsertDisc(TestDisc());
        m_bus->AddAdapter("Virtual SCSI", 7);
        m_bus->Attach(0, 1, 0, std::move(recorder));
        StartBus();
        std::string padded = vendor;
        padded.resize(8, ' ');
        std::string name = padded + " " + product;
        return CCDRomReader(name.c_str(), "CDROM.DLL", 0, 1, 0);
    }

    kelotest::TempDir m_settings;
    DWORD m_ticks = 1000;
};

TEST_F(AutoDetectorTest, FindsTheChosenCommandSetAndWritesTheDrivesSection) {
    CCDRomReader drive = AddTestDrive("KELO", "CD-ROM 40X");
    struct Steps : CAutodetectProgress {
        std::vector<int> seen;
        void Step(int step) override { seen.push_back(step); }
    } steps;
    CCDAutoDetector detector(&steps, drive, 1, "SCSI    GENERIC_4", FALSE);
    ASSERT_TRUE(detector.Detect());
    EXPECT_EQ(steps.seen, (std::vector<int>{0, 1, 2, 5, 3, 4}));
    EXPECT_EQ(detector.GetAudioOrder(), 0);
    EXPECT_EQ(detector.Get2336Order(), 0);
    EXPECT_EQ(detector.Get2352Order(), 0);
    EXPECT_GT(detector.GetDataSpeed(), 0);
    EXPECT_GT(detector.GetAudioSpeed(), 0);

    ASSERT_TRUE(detector.WriteParameters(nullptr)) << testing::PrintToString(ShownMessages());
    const std::string file = m_settings.Str() + "/kelo/CDROM.CFG";
    IniFile ini = ReadIni(file);
    EXPECT_TRUE(ini.badLines.empty());
    ASSERT_EQ(ini.sections, (std::vector<std::string>{"KELO     CD-ROM 40X"}));
    const std::map<std::string, std::string> expected = {
        {"TYPE", "SCSI    GENERIC_4"},
        {"COM", std::to_string(detector.GetCommandFlags())},
        {"CDRCAP_MAXREADSPEED", std::to_string(detector.GetDataSpeed())},
        {"CDRCAP_MAXREADDASPEED", std::to_string(detector.GetAudioSpeed())},
        {"CDRCAP_FIRMWAREREVISION", "1.0"},
    };
    EXPECT_EQ(ini.keys["KELO     CD-ROM 40X"], expected);

    // The program connects the drive by its section from now on, with its measured speed.
    CCDRomReader again(drive.GetName(), "CDROM.DLL", 0, 1, 0);
    CDRDriver* driver = again.Connect();
    ASSERT_TRUE(driver);
    EXPECT_EQ(again.GetTypeText(), CString("SCSI    GENERIC_4"));
    CAPVALUE speed = 0;
    EXPECT_EQ(driver->GetCapability(CDRCAP_MAXREADSPEED, &speed), 0);
    EXPECT_EQ(speed, detector.GetDataSpeed());
}

TEST_F(AutoDetectorTest, AHostileInquiryTextLeavesAWellFormedFile) {
    CCDRomReader drive = AddTestDrive("EV]L=\n[X", "A\r\nTYPE=IDE]");
    CCDAutoDetector detector(nullptr, drive, 1, "SCSI    GENERIC_4", FALSE);
    ASSERT_TRUE(detector.Detect());
    const std::string file = (m_settings / "hostile.cfg").string();
    kelotest::WriteFileText(file, "[Other]\nTYPE=SCSI    GENERIC_2\n");
    ASSERT_TRUE(detector.WriteParameters(file.c_str()));
    IniFile ini = ReadIni(file);
    EXPECT_TRUE(ini.badLines.empty());
    ASSERT_EQ(ini.sections.size(), 2u);
    EXPECT_EQ(ini.sections[1], "EV_L___X A__TYPE_IDE_");
    EXPECT_EQ(ini.keys["Other"].size(), 1u);
    EXPECT_EQ(ini.keys[ini.sections[1]]["TYPE"], "SCSI    GENERIC_4");
    EXPECT_EQ(ini.keys[ini.sections[1]].count("IDE]"), 0u);
}

// The section used to be written key by key into the file itself: a disk that filled up on the
// way left the drive's section half new, half old, and the message named no file. Now the file
// stays as it was unless the whole section is in, and the message names it.
TEST_F(AutoDetectorTest, AFullDiskLeavesTheFileAsItWasAndSaysWhichFile) {
    CCDRomReader drive = AddTestDrive("KELO", "CD-ROM 40X");
    CCDAutoDetector detector(nullptr, drive, 1, "SCSI    GENERIC_4", FALSE);
    ASSERT_TRUE(detector.Detect());
    const std::string older = "[Other]\nCOM=1\n[KELO     CD-ROM 40X]\nTYPE=IDE\nCOM=0\n";

    // A file size limit that lets the first keys in, but not the whole section.
    const std::string file = (m_settings / "limited.cfg").string();
    kelotest::WriteFileText(file, older);
    const kelotest::ChildRun limited = kelotest::RunKilledAt(
        [&] {
            kelotest::LimitFileSize(older.size() + 40);
            return detector.WriteParameters(file.c_str()) ? 0 : 1;
        },
        m_settings.Path(), {});
    ASSERT_TRUE(limited.problem.empty()) << limited.problem;
    EXPECT_EQ(limited.exitCode, 1) << "the section was said to be written";
    EXPECT_EQ(kelotest::ReadFileText(file), older);
    EXPECT_EQ(kelotest::FolderEntries(m_settings.Path()).size(), 1u);

    // A small file system of its own, full; in this process, so that the message is seen.
    kelotest::SmallFileSystem small(m_settings / "small", 64 << 10);
    ASSERT_TRUE(small.Mounted()) << small.Problem();
    const std::string full = (small.Path() / "CDPARAM.TXT").string();
    kelotest::WriteFileText(full, older);
    small.FillLeaving(0);
    const size_t shownBefore = ShownMessages().size();
    EXPECT_FALSE(detector.WriteParameters(full.c_str()));
    EXPECT_EQ(kelotest::ReadFileText(full), older);
    EXPECT_EQ(kelotest::FolderEntries(small.Path()).size(), 2u) << "the file and the filler";
    const std::vector<CString> shown = ShownMessages();
    ASSERT_EQ(shown.size(), shownBefore + 1);
    const std::string said = shown.back().Str();
    EXPECT_EQ(said.rfind("Could not save CD-ROM settings. Reason:\n", 0), 0u) << said;
    EXPECT_NE(said.find("space"), std::string::npos) << said;
    EXPECT_NE(said.find(full), std::string::npos) << said;
}

TEST_F(AutoDetectorTest, AReadOnlyFileIsLeftAsItIs) {
    CCDRomReader drive = AddTestDrive("KELO", "CD-ROM 40X");
    CCDAutoDetector detector(nullptr, drive, 1, "SCSI    GENERIC_4", FALSE);
    ASSERT_TRUE(detector.Detect());
    const std::string file = (m_settings / "locked.cfg").string();
    kelotest::WriteFileText(file, "[Other]\nCOM=1\n");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_FALSE(detector.WriteParameters(file.c_str()));
    std::vector<CString> shown = ShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::string(shown[0]).rfind("Could not save CD-ROM settings. Reason:\n", 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(kelotest::ReadFileText(file), "[Other]\nCOM=1\n");
}

TEST_F(AutoDetectorTest, WithTryAllOffAChosenClassEndsTheDetection) {
    CCDRomReader drive = AddTestDrive("KELO", "CD-ROM 40X");
    // The emulated drive knows no vendor READ CD-DA: the second class reads data but no audio.
    CCDAutoDetector only(nullptr, drive, 1, "SCSI    GENERIC_2", FALSE);
    ASSERT_TRUE(only.Detect());
    EXPECT_EQ(only.GetAudioOrder(), kOrderNotUsable);
    EXPECT_EQ(only.GetTypeText(), CString("SCSI    GENERIC_2"));

    // Trying all goes through the classes in order and takes the first that reads audio too:
    // the drive gives raw audio to READ(10) once its block length is 2352.
    CCDAutoDetector all(nullptr, drive, 1, "SCSI    GENERIC_2", TRUE);
    ASSERT_TRUE(all.Detect());
    EXPECT_EQ(all.GetAudioOrder(), 0);
    EXPECT_EQ(all.GetTypeText(), CString("SCSI    GENERIC_1"));
}

} // namespace

namespace {

// Readers of every generic command set from a bus file, each holding the drive test disc: a
// Mode 2 data track and the ramp in the left channel of track 2 and the right of track 3.
class ReaderSetsTest : public AutoDetectorTest {
protected:
    void StartReaders() {
        std::vector<unsigned char> image(std::size_t(kDataBlocks) * 2048, 0x5A);
        image[16 * 2048] = 1;
        memcpy(image.data() + 16 * 2048 + 1, "CD001", 5);
        kelotest::WriteFileBytes(m_settings / "test.iso", image.data(), image.size());
        std::string text = "adapter \"A\" id=7\n";
        int target = 1;
        for (const char* set : {"scsi2", "density", "d8", "d4", "mmc", "atapi"}) {
            text += "device " + std::to_string(target++) + " 0 reader set=" + set +
                    " image=test.iso data-mode=2 audio=ramp-left:120,ramp-right:120 vendor=KELO"
                    " product=READER-" +
                    set + "\n";
        }
        std::string error;
        m_bus = aspi::CBusFileReader::ReadText(text, m_settings.Str(), &error);
        ASSERT_TRUE(m_bus) << error;
        StartBus();
    }
    static CCDRomReader Reader(int target, const std::string& set) {
        std::string name = "KELO     READER-" + set;
        return CCDRomReader(name.c_str(), "CDROM.DLL", 0, target, 0);
    }
};

TEST_F(ReaderSetsTest, AutodetectionFindsEachReadersCommandSetAndWritesItsSection) {
    StartReaders();
    struct Case {
        int target;
        const char* set;
        int bus;            // as the user chose it in the dialog
        const char* chosen; // the command-set row's class
        const char* found;  // TYPE
        bool audio;
    };
    const Case cases[] = {
        {1, "scsi2", 1, "UNKNOWN CDROM", "SCSI    GENERIC_1", false},
        {2, "density", 1, "UNKNOWN CDROM", "SCSI    GENERIC_1", true},
        {3, "d8", 1, "UNKNOWN CDROM", "SCSI    GENERIC_2", true},
        {4, "d4", 1, "SCSI    GENERIC_3", "SCSI    GENERIC_3", true},
        {5, "mmc", 1, "SCSI    GENERIC_2", "SCSI    GENERIC_4", true},
        {6, "atapi", 2, "IDE     GENERIC_1", "IDE     GENERIC_1", true},
    };
    const std::string file = (m_settings / "CDROM.CFG").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        CCDAutoDetector detector(nullptr, Reader(c.target, c.set), c.bus, c.chosen, TRUE);
        ASSERT_TRUE(detector.Detect());
        EXPECT_EQ(detector.GetTypeText(), CString(c.found));
        EXPECT_EQ(detector.GetAudioOrder(), c.audio ? 0 : kOrderNotUsable);
        ASSERT_TRUE(detector.WriteParameters(file.c_str()));

        IniFile ini = ReadIni(file);
        EXPECT_TRUE(ini.badLines.empty());
        const std::string section = std::string("KELO     READER-") + c.set;
        ASSERT_EQ(ini.keys.count(section), 1u);
        std::map<std::string, std::string>& keys = ini.keys[section];
        EXPECT_EQ(keys["TYPE"], c.found);
        EXPECT_EQ(keys["COM"], std::to_string(detector.GetCommandFlags()));
        EXPECT_EQ(keys.count("NO_SUPPORT"), c.audio ? 0u : 1u);
        EXPECT_EQ(keys["CDRCAP_MAXREADSPEED"], std::to_string(detector.GetDataSpeed()));
        EXPECT_EQ(keys["CDRCAP_MAXREADDASPEED"], std::to_string(detector.GetAudioSpeed()));
        EXPECT_EQ(keys["CDRCAP_FIRMWAREREVISION"], "1.0");
        for (const auto& [key, value] : keys) {
            static const std::set<std::string> known = {"TYPE",
                                                        "COM",
                                                        "NO_SUPPORT",
                                                        "CDRCAP_MAXREADSPEED",
                                                        "CDRCAP_MAXREADDASPEED",
                                                        "TRM_AUDIO_NOPRE",
                                                        "TRM_DATA_RAW_MODE2",
                                                        "TRM_DATA_MODE2_2336",
                                                        "CDRCAP_FIRMWAREREVISION"};
            EXPECT_EQ(known.count(key), 1u) << key << "=" << value;
        }
    }
    // One section a drive, in the order they were detected.
    EXPECT_EQ(ReadIni(file).sections.size(), std::size(cases));
}

TEST_F(ReaderSetsTest, AHostileReaderLeavesAWellFormedFile) {
    auto reader = std::make_unique<aspi::CCdReader>(aspi::ReaderSet::Mmc);
    reader->SetIdentity("KE]\r\n[X=", "TYPE=IDE\nCOM=0", "1\n[]");
    reader->InsertDisc(TestDisc());
    m_bus->AddAdapter("Virtual SCSI", 7);
    m_bus->Attach(0, 1, 0, std::move(reader));
    StartBus();
    CCDRomReader drive("KE]\r\n[X= TYPE=IDE\nCOM=0", "CDROM.DLL", 0, 1, 0);
    CCDAutoDetector detector(nullptr, drive, 1, "SCSI    GENERIC_4", FALSE);
    ASSERT_TRUE(detector.Detect());
    ASSERT_TRUE(detector.WriteParameters(nullptr));
    IniFile ini = ReadIni(m_settings.Str() + "/kelo/CDROM.CFG");
    EXPECT_TRUE(ini.badLines.empty());
    ASSERT_EQ(ini.sections, (std::vector<std::string>{"KE____X_ TYPE_IDE_COM_0"}));
    std::map<std::string, std::string>& keys = ini.keys[ini.sections[0]];
    EXPECT_EQ(keys["TYPE"], "SCSI    GENERIC_4");
    EXPECT_EQ(keys["COM"], std::to_string(detector.GetCommandFlags()));
    EXPECT_EQ(keys["CDRCAP_FIRMWAREREVISION"], "1___");

    // The driver finds the same section: the drive connects by it with the detected values.
    CCDRomReader again(drive.GetName(), "CDROM.DLL", 0, 1, 0);
    CDRDriver* driver = again.Connect();
    ASSERT_TRUE(driver);
    EXPECT_EQ(again.GetTypeText(), CString("SCSI    GENERIC_4"));
    CAPVALUE speed = -1;
    EXPECT_EQ(driver->GetCapability(CDRCAP_MAXREADDASPEED, &speed), 0);
    EXPECT_EQ(speed, detector.GetAudioSpeed());
}

} // namespace
