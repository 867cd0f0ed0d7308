#include "platform/afx/wnd/AccelText.h"

#include <cctype>

namespace afxwnd {

namespace {

struct KeyName {
    const char* shown; // as a resource script writes it
    const char* wx;    // as the toolkit reads it
};

// clang-format off
constexpr KeyName kModifiers[] = {
    {"Ctrl", "Ctrl"}, {"Control", "Ctrl"}, {"Strg", "Ctrl"},
    {"Shift", "Shift"}, {"Umschalt", "Shift"}, {"Umsch", "Shift"},
    {"Alt", "Alt"},
};

// Named keys. German names are those the keyboard and the system's own menus use.
constexpr KeyName kKeys[] = {
    {"Del", "Del"},         {"Delete", "Del"},      {"Entf", "Del"},
    {"Ins", "Ins"},         {"Insert", "Ins"},      {"Einfg", "Ins"},
    {"Home", "Home"},       {"Pos1", "Home"},
    {"End", "End"},         {"Ende", "End"},
    {"PgUp", "PgUp"},       {"PageUp", "PgUp"},     {"Page Up", "PgUp"},
    {"Bild auf", "PgUp"},   {"Bild-auf", "PgUp"},   {"BildAuf", "PgUp"},
    {"PgDn", "PgDn"},       {"PageDown", "PgDn"},   {"Page Down", "PgDn"},
    {"Bild ab", "PgDn"},    {"Bild-ab", "PgDn"},    {"BildAb", "PgDn"},
    {"Enter", "Enter"},     {"Return", "Enter"},    {"Eingabe", "Enter"},
    {"Eingabetaste", "Enter"},
    {"Back", "Back"},       {"Backspace", "Back"},  {"Rücktaste", "Back"},
    {"Space", "Space"},     {"Leertaste", "Space"}, {"Leer", "Space"},
    {"Tab", "Tab"},         {"Tabulator", "Tab"},
    {"Esc", "Esc"},         {"Escape", "Esc"},
    {"Left", "Left"},       {"Nach-links", "Left"}, {"Nach links", "Left"},
    {"Right", "Right"},     {"Nach-rechts", "Right"}, {"Nach rechts", "Right"},
    {"Up", "Up"},           {"Nach-oben", "Up"},    {"Nach oben", "Up"},
    {"Down", "Down"},       {"Nach-unten", "Down"}, {"Nach unten", "Down"},
};
// clang-format on

const char* Lookup(const wxString& name, const KeyName* table, std::size_t rows) {
    for (std::size_t i = 0; i < rows; ++i)
        if (name.CmpNoCase(wxString::FromUTF8(table[i].shown)) == 0)
            return table[i].wx;
    return nullptr;
}

template <std::size_t N> const char* Lookup(const wxString& name, const KeyName (&table)[N]) {
    return Lookup(name, table, N);
}

// "F1" to "F12", the function keys the toolkit reads.
bool IsFunctionKey(const wxString& name) {
    unsigned long n = 0;
    return name.length() >= 2 && (name[0] == 'F' || name[0] == 'f') && name.Mid(1).ToULong(&n) &&
           n >= 1 && n <= 12;
}

} // namespace

wxString AccelKeysForWx(const wxString& keys) {
    wxString rest = keys;
    rest.Trim(true).Trim(false);
    wxString out;
    bool modified = false;
    // Modifiers first, each followed by "+" or "-"; what follows the last is the key, which may
    // itself be "+" or "-" ("Strg++").
    for (;;) {
        const size_t sep = rest.find_first_of("+-", 1);
        if (sep == wxString::npos)
            break;
        const char* modifier = Lookup(rest.Left(sep).Trim(true).Trim(false), kModifiers);
        if (!modifier)
            break;
        if (!out.Contains(modifier))
            out << modifier << '+';
        modified = true;
        rest = rest.Mid(sep + 1);
        rest.Trim(false);
    }
    if (rest.empty())
        return wxString();
    if (rest.length() == 1) {
        // A bare character would take the key from every text field of the window; the toolkit
        // reads only ASCII characters as keys.
        const wxUniChar c = rest[0];
        if (!modified || !c.IsAscii() || !std::isgraph(static_cast<int>(c.GetValue())))
            return wxString();
        return out + rest.Upper();
    }
    if (IsFunctionKey(rest))
        return out + rest.Upper();
    if (const char* key = Lookup(rest, kKeys))
        return out + key;
    return wxString();
}

wxString MenuItemTextForWx(const wxString& text) {
    const int tab = text.Find('\t');
    if (tab == wxNOT_FOUND)
        return text;
    const wxString label = text.Left(static_cast<size_t>(tab));
    const wxString keys = AccelKeysForWx(text.Mid(static_cast<size_t>(tab) + 1));
    return keys.empty() ? label : label + '\t' + keys;
}

} // namespace afxwnd
