// The property pages of an ISO compilation worked as a person works them, in the program's own
// application object under a display: a compilation opened with File > Open, "Write CD" from
// the tool bar, the pages of the write sheet filled in with clicks and keys, and the disc image
// the image recorder writes judged by isoinfo and, for a boot compilation, booted in qemu. The
// hybrid page is reached through File > Compilation Info. Pictures of every page go to the test
// artefacts.
#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/BootPropertyPage.h"
#include "Kelo/compilations/iso/pages/HybridPropertyPage.h"
#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage2.h"
#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage3.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/DlgWaitForCD.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "errlist/KeloError.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/window.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;
namespace fs = std::filesystem;

namespace {

// Writes a compilation file of the folder's contents; type 4 makes a boot compilation, 5 a
// hybrid one.
void SaveCompilation(const fs::path& folder, const fs::path& file, int type = 3,
                     const std::function<void(CIsoDoc&)>& setUp = {}) {
    CIsoDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetCompilationType(type);
    if (!folder.empty()) {
        ASSERT_GT(doc.AddFolderContentsOf(folder.c_str()), 0);
    }
    if (setUp)
        setUp(doc);
    const std::vector<BYTE> bytes = isotest::Save(doc);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string Tool(const std::string& command) {
    const kelotest::ToolResult r = kelotest::RunTool(command + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.output;
    return r.output;
}

// The ISO data of a disc image: the blocks the primary volume descriptor counts.
fs::path IsoPart(const fs::path& image, const fs::path& to) {
    std::vector<unsigned char> bytes = kelotest::ReadFileBytes(image);
    const size_t pvd = 16 * 2048;
    EXPECT_GT(bytes.size(), pvd + 84);
    if (bytes.size() <= pvd + 84)
        return to;
    const size_t blocks = bytes[pvd + 80] | bytes[pvd + 81] << 8 | bytes[pvd + 82] << 16 |
                          static_cast<size_t>(bytes[pvd + 83]) << 24;
    bytes.resize(std::min(bytes.size(), blocks * 2048));
    kelotest::WriteFileBytes(to, bytes.data(), bytes.size());
    return to;
}

// An HFS volume image of the given size: only its master directory block is written (the
// signature and the name); the rest stays a hole in the file.
void MakeHfsImage(const fs::path& file, std::uint64_t size, const std::string& name) {
    {
        std::ofstream out(file, std::ios::binary);
        std::vector<char> mdb(512, 0);
        mdb[0] = 'B';
        mdb[1] = 'D';
        mdb[36] = static_cast<char>(name.size());
        std::copy(name.begin(), name.end(), mdb.begin() + 37);
        out.seekp(1024);
        out.write(mdb.data(), static_cast<std::streamsize>(mdb.size()));
    }
    fs::resize_file(file, size);
}

class IsoPagesUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        AfxSetFileDialogHook([this](CFileDialog* dialog) {
            if (m_files.empty())
                return IDCANCEL;
            dialog->m_paths = {CString(m_files.front().c_str())};
            m_files.erase(m_files.begin());
            return IDOK;
        });
        CBurnStatusDlg::SetFinishHook([this](CBurnStatusDlg* dlg) {
            CString phase;
            if (CWnd* w = dlg->GetDlgItem(IDC_STATUS_PHASE))
                w->GetWindowText(phase);
            m_phase = phase.Str();
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATUS_DISCARD, BN_CLICKED), 0);
        });
        isotest::MakeFixtureTree(m_dir.Path() / "tree");
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame()));
        // The image recorder writes the disc into a file; the recorder choice is not under
        // test here.
        CRecorder image;
        image.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
        SelectRecorder(image, FALSE);
        ASSERT_NE(GetCurrentRecorder()->GetDriver(), nullptr);
    }
    void TearDown() override {
        m_session.Stop();
        CBurnStatusDlg::SetFinishHook(nullptr);
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }
    CIsoFrame* ActiveIsoFrame() { return dynamic_cast<CIsoFrame*>(Frame()->MDIGetActive()); }
    CIsoDoc* ActiveDoc() {
        CIsoFrame* frame = ActiveIsoFrame();
        return frame ? dynamic_cast<CIsoDoc*>(frame->GetActiveDocument()) : nullptr;
    }

    // File > Open from the keyboard, with the file chosen in the dialog.
    CIsoFrame* OpenWithTheMenu(const fs::path& file) {
        CIsoFrame* before = ActiveIsoFrame();
        m_files.push_back(file.string());
        m_user.ChooseMenuItem('F', 'O');
        if (!WaitUntil([&] { return ActiveIsoFrame() && ActiveIsoFrame() != before; }))
            return nullptr;
        if (!WaitActive(ActiveIsoFrame()))
            return nullptr;
        return ActiveIsoFrame();
    }

    // Shows the tab and keeps a picture of it.
    CPropertyPage* ShowTab(CPropertySheet* sheet, int index, const std::string& picture) {
        EXPECT_TRUE(m_user.ClickTab(sheet->GetTabControl(), index));
        EXPECT_TRUE(WaitUntil([&] { return sheet->GetActiveIndex() == index; })) << index;
        CPropertyPage* page = sheet->GetPage(index);
        EXPECT_TRUE(WaitUntil([&] { return page->m_hWnd && page->GetWx()->IsShownOnScreen(); }));
        SaveScreenshot(sheet, picture);
        return page;
    }
    // Replaces an edit's text as a person does: click, select all, type.
    // `expected` is what the field then holds, when it is not the text typed.
    void Retype(CWnd* page, int id, const std::string& text, const std::string& expected = {}) {
        ASSERT_TRUE(m_user.ClickItem(page, id));
        ASSERT_TRUE(WaitFocus(page->GetDlgItem(id))) << "the field " << id << " took no focus";
        m_user.Press('A', wxMOD_CONTROL);
        m_user.TypeInto(page->GetDlgItem(id), text, expected);
    }
    static std::string Text(CWnd* page, int id) {
        CString text;
        page->GetDlgItemText(id, text);
        return text.Str();
    }
    static std::string Errors() {
        std::string all;
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
            all +=
                std::string("\n{") + e->GetTypeName() + " " + std::to_string(e->GetError()) + "}";
        return all;
    }
    static std::string Messages() {
        std::string all;
        for (const AfxMessageBoxRecord& r : AfxGetMessageBoxLog())
            all += "\n[" + r.text.Str() + "]";
        SaveScreen("iso-pages-write-stuck.png");
        return all;
    }
    int CountMessages(const char* text) {
        int count = 0;
        for (const AfxMessageBoxRecord& r : AfxGetMessageBoxLog())
            if (r.text.Str().find(text) != std::string::npos)
                ++count;
        return count;
    }

    ScopedConfig m_config;
    kelotest::TempDir m_dir;
    AppSession m_session;
    User m_user;
    std::vector<std::string> m_files;
    std::string m_phase;
};

