// The waveform of a track and the index position editor around it. The waveform of a sine that
// sox makes is drawn into a picture and read back pixel by pixel against the file's own samples;
// the editor is opened in a property sheet on screen and worked with the mouse and the keyboard.
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/play/AudioPlayResource.h"
#include "Kelo/compilations/audio/play/DlgEditIndexPosition.h"
#include "Kelo/compilations/audio/play/EditIndexPropertyPage.h"
#include "Kelo/compilations/audio/play/OscillStaticDisplay.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/media/Mci.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace kelotest::gui;

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("EditIndexGuiTests") {}
};

CTestApp theApp;

class Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxWinInit()); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new Environment);

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

class EditIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        AfxClearMessageBoxLog();
    }
    void TearDown() override {
        AfxSetMessageBoxHook({});
        if (m_frame)
            m_frame->DestroyWindow();
        Deliver();
    }

    // A stereo sine of the given seconds, left and right at their own pitch, added to the
    // document; its samples as the file holds them.
    CAudioListEntry* AddSine(const std::string& seconds) {
        const std::string wav = (m_dir / "sine.wav").string();
        const std::string raw = (m_dir / "sine.raw").string();
        auto made = kelotest::RunTool("sox -n -r 44100 -c 2 -b 16 " + kelotest::Quote(wav) +
                                      " synth " + seconds + " sine 441 sine 170 gain -1 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        made = kelotest::RunTool("sox " + kelotest::Quote(wav) + " -t raw -e signed -b 16 -L " +
                                 kelotest::Quote(raw) + " 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        const auto bytes = kelotest::ReadFileBytes(raw);
        for (std::size_t k = 0; k + 1 < bytes.size(); k += 2)
            m_samples.push_back(static_cast<std::int16_t>(bytes[k] | (bytes[k + 1] << 8)));
        EXPECT_TRUE(m_doc.AddFile(-1, wav.c_str()));
        return m_doc.GetTracks().GetEntry(0);
    }

    // A display of 400 x 120 pixels in a frame on screen, on the open track.
    COscillStaticDisplay* ShowDisplay(CAudioListEntry* entry) {
        m_frame = new CFrameWnd;
        EXPECT_TRUE(
            m_frame->Create(nullptr, "Waveform", WS_OVERLAPPEDWINDOW, CRect(40, 40, 500, 260)));
        auto* display = new COscillStaticDisplay(entry, &m_marks);
        m_display.reset(display);
        EXPECT_TRUE(display->Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 130), m_frame,
                                    IDC_INDEX_DISPLAY));
        display->SetupLayout();
        m_frame->ShowWindow(SW_SHOW);
        EXPECT_TRUE(WaitActive(m_frame));
        return display;
    }

    kelotest::TempDir m_dir;
    CAudioDoc m_doc;
    std::vector<int> m_samples; // left, right, left, ...
    CIndexMarks m_marks;
    CFrameWnd* m_frame = nullptr;
    std::unique_ptr<COscillStaticDisplay> m_display;
    User m_user;
};

// The picture of the display's waveform and overlay, as its paint makes it.
struct Picture {
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Picture(COscillStaticDisplay* display, int width, int height) {
        CClientDC screen(display);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, width, height);
        old = dc.SelectObject(&bitmap);
        display->DrawWaveform(&dc);
        display->DrawOverlay(&dc);
    }
    ~Picture() { dc.SelectObject(old); }
    // The topmost and bottommost green pixel of column x between rows top and bottom.
    std::pair<int, int> GreenSpan(int x, int top, int bottom) {
        int first = -1, last = -1;
        for (int y = top; y <= bottom; ++y)
            if (dc.GetPixel(x, y) == kGreen) {
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }
};

