// Printing a view into a PDF file, checked with the PDF tools.
#include "platform/afx/wnd/tests/WndTestSupport.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A two-page view is printed into a PDF in a temporary folder, and the outcome is checked from
// both sides. The view logs its printing callbacks into calls, so their order can be compared as
// one list, and the finished file is read back with pdftotext and pdfinfo for its text and page
// count. The output path is set apart from the view, so it has to be in place before AfxPrintView
// runs.
class CPagesView : public CView {
public:
    std::vector<std::string> calls;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        calls.push_back("prepare");
        // This maximum bounds the run: the expected log holds page 1 and page 2 and no third.
        pInfo->SetMaxPage(2);
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC* pDC, CPrintInfo*) override {
        calls.push_back(pDC->IsPrinting() ? "begin printing" : "begin screen");
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        CString line;
        line.Format("Kelo test page %u of 2", pInfo->m_nCurPage);
        pDC->TextOut(72, 72, line);
        pDC->MoveTo(72, 100);
        pDC->LineTo(pInfo->m_rectDraw.right - 72, 100);
        calls.push_back("page " + std::to_string(pInfo->m_nCurPage));
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { calls.push_back("end"); }
    void OnDraw(CDC*) override {}
    void PostNcDestroy() override {} // a member of the test
};

TEST(Print, ViewPrintsItsPagesIntoAPdf) {
    kelotest::TempDir dir;
    const std::string pdf = (dir / "out.pdf").string();
    AfxSetPrintToFile(pdf.c_str());
    CPagesView view;
    EXPECT_TRUE(AfxPrintView(&view));
    AfxSetPrintToFile("");
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"prepare", "begin printing", "page 1", "page 2", "end"}));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(kelotest::ReadFileText(pdf).substr(0, 5), "%PDF-");

    KELO_REQUIRE_TOOL("pdftotext");
    const kelotest::ToolResult text = kelotest::RunTool("pdftotext " + kelotest::Quote(pdf) + " -");
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("Kelo test page 1 of 2"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Kelo test page 2 of 2"), std::string::npos);
    const kelotest::ToolResult info = kelotest::RunTool("pdfinfo " + kelotest::Quote(pdf));
    EXPECT_NE(info.output.find("Pages:"), std::string::npos) << info.output;
    // The search result is tested before it is used in pointer arithmetic. atoi starts 6
    // characters on, just past "Pages:", and skips the blanks, so "Pages:   2" gives 2, while a
    // missing label gives -1.
    EXPECT_EQ(info.output.find("Pages:") == std::string::npos
                  ? -1
                  : std::atoi(info.output.c_str() + info.output.find("Pages:") + 6),
              2);
}

} // namespace
