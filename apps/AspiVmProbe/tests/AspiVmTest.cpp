// Real drives through a real kernel: a small Linux machine in QEMU with QEMU's own SCSI drives
// (a CD drive with an ISO image made by xorriso, an empty CD drive, a disk) on a virtio SCSI
// adapter runs the drive probe over SG_IO. The same probe runs on the host against a virtual bus
// of the same shape. The host then checks the kernel run against the image, against what the
// guest's sysfs says, and against the virtual bus run, where both back ends must answer alike.
//
// The machine runs once for the whole suite; every wait is bounded (the guest powers itself off,
// the host kills QEMU at a deadline).
#include "platform/vm/QemuGuest.h"
#include "platform/win32/Module.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using kelotest::Quote;

namespace {

// Where the drives sit: the adapter's target ids, LUN 0 each.
constexpr int kDataTarget = 1;
constexpr int kEmptyTarget = 2;
constexpr int kDiskTarget = 3;
// The abort reads from here; QEMU's disk answers slowly by its read throttle, the virtual bus
// never (a fault).
constexpr int kAbortLba = 4096;
constexpr const char* kDriveVendor = "YAMAHA";
constexpr const char* kDriveProduct = "CDR400";

const char* const kGuestModules[] = {"virtio_pci", "virtio_scsi",  "sr_mod",
                                     "sg",         "9pnet_virtio", "9p"};

using Report = std::map<std::string, std::string>;

// One run of the probe: its report and its output folder.
struct ProbeRun {
    fs::path out;
    Report report;
    int exitCode = -1;
    std::string log; // what to show when something is off
};

Report ReadReport(const fs::path& path) {
    Report report;
    std::istringstream in(kelotest::ReadFileText(path));
    for (std::string line; std::getline(in, line);) {
        std::size_t blank = line.find(' ');
        report[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    return report;
}

// Files of a data disc, with content that differs from block to block.
void WriteDiscFiles(const fs::path& folder, unsigned seed, std::size_t bytes) {
    fs::create_directories(folder / "sub");
    std::vector<unsigned char> data(bytes);
    unsigned x = seed;
    for (unsigned char& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    kelotest::WriteFileBytes(folder / "data.bin", data.data(), data.size());
    kelotest::WriteFileText(folder / "sub" / "readme.txt", "A disc for the drive probe.\n");
}

std::string MakeIso(const fs::path& files, const fs::path& iso, const std::string& label) {
    kelotest::ToolResult made =
        kelotest::RunTool("xorriso -as mkisofs -quiet -J -R -V " + Quote(label) + " -o " +
                          Quote(iso.string()) + " " + Quote(files.string()));
    return made.exitCode == 0 ? "" : "xorriso: " + made.output;
}

class AspiVmTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override {
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
        ASSERT_TRUE(s_setupError.empty()) << s_setupError;
    }

    static fs::path Dir() { return s_dir->Path(); }
    static bool PrepareGuest(const fs::path& initrd);
    static void RunOnVirtualBus();
    static void RunInGuest();

    static inline std::unique_ptr<kelotest::TempDir> s_dir;
    static inline std::string s_skip;
    static inline std::string s_setupError;
    static inline aspivm::KernelFiles s_kernel;
    static inline ProbeRun s_guest;
    static inline ProbeRun s_bus;
    static inline std::string s_sysfs;
};

void AspiVmTest::SetUpTestSuite() {
    for (const char* tool : {"qemu-system-x86_64", "xorriso", "bsdtar"})
        if (!kelotest::HaveTool(tool))
            s_skip += std::string(tool) + " is not installed; ";
    if (!aspivm::FindKernel(s_kernel))
        s_skip += "no kernel image with modules in /boot and /lib/modules; ";
    if (!fs::exists("/bin/busybox"))
        s_skip += "no /bin/busybox (busybox-static); ";
    if (!s_skip.empty())
        return;

    s_dir = std::make_unique<kelotest::TempDir>();
    WriteDiscFiles(Dir() / "data-files", 1, 700 * 1024 + 123);
    WriteDiscFiles(Dir() / "change-files", 2, 90 * 1024);
    s_setupError = MakeIso(Dir() / "data-files", Dir() / "data.iso", "KELO_DATA");
    if (s_setupError.empty())
        s_setupError = MakeIso(Dir() / "change-files", Dir() / "change.iso", "KELO_CHANGE");
    if (!s_setupError.empty())
        return;
    // The disk: 8192 blocks of 512 bytes.
    std::ofstream(Dir() / "disk.img", std::ios::binary).seekp(4 * 1024 * 1024 - 1).put('\0');

    RunOnVirtualBus();
    RunInGuest();
    // The reports and error lists of both runs stay for a person to compare.
    for (const ProbeRun* run : {&s_guest, &s_bus}) {
        fs::path keep = kelotest::ArtifactsDir() / "aspi-vm" / run->out.filename();
        fs::create_directories(keep);
        std::error_code error;
        for (const fs::directory_entry& file : fs::directory_iterator(run->out, error))
            if (file.path().extension() == ".txt" || file.path().extension() == ".err")
                fs::copy_file(file.path(), keep / file.path().filename(),
                              fs::copy_options::overwrite_existing, error);
    }
}

// The probe's arguments; the guest's init splits them at blanks (our temporary paths have none),
// the host's shell takes them quoted.
std::string ProbeArgs(const fs::path& out, const fs::path& drivers, bool quoted) {
    auto word = [&](const fs::path& path) { return quoted ? Quote(path.string()) : path.string(); };
    return "--out " + word(out) + " --drivers " + word(drivers) +
           " --data 0:" + std::to_string(kDataTarget) +
           " --empty 0:" + std::to_string(kEmptyTarget) +
           " --abort 0:" + std::to_string(kDiskTarget) + ":" + std::to_string(kAbortLba);
}

// The probe's driver folder, in its output folder (which the guest sees): the standard driver
// alone, so that probing loads nothing else.
fs::path DriverFolder(const fs::path& out) {
    fs::path folder = out / "drivers";
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        fs::create_symlink(fs::path(GetProgramFolder()) / "StdRec.so", folder / "StdRec.so");
    }
    return folder;
}

// The same drives as emulated devices: the disc in a recorder (which reads a TOC), the empty
// drive, and a device that never answers the abort's read.
void AspiVmTest::RunOnVirtualBus() {
    s_bus.out = Dir() / "bus-out";
    fs::create_directories(s_bus.out);
    std::string drive =
        std::string(" vendor=") + kDriveVendor + " product=" + kDriveProduct + " revision=1.0";
    std::ostringstream bus;
    bus << "adapter \"virtio_scsi\" id=7\n"
        << "device " << kDataTarget << " 0 recorder image=data.iso" << drive << "\n"
        << "device " << kEmptyTarget << " 0 cdrom" << drive << "\n"
        << "device " << kDiskTarget
        << " 0 cdrom image=change.iso vendor=QEMU product=\"QEMU HARDDISK\"\n"
        << "fault " << kDiskTarget << " 0 timeout opcode=0x28 lba=" << kAbortLba << "\n";
    kelotest::WriteFileText(Dir() / "drives.bus", bus.str());
    kelotest::ToolResult ran =
        kelotest::RunTool("KELO_VIRTUAL_BUS=" + Quote((Dir() / "drives.bus").string()) + " " +
                          Quote(GetProgramFolder() + "/AspiVmProbe") + " " +
                          ProbeArgs(s_bus.out, DriverFolder(s_bus.out), true) + " --disc " +
                          Quote((Dir() / "change.iso").string()));
    s_bus.exitCode = ran.exitCode;
    s_bus.log = ran.output;
    s_bus.report = ReadReport(s_bus.out / "report.txt");
}

bool AspiVmTest::PrepareGuest(const fs::path& initrd) {
    fs::path stage = Dir() / "initramfs";
    for (const char* folder : {"bin", "modules", "proc", "sys", "dev", "usr"})
        fs::create_directories(stage / folder);
    fs::copy_file("/bin/busybox", stage / "bin" / "busybox");
    fs::copy_file(fs::path(KELO_SOURCE_DIR) / "apps/AspiVmProbe/guest-init.sh", stage / "init");
    fs::permissions(stage / "init", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);

    std::vector<std::string> wanted(std::begin(kGuestModules), std::end(kGuestModules));
    std::vector<std::string> order =
        aspivm::ModuleLoadOrder(s_kernel.modules, wanted, &s_setupError);
    if (order.empty())
        return false;
    std::string modules;
    // Busybox's insmod takes plain modules; newer kernels ship them compressed.
    const std::pair<std::string, std::string> unpackers[] = {{".xz", "xz -dc "},
                                                             {".zst", "zstd -dc "}};
    for (const std::string& path : order) {
        fs::path from = s_kernel.modules / path;
        std::string name = from.filename().string();
        bool unpacked = false;
        for (const auto& [ending, unpack] : unpackers) {
            if (name.size() <= ending.size() ||
                name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
                continue;
            name.resize(name.size() - ending.size());
            kelotest::ToolResult ran = kelotest::RunTool(
                unpack + Quote(from.string()) + " > " + Quote((stage / "modules" / name).string()));
            if (ran.exitCode != 0) {
                s_setupError = unpack + from.string() + ": " + ran.output;
                return false;
            }
            unpacked = true;
        }
        if (!unpacked)
            fs::copy_file(from, stage / "modules" / name);
        modules += name + " ";
    }

    std::ostringstream conf;
    conf << "BIN=" << Quote(GetProgramFolder()) << "\n"
         << "OUT=" << Quote(s_guest.out.string()) << "\n"
         << "DEVICES=3\n"
         << "MODULES=" << Quote(modules) << "\n"
         << "PROBE_ARGS=" << Quote(ProbeArgs(s_guest.out, DriverFolder(s_guest.out), false)) << "\n"
         << "PROBE_ENV="
         << Quote("LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu ASAN_OPTIONS=detect_leaks=1 "
                  "UBSAN_OPTIONS=print_stacktrace=1")
         << "\n";
    kelotest::WriteFileText(stage / "vm.conf", conf.str());

    kelotest::ToolResult packed =
        kelotest::RunTool("cd " + Quote(stage.string()) + " && bsdtar --format newc -cf " +
                          Quote(initrd.string()) + " .");
    if (packed.exitCode != 0) {
        s_setupError = "bsdtar: " + packed.output;
        return false;
    }
    return true;
}

void AspiVmTest::RunInGuest() {
    s_guest.out = Dir() / "guest-out";
    fs::create_directories(s_guest.out);
    fs::path initrd = Dir() / "initrd.cpio";
    if (!PrepareGuest(initrd))
        return;

    aspivm::GuestRun run;
    run.kernel = s_kernel.image;
    run.initrd = initrd;
    run.commandLine = "console=ttyS0 panic=-1 quiet";
    run.console = Dir() / "console.txt";
    std::string drive =
        std::string(",vendor=") + kDriveVendor + ",product=" + kDriveProduct + ",ver=1.0";
    auto at = [](int target) { return ",bus=scsi.0,scsi-id=" + std::to_string(target) + ",lun=0"; };
    auto share = [](const std::string& tag, const fs::path& path, bool readOnly) {
        return std::vector<std::string>{
            "-fsdev",
            "local,id=" + tag + ",path=" + path.string() + ",security_model=none" +
                (readOnly ? ",readonly=on" : ""),
            "-device", "virtio-9p-pci,fsdev=" + tag + ",mount_tag=" + tag};
    };
    std::string data = (Dir() / "data.iso").string();
    std::string disk = (Dir() / "disk.img").string();
    // clang-format off
    run.args = {
        "-device", "virtio-scsi-pci,id=scsi",
        "-drive", "if=none,id=data,media=cdrom,format=raw,readonly=on,file=" + data,
        "-device", "scsi-cd,drive=data" + at(kDataTarget) + drive,
        "-drive", "if=none,id=empty,media=cdrom",
        "-device", "scsi-cd,drive=empty" + at(kEmptyTarget) + drive,
        // 4 kB/s: after a first read of 64 kB, the abort's read waits 16 seconds in the drive.
        "-drive", "if=none,id=disk,format=raw,throttling.bps-read=4096,file=" + disk,
        "-device", "scsi-hd,drive=disk" + at(kDiskTarget),
    };
    // clang-format on
    for (auto& extra : {share("usr", "/usr", true), share("bin", GetProgramFolder(), true),
                        share("out", s_guest.out, false)})
        run.args.insert(run.args.end(), extra.begin(), extra.end());
    run.reactions.push_back(
        {"kelo-vm: insert disc", "change empty " + (Dir() / "change.iso").string() + " raw"});

    aspivm::GuestResult result = aspivm::RunGuest(run);
    fs::create_directories(kelotest::ArtifactsDir() / "aspi-vm");
    kelotest::WriteFileText(kelotest::ArtifactsDir() / "aspi-vm" / "console.txt", result.console);
    s_guest.log = "console:\n" + result.console + "\nmonitor:\n" + result.monitor +
                  "\nprobe stderr:\n" + kelotest::ReadFileText(s_guest.out / "probe.err");
    if (!result.started)
        s_setupError = "QEMU could not be started";
    else if (result.killed)
        s_setupError = "the test machine did not power off in time\n" + s_guest.log;
    std::string rc = kelotest::ReadFileText(s_guest.out / "probe.rc");
    s_guest.exitCode = rc.empty() ? -1 : std::atoi(rc.c_str());
    s_guest.report = ReadReport(s_guest.out / "report.txt");
    s_sysfs = kelotest::ReadFileText(s_guest.out / "sysfs.txt");
}

// A line of a report, empty when the probe did not write it.
std::string Line(const Report& report, const std::string& key) {
    auto found = report.find(key);
    return found == report.end() ? std::string() : found->second;
}

// The fields of a report line, "name=value" each (values may be double-quoted).
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::regex field(R"re((\S+?)=("[^"]*"|\S*))re");
    for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) {
        std::string value = (*it)[2];
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        fields[(*it)[1]] = value;
    }
    return fields;
}

TEST_F(AspiVmTest, ProbeRunsToItsEndOnBothBackEnds) {
    EXPECT_EQ(s_bus.exitCode, 0) << s_bus.log;
    EXPECT_TRUE(s_bus.report.count("end")) << s_bus.log;
    EXPECT_EQ(s_guest.exitCode, 0) << s_guest.log;
    EXPECT_TRUE(s_guest.report.count("end")) << s_guest.log;
}

TEST_F(AspiVmTest, DataTrackReadThroughTheKernelEqualsTheImage) {
    std::vector<unsigned char> image = kelotest::ReadFileBytes(Dir() / "data.iso");
    ASSERT_FALSE(image.empty());
    for (const ProbeRun* run : {&s_guest, &s_bus}) {
        SCOPED_TRACE(run == &s_guest ? "kernel" : "virtual bus");
        std::map<std::string, std::string> read = Fields(Line(run->report, "read.data"));
        EXPECT_EQ(read["result"], "0") << run->log;
        EXPECT_EQ(read["blocks"], std::to_string(image.size() / 2048));
        std::vector<unsigned char> track = kelotest::ReadFileBytes(run->out / "track.bin");
        EXPECT_EQ(track.size(), image.size());
        EXPECT_TRUE(track == image) << "the track read differs from the image";
        std::map<std::string, std::string> capacity =
            Fields(Line(run->report, "read.raw-capacity"));
        EXPECT_EQ(capacity["last"], std::to_string(image.size() / 2048 - 1));
        EXPECT_EQ(capacity["length"], "2048");
    }
}

TEST_F(AspiVmTest, AdaptersTargetsAndLunsAgreeWithTheGuestsSysfs) {
    // sysfs: "sg sgN H:C:T:L type "vendor" "model"" and "host hostN driver".
    std::map<std::pair<int, int>, int> adapters; // (host, channel) -> ASPI host adapter
    struct Device {
        int host, channel, target, lun, type;
        std::string name;
    };
    std::vector<Device> devices;
    std::map<int, std::string> drivers;
    std::istringstream in(s_sysfs);
    std::regex sg(R"re(sg \S+ (\d+):(\d+):(\d+):(\d+) (\d+) "([^"]*)" "([^"]*)")re");
    std::regex host(R"re(host host(\d+) (\S+))re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, sg)) {
            // Kelo names a device by the INQUIRY fields: the vendor's 8 characters, the product.
            std::string vendor = m[6].str();
            vendor.resize(std::max<std::size_t>(vendor.size(), 8), ' ');
            devices.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                               std::stoi(m[5]), vendor + " " + m[7].str()});
            adapters[{devices.back().host, devices.back().channel}] = 0;
        } else if (std::regex_match(line, m, host)) {
            drivers[std::stoi(m[1])] = m[2];
        }
    }
    ASSERT_EQ(devices.size(), 3u) << s_sysfs << s_guest.log;
    int next = 0;
    for (auto& [hostChannel, ha] : adapters)
        ha = next++;

    const Report& report = s_guest.report;
    EXPECT_EQ(Fields(Line(report, "adapters"))["support"],
              (std::ostringstream()
               << std::hex << std::setw(4) << std::setfill('0') << (0x100 | adapters.size()))
                  .str());
    for (const auto& [hostChannel, ha] : adapters) {
        std::map<std::string, std::string> adapter =
            Fields(Line(report, "adapter." + std::to_string(ha)));
        EXPECT_EQ(adapter["identifier"], drivers[hostChannel.first]);
        EXPECT_EQ(adapter["manager"], "ASPI for Linux");
    }

    std::set<std::string> expected, found;
    for (const Device& d : devices) {
        int ha = adapters[{d.host, d.channel}];
        expected.insert("lun." + std::to_string(ha) + "." + std::to_string(d.target) + "." +
                        std::to_string(d.lun) + " type=" + std::to_string(d.type));
        // Kelo's bus walk: LUN 0 of targets 0 to 6.
        if (d.lun == 0 && d.target <= 6) {
            std::string key = "walk." + std::to_string(ha) + "." + std::to_string(d.target);
            ASSERT_TRUE(report.count(key)) << key;
            EXPECT_EQ(Fields(Line(report, key))["name"], d.name) << key;
        }
    }
    for (const auto& [key, value] : report)
        if (key.rfind("lun.", 0) == 0)
            found.insert(key + " " + value);
    EXPECT_EQ(found, expected);

    // Both CD drives go to the standard driver; the disk to none.
    for (int target : {kDataTarget, kEmptyTarget}) {
        std::string key = "claim.0." + std::to_string(target);
        ASSERT_TRUE(report.count(key)) << key;
        EXPECT_EQ(Fields(Line(report, key))["driver"], "StdRec.so") << key;
        EXPECT_EQ(Fields(Line(report, key))["level"], "1") << key;
    }
    EXPECT_FALSE(report.count("claim.0." + std::to_string(kDiskTarget)));
}

