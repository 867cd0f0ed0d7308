// An ISO window printed as a person prints it: a row clicked so that the list or the tree is the
// active pane, File > Print..., the toolkit's print dialog answered with "Print to File". Either
// pane prints the compilation's tree with its header and page numbers. The PDF the print system
// writes is read back with pdftotext: every entry on the page its line number gives, none lost
// or repeated where one page ends and the next begins.
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/IsoWindowUserSupport.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

namespace fs = std::filesystem;

std::string EntryName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "entry-%03d.txt", i);
    return name;
}

class IsoWindowPrintUserTest : public IsoWindowUserFixture {
protected:
    void TearDown() override {
        if (!m_previousFolder.empty())
            fs::current_path(m_previousFolder);
        IsoWindowUserFixture::TearDown();
    }
    // File > Print... with the print dialog answered as a person prints to a file: into the
    // printer list, its first printer ("Print to File", the only one without a print system),
    // Enter. The print system writes output.pdf into the current folder.
    fs::path PrintWithTheMenu() {
        if (m_previousFolder.empty()) {
            m_previousFolder = fs::current_path();
            fs::current_path(m_dir.Path());
        }
        const fs::path pdf = m_dir.Path() / "output.pdf";
        fs::remove(pdf);
        NativeDialogScript print;
        print.Then("Print", [this](const ScreenWindow& dialog) {
            SaveScreenshot(dialog, "iso-print-dialog.png");
            m_user.PrintToFile();
        });
        m_user.ChooseMenuItem('F', 'P');
        EXPECT_TRUE(print.WaitDone()) << "no print dialog came up";
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }))
            << "printing to a file made no file";
        return pdf;
    }

    fs::path m_previousFolder;
};

std::string PageText(const fs::path& pdf, int page) {
    return kelotest::RunTool("pdftotext -layout -f " + std::to_string(page) + " -l " +
                             std::to_string(page) + " " + kelotest::Quote(pdf) + " -")
        .output;
}