TEST_F(IsoPagesUserTest, DescriptorTextsAndLevelChosenOnThePagesAreWhatIsoinfoReads) {
    KELO_REQUIRE_TOOL("isoinfo");
    const fs::path file = m_dir.Path() / "tree.kdi";
    // Volume dates far outside the years 1971-2019 show as they are and come back unchanged.
    constexpr std::int64_t k2100 = 4102488000; // 2100-01-01 12:00 UTC
    constexpr std::int64_t k1950 = -616852800; // 1950-06-15 12:00 UTC
    SaveCompilation(m_dir.Path() / "tree", file, 3,
                    [&](CIsoDoc& d) { isotest::Edit(d)->m_dates[kDateExpiration] = k2100; });
    ASSERT_NE(OpenWithTheMenu(file), nullptr) << "File > Open made no ISO window";
    CIsoDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetSettings().m_dates[kDateExpiration], k2100);
    // The compilation file keeps no date before 1970; the document may hold one.
    isotest::Edit(*doc)->m_dates[kDateEffective] = k1950;
    ASSERT_EQ(doc->GetSettings().m_nIsoLevel, kIsoLevel2);
    ASSERT_EQ(doc->GetSettings().m_bJoliet, 1);

    const fs::path image = m_dir.Path() / "written.kdg";
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = static_cast<CNewDlog*>(modal);
        // Info, Multisession, File Options, Volume Descriptor, Dates, Burn.
        ASSERT_EQ(sheet->GetPageCount(), 6);
        CPropertyPage* info = ShowTab(sheet, 0, "iso-page-info.png");
        EXPECT_NE(Text(info, IDC_INFO_FILES).find("File"), std::string::npos);
        EXPECT_NE(Text(info, IDC_INFO_TOTAL_SIZE).find("KB ("), std::string::npos);

        // The image recorder has no host adapter: no multisession disc, nothing to choose.
        CPropertyPage* ms = ShowTab(sheet, 1, "iso-page-multisession.png");
        for (int id : {IDC_MS_START, IDC_MS_CONTINUE, IDC_MS_NONE, IDC_MS_ALWAYS_ASK,
                       IDC_MS_REPLACE, IDC_MS_REMOVE_DELETED, IDC_MS_ADD_NEW})
            EXPECT_FALSE(ms->GetDlgItem(id)->IsWindowEnabled()) << id;

        // The Volume Descriptor page first with Joliet on: the label takes 16 characters.
        CPropertyPage* vd = ShowTab(sheet, 3, "iso-page-volume-descriptor-joliet.png");
        Retype(vd, IDC_VD_LABEL, "PAGES_LABEL_WRITTEN_LONG", "PAGES_LABEL_WRIT");
        EXPECT_EQ(Text(vd, IDC_VD_LABEL), "PAGES_LABEL_WRIT");

        // File Options: Level 1 and no Joliet; the warning goes once every strict rule holds.
        auto* options =
            static_cast<CIsoInfoPropertyPage3*>(ShowTab(sheet, 2, "iso-page-file-options.png"));
        EXPECT_TRUE(options->IsWarningShown());
        ASSERT_TRUE(m_user.ClickItem(options, IDC_FO_LEVEL1));
        ASSERT_TRUE(m_user.ClickItem(options, IDC_FO_JOLIET));
        for (int id : {IDC_FO_DEEP_PATHS, IDC_FO_LONG_PATHS}) {
            if (options->IsDlgButtonChecked(id)) {
                ASSERT_TRUE(m_user.ClickItem(options, id));
            }
        }
        EXPECT_TRUE(WaitUntil([&] { return !options->IsWarningShown(); }));
        SaveScreenshot(sheet, "iso-page-file-options-level1.png");

        // Without Joliet the descriptor texts are long again.
        vd = ShowTab(sheet, 3, "iso-page-volume-descriptor.png");
        Retype(vd, IDC_VD_LABEL, "PAGES_LABEL_WRITTEN");
        Retype(vd, IDC_VD_PUBLISHER, "THE PAGES PUBLISHER");
        Retype(vd, IDC_VD_PREPARER, "PREPARED ON THE PAGE");
        EXPECT_EQ(Text(vd, IDC_VD_LABEL), "PAGES_LABEL_WRITTEN");
        SaveScreenshot(sheet, "iso-page-volume-descriptor-typed.png");
        CPropertyPage* dates = ShowTab(sheet, 4, "iso-page-dates.png");
        EXPECT_NE(Text(dates, IDC_DT_EXPIRATION_DATE).find("2100"), std::string::npos)
            << Text(dates, IDC_DT_EXPIRATION_DATE);
        EXPECT_NE(Text(dates, IDC_DT_EFFECTIVE_DATE).find("1950"), std::string::npos)
            << Text(dates, IDC_DT_EFFECTIVE_DATE);
        ShowTab(sheet, 5, "iso-page-burn.png");
        m_files.push_back(image.string());
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
    });
    // The image recorder is ready at once: its wait for a disc ends at the first poll.
    script.Then([](CWnd* modal) {
        auto* wait = dynamic_cast<CDlgWaitForCD*>(modal);
        ASSERT_NE(wait, nullptr);
        wait->PollNow();
    });
    ASSERT_TRUE(m_user.ClickTool(Frame()->GetToolBar(), ID_FILE_WRITE_CD));
    EXPECT_TRUE(script.WaitDone());
    // The run holds the window until it ends; the image is complete then.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(image); }))
        << "nothing written, phase " << m_phase << Messages() << Errors();
    EXPECT_EQ(doc->GetSettings().m_nIsoLevel, kIsoLevel1);
    EXPECT_EQ(doc->GetSettings().m_bJoliet, 0);
    // The run is stamped: the compilation says when it was last written.
    EXPECT_EQ(doc->GetBurnStamps().GetSize(), 1);
    EXPECT_EQ(doc->GetRoot()->GetLastBurn(), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetSettings().m_dates[kDateExpiration], k2100);
    EXPECT_EQ(doc->GetSettings().m_dates[kDateEffective], k1950);

    ASSERT_TRUE(fs::exists(image));
    const std::string q = kelotest::Quote(image.string());
    const std::string descriptor = Tool("isoinfo -d -i " + q);
    for (const char* line : {"Volume id: PAGES_LABEL_WRITTEN", "Publisher id: THE PAGES PUBLISHER",
                             "Data preparer id: PREPARED ON THE PAGE", "NO Joliet present"})
        EXPECT_NE(descriptor.find(line), std::string::npos) << line << "\n" << descriptor;
    // Level 1: eight and three.
    const std::string listed = Tool("isoinfo -l -i " + q);
    EXPECT_NE(listed.find("README.TXT;1"), std::string::npos) << listed;
    EXPECT_NE(listed.find("A_VEHOLD.DOC;1"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("report.txt1"), std::string::npos) << listed;
}