TEST_F(EditIndexTest, TheWaveformOfASineShowsItsExtremesAtEachColumn) {
    CAudioListEntry* entry = AddSine("2");
    ASSERT_EQ(entry->Open(), 0);
    COscillStaticDisplay* display = ShowDisplay(entry);
    const int width = 400, height = 120;

    struct Case {
        const char* what;
        int zoom; // 0: the full view
        unsigned viewStart;
    };
    const Case cases[] = {
        {"64 samples a pixel", 64, 0},
        {"32 samples a pixel, further on", 32, 40000 * 4},
        {"the whole track", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.zoom)
            display->SetZoomStep(c.zoom);
        else
            display->FullView();
        display->SetViewStart(c.viewStart);
        Picture picture(display, width, height);
        const double zoom = display->GetZoom();
        if (!c.zoom) {
            EXPECT_TRUE(display->IsFullView());
            EXPECT_NEAR(zoom * width, 2 * 44100, 588) << "the track fills the width";
        }
        // Each column spans the lowest to the highest value of the samples that fall on it.
        int checked = 0;
        for (int x = 0; x < width; x += 7) {
            const std::size_t first = c.viewStart / 4 + static_cast<std::size_t>(zoom * x);
            std::size_t last = c.viewStart / 4 + static_cast<std::size_t>(zoom * (x + 1));
            // The samples on column x: those whose pixel is x.
            while (first < last && display->PixelOf(static_cast<unsigned>(last * 4)) > x)
                --last;
            last = std::min(last, m_samples.size() / 2 - 1);
            if (first > last)
                continue;
            for (int channel = 0; channel < 2; ++channel) {
                int low = 32767, high = -32768;
                for (std::size_t k = first; k <= last; ++k) {
                    low = std::min(low, m_samples[2 * k + channel]);
                    high = std::max(high, m_samples[2 * k + channel]);
                }
                const int centre = channel ? display->GetLowerCentre() : display->GetUpperCentre();
                const int reach = display->GetBand() / 2 + 1;
                const auto [top, bottom] = picture.GreenSpan(x, centre - reach, centre + reach);
                EXPECT_EQ(top, centre + display->OffsetOf(high))
                    << "column " << x << " " << channel;
                EXPECT_EQ(bottom, centre + display->OffsetOf(low))
                    << "column " << x << " " << channel;
            }
            ++checked;
        }
        EXPECT_GT(checked, 50);
    }
    // At full scale the sine reaches half a band above and below its zero line.
    EXPECT_EQ(display->OffsetOf(32767), -display->GetBand() / 2);
}

TEST_F(EditIndexTest, BelowZoom16TheSignalRunsThroughTheSamplesAndMarksShowInRed) {
    CAudioListEntry* entry = AddSine("1");
    ASSERT_EQ(entry->Open(), 0);
    m_marks.Add(50 * 2352);
    COscillStaticDisplay* display = ShowDisplay(entry);
    display->SetZoomStep(4);
    display->SetViewStart(49 * 2352);
    Picture picture(display, 400, 120);
    // The first sample of every column is a point of the line.
    for (int x = 0; x < 380; x += 13) {
        const std::size_t k = 49 * 588 + static_cast<std::size_t>(x) * 4;
        EXPECT_EQ(
            picture.dc.GetPixel(x, display->GetUpperCentre() + display->OffsetOf(m_samples[2 * k])),
            kGreen)
            << x;
    }
    // The mark, one block into the view, is a red line from the top to the bottom.
    const int markX = display->PixelOf(50 * 2352);
    EXPECT_EQ(markX, 147);
    EXPECT_EQ(picture.dc.GetPixel(markX, 2), kRed);
    EXPECT_EQ(picture.dc.GetPixel(markX, 117), kRed);
    EXPECT_TRUE(display->EarnsLabel(50 * 2352)) << "a mark is always labelled";
    display->SetZoomStep(64);
    EXPECT_TRUE(display->EarnsLabel(50 * 2352));
    EXPECT_FALSE(display->EarnsLabel(51 * 2352));
}

TEST_F(EditIndexTest, ZoomStepsFollowTheClicksAndTheSelection) {
    CAudioListEntry* entry = AddSine("3");
    ASSERT_EQ(entry->Open(), 0);
    COscillStaticDisplay* display = ShowDisplay(entry);
    EXPECT_EQ(display->GetZoom(), 8);
    display->ZoomIn();
    EXPECT_EQ(display->GetZoom(), 4);
    display->ZoomIn();
    EXPECT_EQ(display->GetZoom(), 2);
    display->SetZoomStep(1);
    display->ZoomIn();
    EXPECT_EQ(display->GetZoom(), 1) << "zoom 1 is the closest";
    // Zoom Out stops at the full view and does nothing there.
    for (int k = 0; k < 20 && !display->IsFullView(); ++k)
        display->ZoomOut();
    EXPECT_TRUE(display->IsFullView());
    const double full = display->GetZoom();
    display->ZoomOut();
    EXPECT_EQ(display->GetZoom(), full);
}