TEST_F(AspiVmTest, EmptyDriveSenseReachesTheErrorListsTexts) {
    // What the drive said, raw: NOT READY, MEDIUM NOT PRESENT, in 18 bytes of fixed format.
    std::map<std::string, std::string> before = Fields(Line(s_guest.report, "change.before"));
    ASSERT_EQ(before["sense"].substr(0, 5), "02/3a") << Line(s_guest.report, "change.before");
    std::string qualifier = before["sense"].substr(6, 2);
    EXPECT_EQ(before["sensebytes"].substr(36), std::string(20, '0')) << "beyond the 18 bytes";

    // The same through the driver, in the error list as Kelo writes it.
    EXPECT_NE(Line(s_guest.report, "empty.ready"), "0");
    std::string errors = kelotest::ReadFileText(s_guest.out / "errors-empty.txt");
    for (std::string text : {"SCSI - Error occured", "TA-Status   0x01 (SCSI_TASTATUS_CHKCOND)",
                             "Sense Key:  0x02 (KEY_NOT_READY)", "Sense Code: 0x3A",
                             "CDB Data:   0x00 0x00 0x00 0x00 0x00 0x00"})
        EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
    std::string upper = qualifier;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_NE(errors.find("Sense Qual: 0x" + upper), std::string::npos) << errors;
    // The driver's own record names the drive family's sense.
    EXPECT_NE(errors.find("stdrec - Error occured"), std::string::npos) << errors;

    // The disc goes in: the drive tells of the change by a unit attention, then is ready with
    // the new disc.
    bool mediumChanged = false;
    for (const auto& [key, value] : s_guest.report)
        if (key.rfind("change.", 0) == 0 && Fields(value)["sense"] == "06/28/00")
            mediumChanged = true;
    EXPECT_TRUE(mediumChanged) << s_guest.log;
    EXPECT_EQ(Line(s_guest.report, "change.ready"), "1");
    std::vector<unsigned char> disc = kelotest::ReadFileBytes(Dir() / "change.iso");
    EXPECT_EQ(Fields(Line(s_guest.report, "change.raw-capacity"))["last"],
              std::to_string(disc.size() / 2048 - 1));
}