TEST_F(IsoPagesUserTest, ABootImageChosenOnTheBootPageBootsTheWrittenDisc) {
    KELO_REQUIRE_TOOL("qemu-system-x86_64");
    KELO_REQUIRE_TOOL("xorriso");
    // A boot sector that writes a marker to the first serial port and ends the emulator through
    // its debug-exit port; it finds its text relative to itself (call/pop).
    // clang-format off
    std::vector<unsigned char> boot = {
        0xE8, 0x00, 0x00,  0x5E,  0x83, 0xC6, 0x1B,  0x8C, 0xC8,  0x8E, 0xD8,  0xBA, 0xF8, 0x03,
        0xAC,  0x84, 0xC0,  0x74, 0x03,  0xEE,  0xEB, 0xF8,  0xB0, 0x00,  0xE6, 0xF4,  0xFA,
        0xF4,  0xEB, 0xFD,
    };
    // clang-format on
    const std::string marker = "KELO-PAGES-BOOT";
    boot.insert(boot.end(), marker.begin(), marker.end());
    boot.insert(boot.end(), {'\r', '\n', 0});
    boot.resize(2048, 0);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    const fs::path bootImage = m_dir.Path() / "boot.img";
    kelotest::WriteFileBytes(bootImage, boot.data(), boot.size());

    // A boot compilation as saved before: booting from a drive, no emulation.
    const fs::path file = m_dir.Path() / "boot.kdb";
    SaveCompilation(m_dir.Path() / "tree", file, 4,
                    [](CIsoDoc& d) { isotest::Edit(d)->m_nBootMedia = 0; });
    ASSERT_NE(OpenWithTheMenu(file), nullptr);
    CIsoDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetSettings().m_bBoot, 1);

    const fs::path image = m_dir.Path() / "boot.kdg";
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = static_cast<CNewDlog*>(modal);
        // Info, Boot, File Options, Volume Descriptor, Dates, Burn.
        ASSERT_EQ(sheet->GetPageCount(), 6);
        auto* page = dynamic_cast<CBootPropertyPage*>(ShowTab(sheet, 1, "iso-page-boot.png"));
        ASSERT_NE(page, nullptr);
        // The image file as the source turns the expert settings on.
        ASSERT_TRUE(m_user.ClickItem(page, IDC_BOOT_FROM_FILE));
        EXPECT_TRUE(WaitUntil([&] { return page->IsDlgButtonChecked(IDC_BOOT_EXPERT) != 0; }));
        EXPECT_TRUE(page->GetDlgItem(IDC_BOOT_SEGMENT)->IsWindowEnabled());
        EXPECT_TRUE(page->GetDlgItem(IDC_BOOT_IMAGE_PATH)->IsWindowEnabled());
        Retype(page, IDC_BOOT_IMAGE_PATH, bootImage.string());
        Retype(page, IDC_BOOT_SECTORS, "4");
        // Three digits are refused and the sheet stays; four are taken.
        Retype(page, IDC_BOOT_SEGMENT, "7c0");
        SaveScreenshot(sheet, "iso-page-boot-image-file.png");
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
        EXPECT_TRUE(WaitUntil([&] { return CountMessages("load segment as a 4 digit") == 1; }));
        EXPECT_TRUE(sheet->IsWindowVisible());
        Retype(page, IDC_BOOT_SEGMENT, "07c0");
        m_files.push_back(image.string());
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
    });
    // The image recorder is ready at once: its wait for a disc ends at the first poll.
    script.Then([](CWnd* modal) {
        auto* wait = dynamic_cast<CDlgWaitForCD*>(modal);
        ASSERT_NE(wait, nullptr);
        wait->PollNow();
    });
    ASSERT_TRUE(m_user.ClickTool(Frame()->GetToolBar(), ID_FILE_WRITE_CD));
    EXPECT_TRUE(script.WaitDone());
    // The run holds the window until it ends; the image is complete then.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(image); }))
        << "nothing written, phase " << m_phase << Messages() << Errors();
    EXPECT_EQ(doc->GetSettings().m_wLoadSegment, 0x07C0);
    EXPECT_EQ(doc->GetSettings().m_wSectorCount, 4);
    EXPECT_EQ(doc->GetSettings().m_nBootFromDrive, 0);
    EXPECT_EQ(doc->GetSettings().m_strBootImage, bootImage.string());

    ASSERT_TRUE(fs::exists(image));
    const std::string torito =
        Tool("xorriso -indev " + kelotest::Quote(image.string()) + " -report_el_torito plain");
    EXPECT_NE(torito.find("0x07c0"), std::string::npos) << torito;
    const fs::path iso = IsoPart(image, m_dir.Path() / "boot.iso");
    const kelotest::ToolResult booted = kelotest::RunTool(
        "timeout 120 qemu-system-x86_64 -nographic -no-reboot -m 32 -boot d -cdrom " +
        kelotest::Quote(iso.string()) +
        " -device isa-debug-exit,iobase=0xf4,iosize=0x04 2>&1 </dev/null");
    EXPECT_NE(booted.output.find(marker), std::string::npos) << booted.output;
    EXPECT_NE(booted.exitCode, 124) << "the emulator did not end in time";
}

