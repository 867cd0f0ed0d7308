#include "testing/ScreenPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <memory>

namespace kelotest::gui {

std::ostream& operator<<(std::ostream& out, const PointerPicture& p) {
    int count = 0;
    for (bool s : p.shows)
        count += s ? 1 : 0;
    out << p.width << "x" << p.height << " hot (" << p.hotX << ", " << p.hotY << "), " << count
        << " pixels shown:";
    for (int y = 0; y < p.height; ++y) {
        out << "\n  ";
        for (int x = 0; x < p.width; ++x)
            out << (p.shows[static_cast<size_t>(y * p.width + x)] ? '#' : '.');
    }
    return out;
}

PointerPicture ScreenPointer(wxPoint* at) {
    PointerPicture p;
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    int event = 0, error = 0;
    if (!display || !XFixesQueryExtension(display.get(), &event, &error))
        return p;
    XFixesCursorImage* image = XFixesGetCursorImage(display.get());
    if (!image)
        return p;
    p.width = image->width;
    p.height = image->height;
    p.hotX = image->xhot;
    p.hotY = image->yhot;
    for (int i = 0; i < p.width * p.height; ++i) {
        const auto pixel = static_cast<std::uint32_t>(image->pixels[i]);
        p.argb.push_back(pixel);
        p.shows.push_back((pixel >> 24) >= 0x80);
    }
    if (at)
        *at = wxPoint(image->x, image->y);
    XFree(image);
    return p;
}

} // namespace kelotest::gui
