// The HFS compilation as a person reaches it: Kelo started in this process over a virtual bus
// with an emulated recorder and two emulated SCSI hard disks (one with two HFS volumes that
// hformat made, one with a partition of 641 MB), File > Burn HFS Partition opened from the
// keyboard, the partitions listed with their names, the 640 MB rule followed as the user clicks
// the lines, and OK leading to the write sheet. Screenshots are kept.
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/hfs/HfsResource.h"
#include "Kelo/compilations/hfs/ui/DlgSelectHFSPartition.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/HybridPropertyPage.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/devices/disk/tests/HfsDisk.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "emulated/MmcRecorder.h"
#include "platform/afx/wnd/ButtonLabel.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <wx/window.h>

using namespace shelltest;
using namespace kelotest::gui;
namespace fs = std::filesystem;

namespace {

// Drives the HFS partition dialog and the Hybrid page of a compilation through a running Kelo,
// with a virtual SCSI bus in place of real devices. The fixture builds the disk images and the
// bus, installs the bus as the ASPI backend and only then starts the program. Modal windows are
// handled by scripts that must be set up before the menu choice that opens the window; their steps
// store what they saw in locals of the test, checked once the script is done. A derived fixture
// runs the same setup with German chosen beforehand.
constexpr BYTE kLargeDiskTarget = 4;
// 641 MB: above what a CD takes.
constexpr std::uint32_t kLargeBlocks = 1312768;

// A disk whose map holds one HFS partition of kLargeBlocks with a master directory block that
// names it; the file is sparse, only the map and that block are written.
fs::path MakeLargeDisk(const fs::path& dir) {
    // The partition takes 1312768 * 512 bytes, which is exactly 641 * 1048576, so the dialog is
    // expected to show 641.00.
    PartitionMap map;
    map.AddPartition("Big", "Apple_HFS", kLargeBlocks);
    // The partition is taken to start at block 3, right behind the map, so the map's blocks must
    // not reach past that.
    const std::uint32_t start = 3;
    const fs::path path = dir / "large.img";
    // 3 * 512 + 1536 = 3072 bytes: the map, the partition's first two blocks and the one block of
    // the master directory.
    std::vector<unsigned char> head(std::size_t{start} * 512 + 1536, 0);
    std::copy(map.GetData(), map.GetData() + map.GetBlockCount() * 512, head.begin());
    // The master directory block lies 1024 bytes into an HFS volume, here at byte 1536 + 1024 =
    // 2560 of the image.
    unsigned char* mdb = head.data() + start * 512 + 1024;
    mdb[0] = 'B';
    mdb[1] = 'D';
    mdb[20] = 0x00, mdb[21] = 0x00, mdb[22] = 0x02, mdb[23] = 0x00; // 512-byte allocation blocks
    const char name[] = "Big Archive";
    // The volume name is a length byte followed by the characters without a terminator, hence
    // sizeof less one: 11 for "Big Archive".
    mdb[36] = sizeof name - 1;
    std::copy(name, name + sizeof name - 1, mdb + 37);
    kelotest::WriteFileBytes(path, head.data(), head.size());
    // Must follow the write, which leaves only 3072 bytes; the resize extends the file to (3 +
    // 1312768) * 512 = 672138752 bytes that read as zeros.
    fs::resize_file(path, (std::uint64_t{start} + kLargeBlocks) * 512);
    return path;
}

class HfsUserTest : public ::testing::Test {
protected:
    // The order matters: hooks, disks and backend have to be in place before StartKelo, so that
    // the program meets them from its first look at the bus.
    void SetUp() override {
        KELO_REQUIRE_TOOL("hformat");
        // The first test ends by expecting an empty log, so boxes left by earlier tests have to
        // go.
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        m_volumes = hfstest::DefaultVolumes();
        const fs::path disk = hfstest::MakeDisk(m_dir.Path(), m_volumes);
        m_bus = std::make_shared<aspi::CVirtualBus>();
        m_bus->AddAdapter("Kelo Test Bus", 7);
        auto* recorder = m_bus->Attach(0, 1, 0, std::make_unique<aspi::CMmcRecorder>());
        recorder->SetIdentity("RICOH", "MP6200S", "2.03");
        recorder->SetRealTime(false);
        recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR), false);
        // Both pairs need the same type for the braced list to compile, so the two target
        // constants must both be BYTE.
        for (auto [path, target] : {std::pair{disk, hfstest::kDiskTarget},
                                    std::pair{MakeLargeDisk(m_dir.Path()), kLargeDiskTarget}}) {
            std::string error;
            auto hd = aspi::CHardDisk::Open(path.string(), 512, &error);
            ASSERT_TRUE(hd) << error;
            hd->SetIdentity("ACME", "MAC DISK", "1.0");
            m_bus->Attach(0, target, 0, std::move(hd));
        }
        // The backend in place until now is kept for TearDown to put back.
        m_previous = aspi::InstallBackend(m_bus);
        // Stands in for the file dialog: it hands out m_nextFile once and then clears it, so a
        // dialog no test prepared for is cancelled instead of opening the last file again.
        AfxSetFileDialogHook([this](CFileDialog* dialog) {
            if (m_nextFile.empty())
                return IDCANCEL;
            dialog->m_paths = {CString(m_nextFile.c_str())};
            m_nextFile.clear();
            return IDOK;
        });
        StartKelo();
    }
    // Kept apart from SetUp so that a test can stop the session and start the program again over
    // the same bus and disks.
    void StartKelo() {
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(theApp.GetMainFrame(), nullptr);
        ASSERT_TRUE(WaitActive(theApp.GetMainFrame()));
    }
    // The program stops first, while its bus and hooks still exist. The file dialog hook captures
    // this fixture and must not outlive it.
    void TearDown() override {
        m_session.Stop();
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        // Without a bus SetUp ended before it replaced the backend, so there is nothing to put
        // back.
        if (m_bus)
            aspi::InstallBackend(m_previous);
    }

    // Clicks line `index` of the list where a person sees it.
    void ClickLine(CListBox& list, int index) {
        CRect item;
        ASSERT_NE(list.GetItemRect(index, &item), LB_ERR);
        const wxRect box = ScreenRect(&list);
        // The item's rectangle is relative to the list, the click to the screen. With the list at
        // (100, 200) and a line at left 0, top 16, height 16, the click lands at (120, 224).
        m_user.ClickAt(wxPoint(box.x + item.left + 20, box.y + item.top + item.Height() / 2));
        // Callers read the state of buttons right after this, so the selection must have arrived
        // first.
        ASSERT_TRUE(WaitFor("line " + std::to_string(index) + " selected",
                            [&] { return list.GetCurSel() == index; }));
    }

    // Null while no child window is active or the active one is of another kind, which lets
    // callers poll it.
    CIsoFrame* ActiveIsoFrame() {
        return dynamic_cast<CIsoFrame*>(theApp.GetMainFrame()->MDIGetActive());
    }
    // File > Open from the keyboard, the file chosen in the dialog; the document opened.
    CIsoDoc* OpenWithTheMenu(const fs::path& file) {
        // Set before the menu choice, because the hook reads it as soon as the dialog is asked
        // for.
        m_nextFile = file.string();
        m_user.ChooseMenuItem('F', 'O');
        if (!WaitFor("the compilation window", [&] { return ActiveIsoFrame() != nullptr; }) ||
            !WaitActive(ActiveIsoFrame()))
            return nullptr;
        return dynamic_cast<CIsoDoc*>(ActiveIsoFrame()->GetActiveDocument());
    }
    // File > Compilation Info, its Hybrid tab shown; step runs with the page.
    void OnHybridPage(const std::function<void(CNewDlog*, CHybridPropertyPage*)>& step) {
        // The step must close the sheet itself, with OK or Cancel, as the modal window otherwise
        // stays open. Capturing by reference works because WaitDone runs before this method
        // returns.
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(m_user.ClickTab(sheet->GetTabControl(), 1));
            ASSERT_TRUE(WaitFor("the Hybrid tab", [&] { return sheet->GetActiveIndex() == 1; }));
            auto* page = dynamic_cast<CHybridPropertyPage*>(sheet->GetPage(1));
            ASSERT_NE(page, nullptr);
            // The handle is tested first so that GetWx is not used before the page has its window.
            ASSERT_TRUE(WaitFor("the Hybrid page shown",
                                [&] { return page->m_hWnd && page->GetWx()->IsShownOnScreen(); }));
            step(sheet, page);
        });
        m_user.ChooseMenuItem('F', 'I');
        EXPECT_TRUE(script.WaitDone());
    }

    // Declared first and so destroyed last, after the bus whose disks were opened from files in
    // it.
    kelotest::TempDir m_dir;
    ScopedConfig m_config;
    std::string m_nextFile;
    AppSession m_session;
    User m_user;
    // What the first disk was made from; its start and block numbers are the values expected in
    // the saved settings.
    std::vector<hfstest::Volume> m_volumes;
    std::shared_ptr<aspi::CVirtualBus> m_bus;
    std::shared_ptr<aspi::CAspiBackend> m_previous;
};