// The hybrid page through File > Compilation Info: without a partition OK is refused; a file that
// holds no HFS volume is refused when it is added; an HFS volume of exactly 640 MB is refused as
// well, one block less is taken.
TEST_F(IsoPagesUserTest, TheHybridPageRefusesAPartitionOf640Megabytes) {
    const fs::path file = m_dir.Path() / "hybrid.kdh";
    SaveCompilation(m_dir.Path() / "tree", file, 5);
    const fs::path big = m_dir.Path() / "big.hfs";
    const fs::path fits = m_dir.Path() / "fits.hfs";
    MakeHfsImage(big, 671088640, "TooBig");
    MakeHfsImage(fits, 671088640 - 512, "JustFits");
    const fs::path notes = m_dir.Path() / "notes.hfs";
    kelotest::WriteFileText(notes, std::string(4096, 'n'));
    ASSERT_NE(OpenWithTheMenu(file), nullptr);
    CIsoDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetSettings().m_bHybrid, 1);

    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = static_cast<CNewDlog*>(modal);
        auto* page =
            dynamic_cast<CHybridPropertyPage*>(ShowTab(sheet, 1, "iso-page-hybrid-empty.png"));
        ASSERT_NE(page, nullptr);
        const int before = CountMessages("HFS partition with at most 640MB");
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
        EXPECT_TRUE(WaitUntil(
            [&] { return CountMessages("HFS partition with at most 640MB") == before + 1; }));
        ASSERT_TRUE(sheet->IsWindowVisible());

        // A file that holds no HFS volume was left out of the list without a word.
        const int refusals = CountMessages("holds no HFS volume");
        m_files.push_back(notes.string());
        ASSERT_TRUE(m_user.ClickItem(page, IDC_HY_ADD_IMAGE));
        EXPECT_TRUE(WaitUntil([&] {
            return CountMessages((notes.string() + " holds no HFS volume").c_str()) == refusals + 1;
        }));
        EXPECT_TRUE(page->GetPartitions().empty());

        m_files.push_back(big.string());
        ASSERT_TRUE(m_user.ClickItem(page, IDC_HY_ADD_IMAGE));
        ASSERT_TRUE(WaitUntil([&] { return page->GetPartitions().size() == 1; }));
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
        EXPECT_TRUE(WaitUntil(
            [&] { return CountMessages("HFS partition with at most 640MB") == before + 2; }));
        ASSERT_TRUE(sheet->IsWindowVisible());

        m_files.push_back(fits.string());
        ASSERT_TRUE(m_user.ClickItem(page, IDC_HY_ADD_IMAGE));
        ASSERT_TRUE(WaitUntil([&] { return page->GetPartitions().size() == 2; }));
        EXPECT_EQ(page->GetList().GetCurSel(), 1);
        SaveScreenshot(sheet, "iso-page-hybrid.png");
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
    });
    m_user.ChooseMenuItem('F', 'I');
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(doc->GetSettings().m_nHybridAdapter, -1);
    EXPECT_EQ(doc->GetSettings().m_nHybridLength, (671088640 - 512) / 512);
}

