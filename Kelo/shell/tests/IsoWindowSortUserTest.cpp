// The file list of an ISO window sorted as a person sorts it: a press on the Name, Size and
// Modified column headers and View > By Type. Folders come first in every order; sizes past
// 32 bits and dates before 1970 and after 2038 order as they are; a selected entry stays
// selected wherever its row moves. Pictures of each order go to the test artefacts.
#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/IsoListEntry.h"
#include "Kelo/iso/tests/IsoTestSupport.h"
#include "Kelo/iso/views/IsoFileView.h"
#include "Kelo/iso/views/IsoFrame.h"
#include "Kelo/iso/views/IsoTreeView.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

namespace fs = std::filesystem;

// The largest file a compilation takes; three of them make a folder of more than 4 GiB.
constexpr std::uintmax_t kLargest = 0x7FFFFFFF;

void SetDate(const fs::path& path, int year) {
    using namespace std::chrono;
    const sys_seconds noon = sys_days{year_month_day{std::chrono::year{year}, June, 1d}} + 12h;
    fs::last_write_time(path, file_clock::from_sys(noon));
}

// Files of every order: sparse files make the large folders without taking the disc.
void MakeSortTree(const fs::path& root) {
    fs::create_directories(root / "Big");
    fs::create_directories(root / "Mid");
    for (const char* name : {"Big/one.bin", "Big/two.bin", "Big/three.bin", "Mid/one.bin"}) {
        std::ofstream(root / name).close();
        fs::resize_file(root / name, kLargest);
    }
    const struct {
        const char* name;
        std::size_t size;
        int year;
    } files[] = {
        {"a.dat", 10, 1965}, {"b.txt", 300, 2001}, {"c.bin", 20, 2040}, {"d.iso", 1000, 2010}};
    for (const auto& f : files) {
        std::ofstream(root / f.name) << std::string(f.size, 'x');
        SetDate(root / f.name, f.year);
    }
    SetDate(root / "Big", 2000);
    SetDate(root / "Mid", 2020);
}

class IsoWindowSortUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        AfxSetFileDialogHook([this](CFileDialog* dialog) {
            if (m_nextFile.empty())
                return IDCANCEL;
            dialog->m_paths = {CString(m_nextFile.c_str())};
            m_nextFile.clear();
            return IDOK;
        });
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame()));
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }
    CIsoFrame* ActiveIsoFrame() { return dynamic_cast<CIsoFrame*>(Frame()->MDIGetActive()); }

    // A compilation file of the folder's contents.
    static void SaveCompilation(const fs::path& folder, const fs::path& file) {
        CIsoDoc doc;
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_GT(doc.AddFolderContentsOf(folder.c_str()), 0);
        const std::vector<BYTE> bytes = isotest::Save(doc);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // File > Open from the keyboard, with the file chosen in the dialog.
    CIsoFrame* OpenWithTheMenu(const fs::path& file) {
        CIsoFrame* before = ActiveIsoFrame();
        m_nextFile = file.string();
        m_user.Press('F', wxMOD_ALT);
        Settle(20);
        m_user.Press('O');
        if (!WaitUntil([&] { return ActiveIsoFrame() && ActiveIsoFrame() != before; }))
            return nullptr;
        CIsoFrame* frame = ActiveIsoFrame();
        WaitUntil([&] { return Files(frame) && Files(frame)->IsWindowVisible(); });
        Settle(20);
        return frame;
    }
    static CIsoFileView* Files(CIsoFrame* f) {
        return dynamic_cast<CIsoFileView*>(f->GetSplitter().GetPane(0, 1));
    }
    static wxPoint OnScreen(CWnd* view, int x, int y) {
        CPoint p(x, y);
        view->ClientToScreen(&p);
        return wxPoint(p.x, p.y);
    }
    void Click(const wxPoint& at) {
        m_user.MoveTo(at);
        Settle();
        m_sim.MouseClick();
        Settle();
    }
    // A press in the middle of a column's header (1 name, 2 size, 3 modified).
    void ClickHeader(CIsoFileView* files, int column) {
        const ColumnEdges& b = files->GetColumnEdges();
        const int x = (b[static_cast<size_t>(column - 1)] + b[static_cast<size_t>(column)]) / 2;
        Click(OnScreen(files, x, files->GetHeaderHeight() / 2));
    }
    static std::vector<std::string> Names(CIsoFileView* files) {
        std::vector<std::string> names;
        for (int row = 0; row <= files->GetLastRow(); ++row)
            names.push_back(files->CellText(row, 1).Str());
        return names;
    }
    static std::vector<std::string> SelectedNames(CIsoFileView* files) {
        std::vector<std::string> names;
        for (int row = 0; row <= files->GetLastRow(); ++row)
            if (files->IsRowSelected(row))
                names.push_back(files->CellText(row, 1).Str());
        return names;
    }

    ScopedConfig m_config;
    kelotest::TempDir m_dir;
    AppSession m_session;
    User m_user;
    wxUIActionSimulator m_sim;
    std::string m_nextFile;
};

using Order = std::vector<std::string>;

TEST_F(IsoWindowSortUserTest, TheHeadersAndTheViewMenuSortTheFileList) {
    MakeSortTree(m_dir.Path() / "sorts");
    const auto file = m_dir.Path() / "sorts.kdi";
    SaveCompilation(m_dir.Path() / "sorts", file);
    CIsoFrame* frame = OpenWithTheMenu(file);
    ASSERT_NE(frame, nullptr) << "File > Open made no ISO window";
    CIsoFileView* files = Files(frame);
    ASSERT_NE(files, nullptr);
    const Order byName{"Big", "Mid", "a.dat", "b.txt", "c.bin", "d.iso"};
    ASSERT_EQ(Names(files), byName);
    // The folder of three largest files holds more than 4 GiB, shown with every digit.
    EXPECT_EQ(files->CellText(0, 2), FormatGroupedSize(3 * kLargest));

    // A selected entry keeps its selection when its row moves.
    Click(OnScreen(files, 30, files->RowToYPos(2) + files->GetRowHeight() / 2));
    ASSERT_EQ(SelectedNames(files), Order{"a.dat"});

    // Each order by the way a person asks for it; folders first in every one. The largest
    // folder comes first only when its size is counted in 64 bits; 1965 and 2040 order as dates.
    const struct {
        const char* how;
        std::function<void()> ask;
        int kind;
        Order order;
    } orders[] = {
        {"Size header",
         [&] { ClickHeader(files, 2); },
         kSortSize,
         {"Big", "Mid", "d.iso", "b.txt", "c.bin", "a.dat"}},
        {"Modified header",
         [&] { ClickHeader(files, 3); },
         kSortDate,
         {"Mid", "Big", "c.bin", "d.iso", "b.txt", "a.dat"}},
        {"View > By Type",
         [&] {
             m_user.Press('V', wxMOD_ALT);
             Settle(20);
             m_user.Press('Y');
             Settle(20);
         },
         kSortExtension,
         {"Big", "Mid", "c.bin", "a.dat", "d.iso", "b.txt"}},
        {"Name header", [&] { ClickHeader(files, 1); }, kSortName, byName},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.how);
        o.ask();
        EXPECT_TRUE(WaitUntil([&] { return files->GetSortKind() == o.kind; }))
            << files->GetSortKind();
        EXPECT_EQ(Names(files), o.order);
        EXPECT_EQ(SelectedNames(files), Order{"a.dat"});
        std::string picture = std::string("iso-window-sorted-") + std::to_string(o.kind) + ".png";
        SaveScreenshot(Frame(), picture.c_str());
    }
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

} // namespace
