// Makes the program's icons for the desktop from its own splash picture: the disc on the left of
// the picture, cut out as a circle (the corners transparent) and scaled to each size of the
// hicolor theme. Runs on the build host; no display is needed.
//
//   KeloIconMaker <picture.png> <centre x> <centre y> <radius> <theme folder> <size>...
//
// writes <theme folder>/<size>x<size>/apps/kelo.png for every size.
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "KeloIconMaker: %s\n", what.c_str());
    return 1;
}

bool ReadNumber(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

// The disc as a square with an alpha channel: opaque inside the circle, transparent outside,
// with one pixel of soft edge so that the small sizes do not look ragged.
wxImage CutDisc(const wxImage& picture, long cx, long cy, long radius) {
    const wxRect square(static_cast<int>(cx - radius), static_cast<int>(cy - radius),
                        static_cast<int>(2 * radius + 1), static_cast<int>(2 * radius + 1));
    wxImage disc = picture.GetSubImage(square);
    disc.InitAlpha();
    for (int y = 0; y < disc.GetHeight(); ++y) {
        for (int x = 0; x < disc.GetWidth(); ++x) {
            const double d =
                std::hypot(x - static_cast<double>(radius), y - static_cast<double>(radius));
            const double inside = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            disc.SetAlpha(x, y, static_cast<unsigned char>(std::lround(inside * 255.0)));
        }
    }
    return disc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7)
        return Fail("usage: KeloIconMaker <picture.png> <centre x> <centre y> <radius> "
                    "<theme folder> <size>...");
    wxInitializer initializer;
    if (!initializer.IsOk())
        return Fail("the image library did not start");
    wxImage::AddHandler(new wxPNGHandler);

    wxImage picture;
    if (!picture.LoadFile(argv[1], wxBITMAP_TYPE_PNG))
        return Fail(std::string("cannot read ") + argv[1]);
    long cx = 0, cy = 0, radius = 0;
    if (!ReadNumber(argv[2], cx) || !ReadNumber(argv[3], cy) || !ReadNumber(argv[4], radius) ||
        radius <= 0)
        return Fail("the centre and the radius are whole numbers, the radius above 0");
    if (cx - radius < 0 || cy - radius < 0 || cx + radius >= picture.GetWidth() ||
        cy + radius >= picture.GetHeight())
        return Fail("the circle does not lie inside the picture");

    const wxImage disc = CutDisc(picture, cx, cy, radius);
    for (int i = 6; i < argc; ++i) {
        long size = 0;
        if (!ReadNumber(argv[i], size) || size < 8 || size > 1024)
            return Fail(std::string("not an icon size: ") + argv[i]);
        const std::string folder = std::string(argv[5]) + "/" + std::to_string(size) + "x" +
                                   std::to_string(size) + "/apps";
        if (!wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL))
            return Fail("cannot make " + folder);
        const wxImage icon =
            disc.Scale(static_cast<int>(size), static_cast<int>(size), wxIMAGE_QUALITY_HIGH);
        if (!icon.SaveFile(folder + "/kelo.png", wxBITMAP_TYPE_PNG))
            return Fail("cannot write " + folder + "/kelo.png");
    }
    return 0;
}