// File > Compilation Info of an ASCII compilation: Info says when it was last written; the
// Volume Descriptor page shows its texts as they are, and once "File Options" is switched to
// ISO 9660 rewritten to that set, where typing keeps to it. OK stores only what was typed.
TEST_F(IsoPagesUserTest, TheDescriptorEditsFollowTheCharacterSetAndOnlyTypedTextsAreStored) {
    const fs::path file = m_dir.Path() / "ascii.kdi";
    // 2024-03-05 14:30:00 UTC as a file time.
    constexpr std::uint64_t kWritten = (1709649000ull + 11644473600ull) * 10000000ull;
    SaveCompilation(m_dir.Path() / "tree", file, 3, [](CIsoDoc& d) {
        isotest::Edit(d)->m_nCharSet = 2;
        isotest::Edit(d)->m_bJoliet = 0;
        d.GetRoot()->SetLongName("my disc");
        isotest::Edit(d)->m_texts[kTextPublisher] = "Caf\xC3\xA9 & Co";
        isotest::Edit(d)->m_texts[kTextPreparer] = "old preparer";
        isotest::Edit(d)->m_texts[kTextCopyright] = "copy.txt";
        d.GetBurnStamps().AddStamp(
            BURNSTAMP{{static_cast<DWORD>(kWritten), static_cast<DWORD>(kWritten >> 32)}});
        d.GetRoot()->SetLastBurn(1);
    });
    ASSERT_NE(OpenWithTheMenu(file), nullptr);
    CIsoDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetSettings().m_nCharSet, 2);

    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = static_cast<CNewDlog*>(modal);
        ASSERT_EQ(sheet->GetPage(3)->GetTitle(), "Volume Descriptor");
        CPropertyPage* info = ShowTab(sheet, 0, "iso-page-info-written.png");
        EXPECT_TRUE(info->GetDlgItem(IDC_INFO_WRITTEN)->IsWindowVisible());
        EXPECT_NE(Text(info, IDC_INFO_WRITTEN).find("2024"), std::string::npos)
            << Text(info, IDC_INFO_WRITTEN);

        auto* vd = static_cast<CIsoInfoPropertyPage2*>(
            ShowTab(sheet, 3, "iso-page-volume-descriptor-ascii.png"));
        EXPECT_EQ(Text(vd, IDC_VD_LABEL), "my disc");
        EXPECT_EQ(Text(vd, IDC_VD_PUBLISHER), "Caf\xC3\xA9 & Co");

        CPropertyPage* options = ShowTab(sheet, 2, "iso-page-file-options-ascii.png");
        ASSERT_TRUE(m_user.ClickItem(options, IDC_FO_ISO9660));
        ASSERT_TRUE(WaitUntil([&] { return options->IsDlgButtonChecked(IDC_FO_ISO9660); }));
        ShowTab(sheet, 3, "iso-page-volume-descriptor-iso9660.png");
        // d-characters: the blank becomes "_"; a-characters keep it; both in capitals, the
        // letter outside the set "_" too; a file name keeps its "." .
        EXPECT_EQ(Text(vd, IDC_VD_LABEL), "MY_DISC");
        EXPECT_EQ(Text(vd, IDC_VD_PUBLISHER), "CAF_ & CO");
        EXPECT_EQ(Text(vd, IDC_VD_PREPARER), "OLD PREPARER");
        EXPECT_EQ(Text(vd, IDC_VD_COPYRIGHT), "COPY.TXT");

        // Typing keeps to the set: lower case comes out in capitals, a hyphen beeps and is
        // dropped.
        Retype(vd, IDC_VD_VOLUME_SET, "new-one", "NEWONE");
        EXPECT_EQ(Text(vd, IDC_VD_VOLUME_SET), "NEWONE");
        EXPECT_GE(vd->GetEdit(2).Refusals(), 1);
        SaveScreenshot(sheet, "iso-page-volume-descriptor-iso9660-typed.png");
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
    });
    m_user.ChooseMenuItem('F', 'I');
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(doc->GetSettings().m_nCharSet, 0);
    // Only the typed text is taken over; the others keep their stored form.
    EXPECT_EQ(doc->GetSettings().m_texts[kTextVolumeSet], "NEWONE");
    EXPECT_EQ(doc->GetSettings().m_texts[kTextPreparer], "old preparer");
    EXPECT_EQ(doc->GetRoot()->GetLongName(), "my disc");
    EXPECT_EQ(doc->GetSettings().m_texts[kTextPublisher], "Caf\xC3\xA9 & Co");
    EXPECT_EQ(doc->GetSettings().m_texts[kTextCopyright], "copy.txt");
}

} // namespace