// The editor as the track's property sheet shows it, worked by the user.
class EditIndexPageTest : public EditIndexTest {};

TEST_F(EditIndexPageTest, TheUserPlacesTwoMarksAndZoomsTheWaveform) {
    CAudioListEntry* entry = AddSine("10");
    entry->m_indexPositions = {};
    const unsigned trackBlocks = entry->GetLengthBlocks();
    ASSERT_EQ(trackBlocks, 750u);

    // A new mark typed in the position dialog: minutes, seconds, frames, then OK.
    auto typePosition = [&](CWnd* dialog, const char* minutes, const char* seconds,
                            const char* frames) {
        const std::pair<int, const char*> fields[] = {{IDC_POSITION_MINUTES, minutes},
                                                      {IDC_POSITION_SECONDS, seconds},
                                                      {IDC_POSITION_FRAMES, frames}};
        for (const auto& [id, text] : fields) {
            CWnd* field = dialog->GetDlgItem(id);
            m_user.Click(field);
            ASSERT_TRUE(WaitFocus(field));
            m_user.Press('A', wxMOD_CONTROL);
            ASSERT_TRUE(m_user.TypeInto(field, text));
        }
        SaveScreenshot(dialog, std::string("index-position-") + seconds + ".png");
        m_user.ClickItem(dialog, IDOK);
    };

    CEditIndexPropertyPage page(entry);
    CPropertySheet sheet("Track Properties");
    sheet.AddPage(&page);
    unsigned visible = 0;
    std::vector<std::string> listed;
    std::vector<std::string> plays;
    CListBox* list = nullptr;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        ASSERT_TRUE(WaitFor("the waveform", [&] { return page.GetDisplay()->m_hWnd != nullptr; }));
        EXPECT_FALSE(page.GetDlgItem(IDC_INDEX_EDIT)->IsWindowEnabled()) << "no mark to edit yet";
        EXPECT_FALSE(page.GetDlgItem(IDC_INDEX_STOP)->IsWindowEnabled());
        SaveScreenshot(modal, "index-editor-start.png");
        m_user.ClickItem(&page, IDC_INDEX_NEW);
        m_user.ClickItem(&page, IDC_INDEX_NEW);
        // The second dialog refused a position that is already a mark, then took another.
        ASSERT_TRUE(WaitFor("two marks", [&] { return page.GetMarks().GetSize() == 2; }));
        EXPECT_TRUE(page.GetDlgItem(IDC_INDEX_EDIT)->IsWindowEnabled());
        list = static_cast<CListBox*>(page.GetDlgItem(IDC_INDEX_LIST));
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            listed.push_back(text.Str());
        }
        // The view jumped to the new mark.
        EXPECT_EQ(page.GetViewStart(), 255u * 2352);
        SaveScreenshot(modal, "index-editor-marks.png");

        m_user.ClickItem(&page, IDC_INDEX_ZOOM_IN);
        ASSERT_TRUE(WaitFor("zoom 4", [&] { return page.GetDisplay()->GetZoom() == 4; }));
        m_user.ClickItem(&page, IDC_INDEX_FULL_VIEW);
        ASSERT_TRUE(WaitFor("the full view", [&] { return page.GetDisplay()->IsFullView(); }));
        EXPECT_EQ(page.GetViewStart(), 0u) << "the whole track is in view";
        EXPECT_FALSE(page.GetDlgItem(IDC_INDEX_SCROLL)->IsWindowEnabled());
        visible = page.GetDisplay()->GetVisibleBytes();
        SaveScreenshot(modal, "index-editor-full-view.png");

        // Play from the last mark runs to one block before the end; from the first mark, to the
        // next one. The end of each play, noticed, gives Play back.
        MciSetObserver([&](const char* command, MCIERROR) {
            if (std::string(command).rfind("play ", 0) == 0)
                plays.push_back(command);
        });
        m_user.ClickItem(&page, IDC_INDEX_PLAY);
        ASSERT_TRUE(WaitFor("the first play", [&] { return plays.size() == 1; }));
        ASSERT_TRUE(WaitFor("Play back after the end",
                            [&] { return page.GetDlgItem(IDC_INDEX_PLAY)->IsWindowEnabled(); }));
        CRect first;
        list->GetItemRect(0, &first);
        list->ClientToScreen(&first);
        m_user.ClickAt(wxPoint(first.CenterPoint().x, first.CenterPoint().y));
        ASSERT_TRUE(WaitFor("the first mark selected", [&] { return list->GetCurSel() == 0; }));
        m_user.ClickItem(&page, IDC_INDEX_PLAY);
        ASSERT_TRUE(WaitFor("the second play", [&] { return plays.size() == 2; }));
        ASSERT_TRUE(WaitFor("Play back after the end",
                            [&] { return page.GetDlgItem(IDC_INDEX_PLAY)->IsWindowEnabled(); }));
        MciSetObserver({});
        // At the pace of the sound the play lasts until Stop playing, whose notice gives Play
        // back.
        {
            kelotest::ScopedEnvironment paced("KELO_AUDIO_SINK", "fakesink sync=true");
            m_user.ClickItem(&page, IDC_INDEX_PLAY);
            CWnd* stop = page.GetDlgItem(IDC_INDEX_STOP);
            ASSERT_TRUE(WaitFor("Stop playing enabled", [&] { return stop->IsWindowEnabled(); }));
            EXPECT_NE(mciGetDeviceID("test"), 0u);
            m_user.ClickItem(&page, IDC_INDEX_STOP);
            ASSERT_TRUE(WaitFor("Play back after Stop playing", [&] {
                return page.GetDlgItem(IDC_INDEX_PLAY)->IsWindowEnabled() &&
                       !stop->IsWindowEnabled();
            }));
            EXPECT_EQ(mciGetDeviceID("test"), 0u);
        }
        m_user.ClickItem(modal, IDOK);
    });
    // The first mark at one second, two frames.
    script.Then([&](CWnd* dialog) { typePosition(dialog, "0", "1", "2"); });
    // The same position again, refused with its message; then three seconds, 30 frames.
    script.Then([&](CWnd* dialog) {
        typePosition(dialog, "0", "1", "2");
        ASSERT_TRUE(WaitFor("the refusal", [] { return !AfxGetMessageBoxLog().empty(); }));
        EXPECT_EQ(AfxGetMessageBoxLog().back().text,
                  "The MSF index position you entered already exists!");
        EXPECT_TRUE(dialog->IsWindowVisible()) << "the dialog stays";
        typePosition(dialog, "0", "3", "30");
    });
    sheet.DoModal();
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);

    EXPECT_EQ(listed, (std::vector<std::string>{"00:01.02", "00:03.30"}));
    EXPECT_EQ(plays, (std::vector<std::string>{"play test from 3400 to 9986 notify",
                                               "play test from 1026 to 3400 notify"}));
    EXPECT_EQ(mciGetDeviceID("test"), 0u) << "the device was closed at the end of each play";
    EXPECT_NEAR(double(visible), 750.0 * 2352, 2352) << "the full view shows the whole track";
    // OK stored the marks in the entry, ascending, in bytes.
    EXPECT_EQ(entry->m_indexPositions, (std::vector<DWORD>{77 * 2352, 255 * 2352}));
}