TEST_F(AspiVmTest, AbortEndsAReadTheDriveIsStillWorkingOn) {
    for (const ProbeRun* run : {&s_guest, &s_bus}) {
        SCOPED_TRACE(run == &s_guest ? "kernel" : "virtual bus");
        std::map<std::string, std::string> abort = Fields(Line(run->report, "abort.read"));
        EXPECT_EQ(abort["sent"], "00");   // SS_PENDING
        EXPECT_EQ(abort["before"], "00"); // still pending when the abort goes out
        EXPECT_EQ(abort["abort"], "01");  // SS_COMP
        EXPECT_EQ(abort["after"], "02");  // SS_ABORTED
        EXPECT_EQ(abort["posted"], "1");
        EXPECT_EQ(abort["written"], "0"); // nothing lands in the caller's buffer
        EXPECT_EQ(Fields(Line(run->report, "abort.again"))["abort"], "03"); // SS_ABORT_FAIL
        EXPECT_EQ(Fields(Line(run->report, "abort.next"))["status"], "01");
    }
}

// Where the answer depends on our back end, not on the drive, the kernel path and the virtual
// bus must give the same line.
TEST_F(AspiVmTest, KernelAndVirtualBusAnswerAlike) {
    // Not compared: how a drive reports a reset (06/29/00 or 06/29/03) and a disc change (QEMU's
    // drive first reports the open tray), and a read into a buffer larger than the data, for
    // which QEMU reports the whole buffer as residue, so the kernel hands nothing back.
    const char* const keys[] = {
        "adapters",
        "edge.inquiry-short",
        "edge.inquiry-overrun",
        "edge.read-beyond",
        "edge.bad-opcode",
        "edge.sense-14",
        "edge.no-target",
        "edge.no-lun-inquiry",
        "edge.no-lun-tur",
        "edge.tur-no-autosense",
        "edge.request-sense",
        "edge.read-no-autosense",
        "edge.request-sense-first",
        "edge.request-sense-second",
        "read.connect",
        "read.ready",
        "read.raw-capacity",
        "read.toc",
        "read.track.0",
        "read.data",
        "empty.connect",
        "empty.ready",
        "change.before",
        "change.ready",
        "reset.status",
        "reset.again",
        "abort.prime",
        "abort.read",
        "abort.again",
        "abort.next",
    };
    for (const char* key : keys) {
        ASSERT_TRUE(s_guest.report.count(key)) << key << "\n" << s_guest.log;
        ASSERT_TRUE(s_bus.report.count(key)) << key << "\n" << s_bus.log;
        EXPECT_EQ(Line(s_guest.report, key), Line(s_bus.report, key)) << key;
    }
}

