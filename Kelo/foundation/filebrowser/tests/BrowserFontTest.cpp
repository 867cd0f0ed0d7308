// The browser font as the settings keep it: a chosen font comes back as it went, and a value
// that is no font (damaged by hand, from another program, absurd) is refused, so that the
// browser keeps the font it has instead of drawing in one nobody chose.
#include "Kelo/foundation/filebrowser/BrowserCommands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BrowserFont, AChosenFontComesBackAsItWent) {
    LOGFONT chosen = GetBrowserFont();
    EXPECT_EQ(FormatBrowserFont(chosen), "Arial;-12;400;0");
    std::snprintf(chosen.lfFaceName, sizeof chosen.lfFaceName, "%s", "DejaVu Sans Mono");
    chosen.lfHeight = -27;
    chosen.lfWeight = 700;
    chosen.lfItalic = 1;
    const CString text = FormatBrowserFont(chosen);
    EXPECT_EQ(text, "DejaVu Sans Mono;-27;700;1");
    LOGFONT back{};
    ASSERT_TRUE(ParseBrowserFont(text, &back));
    EXPECT_STREQ(back.lfFaceName, "DejaVu Sans Mono");
    EXPECT_EQ(back.lfHeight, -27);
    EXPECT_EQ(back.lfWeight, 700);
    EXPECT_EQ(back.lfItalic, 1);
    // The rest is the browser's own kind of font.
    EXPECT_EQ(back.lfPitchAndFamily, GetBrowserFont().lfPitchAndFamily);
    EXPECT_EQ(back.lfCharSet, GetBrowserFont().lfCharSet);
}

TEST(BrowserFont, AValueThatIsNoFontIsRefusedAndChangesNothing) {
    const std::string longFace(40, 'F');
    const char* const damaged[] = {
        "",                    // never chosen
        "Arial",               // fields missing
        "Arial;-12;400",       //
        "Arial;-12;400;0;9",   // one too many
        ";-12;400;0",          // no face
        "Arial;twelve;400;0",  // not numbers
        "Arial;-12x;400;0",    //
        "Arial;-12;400;2",     // italic is 0 or 1
        "Arial;0;400;0",       // no size
        "Arial;-3;400;0",      // too small to read
        "Arial;-100000;400;0", // larger than any pane
        "Arial;99999999999999999999;400;0",
        "Arial;-12;0;0", // weights are 1 to 1000
        "Arial;-12;1001;0",
    };
    for (const char* text : damaged) {
        LOGFONT out{};
        out.lfHeight = 77;
        EXPECT_FALSE(ParseBrowserFont(text, &out)) << text;
        EXPECT_EQ(out.lfHeight, 77) << text;
    }
    LOGFONT out{};
    EXPECT_FALSE(ParseBrowserFont((longFace + ";-12;400;0").c_str(), &out));
    // A positive height (the cell height) is a font all the same.
    EXPECT_TRUE(ParseBrowserFont("Arial;14;400;0", &out));
    EXPECT_EQ(out.lfHeight, 14);
}

} // namespace