// The zoom menu of a right click on the waveform: the labels of its items and the one checked;
// with choose, that item is chosen with the keyboard, else the menu is closed with Escape.
struct ZoomMenu {
    std::vector<std::string> labels;
    std::string checked;
};
ZoomMenu RightClickMenu(wxUIActionSimulator& sim, User& user, CWnd* display, int choose) {
    ZoomMenu menu;
    bool seen = false;
    wxWindow* owner = display->GetWx();
    auto read = [&](wxMenuEvent& e) {
        e.Skip();
        if (!e.IsPopup() || seen || !e.GetMenu())
            return;
        seen = true;
        for (const wxMenuItem* item : e.GetMenu()->GetMenuItems()) {
            menu.labels.push_back(item->GetItemLabelText().utf8_string());
            if (item->IsCheckable() && item->IsChecked())
                menu.checked = menu.labels.back();
        }
        owner->CallAfter([&sim, choose] {
            WaitFor("the menu on the screen", MenuShown);
            if (choose < 0) {
                sim.Char(WXK_ESCAPE);
                return;
            }
            for (int k = 0; k <= choose; ++k)
                sim.Char(WXK_DOWN);
            sim.Char(WXK_RETURN);
        });
    };
    owner->Bind(wxEVT_MENU_OPEN, read);
    // A fresh place each time: a press where the last menu closed may go to its remains.
    static int shift = 0;
    const wxRect area = ScreenRect(display);
    user.MoveTo(wxPoint(area.GetLeft() + area.GetWidth() / 3 + 20 * shift++,
                        area.GetTop() + area.GetHeight() / 2));
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    Deliver();
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    Deliver();
    WaitUntil([&] { return seen && !MenuShown(); });
    owner->Unbind(wxEVT_MENU_OPEN, read);
    EXPECT_TRUE(seen) << "no menu opened";
    return menu;
}

