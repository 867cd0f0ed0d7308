// The pointer the X server shows, read back through XFixes: while a window holds the mouse the
// toolkit's grab, not the windows' cursors, decides what the screen shows, so tests of cursors
// read it from the server.
#pragma once

#include <wx/gdicmn.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace kelotest::gui {

// A pointer picture: its size, hot spot, which pixels show (alpha above half) and their colours.
struct PointerPicture {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<bool> shows;
    std::vector<std::uint32_t> argb; // for drawing it into a screenshot
    // Two pictures are the same pointer when size, hot spot and shape agree.
    bool operator==(const PointerPicture& o) const {
        return width == o.width && height == o.height && hotX == o.hotX && hotY == o.hotY &&
               shows == o.shows;
    }
};

// Size, hot spot and the shape drawn in '#' and '.', for failure messages.
std::ostream& operator<<(std::ostream& out, const PointerPicture& p);

// The pointer the X server shows now (empty when it cannot be read); at gets its screen position.
PointerPicture ScreenPointer(wxPoint* at = nullptr);

} // namespace kelotest::gui