TEST_F(HfsUserTest, BurnHfsPartitionListsThePartitionsAndKeepsLargeOnesOut) {
    std::vector<std::string> lines;
    // Each flag starts as the opposite of what is expected below, so a script that stops early
    // fails the test instead of passing unnoticed.
    bool okForLarge = true, warningForLarge = false, okForSmall = false, warningForSmall = true;
    bool sheetShown = false;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* dialog = dynamic_cast<CDlgSelectHFSPartition*>(modal);
        ASSERT_NE(dialog, nullptr);
        CGenListBox& list = dialog->GetList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetItemText(i, text);
            lines.push_back(text.Str());
        }
        ASSERT_EQ(list.GetCount(), 3);
        CWnd* ok = dialog->GetDlgItem(IDOK);
        CWnd* warning = dialog->GetDlgItem(IDC_HFS_TOO_LARGE);
        SaveScreenshot(dialog, "hfs-partitions.png");
        ClickLine(list, 2);
        okForLarge = ok->IsWindowEnabled();
        warningForLarge = warning->IsWindowVisible();
        SaveScreenshot(dialog, "hfs-partitions-too-large.png");
        // Going from the large line to a small one shows that OK comes back and the warning
        // leaves; OK has to be enabled for the click that follows.
        ClickLine(list, 1);
        okForSmall = ok->IsWindowEnabled();
        warningForSmall = warning->IsWindowVisible();
        m_user.ClickItem(dialog, IDOK);
    });
    // The second step receives the next modal window, the one OK leads to. It is cancelled, so
    // nothing is written.
    script.Then([&](CWnd* modal) {
        sheetShown = dynamic_cast<CNewDlog*>(modal) != nullptr;
        SaveScreenshot(modal, "hfs-write-sheet.png");
        m_user.ClickItem(modal, IDCANCEL);
    });
    m_user.ChooseMenuItem('F', 'H');
    ASSERT_TRUE(script.WaitDone());

    // Adapter, target, device, volume name in readable text, size in MB to the hundredth (never
    // rounded down: above 640 MB shows as above).
    ASSERT_EQ(lines.size(), 3u);
    // The vendor is padded to 8 characters and followed by a space, which gives the five spaces
    // after ACME.
    EXPECT_EQ(lines[0], "Kelo Test Bus\t2\tACME     MAC DISK\tMacintosh HD\t0.79");
    EXPECT_EQ(lines[1], "Kelo Test Bus\t2\tACME     MAC DISK\tCaf\u00e9 Gro\u00df\t1.18");
    EXPECT_EQ(lines[2], "Kelo Test Bus\t4\tACME     MAC DISK\tBig Archive\t641.00");
    EXPECT_FALSE(okForLarge);
    EXPECT_TRUE(warningForLarge);
    EXPECT_TRUE(okForSmall);
    EXPECT_FALSE(warningForSmall);
    EXPECT_TRUE(sheetShown);
    // The large partition is refused by the disabled OK and the warning text alone, without a
    // message box.
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