TEST_F(EditIndexPageTest, ADraggedSelectionFillsTheWindowAndTheMenuSetsTheZoom) {
    CAudioListEntry* entry = AddSine("10");
    CEditIndexPropertyPage page(entry);
    CPropertySheet sheet("Track Properties");
    sheet.AddPage(&page);
    wxUIActionSimulator sim;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        COscillStaticDisplay* display = page.GetDisplay();
        ASSERT_TRUE(WaitFor("the waveform", [&] { return display->m_hWnd != nullptr; }));
        const wxRect area = ScreenRect(display);
        const int y = area.GetTop() + area.GetHeight() / 2;
        // Pressed at pixel 100, dragged to 300, let go.
        m_user.MoveTo(wxPoint(area.GetLeft() + 100, y));
        sim.MouseDown();
        Deliver();
        m_user.MoveTo(wxPoint(area.GetLeft() + 200, y));
        Deliver();
        m_user.MoveTo(wxPoint(area.GetLeft() + 300, y));
        ASSERT_TRUE(WaitFor("the selection's end at pixel 300",
                            [&] { return display->GetSelectionEnd() == 300u * 8 * 4; }));
        sim.MouseUp();
        Deliver();
        EXPECT_EQ(display->GetSelectionStart(), 100u * 8 * 4);
        SaveScreenshot(modal, "index-editor-selection.png");

        // Zoom In makes the selection fill the window.
        m_user.ClickItem(&page, IDC_INDEX_ZOOM_IN);
        ASSERT_TRUE(WaitFor("the selection's zoom", [&] { return display->GetZoom() != 8; }));
        CRect client;
        display->GetClientRect(&client);
        EXPECT_DOUBLE_EQ(display->GetZoom(), 200.0 * 8 / client.Width());
        EXPECT_EQ(page.GetViewStart(), 100u * 8 * 4);

        // The menu checks no step for that zoom; "Zoom 1/16" chosen from it sets 16, which the
        // menu then checks.
        ZoomMenu menu = RightClickMenu(sim, m_user, display, 4);
        EXPECT_EQ(menu.labels,
                  (std::vector<std::string>{"Zoom 1/1", "Zoom 1/2", "Zoom 1/4", "Zoom 1/8",
                                            "Zoom 1/16", "Zoom 1/32", "Zoom 1/64"}));
        EXPECT_EQ(menu.checked, "");
        ASSERT_TRUE(WaitFor("zoom 16", [&] { return display->GetZoom() == 16; }));
        menu = RightClickMenu(sim, m_user, display, -1);
        EXPECT_EQ(menu.checked, "Zoom 1/16");
        SaveScreenshot(modal, "index-editor-zoom-16.png");
        m_user.ClickItem(modal, IDCANCEL);
    });
    sheet.DoModal();
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);
}