namespace {

// File > New: the new-compilation sheet carries the pages, and what is typed on them is what
// the new compilation starts with.
TEST_F(IsoPagesUserTest, TheNewCompilationSheetShowsThePagesAndTheNewCompilationTakesThem) {
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = static_cast<CNewDlog*>(modal);
        ASSERT_EQ(sheet->GetPageCount(), 6);
        EXPECT_EQ(sheet->GetPage(0)->GetTitle(), "Info");
        EXPECT_EQ(sheet->GetPage(1)->GetTitle(), "Multisession");
        EXPECT_EQ(sheet->GetPage(2)->GetTitle(), "File Options");
        EXPECT_EQ(sheet->GetPage(3)->GetTitle(), "Volume Descriptor");
        EXPECT_EQ(sheet->GetPage(4)->GetTitle(), "Dates");
        ShowTab(sheet, 1, "iso-page-new-multisession.png");
        CPropertyPage* vd = ShowTab(sheet, 3, "iso-page-new-volume-descriptor.png");
        Retype(vd, IDC_VD_PUBLISHER, "NEW SHEET PUBLISHER");
        // A label must be there (on the ISO 9660 set a blank cannot even be typed).
        Retype(vd, IDC_VD_LABEL, " BLANK", "BLANK");
        EXPECT_EQ(Text(vd, IDC_VD_LABEL), "BLANK");
        m_user.Press('A', wxMOD_CONTROL);
        m_user.Press(WXK_BACK);
        ASSERT_TRUE(WaitUntil([&] { return Text(vd, IDC_VD_LABEL).empty(); }))
            << Text(vd, IDC_VD_LABEL);
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
        EXPECT_TRUE(
            WaitUntil([&] { return CountMessages("You have to enter a Volume label!") == 1; }));
        EXPECT_TRUE(sheet->IsWindowVisible());
        Retype(vd, IDC_VD_LABEL, "NEWDISC");
        ASSERT_TRUE(m_user.ClickItem(sheet, IDOK));
    });
    ASSERT_TRUE(m_user.ClickTool(Frame()->GetToolBar(), ID_FILE_NEW));
    EXPECT_TRUE(script.WaitDone());
    ASSERT_TRUE(WaitUntil([&] { return ActiveDoc() != nullptr; }));
    EXPECT_EQ(ActiveDoc()->GetSettings().m_texts[kTextPublisher], "NEW SHEET PUBLISHER");
}

} // namespace
