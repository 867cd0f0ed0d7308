// Files dropped from the desktop: a window that takes them gets WM_DROPFILES with a drop handle
// of the names and the point, as the toolkit's file drop target (XDND) delivers them.
#include "platform/afx/wnd/AfxWnd.h"

#include <gtest/gtest.h>

#include <wx/dnd.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace {

class CDropWnd : public CWnd {
public:
    std::vector<std::string> names;
    POINT point{-1, -1};
    int drops = 0;
    afx_msg void OnDropFiles(HDROP hDrop) {
        ++drops;
        const UINT count = DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::string name(DragQueryFile(hDrop, i, nullptr, 0) + 1, '\0');
            DragQueryFile(hDrop, i, name.data(), static_cast<UINT>(name.size()));
            name.resize(name.size() - 1);
            names.push_back(name);
        }
        DragQueryPoint(hDrop, &point);
        // As a program does: the handle is finished here, and freed once by its owner.
        DragFinish(hDrop);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDropWnd, CWnd)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

TEST(DropFiles, TheToolkitsDropReachesTheWindowAsWmDropFiles) {
    CDropWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AFX_WND_CLASS, "drop", WS_POPUP | WS_CAPTION, CRect(0, 0, 200, 100),
                             nullptr, 0));
    EXPECT_EQ(wnd.GetWx()->GetDropTarget(), nullptr);
    EXPECT_FALSE(wnd.GetExStyle() & WS_EX_ACCEPTFILES);
    wnd.DragAcceptFiles(TRUE);
    EXPECT_TRUE(wnd.GetExStyle() & WS_EX_ACCEPTFILES);
    auto* target = dynamic_cast<wxFileDropTarget*>(wnd.GetWx()->GetDropTarget());
    ASSERT_NE(target, nullptr);

    wxArrayString files;
    files.Add("/tmp/a.txt");
    files.Add(wxString::FromUTF8("/tmp/Größe und Maße.txt"));
    EXPECT_TRUE(target->OnDropFiles(12, 34, files));
    EXPECT_EQ(wnd.drops, 1);
    EXPECT_EQ(wnd.names, (std::vector<std::string>{"/tmp/a.txt", "/tmp/Größe und Maße.txt"}));
    EXPECT_EQ(wnd.point.x, 12);
    EXPECT_EQ(wnd.point.y, 34);

    wnd.DragAcceptFiles(FALSE);
    EXPECT_EQ(wnd.GetWx()->GetDropTarget(), nullptr);
    EXPECT_FALSE(wnd.GetExStyle() & WS_EX_ACCEPTFILES);
    wnd.DestroyWindow();
    AfxPumpPending();
}

} // namespace