// The hybrid page lists the HFS partitions of the disk; the one chosen is saved with the
// compilation and chosen again when Kelo, started anew, opens the file.
TEST_F(HfsUserTest, TheHybridPageFindsTheChosenPartitionAgainAfterARestart) {
    const fs::path file = m_dir / "hybrid.kdh";
    {
        fs::create_directories(m_dir / "tree");
        kelotest::WriteFileText(m_dir / "tree" / "readme.txt", "the ISO side\n");
        CIsoDoc doc;
        // The document lives on the stack, so it must not delete itself.
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetCompilationType(5);
        ASSERT_GT(doc.AddFolderContentsOf((m_dir / "tree").c_str()), 0);
        const std::vector<BYTE> bytes = isotest::Save(doc);
        kelotest::WriteFileBytes(file, bytes.data(), bytes.size());
    }
    CIsoDoc* doc = OpenWithTheMenu(file);
    ASSERT_NE(doc, nullptr);
    std::vector<std::string> lines;
    OnHybridPage([&](CNewDlog* sheet, CHybridPropertyPage* page) {
        CGenListBox& list = page->GetList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetItemText(i, text);
            lines.push_back(text.Str());
        }
        ClickLine(list, 1);
        SaveScreenshot(sheet, "hfs-hybrid-page.png");
        m_user.ClickItem(sheet, IDOK);
    });
    // Guards the two indexed reads below; further lines are allowed.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Kelo Test Bus\t2\tMacintosh HD\t0.79");
    EXPECT_EQ(lines[1], "Kelo Test Bus\t2\tCaf\u00e9 Gro\u00df\t1.18");
    EXPECT_EQ(doc->GetSettings().m_nHybridAdapter, 0);
    EXPECT_EQ(doc->GetSettings().m_nHybridTarget, hfstest::kDiskTarget);
    EXPECT_EQ(doc->GetSettings().m_nHybridFirst, static_cast<int>(m_volumes[1].start));
    EXPECT_EQ(doc->GetSettings().m_nHybridLength, static_cast<int>(m_volumes[1].blocks));
    m_user.ChooseMenuItem('F', 'S');
    // The restart reads the file back, so the save has to be finished before the session stops.
    ASSERT_TRUE(WaitFor("the compilation saved", [&] { return !doc->IsModified(); }));

    m_session.Stop();
    StartKelo();
    // The old pointer belonged to the stopped session and is replaced before it is used again.
    doc = OpenWithTheMenu(file);
    ASSERT_NE(doc, nullptr);
    // Checked before the page opens, so the value comes from the file and not from anything the
    // page does.
    EXPECT_EQ(doc->GetSettings().m_nHybridFirst, static_cast<int>(m_volumes[1].start));
    // No valid line has index -1, so a step that never ran cannot pass for a selection.
    int selected = -1;
    OnHybridPage([&](CNewDlog* sheet, CHybridPropertyPage* page) {
        selected = page->GetList().GetCurSel();
        SaveScreenshot(sheet, "hfs-hybrid-page-after-restart.png");
        m_user.ClickItem(sheet, IDCANCEL);
    });
    EXPECT_EQ(selected, 1);
}

