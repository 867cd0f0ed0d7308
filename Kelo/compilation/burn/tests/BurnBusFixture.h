// The folder compilation burnt on the virtual bus: a recorder library's driver for one emulated
// drive, the image recorder beside it, the tree to burn, and prompts that put the disc back in
// whenever the wait dialog asks for one.
#pragma once

#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "Kelo/compilation/burn/tests/FolderCompilation.h"
#include "Kelo/compilation/burn/tests/WriteTestSupport.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace burntest {

class BurnBusFixture : public cdrtest::RecorderBusTest {
protected:
    // The second half of a SetUp that has attached `drive` at 0:target:0: the library's
    // recorder and the image recorder connected, the tree made.
    void ConnectRecorders(aspi::CMmcRecorder* drive, const char* library, BYTE target) {
        m_drive = drive;
        TestBurnApp().Reset();
        m_recorder.SetUp("", library, 0, target, 0);
        ASSERT_TRUE(m_recorder.Connect()) << cdrtest::ErrorList();
        m_imageRecorder.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
        ASSERT_TRUE(m_imageRecorder.Connect());
        CRecordingStatus::cancelInPhase = -1;
        CRecordingStatus::onPhase = nullptr;
        // A disc ejected at the end of a pass goes back in when the next prompt polls.
        m_prompts.onWait = [this](UINT id, CDialog* dialog) {
            m_drive->InsertDisc(m_drive->RemoveDisc());
            return PollOnce(id, dialog);
        };
        MakeTree(m_dir / "tree");
    }
    void TearDown() override {
        m_recorder.Disconnect();
        m_imageRecorder.Disconnect();
        TestBurnApp().Reset();
        AfxPumpPending();
        RecorderBusTest::TearDown();
    }

    // One burn of the compilation through that recorder, with no error record; the tray closes
    // again after it.
    void Burn(CFolderDoc& doc, CFolderCompilation& compilation, CRecorder& recorder) {
        TestBurnApp().m_pRecorder = &recorder;
        Events().clear();
        doc.BurnCD(&compilation);
        EXPECT_EQ(CKeloError::GetErrorCount(), 0u) << cdrtest::ErrorList();
        m_drive->InsertDisc(m_drive->RemoveDisc());
    }

    // Blocks [lba, lba + count) of the disc through the driver.
    std::vector<unsigned char> ReadDisc(int lba, int count) {
        std::vector<unsigned char> data(size_t(count) * 2048);
        CDRDriver* driver = m_recorder.GetDriver();
        for (int at = 0; at < count; at += 16) {
            const int n = std::min(16, count - at);
            EXPECT_EQ(driver->ReadSectors(data.data() + size_t(at) * 2048, lba + at, n, 2048, 1, 0),
                      0)
                << cdrtest::ErrorList();
        }
        return data;
    }

    kelotest::TempDir m_dir;
    aspi::CMmcRecorder* m_drive = nullptr;
    CRecorder m_recorder;
    CRecorder m_imageRecorder;
    CPromptScript m_prompts;
};

} // namespace burntest
