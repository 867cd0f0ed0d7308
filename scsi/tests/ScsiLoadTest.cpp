// KeloScsi loaded by name at run time, under a bus described by KELO_VIRTUAL_BUS: it loads the
// ASPI manager itself, initialises once for its own sake, and shuts down when unloaded.
#include "loader/PluginLibrary.h"
#include "platform/aspi/VirtualBus.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Module.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The layer's own command type, only ever handled by pointer here: the entry points are called
// with the types they have.
struct CScsiCmd;

namespace {

TEST(ScsiLoadTest, LoadsTheManagerInitialisesAndShutsDownWithTheLibrary) {
    kelotest::TempDir dir;
    std::vector<BYTE> image(8 * 2048, 0x42);
    kelotest::WriteFileBytes(dir / "disc.iso", image.data(), image.size());
    kelotest::WriteFileText(dir / "bus.txt", "adapter \"Load test\"\n"
                                             "device 1 0 cdrom image=disc.iso\n"
                                             "fault 1 0 timeout opcode=0x00\n");
    SetEnvironmentVariable("KELO_VIRTUAL_BUS", (dir / "bus.txt").string().c_str());

    CPluginLibrary library("KELOSCSI.DLL");
    ASSERT_TRUE(library.IsLoaded()) << library.Error().Describe();
    const char* const kExports[] = {
        "SCSIInit",
        "SCSIExit",
        "SCSIHaCount",
        "SCSIGetHaInfo",
        "SCSIGetCapabilities",
        "SCSIPrepareCmd",
        "SCSIExecCmd",
        "SCSIExec",
        "SCSIPrepareResendCmd",
        "SCSIReleaseCmd",
        "SCSIAbortCmd",
        "SCSIGetCmdStatus",
        "SCSIGetHaStatus",
        "SCSIGetTaStatus",
        "SCSIGetSenseKey",
        "SCSIGetSenseCode",
        "SCSIGetSenseQual",
        "SCSIGetSenseData",
        "SCSIGetCDBData",
        "SCSICDBLen",
        "SCSISenseLen",
        "SCSITestUnitReady",
        "SCSIBusDeviceReset",
        "SCSIDuplicateCmd",
        "SCSILogError",
        "CreateCmdQueue",
        "GetSCSITimeout",
        "GetBuffer",
        "GetBufferSource",
    };
    static_assert(std::size(kExports) == 29);
    using AnyFn = void (*)();
    for (const char* name : kExports)
        EXPECT_TRUE(library.Find<AnyFn>(name)) << name;

    int (*haCount)() = nullptr;
    int (*init)(int) = nullptr;
    int (*exit)() = nullptr;
    CScsiCmd* (*tur)(BYTE, BYTE) = nullptr;
    int (*status)(CScsiCmd*) = nullptr;
    int (*info)(BYTE, int, char*, int, char*) = nullptr;
    ASSERT_TRUE(library.Resolve(Entry("SCSIHaCount", haCount), Entry("SCSIInit", init),
                                Entry("SCSIExit", exit), Entry("SCSITestUnitReady", tur),
                                Entry("SCSIGetCmdStatus", status), Entry("SCSIGetHaInfo", info)))
        << library.Error().Describe();

    auto bus = std::dynamic_pointer_cast<aspi::CVirtualBus>(aspi::ActiveBackend());
    ASSERT_TRUE(bus) << aspi::ActiveBackend()->Describe();
    EXPECT_EQ(haCount(), 1) << "initialised when it loaded";
    char id[20];
    EXPECT_EQ(info(0, 20, id, 0, nullptr), 0);
    EXPECT_STREQ(id, "Load test      ");

    // The program's own pair nests inside the library's.
    EXPECT_EQ(init(16), 0);
    CScsiCmd* pending = tur(0, 1);
    ASSERT_TRUE(pending);
    EXPECT_EQ(status(pending), 2);
    EXPECT_EQ(exit(), 0);
    EXPECT_EQ(status(pending), 2);
    EXPECT_EQ(bus->PendingCount(), 1u);

    // Unloading runs the last SCSIExit: the command is aborted and its target reset.
    library.Free();
    EXPECT_EQ(bus->PendingCount(), 0u);
    std::vector<aspi::CBusLogEntry> log = bus->Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].aspiStatus, SS_ABORTED);
    EXPECT_EQ(log[1].kind, aspi::CBusLogEntry::Kind::Abort);
    EXPECT_EQ(log[2].kind, aspi::CBusLogEntry::Kind::Reset);
    SetEnvironmentVariable("KELO_VIRTUAL_BUS", nullptr);
}

} // namespace