// The same in German: the partition dialog and the hybrid page speak German, show the sizes to
// the hundredth, and their buttons show their whole labels ("Image-Datei hinzufügen..." was cut).
class HfsGermanUserTest : public HfsUserTest {
protected:
    void SetUp() override {
        // Written before the base SetUp starts the program, so the first start is already German
        // and no restart is needed.
        CProfileStore("Software\\Zarvel\\Kelo - Caldra")
            .WriteString("Language", "Current", "German");
        HfsUserTest::SetUp();
    }
    void TearDown() override {
        HfsUserTest::TearDown();
        AfxSetResourceHandle(nullptr); // the program's own texts for the tests that follow
    }
};

TEST_F(HfsGermanUserTest, ThePartitionDialogAndTheHybridPageSpeakGermanWithWholeLabels) {
    std::vector<std::string> lines;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* dialog = dynamic_cast<CDlgSelectHFSPartition*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(dialog), "HFS-Partition auswählen");
        EXPECT_EQ(TextOf(dialog->GetDlgItem(IDC_HFS_COL_SIZE)), "Größe (MB)");
        EXPECT_EQ(TextOf(dialog->GetDlgItem(IDCANCEL)), "Abbrechen");
        CGenListBox& list = dialog->GetList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetItemText(i, text);
            lines.push_back(text.Str());
        }
        for (int id : {IDOK, IDCANCEL})
            EXPECT_FALSE(afxwnd::IsButtonLabelCut(dialog->GetDlgItem(id)->GetWx())) << id;
        SaveScreenshot(dialog, "german-hfs-partitions.png");
        // Cancelled here, so no write sheet follows and the script needs just one step.
        m_user.ClickItem(dialog, IDCANCEL);
    });
    m_user.ChooseMenuItem('D', 'H');
    ASSERT_TRUE(script.WaitDone());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Kelo Test Bus\t2\tACME     MAC DISK\tMacintosh HD\t0.79");
    EXPECT_EQ(lines[2], "Kelo Test Bus\t4\tACME     MAC DISK\tBig Archive\t641.00");

    // A hybrid compilation's page of the HFS partitions, from the German File menu.
    const fs::path file = m_dir / "hybrid.kdh";
    {
        fs::create_directories(m_dir / "tree");
        kelotest::WriteFileText(m_dir / "tree" / "readme.txt", "the ISO side\n");
        CIsoDoc doc;
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetCompilationType(5);
        ASSERT_GT(doc.AddFolderContentsOf((m_dir / "tree").c_str()), 0);
        const std::vector<BYTE> bytes = isotest::Save(doc);
        kelotest::WriteFileBytes(file, bytes.data(), bytes.size());
    }
    m_nextFile = file.string();
    m_user.ChooseMenuItem('D', 'f');
    ASSERT_TRUE(WaitFor("the compilation window", [&] { return ActiveIsoFrame() != nullptr; }));
    ASSERT_TRUE(WaitActive(ActiveIsoFrame()));
    ModalScript sheetScript;
    sheetScript.Then([&](CWnd* modal) {
        auto* sheet = dynamic_cast<CNewDlog*>(modal);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(m_user.ClickTab(sheet->GetTabControl(), 1));
        ASSERT_TRUE(WaitFor("the Hybrid tab", [&] { return sheet->GetActiveIndex() == 1; }));
        auto* page = dynamic_cast<CHybridPropertyPage*>(sheet->GetPage(1));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor("the Hybrid page shown",
                            [&] { return page->m_hWnd && page->GetWx()->IsShownOnScreen(); }));
        CWnd* add = page->GetDlgItem(IDC_HY_ADD_IMAGE);
        ASSERT_NE(add, nullptr);
        // The text is compared with its ampersand, the mark of the keyboard letter, which is part
        // of the label.
        EXPECT_EQ(TextOf(add), "&Image-Datei hinzufügen...");
        EXPECT_FALSE(afxwnd::IsButtonLabelCut(add->GetWx())) << "the button's label is cut";
        CString first;
        page->GetList().GetItemText(0, first);
        EXPECT_EQ(first.Str(), "Kelo Test Bus\t2\tMacintosh HD\t0.79");
        SaveScreenshot(sheet, "german-hfs-hybrid-page.png");
        m_user.ClickItem(sheet, IDCANCEL);
    });
    m_user.ChooseMenuItem('D', 'I');
    EXPECT_TRUE(sheetScript.WaitDone());
}

} // namespace