// What QEMU's CD drive answers of the commands our drivers send, beside the virtual bus's
// answers; kept as an artefact.
TEST_F(AspiVmTest, SurveyOfDriveCommands) {
    std::ostringstream table;
    table << "command                  QEMU CD drive over SG_IO          virtual bus recorder\n";
    for (const auto& [key, value] : s_guest.report) {
        if (key.rfind("survey.", 0) != 0)
            continue;
        auto answer = [](const std::string& line) {
            std::map<std::string, std::string> f = Fields(line);
            if (f["status"] == "01")
                return "answered (" + f["written"] + " bytes)";
            return "status " + f["status"] + " ha " + f["ha"] + " sense " + f["sense"];
        };
        std::string bus = s_bus.report.count(key) ? answer(Line(s_bus.report, key)) : "-";
        table << std::left << std::setw(25) << key.substr(7) << std::setw(34) << answer(value)
              << bus << "\n";
    }
    kelotest::WriteFileText(kelotest::ArtifactsDir() / "aspi-vm" / "survey.txt", table.str());
    // The read path of a source disc needs these.
    for (const char* command :
         {"inquiry", "test-unit-ready", "read-capacity", "read10", "read-toc"})
        EXPECT_EQ(Fields(Line(s_guest.report, "survey." + std::string(command)))["status"], "01")
            << command << "\n"
            << table.str();
}

} // namespace
