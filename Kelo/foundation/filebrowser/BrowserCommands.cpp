/*
 * Keeps one LOGFONT for the whole process, turns such a font into text and back, and runs the font
 * dialog that changes it. The font sits in a function-local static that starts as DefaultFont();
 * ChooseBrowserFont stores the dialog's result there before it sends the font to the panes.
 * ParseBrowserFont only fills the caller's LOGFONT, so a font read from text takes effect once it
 * is passed to SetBrowserFont.
 */
#include "Kelo/foundation/filebrowser/BrowserCommands.h"

#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/CFontDialog.h"
#include "platform/afx/wnd/CSplitterWnd.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr BYTE kProofQuality = 2;
// Sizes a pane can show: from a hardly readable 4 pixels to a few lines' worth.
constexpr long kMinPixels = 4;
constexpr long kMaxPixels = 200;

LOGFONT DefaultFont() {
    LOGFONT lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = kProofQuality;
    lf.lfPitchAndFamily = FF_SWISS;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    return lf;
}

LOGFONT& BrowserFont() {
    static LOGFONT font = DefaultFont();
    return font;
}

// A whole decimal number (sign allowed), nothing else.
bool ParseLong(const std::string& text, long* out) {
    // The length limit keeps the value far inside a 64-bit long, so strtol has no overflow to
    // report.
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use: "12px" leaves end short of the text's end
    // and is refused.
    if (end != text.c_str() + text.size())
        return false;
    *out = value;
    return true;
}

} // namespace

void ShowBrowserHelp() {
    AppWinHelp(kBrowserHelpContext, HELP_CONTEXT);
}

const LOGFONT& GetBrowserFont() {
    return BrowserFont();
}

void SetBrowserFont(const LOGFONT& font) {
    BrowserFont() = font;
}

CString FormatBrowserFont(const LOGFONT& font) {
    CString text;
    text.Format("%s;%ld;%ld;%d", font.lfFaceName, static_cast<long>(font.lfHeight),
                static_cast<long>(font.lfWeight), font.lfItalic ? 1 : 0);
    return text;
}

bool ParseBrowserFont(const CString& text, LOGFONT* out) {
    std::vector<std::string> fields;
    std::string rest = text.Str();
    // Cuts at each semicolon; the piece after the last one is added below. "Arial;-12;400;0" gives
    // four fields, an empty text one empty field.
    for (size_t at; (at = rest.find(';')) != std::string::npos; rest.erase(0, at + 1))
        fields.push_back(rest.substr(0, at));
    fields.push_back(rest);
    long height = 0, weight = 0, italic = 0;
    if (fields.size() != 4 || fields[0].empty() || fields[0].size() >= sizeof out->lfFaceName ||
        !ParseLong(fields[1], &height) || !ParseLong(fields[2], &weight) ||
        !ParseLong(fields[3], &italic))
        return false;
    // The range is checked on the magnitude, since the sign only tells character height from cell
    // height: -12 counts as 12 pixels.
    const long pixels = height < 0 ? -height : height;
    if (pixels < kMinPixels || pixels > kMaxPixels || weight < 1 || weight > 1000 ||
        (italic != 0 && italic != 1))
        return false;
    // The default font supplies what the text does not carry, such as character set and quality.
    LOGFONT lf = DefaultFont();
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", fields[0].c_str());
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    *out = lf;
    return true;
}

BOOL ChooseBrowserFont(CWnd* pane, const LOGFONT& shown) {
    LOGFONT initial = shown;
    CFontDialog dialog(&initial, CF_SCREENFONTS, nullptr, pane);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    LOGFONT chosen{};
    dialog.GetCurrentFont(&chosen);
    // A size the panes cannot show is brought into range rather than taken as it is.
    const long pixels = chosen.lfHeight < 0 ? -chosen.lfHeight : chosen.lfHeight;
    // The limits are stored as character heights: 2 becomes -4, and 300 becomes -200.
    if (pixels < kMinPixels)
        chosen.lfHeight = -kMinPixels;
    else if (pixels > kMaxPixels)
        chosen.lfHeight = -kMaxPixels;
    SetBrowserFont(chosen);
    // Every pane of this browser shows it at once: each takes the font it is handed.
    CFont font;
    // SendMessage returns after the pane has handled the message, so this local font outlives the
    // copying in CBrowserPane::OnSetFont.
    font.CreateFontIndirect(&chosen);
    if (auto* splitter = pane ? dynamic_cast<CSplitterWnd*>(pane->GetParent()) : nullptr)
        for (int column = 0; column < 2; ++column)
            if (CWnd* each = splitter->GetPane(0, column))
                each->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)),
                                  TRUE);
    return TRUE;
}
