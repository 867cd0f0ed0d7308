// The marks of checked boxes and radio buttons under the toolkit's built-in theme: drawn from the
// theme's marks as bitmaps, without the vector image library, and looking as the theme's own
// vector marks do. A program of its own: whether a library was ever loaded is a question about
// the whole process.
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/ThemeMarks.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kelotest::gui;

namespace {

class CMarksApp : public CWinApp {
public:
    CMarksApp() : CWinApp("AfxCheckMarkTests") {}
};

CMarksApp theApp;

// The bitmaps go into a cache folder of the test's own, made before the toolkit starts.
std::filesystem::path CacheFolder() {
    static const kelotest::TempDir folder;
    static const bool named = (setenv("XDG_CACHE_HOME", folder.Str().c_str(), 1), true);
    (void)named;
    return folder.Path();
}

class MarksEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CacheFolder();
        unsetenv("GTK_THEME");
        ASSERT_TRUE(AfxWinInit());
        // The theme eases a window's colours from inactive to active: with the easing off, a
        // picture of an active window shows its settled colours however busy the machine is.
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new MarksEnvironment);

bool VectorLibraryLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("librsvg") != std::string::npos)
            return true;
    return false;
}

wxImage Picture(const CWnd& window, const std::string& name) {
    wxImage shot;
    const std::filesystem::path file = SaveScreenshot(&window, name);
    EXPECT_TRUE(!file.empty() && shot.LoadFile(file.string(), wxBITMAP_TYPE_PNG)) << name;
    return shot;
}

// The largest difference of one colour channel between two pictures of the same size, and how
// many pixels differ at all.
struct Difference {
    int largest = 0;
    int pixels = 0;
};

Difference Compare(const wxImage& a, const wxImage& b) {
    Difference d;
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return {255, -1};
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(p[3 * i + c] - q[3 * i + c]));
        d.largest = std::max(d.largest, most);
        d.pixels += most > 0 ? 1 : 0;
    }
    return d;
}

// A window of checked and unchecked boxes and radio buttons, enabled and not, as it is first
// drawn once it is the active window: an inactive window draws its text and marks in other
// colours.
wxImage PictureOfMarks(const std::string& name) {
    auto* frame = new CFrameWnd;
    EXPECT_TRUE(frame->Create(nullptr, "Marks", WS_OVERLAPPEDWINDOW, CRect(80, 80, 380, 260)));
    CButton boxes[4], radios[2];
    const char* boxTexts[] = {"Checked", "Checked, disabled", "Unchecked", "Third state"};
    for (int i = 0; i < 4; ++i) {
        const DWORD kind = i == 3 ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
        EXPECT_TRUE(boxes[i].Create(boxTexts[i], WS_CHILD | WS_VISIBLE | kind,
                                    CRect(10, 10 + 25 * i, 200, 30 + 25 * i), frame, 100 + i));
        boxes[i].SetCheck(i == 2 ? 0 : i == 3 ? 2 : 1);
    }
    boxes[1].EnableWindow(FALSE);
    EXPECT_TRUE(radios[0].Create("Chosen", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP,
                                 CRect(10, 110, 200, 130), frame, 110));
    EXPECT_TRUE(radios[1].Create("Not chosen", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
                                 CRect(10, 135, 200, 155), frame, 111));
    radios[0].SetCheck(1);
    frame->ShowWindow(SW_SHOW);
    EXPECT_TRUE(WaitActive(frame));
    const wxImage shot = Picture(*frame, name);
    frame->DestroyWindow();
    AfxPumpPending();
    return shot;
}

TEST(CheckMarks, AreTheThemesMarksWithoutTheVectorLibrary) {
    ASSERT_TRUE(afxwnd::BitmapMarksInUse());
    for (const char* mark : {"check", "bullet", "dash"}) {
        const std::string name = std::string("kelo-") + mark + "-symbolic.symbolic.png";
        bool found = false;
        for (const auto& folder : std::filesystem::directory_iterator(CacheFolder() / "kelo"))
            for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
                found = found || file.path().filename() == name;
                EXPECT_EQ(file.path().string().find(".tmp"), std::string::npos) << file.path();
            }
        EXPECT_TRUE(found) << name;
    }

    const wxImage bitmaps = PictureOfMarks("afxwnd-marks-bitmaps.png");
    EXPECT_FALSE(VectorLibraryLoaded());

    // The theme's own marks in the same window made again: the vector library draws them.
    afxwnd::SetBitmapMarksForTest(false);
    const wxImage vectors = PictureOfMarks("afxwnd-marks-vectors.png");
    afxwnd::SetBitmapMarksForTest(true);
    EXPECT_TRUE(VectorLibraryLoaded());

    // The same marks to within the rounding of two renderings of one shape; a missing, black or
    // uncoloured mark would differ by far more.
    const Difference d = Compare(bitmaps, vectors);
    EXPECT_LE(d.largest, 16) << d.pixels << " pixels differ";
}

} // namespace