TEST_F(EditIndexPageTest, TheScrollBarMovesTheView) {
    CAudioListEntry* entry = AddSine("10");
    CEditIndexPropertyPage page(entry);
    CPropertySheet sheet("Track Properties");
    sheet.AddPage(&page);
    ModalScript script;
    script.Then([&](CWnd* modal) {
        ASSERT_TRUE(WaitFor("the waveform", [&] { return page.GetDisplay()->m_hWnd != nullptr; }));
        CWnd* bar = page.GetDlgItem(IDC_INDEX_SCROLL);
        EXPECT_TRUE(bar->IsWindowEnabled()) << "a track longer than the window scrolls";
        EXPECT_EQ(page.GetViewLimit(), 750u * 2352 - page.GetDisplay()->GetVisibleBytes());
        // A click at the middle of the bar brings the view about half way.
        const wxRect area = ScreenRect(bar);
        m_user.ClickAt(
            wxPoint(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2));
        ASSERT_TRUE(WaitFor("the view moved", [&] { return page.GetViewStart() > 0; }));
        Deliver();
        const double share = double(page.GetViewStart()) / page.GetViewLimit();
        EXPECT_GT(share, 0.3);
        EXPECT_LT(share, 0.7);
        EXPECT_EQ(page.GetDisplay()->GetViewStart(), page.GetViewStart() & ~3u)
            << "the display follows the bar";
        SaveScreenshot(modal, "index-editor-scrolled.png");
        // Full view: the whole track is in the window and the bar has nothing to scroll.
        m_user.ClickItem(&page, IDC_INDEX_FULL_VIEW);
        ASSERT_TRUE(WaitFor("the bar disabled", [&] { return !bar->IsWindowEnabled(); }));
        EXPECT_EQ(page.GetViewStart(), 0u);
        m_user.ClickItem(modal, IDCANCEL);
    });
    sheet.DoModal();
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);
}

TEST_F(EditIndexPageTest, CancelLeavesTheTrackItsMarks) {
    CAudioListEntry* entry = AddSine("10");
    entry->m_indexPositions = {300 * 2352};
    CEditIndexPropertyPage page(entry);
    CPropertySheet sheet("Track Properties");
    sheet.AddPage(&page);
    ModalScript script;
    script.Then([&](CWnd* modal) {
        ASSERT_TRUE(WaitFor("the mark listed", [&] {
            auto* list = static_cast<CListBox*>(page.GetDlgItem(IDC_INDEX_LIST));
            return list && list->GetCount() == 1 && list->GetCurSel() == 0;
        }));
        m_user.ClickItem(&page, IDC_INDEX_DELETE);
        ASSERT_TRUE(WaitFor("the mark gone", [&] { return page.GetMarks().GetSize() == 0; }));
        EXPECT_FALSE(page.GetDlgItem(IDC_INDEX_DELETE)->IsWindowEnabled());
        m_user.ClickItem(modal, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(entry->m_indexPositions, (std::vector<DWORD>{300 * 2352}));
}

TEST_F(EditIndexPageTest, ThePositionDialogChecksTheTrackLength) {
    // At the very end is allowed, one frame behind it is refused with the largest position.
    struct Case {
        int minutes, seconds, frames;
        bool taken;
    };
    const Case cases[] = {{0, 10, 0, true}, {0, 10, 1, false}, {0, 9, 74, true}};
    for (const Case& c : cases) {
        AfxClearMessageBoxLog();
        unsigned blocks = 0;
        CDlgEditIndexPosition dlg(&blocks, 750, nullptr);
        dlg.m_nMinutes = c.minutes;
        dlg.m_nSeconds = c.seconds;
        dlg.m_nFrames = c.frames;
        INT_PTR result = 0;
        ModalScript script;
        script.Then([&](CWnd* dialog) {
            m_user.ClickItem(dialog, IDOK);
            if (!c.taken) {
                ASSERT_TRUE(WaitFor("the refusal", [] { return !AfxGetMessageBoxLog().empty(); }));
                m_user.ClickItem(dialog, IDCANCEL);
            }
        });
        result = dlg.DoModal();
        ASSERT_TRUE(script.WaitDone());
        EXPECT_EQ(result, c.taken ? IDOK : IDCANCEL);
        if (c.taken) {
            EXPECT_EQ(blocks, unsigned(c.frames + c.seconds * 75 + c.minutes * 4500));
        } else {
            ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
            EXPECT_EQ(AfxGetMessageBoxLog()[0].text,
                      "The MSF you entered is illegal for this track.\nThe largest possible index "
                      "position is 00:10.00.");
        }
    }
}

} // namespace