TEST_F(IsoWindowPrintUserTest, FilePrintPutsEachEntryOfTheListOnItsPageAndTheTreePrintsItAll) {
    KELO_REQUIRE_TOOL("pdftotext");
    const auto folder = m_dir.Path() / "hundred";
    fs::create_directories(folder);
    for (int i = 0; i < 100; ++i)
        std::ofstream(folder / EntryName(i)) << i;
    const auto file = m_dir.Path() / "hundred.kdi";
    SaveCompilation(folder, file);
    CIsoFrame* frame = OpenWithTheMenu(file);
    ASSERT_NE(frame, nullptr) << "File > Open made no ISO window";
    CIsoFileView* files = Files(frame);
    ASSERT_EQ(files->GetLastRow(), 99);
    // The list becomes the active pane: File > Print prints it.
    ClickAt(FileName(files, 0));
    ASSERT_EQ(frame->GetActiveView(), files);

    // 40 rows a page as asked, then as many as the paper holds.
    for (const int wanted : {40, 0}) {
        SCOPED_TRACE(wanted);
        files->SetPrintedRowsPerPage(wanted);
        const fs::path pdf = PrintWithTheMenu();
        const int perPage = files->GetPrintedRowsPerPage();
        if (wanted > 0) {
            EXPECT_EQ(perPage, wanted);
        }
        ASSERT_GT(perPage, 0);
        const std::string kept = "iso-printed-list-" + std::to_string(wanted) + ".pdf";
        fs::copy_file(pdf, kelotest::ArtifactsDir() / kept, fs::copy_options::overwrite_existing);

        const int pages = (100 + perPage - 1) / perPage;
        const kelotest::ToolResult info = kelotest::RunTool("pdfinfo " + kelotest::Quote(pdf));
        std::smatch count;
        ASSERT_TRUE(std::regex_search(info.output, count, std::regex(R"(Pages:\s+([0-9]+))")))
            << info.output;
        EXPECT_EQ(std::stoi(count[1]), pages) << "rows a page: " << perPage;
        // The rows keep their size on paper, whatever the printer's dots: a name stands at
        // least 6 points high (the screen's 12 pixels are 9 points).
        const kelotest::ToolResult boxes =
            kelotest::RunTool("pdftotext -bbox -f 1 -l 1 " + kelotest::Quote(pdf) + " -");
        std::smatch word;
        ASSERT_TRUE(std::regex_search(
            boxes.output, word,
            std::regex(R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">entry-000\.txt<)re")))
            << boxes.output.substr(0, 2000);
        EXPECT_GE(std::stod(word[2]) - std::stod(word[1]), 6.0) << word[0];
        // A row is a line of the page that starts with its name (its origin path names it
        // again further on): each page holds its rows in order, none lost, none twice.
        for (int page = 1; page <= pages; ++page) {
            const kelotest::ToolResult text =
                kelotest::RunTool("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                  std::to_string(page) + " " + kelotest::Quote(pdf) + " -");
            ASSERT_EQ(text.exitCode, 0) << text.output;
            // The compilation's printout: its header, and its title beside the page number.
            EXPECT_NE(text.output.find("kelo - caldra"), std::string::npos) << text.output;
            EXPECT_TRUE(std::regex_search(
                text.output, std::regex("hundred\\.kdi +" + std::to_string(page) + "\n")))
                << text.output;
            std::vector<std::string> shown, expected;
            std::istringstream lines(text.output);
            for (std::string line; std::getline(lines, line);) {
                std::smatch row;
                if (std::regex_search(line, row, std::regex(R"(^\s*(entry-[0-9]{3}\.txt))")))
                    shown.push_back(row[1]);
            }
            for (int i = (page - 1) * perPage; i < std::min(100, page * perPage); ++i)
                expected.push_back(EntryName(i));
            EXPECT_EQ(shown, expected)
                << "page " << page << " of " << pages << ", " << perPage << " rows a page\n"
                << text.output;
        }
        fs::rename(pdf, m_dir.Path() / kept);
    }
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());

    // (In the same run: the print dialog keeps the folder it printed into from one dialog to
    // the next.)
    // From the folder tree File > Print prints the whole compilation, files and folders, not the
    // tree's rows; the page keeps a margin on every side.
    {
        const auto folder = m_dir.Path() / "printed";
        fs::create_directories(folder / "Inner" / "Deeper");
        std::ofstream(folder / "top.txt") << "top";
        std::ofstream(folder / "Inner" / "middle.txt") << "middle";
        std::ofstream(folder / "Inner" / "Deeper" / "bottom.txt") << std::string(1234, 'b');
        const auto file = m_dir.Path() / "printed.kdi";
        SaveCompilation(folder, file);
        CIsoFrame* frame = OpenWithTheMenu(file);
        ASSERT_NE(frame, nullptr) << "File > Open made no ISO window";
        CIsoTreeView* tree = Tree(frame);
        const int inner = TreeRow(tree, "\\Inner");
        ASSERT_GE(inner, 0);
        ClickAt(TreeName(tree, inner));
        ASSERT_TRUE(WaitUntil([&] { return frame->GetActiveView() == static_cast<CView*>(tree); }));
        SaveScreenshot(Frame(), "iso-print-from-tree.png");

        const fs::path pdf = PrintWithTheMenu();
        fs::copy_file(pdf, kelotest::ArtifactsDir() / "iso-printed-from-tree.pdf",
                      fs::copy_options::overwrite_existing);
        const kelotest::ToolResult info = kelotest::RunTool("pdfinfo " + kelotest::Quote(pdf));
        EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
        const std::string text = PageText(pdf, 1);
        for (const char* shown : {"kelo - caldra", "Inner", "Deeper", "top.txt", "middle.txt"})
            EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
        EXPECT_TRUE(std::regex_search(text, std::regex(R"(bottom\.txt +1[,. ]?234\n)"))) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex(R"(printed\.kdi +1\n)"))) << text;

        // Every word at least a third of an inch from each edge of the page.
        const std::string boxes =
            kelotest::RunTool("pdftotext -bbox -f 1 -l 1 " + kelotest::Quote(pdf) + " -").output;
        std::smatch size;
        ASSERT_TRUE(std::regex_search(
            boxes, size, std::regex(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re")))
            << boxes;
        const double width = std::stod(size[1]), height = std::stod(size[2]);
        const std::regex word(
            R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">)re");
        int words = 0;
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
             it != std::sregex_iterator(); ++it, ++words) {
            const std::smatch& w = *it;
            EXPECT_GE(std::stod(w[1]), 24.0) << w[0];
            EXPECT_GE(std::stod(w[2]), 24.0) << w[0];
            EXPECT_LE(std::stod(w[3]), width - 24.0) << w[0];
            EXPECT_LE(std::stod(w[4]), height - 24.0) << w[0];
        }
        EXPECT_GT(words, 8);
        EXPECT_TRUE(AfxGetMessageBoxLog().empty());
    }
}

} // namespace
