#include "DevicesTestSupport.h"

#include "errlist/KeloError.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Module.h"
#include "scsi/ScsiCmd.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// KeloScsi started itself with whatever back end it found when it loaded; the tests start their
// own buses below that.
class UndoLoadInit : public ::testing::Environment {
public:
    void SetUp() override { SCSIExit(); }
};
::testing::Environment* const kUndoLoadInit = ::testing::AddGlobalTestEnvironment(new UndoLoadInit);

} // namespace

CTestDeviceApp::CTestDeviceApp() : CWinApp("Kelo") {}

void CTestDeviceApp::Reset() {
    m_recorder.Disconnect();
    m_recorder.SetUp("", "", 0, 0, -1);
    m_sourceDrive.Disconnect();
    m_sourceDrive.SetUp("", "", 0, 0, -1);
    m_pMountDriver = nullptr;
    m_cfgPath.Empty();
    m_statusTexts.clear();
}

CTestDeviceApp& TestDeviceApp() {
    static CTestDeviceApp app;
    return app;
}

ProbeFolder::ProbeFolder() {
    std::string bin = GetProgramFolder() + "/probe-plugins";
    auto link = [&](const std::string& target, const std::string& name) {
        fs::create_symlink(fs::path(bin) / target, m_dir / name);
    };
    link("ProbeAlpha.so", "ProbeAlpha.so");
    link("ProbeBeta.so", "ProbeBeta.so");
    link("ProbeCdrom.so", "CDROM.so");
    link("ProbeTrap.so", "kelOShx.so");
    link("ProbeTrap.so", "PortBridge16.so");
    kelotest::WriteFileText(m_dir / "Broken.so", "not a library\n");
    SetEnvironmentVariable("KELO_PROBE_TRAP", nullptr);
    SetProgramFolderForTesting(m_dir.Str());
}

ProbeFolder::~ProbeFolder() {
    SetProgramFolderForTesting("");
}

void VirtualBusTest::SetUp() {
    TestDeviceApp().Reset();
    CKeloError::ClearErrors();
    AfxClearMessageBoxLog();
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
    m_bus = std::make_shared<aspi::CVirtualBus>();
}

void VirtualBusTest::StartBus() {
    m_previous = aspi::InstallBackend(m_bus);
    ASSERT_EQ(SCSIInit(16), 0);
    m_started = true;
}

void VirtualBusTest::TearDown() {
    TestDeviceApp().Reset();
    if (m_started) {
        SCSIExit();
        aspi::InstallBackend(m_previous);
    }
    AfxSetMessageBoxHook(nullptr);
    CKeloError::ClearErrors();
}

aspi::CMmcDevice* VirtualBusTest::AddDrive(int adapter, BYTE target, BYTE lun,
                                           const std::string& product, const std::string& vendor) {
    auto device = std::make_unique<aspi::CMmcDevice>();
    device->SetIdentity(vendor, product, "1.0");
    return m_bus->Attach(adapter, target, lun, std::move(device));
}

std::vector<CString> ShownMessages() {
    std::vector<CString> texts;
    for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
        texts.push_back(box.text);
    return texts;
}
