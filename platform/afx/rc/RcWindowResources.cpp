// The window resources of a script: dialogs, menus, accelerators, tool bars, bitmaps, icons and
// version information, and the names of the platform's headers that scripts use with them.
#include "platform/afx/rc/RcParser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kelorc {

namespace {

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// negative values other than EOF, and the UTF-8 bytes above 0x7F are negative where char is
// signed. Keywords are compared through this function, so "Begin" and "BEGIN" are the same to the
// parser.
std::string UpperCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Looks at the text alone, not at the token's kind. Callers that have to tell the word BEGIN from
// a quoted one check the kind themselves, as ParseDialog does.
bool BlockStart(const std::string& t) {
    return t == "{" || UpperCase(t) == "BEGIN";
}
// The counterpart of BlockStart. The two spellings are not paired, so a block opened with "{" may
// be closed by END.
bool BlockEnd(const std::string& t) {
    return t == "}" || UpperCase(t) == "END";
}

// Turns a token's "file:line" position into the directory of that file. "res/app.rc:12" gives
// "res", and "app.rc:3" gives ".".
std::string DirectoryOf(const std::string& where) {
    // Searching from the right cuts off just the line number, so a colon earlier in the path, such
    // as the one after a drive letter, stays in the file name.
    const std::string file = where.substr(0, where.rfind(':'));
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// clang-format off
// The numbers of the platform's window headers that resource scripts use.
const std::pair<const char*, long long> kSystemNames[] = {
    {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
    {"WS_POPUPWINDOW", 0x80880000}, {"WS_CHILDWINDOW", 0x40000000},
    {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
    {"WS_EX_ACCEPTFILES", 0x10}, {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80},
    {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_RIGHT", 0x1000},
    {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_WINDOWEDGE", 0x100},
    {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_3DLOOK", 0x04}, {"DS_FIXEDSYS", 0x08},
    {"DS_NOFAILCREATE", 0x10}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80},
    {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800},
    {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
    {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
    {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
    {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD},
    {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12},
    {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_RIGHTJUST", 0x400},
    {"SS_SUNKEN", 0x1000}, {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000},
    {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
    {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
    {"BS_USERBUTTON", 0x8}, {"BS_AUTORADIOBUTTON", 0x9}, {"BS_PUSHBOX", 0xA}, {"BS_OWNERDRAW", 0xB},
    {"BS_LEFTTEXT", 0x20}, {"BS_RIGHTBUTTON", 0x20}, {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80},
    {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300}, {"BS_TOP", 0x400},
    {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4},
    {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40},
    {"ES_AUTOHSCROLL", 0x80}, {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800},
    {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
    {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
    {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000}, {"LBS_STANDARD", 0xA00003},
    {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80},
    {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400},
    {"CBS_DISABLENOSCROLL", 0x800}, {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
    {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1}, {"SBS_SIZEBOX", 0x8},
    {"LVS_ICON", 0x0}, {"LVS_REPORT", 0x1}, {"LVS_SMALLICON", 0x2}, {"LVS_LIST", 0x3},
    {"LVS_SINGLESEL", 0x4}, {"LVS_SHOWSELALWAYS", 0x8}, {"LVS_SORTASCENDING", 0x10},
    {"LVS_SORTDESCENDING", 0x20}, {"LVS_SHAREIMAGELISTS", 0x40}, {"LVS_NOLABELWRAP", 0x80},
    {"LVS_AUTOARRANGE", 0x100}, {"LVS_EDITLABELS", 0x200}, {"LVS_OWNERDATA", 0x1000},
    {"LVS_NOSCROLL", 0x2000}, {"LVS_NOCOLUMNHEADER", 0x4000}, {"LVS_NOSORTHEADER", 0x8000},
    {"TVS_HASBUTTONS", 0x1}, {"TVS_HASLINES", 0x2}, {"TVS_LINESATROOT", 0x4}, {"TVS_EDITLABELS", 0x8},
    {"TVS_DISABLEDRAGDROP", 0x10}, {"TVS_SHOWSELALWAYS", 0x20},
    {"TCS_TABS", 0x0}, {"TCS_MULTILINE", 0x200}, {"PBS_SMOOTH", 0x1}, {"PBS_VERTICAL", 0x4},
    {"TBS_AUTOTICKS", 0x1}, {"TBS_VERT", 0x2}, {"TBS_HORZ", 0x0}, {"UDS_WRAP", 0x1},
    {"UDS_SETBUDDYINT", 0x2}, {"UDS_ALIGNRIGHT", 0x4}, {"UDS_ARROWKEYS", 0x20}, {"UDS_AUTOBUDDY", 0x10},
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6},
    {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
    {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10}, {"VK_CONTROL", 0x11},
    {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21},
    {"VK_NEXT", 0x22}, {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26},
    {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
    {"VK_MULTIPLY", 0x6A}, {"VK_ADD", 0x6B}, {"VK_SUBTRACT", 0x6D}, {"VK_DIVIDE", 0x6F},
    {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74},
    {"VK_F6", 0x75}, {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79},
    {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
    {"VS_FF_DEBUG", 0x1}, {"VS_FF_PRERELEASE", 0x2}, {"VS_FF_PATCHED", 0x4}, {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VOS_NT_WINDOWS32", 0x40004}, {"VOS__WINDOWS32", 0x4}, {"VOS_DOS_WINDOWS32", 0x10004},
    {"VOS_UNKNOWN", 0}, {"VFT_APP", 1}, {"VFT_DLL", 2}, {"VFT_UNKNOWN", 0}, {"VFT2_UNKNOWN", 0},
    // The class library's standard commands and strings.
    {"ID_FILE_NEW", 0xE100}, {"ID_FILE_OPEN", 0xE101}, {"ID_FILE_CLOSE", 0xE102},
    {"ID_FILE_SAVE", 0xE103}, {"ID_FILE_SAVE_AS", 0xE104}, {"ID_FILE_PAGE_SETUP", 0xE105},
    {"ID_FILE_PRINT_SETUP", 0xE106}, {"ID_FILE_PRINT", 0xE107}, {"ID_FILE_PRINT_DIRECT", 0xE108},
    {"ID_FILE_PRINT_PREVIEW", 0xE109}, {"ID_FILE_MRU_FILE1", 0xE110}, {"ID_FILE_MRU_FILE2", 0xE111},
    {"ID_FILE_MRU_FILE3", 0xE112}, {"ID_FILE_MRU_FILE4", 0xE113}, {"ID_EDIT_CLEAR", 0xE120},
    {"ID_EDIT_CLEAR_ALL", 0xE121}, {"ID_EDIT_COPY", 0xE122}, {"ID_EDIT_CUT", 0xE123},
    {"ID_EDIT_FIND", 0xE124}, {"ID_EDIT_PASTE", 0xE125}, {"ID_EDIT_REPLACE", 0xE129},
    {"ID_EDIT_SELECT_ALL", 0xE12A}, {"ID_EDIT_UNDO", 0xE12B}, {"ID_WINDOW_NEW", 0xE130},
    {"ID_WINDOW_ARRANGE", 0xE131}, {"ID_WINDOW_CASCADE", 0xE132}, {"ID_WINDOW_TILE_HORZ", 0xE133},
    {"ID_WINDOW_TILE_VERT", 0xE134}, {"ID_WINDOW_SPLIT", 0xE135}, {"ID_APP_ABOUT", 0xE140},
    {"ID_APP_EXIT", 0xE141}, {"ID_HELP_INDEX", 0xE142}, {"ID_HELP_FINDER", 0xE143},
    {"ID_HELP_USING", 0xE144}, {"ID_CONTEXT_HELP", 0xE145}, {"ID_HELP", 0xE146},
    {"ID_DEFAULT_HELP", 0xE147}, {"ID_NEXT_PANE", 0xE150}, {"ID_PREV_PANE", 0xE151},
    {"ID_VIEW_TOOLBAR", 0xE800}, {"ID_VIEW_STATUS_BAR", 0xE801}, {"ID_SEPARATOR", 0},
    {"ID_INDICATOR_EXT", 0xE700}, {"ID_INDICATOR_CAPS", 0xE701}, {"ID_INDICATOR_NUM", 0xE702},
    {"ID_INDICATOR_SCRL", 0xE703}, {"ID_INDICATOR_OVR", 0xE704}, {"ID_INDICATOR_REC", 0xE705},
    {"ID_APPLY_NOW", 0x3021}, {"AFX_IDS_APP_TITLE", 0xE000}, {"AFX_IDS_IDLEMESSAGE", 0xE001},
    {"AFX_IDS_HELPMODEMESSAGE", 0xE002}, {"AFX_IDW_TOOLBAR", 0xE800}, {"AFX_IDW_STATUS_BAR", 0xE801},
    {"AFX_IDW_PANE_FIRST", 0xE900}, {"AFX_IDC_TAB_CONTROL", 0x3020}, {"AFX_IDS_OPENFILE", 0xF000},
    {"AFX_IDS_SAVEFILE", 0xF001}, {"AFX_IDP_ASK_TO_SAVE", 0xF103},
};
// Window class names that scripts write as macros. They are kept apart from the numbers because
// DefineSystemNames has to give their macro bodies quotation marks.
const std::pair<const char*, const char*> kSystemStrings[] = {
    {"WC_LISTVIEW", "SysListView32"}, {"WC_TREEVIEW", "SysTreeView32"}, {"WC_TABCONTROL", "SysTabControl32"},
    {"PROGRESS_CLASS", "msctls_progress32"}, {"TRACKBAR_CLASS", "msctls_trackbar32"},
    {"UPDOWN_CLASS", "msctls_updown32"}, {"WC_HEADER", "SysHeader32"}, {"ANIMATE_CLASS", "SysAnimate32"},
};
// clang-format on

struct ControlKind {
    // Matched exactly against a keyword that the caller has already put in upper case, so the
    // entries must be upper case too.
    const char* keyword;
    // The window class that DialogItem::cls receives; several keywords share one class and differ
    // by style alone.
    const char* cls;
    // Joined to kChildVisible to form the item's starting style, which the statement's own style
    // list then changes. Most entries combine a control-specific value with 0x00010000
    // (WS_TABSTOP) or 0x00020000 (WS_GROUP): DEFPUSHBUTTON starts as 0x50010001.
    std::uint32_t style;
    // True when the statement has a text before its id. With a wrong value here ParseDialogItem
    // would take the text for the id, or the id for the text, and then fail at a comma or shift
    // the fields that follow.
    bool hasText;
};

// The statements of dialog items with their class and default style.
const ControlKind kControls[] = {
    {"LTEXT", "Static", 0x00000000 | 0x00020000, true},
    {"RTEXT", "Static", 0x00000002 | 0x00020000, true},
    {"CTEXT", "Static", 0x00000001 | 0x00020000, true},
    {"PUSHBUTTON", "Button", 0x0 | 0x00010000, true},
    {"DEFPUSHBUTTON", "Button", 0x1 | 0x00010000, true},
    {"CHECKBOX", "Button", 0x2 | 0x00010000, true},
    {"AUTOCHECKBOX", "Button", 0x3 | 0x00010000, true},
    {"RADIOBUTTON", "Button", 0x4, true},
    {"AUTORADIOBUTTON", "Button", 0x9, true},
    {"STATE3", "Button", 0x5 | 0x00010000, true},
    {"AUTO3STATE", "Button", 0x6 | 0x00010000, true},
    {"GROUPBOX", "Button", 0x7, true},
    {"PUSHBOX", "Button", 0xA | 0x00010000, true},
    {"EDITTEXT", "Edit", 0x00800000 | 0x00010000, false},
    {"COMBOBOX", "ComboBox", 0x1 | 0x00010000, false},
    {"LISTBOX", "ListBox", 0x1 | 0x00800000, false},
    {"SCROLLBAR", "ScrollBar", 0x0, false},
};

// WS_CHILD | WS_VISIBLE, 0x50000000: the bits each dialog item starts with. They are set before
// the script's style is read, so that NOT WS_VISIBLE can take the visible bit away again.
constexpr std::uint32_t kChildVisible = 0x40000000 | 0x10000000;

} // namespace

// Enters the two tables into m_macros as ordinary object-like macros, so scripts can use these
// names without the platform's headers. A name that is already defined keeps its value, which lets
// a script's own header or a Define made before this call win over the tables.
void RcParser::DefineSystemNames() {
    // The tables are entered once per parser. A later call returns here and does not bring back
    // names that have been removed from m_macros since.
    if (m_systemNames)
        return;
    // Set before the tables are walked; nothing below can fail, so the flag never stands for a
    // half-filled map.
    m_systemNames = true;
    // The parentheses keep each value a single operand wherever the macro is used. IDC_STATIC
    // becomes "(-1)", so its minus sign cannot merge with an operator in front of it. WS_POPUP
    // becomes "(2147483648)", which is why the table holds long long and not int.
    for (const auto& [name, value] : kSystemNames)
        if (!m_macros.count(name))
            m_macros[name] = Macro{"(" + std::to_string(value) + ")", false};
    // The body carries its own quotation marks, so that reading it gives a string and not a word:
    // WC_LISTVIEW stands for "SysListView32" in quotes. ParseDialogItem relies on this when it
    // tells quoted class names from bare ones.
    for (const auto& [name, value] : kSystemStrings)
        if (!m_macros.count(name))
            m_macros[name] = Macro{std::string("\"") + value + "\"", false};
}

// Consumes the comma on success only. On failure the offending token stays in place and its
// position goes into the error, so callers can chain calls with || and just return false.
bool RcParser::ExpectComma() {
    if (Peek().kind == Token::Punct && Peek().text == ",") {
        Next();
        return true;
    }
    return Fail(Peek().where, "\",\" expected before \"" + Peek().text + "\"");
}

// Reads one number of a comma-separated list. It enters the expression grammar at ParseAdd, below
// the levels of ParseOr and ParseAnd, so it is meant for coordinates, ids and the like. Values
// that may be joined with "|" go through ParseStyle or ParseExpression.
bool RcParser::ParseInt(long long& value) {
    return ParseAdd(value);
}

// Passes over the memory options that may stand between a resource's type and its contents. They
// have no effect on the result. Having none is fine, and the return value is always true, which is
// why callers ignore it.
bool RcParser::SkipOptions() {
    static const char* const kOptions[] = {"DISCARDABLE", "PRELOAD", "LOADONCALL",
                                           "MOVEABLE",    "FIXED",   "PURE",
                                           "IMPURE",      "SHARED",  "NONSHARED"};
    // Stops at the first token that is not one of the options, without consuming it, so the caller
    // finds its own first token there. Quoted strings are left alone even if they spell an option.
    while (Peek().kind == Token::Word && std::find(std::begin(kOptions), std::end(kOptions),
                                                   UpperCase(Peek().text)) != std::end(kOptions))
        Next();
    return true;
}

// Applies a list such as "A | NOT B | C" to the value already in style, from left to right, so the
// caller decides the starting bits. A push button starts at 0x50010000; "NOT WS_TABSTOP | BS_FLAT"
// first clears 0x00010000 and then sets 0x8000, which gives 0x50008000.
bool RcParser::ParseStyle(std::uint32_t& style) {
    for (;;) {
        // Reset for each operand, because NOT reaches only as far as the next "|". In "NOT
        // WS_VISIBLE | WS_GROUP" the second operand is set, not cleared.
        bool negate = false;
        if (Peek().kind == Token::Word && UpperCase(Peek().text) == "NOT") {
            Next();
            negate = true;
        }
        long long v = 0;
        // Reads one operand at the ParseAnd level, leaving "|" to this loop. If the whole
        // expression were read at once, the loop could no longer tell which parts to set and which
        // to clear.
        if (!ParseAnd(v))
            return false;
        if (negate)
            style &= ~static_cast<std::uint32_t>(v);
        else
            style |= static_cast<std::uint32_t>(v);
        if (!(Peek().kind == Token::Punct && Peek().text == "|"))
            return true;
        Next();
    }
}

// Reads the first field of a control, which is either a text or the number of a resource. A number
// comes back as "#" and its decimal digits, so an icon given as 0x80 is stored as "#128" and fits
// the same string field.
bool RcParser::ParseTextOrNumber(std::string& text) {
    if (Peek().kind == Token::String) {
        text.clear();
        // Adjacent quoted strings form one text, as in C, so a long text may be split over several
        // literals.
        while (Peek().kind == Token::String)
            text += Next().text;
        return true;
    }
    long long v = 0;
    if (!ParseInt(v))
        return false;
    text = "#" + std::to_string(v);
    return true;
}

// Entry point for the resource types of this file. first is the token with the resource's name and
// type is compared in upper case. A true result with handled false means that the type is not one
// of these and nothing was consumed, so the caller can deal with it. Once handled is true, the
// result is that of the type's own parser.
bool RcParser::ParseWindowResource(const Token& first, const std::string& type, Script& script,
                                   bool& handled) {
    handled = false;
    ResName name;
    if (first.kind == Token::Number) {
        long long v = 0;
        Token copy = first;
        (void)copy;
        if (first.text.empty())
            return Fail(first.where, "empty resource name");
        // Base 0 accepts the C notations: "128" and "0x80" both give 128, and a leading zero means
        // octal.
        v = std::strtoll(first.text.c_str(), nullptr, 0);
        name.id = static_cast<std::uint32_t>(v);
    } else {
        // String names are stored in upper case, which makes them independent of how the script
        // writes them. ParseDialog does the same to the name in its MENU statement, so the two can
        // be compared directly.
        name.name = UpperCase(first.text);
    }
    if (type == "DIALOG" || type == "DIALOGEX") {
        handled = true;
        return ParseDialog(name, type == "DIALOGEX", script);
    }
    if (type == "MENU" || type == "MENUEX") {
        handled = true;
        return ParseMenu(name, script);
    }
    if (type == "ACCELERATORS") {
        handled = true;
        return ParseAccelerators(name, script);
    }
    if (type == "TOOLBAR") {
        handled = true;
        return ParseToolBar(name, script);
    }
    if (type == "VERSIONINFO") {
        handled = true;
        // The resource's name is not passed on, because Script holds a single VersionInfo without
        // a name.
        return ParseVersionInfo(script);
    }
    if (type == "BITMAP" || type == "ICON" || type == "CURSOR") {
        handled = true;
        return ParseFileResource(name, type, script);
    }
    return true;
}

// Reads a dialog in three steps: the position and size, the statements before BEGIN in whatever
// order they come, then the controls up to END. The dialog is built in a local and added to the
// script only after END, so a failure leaves no half-read dialog behind.
bool RcParser::ParseDialog(const ResName& name, bool ex, Script& script) {
    Dialog d;
    d.name = name;
    SkipOptions();
    long long x = 0, y = 0, cx = 0, cy = 0;
    if (!ParseInt(x) || !ExpectComma() || !ParseInt(y) || !ExpectComma() || !ParseInt(cx) ||
        !ExpectComma() || !ParseInt(cy))
        return false;
    // Only the extended form can have this fifth number. It is consumed and dropped, since Dialog
    // has no field for it.
    if (ex && Peek().kind == Token::Punct && Peek().text == ",") { // help id
        Next();
        long long help = 0;
        if (!ParseInt(help))
            return false;
    }
    d.x = static_cast<int>(x);
    d.y = static_cast<int>(y);
    d.cx = static_cast<int>(cx);
    d.cy = static_cast<int>(cy);
    // The style of a dialog without a STYLE statement, 0x80880000. A caption and a font add their
    // bits to it: with both, the result is 0x80C80040.
    d.style = 0x80000000 | 0x00800000 | 0x00080000; // WS_POPUP | WS_BORDER | WS_SYSMENU
    // Remembers a CAPTION statement, so that its style bits can be added after the loop.
    bool caption = false;
    for (;;) {
        // The token is looked at before it is consumed, so that the end of input is reported at
        // its own position.
        const Token t = Peek();
        if (t.kind == Token::End)
            return Fail(t.where, std::string(ex ? "DIALOGEX" : "DIALOG") + " \"" +
                                     (name.name.empty() ? std::to_string(name.id) : name.name) +
                                     "\" has no contents");
        if ((t.kind == Token::Word || t.kind == Token::Punct) && BlockStart(t.text)) {
            Next();
            break;
        }
        const std::string key = UpperCase(t.text);
        Next();
        if (key == "STYLE") {
            // STYLE replaces the default style instead of adding to it, so the bits are cleared
            // before the list is read.
            d.style = 0;
            if (!ParseStyle(d.style))
                return false;
        } else if (key == "EXSTYLE") {
            if (!ParseStyle(d.exStyle))
                return false;
        } else if (key == "CAPTION") {
            if (Peek().kind != Token::String)
                return Fail(Peek().where, "CAPTION needs a quoted text");
            d.caption = Next().text;
            caption = true;
        } else if (key == "FONT") {
            long long size = 8;
            if (!ParseInt(size) || !ExpectComma())
                return false;
            if (Peek().kind != Token::String)
                return Fail(Peek().where, "FONT needs a face name");
            d.fontSize = static_cast<int>(size);
            d.font = Next().text;
            // The extended form may add further numbers after the face name. They are read so that
            // the next statement starts at the right token, but their values are not kept.
            while (Peek().kind == Token::Punct && Peek().text == ",") { // weight, italic, charset
                Next();
                long long ignored = 0;
                if (!ParseInt(ignored))
                    return false;
            }
            d.style |= 0x40; // DS_SETFONT
        } else if (key == "MENU") {
            // A numeric menu is stored as "#" and its decimal value and a named one in upper case,
            // so the single string field can hold both kinds.
            const Token m = Next();
            d.menu = m.kind == Token::Number
                         ? "#" + std::to_string(std::strtoll(m.text.c_str(), nullptr, 0))
                         : UpperCase(m.text);
        } else if (key == "CLASS") {
            // Takes exactly one token, a quoted name or a number, and drops it: a dialog's own
            // window class is not recorded.
            Next();
        } else if (key == "LANGUAGE") {
            // Passes over the two values, language and sublanguage. Each must be a single token
            // here, because they are skipped rather than evaluated.
            Next();
            if (!ExpectComma())
                return false;
            Next();
        } else if (key == "CHARACTERISTICS" || key == "VERSION") {
            Next();
        } else {
            return Fail(t.where, "unknown dialog statement \"" + t.text + "\"");
        }
    }
    // Done after the loop because STYLE clears the style. Added at the CAPTION statement itself,
    // the bits would be lost whenever STYLE comes after it.
    if (caption)
        d.style |= 0x00C00000; // WS_CAPTION
    for (;;) {
        const Token t = Peek();
        if (t.kind == Token::End)
            return Fail(t.where, "dialog without END");
        if ((t.kind == Token::Word || t.kind == Token::Punct) && BlockEnd(t.text)) {
            Next();
            break;
        }
        if (t.kind != Token::Word)
            return Fail(t.where, "a control statement expected, not \"" + t.text + "\"");
        // The keyword is consumed here, so ParseDialogItem starts at the first field behind it.
        // The items keep the order of the script.
        Next();
        if (!ParseDialogItem(UpperCase(t.text), d))
            return false;
    }
    script.dialogs.push_back(std::move(d));
    return true;
}

// Reads one control after its keyword. There are three layouts: CONTROL names its class and has
// the style before the position; ICON may leave out its size; the others take class and default
// style from kControls. The item is added to the dialog only when the whole statement has been
// read.
bool RcParser::ParseDialogItem(const std::string& keyword, Dialog& dialog) {
    DialogItem item;
    long long id = 0, x = 0, y = 0, cx = 0, cy = 0;
    const std::string where = Peek().where;
    // The optional end of a statement. Each part can be present only if the one before it is,
    // hence the nesting. The styles are applied on top of what item already holds, so item.style
    // must have its default before this runs. The help id is read and dropped.
    auto tail = [&]() -> bool { // [, style [, exstyle [, helpid]]]
        if (Peek().kind == Token::Punct && Peek().text == ",") {
            Next();
            if (!ParseStyle(item.style))
                return false;
            if (Peek().kind == Token::Punct && Peek().text == ",") {
                Next();
                if (!ParseStyle(item.exStyle))
                    return false;
                if (Peek().kind == Token::Punct && Peek().text == ",") {
                    Next();
                    long long help = 0;
                    if (!ParseInt(help))
                        return false;
                }
            }
        }
        return true;
    };
    if (keyword == "CONTROL") {
        if (!ParseTextOrNumber(item.text) || !ExpectComma() || !ParseInt(id) || !ExpectComma())
            return false;
        const Token cls = Next();
        if (cls.kind == Token::String) {
            // A quoted class name is taken as written, which is how common controls such as
            // "SysListView32" arrive.
            item.cls = cls.text;
        } else {
            static const std::pair<const char*, const char*> kWords[] = {
                {"BUTTON", "Button"},   {"EDIT", "Edit"},         {"STATIC", "Static"},
                {"LISTBOX", "ListBox"}, {"COMBOBOX", "ComboBox"}, {"SCROLLBAR", "ScrollBar"}};
            // A bare word is one of the predefined classes in any letter case: BUTTON becomes
            // "Button". A word that is not in the list stays as the script spells it and is not an
            // error.
            item.cls = cls.text;
            for (const auto& [w, c] : kWords)
                if (UpperCase(cls.text) == w)
                    item.cls = c;
        }
        // The starting bits come first and ParseStyle works on them, so "NOT WS_VISIBLE" in a
        // CONTROL statement leaves 0x40000000, a hidden child.
        item.style = kChildVisible;
        if (!ExpectComma() || !ParseStyle(item.style) || !ExpectComma() || !ParseInt(x) ||
            !ExpectComma() || !ParseInt(y) || !ExpectComma() || !ParseInt(cx) || !ExpectComma() ||
            !ParseInt(cy))
            return false;
        // CONTROL cannot use tail here, because its style has already been read and the next
        // optional field is the extended style.
        if (Peek().kind == Token::Punct && Peek().text == ",") {
            Next();
            if (!ParseStyle(item.exStyle))
                return false;
            if (Peek().kind == Token::Punct && Peek().text == ",") {
                Next();
                long long help = 0;
                if (!ParseInt(help))
                    return false;
            }
        }
    } else if (keyword == "ICON") {
        if (!ParseTextOrNumber(item.text) || !ExpectComma() || !ParseInt(id) || !ExpectComma() ||
            !ParseInt(x) || !ExpectComma() || !ParseInt(y))
            return false;
        item.cls = "Static";
        // An icon is a static control that shows a picture, so the start is 0x50000003. The text
        // field names the icon, as "#" and a number or as a string.
        item.style = kChildVisible | 0x3; // SS_ICON
        // Without a size, cx and cy stay 0. A size must be complete before a style can follow, so
        // tail is called only inside this branch.
        if (Peek().kind == Token::Punct && Peek().text == ",") {
            Next();
            if (!ParseInt(cx) || !ExpectComma() || !ParseInt(cy) || !tail())
                return false;
        }
    } else {
        const ControlKind* kind = nullptr;
        for (const ControlKind& k : kControls)
            if (keyword == k.keyword)
                kind = &k;
        if (!kind)
            return Fail(where, "unknown control statement \"" + keyword + "\"");
        item.cls = kind->cls;
        item.style = kChildVisible | kind->style;
        // Short-circuiting matters here: for EDITTEXT, COMBOBOX, LISTBOX and SCROLLBAR nothing is
        // read, and the id is the first field.
        if (kind->hasText && (!ParseTextOrNumber(item.text) || !ExpectComma()))
            return false;
        if (!ParseInt(id) || !ExpectComma() || !ParseInt(x) || !ExpectComma() || !ParseInt(y) ||
            !ExpectComma() || !ParseInt(cx) || !ExpectComma() || !ParseInt(cy) || !tail())
            return false;
    }
    item.id = id;
    item.x = static_cast<int>(x);
    item.y = static_cast<int>(y);
    item.cx = static_cast<int>(cx);
    item.cy = static_cast<int>(cy);
    dialog.items.push_back(std::move(item));
    return true;
}

// Reads the BEGIN of the outermost level and leaves the rest to ParseMenuLevel, which fills the
// one flat list for all levels. The menu reaches the script only if every level was closed.
bool RcParser::ParseMenu(const ResName& name, Script& script) {
    Menu m;
    m.name = name;
    SkipOptions();
    const Token t = Next();
    if (!BlockStart(t.text))
        return Fail(t.where, "menu without BEGIN");
    if (!ParseMenuLevel(m))
        return false;
    script.menus.push_back(std::move(m));
    return true;
}

// Appends the items of one level and calls itself for each pop-up, so children directly follow
// their parent. A menu with the pop-up File (New, Exit) and then the pop-up Help (About) gives
// five items with the flags 0x10, 0, 0x80, 0x90 and 0x80. Help carries 0x90 because it is a pop-up
// and also the last item of the outer level.
bool RcParser::ParseMenuLevel(Menu& menu) {
    // The BEGIN of the level has been read.
    long long lastOfLevel = -1;
    for (;;) {
        const Token t = Next();
        if (t.kind == Token::End)
            return Fail(t.where, "menu without END");
        if (BlockEnd(t.text)) {
            // The end mark goes to the last item of this level, which need not be the last one in
            // the list: a pop-up's children come after it. An empty level has no item to mark, and
            // lastOfLevel is still -1.
            if (lastOfLevel >= 0)
                menu.items[static_cast<size_t>(lastOfLevel)].flags |= 0x80;
            return true;
        }
        const std::string key = UpperCase(t.text);
        // Reads the comma-separated options after an item and adds their bits to flags. It looks
        // at each token before consuming it, because a token that is not a known word has to be
        // left for ParseInt as the start of a number.
        auto options = [&](std::uint32_t& flags) -> bool {
            while (Peek().kind == Token::Punct && Peek().text == ",") {
                Next();
                const Token o = Peek();
                const std::string ok = UpperCase(o.text);
                if (ok == "CHECKED")
                    flags |= 0x8;
                else if (ok == "GRAYED")
                    flags |= 0x1;
                else if (ok == "INACTIVE")
                    flags |= 0x2;
                else if (ok == "MENUBARBREAK")
                    flags |= 0x20;
                else if (ok == "MENUBREAK")
                    flags |= 0x40;
                else if (ok == "HELP")
                    flags |= 0x4000;
                else {
                    long long ignored = 0; // MENUEX type and state numbers
                    if (!ParseInt(ignored))
                        return false;
                    // ParseInt has already consumed the number. Going on to the Next below would
                    // swallow the comma or the statement that follows.
                    continue;
                }
                Next();
            }
            return true;
        };
        if (key == "POPUP") {
            MenuItem item;
            if (Peek().kind != Token::String)
                return Fail(Peek().where, "POPUP needs a quoted text");
            item.text = Next().text;
            item.flags = 0x10;
            if (!options(item.flags))
                return false;
            // An index is kept rather than a pointer, because the children appended by the nested
            // call can make the vector move its elements. It is taken before push_back, so it is
            // the position of the new item.
            lastOfLevel = static_cast<long long>(menu.items.size());
            menu.items.push_back(item);
            const Token b = Next();
            if (!BlockStart(b.text))
                return Fail(b.where, "POPUP without BEGIN");
            // The nested call reads up to and including the matching END, so this loop goes on
            // with the next item of its own level.
            if (!ParseMenuLevel(menu))
                return false;
        } else if (key == "MENUITEM") {
            MenuItem item;
            // Only a bare word counts as the separator; an item whose quoted text is "SEPARATOR"
            // is an ordinary item.
            if (Peek().kind == Token::Word && UpperCase(Peek().text) == "SEPARATOR") {
                Next();
                item.flags = 0x800;
            } else {
                if (Peek().kind != Token::String)
                    return Fail(Peek().where, "MENUITEM needs a quoted text");
                item.text = Next().text;
                // The first value after the text is the command id, so it must be read before
                // options, which would drop a number. Without it the id stays 0.
                if (Peek().kind == Token::Punct && Peek().text == ",") {
                    Next();
                    long long id = 0;
                    if (!ParseInt(id))
                        return false;
                    item.id = static_cast<std::uint32_t>(id);
                }
                if (!options(item.flags))
                    return false;
                // Both conditions are needed: an item with an empty text but a real id stays a
                // command.
                if (item.text.empty() && item.id == 0)
                    item.flags |= 0x800; // MENUITEM "" in extended menus is a separator
            }
            lastOfLevel = static_cast<long long>(menu.items.size());
            menu.items.push_back(item);
        } else {
            return Fail(t.where, "POPUP or MENUITEM expected, not \"" + t.text + "\"");
        }
    }
}

// Each entry is a key, a command and options. The key's final value depends on the options, so it
// is held in a local until they have all been read.
bool RcParser::ParseAccelerators(const ResName& name, Script& script) {
    AccelTable table;
    table.name = name;
    SkipOptions();
    const Token b = Next();
    if (!BlockStart(b.text))
        return Fail(b.where, "ACCELERATORS without BEGIN");
    for (;;) {
        const Token t = Peek();
        if (t.kind == Token::End)
            return Fail(t.where, "ACCELERATORS without END");
        if (BlockEnd(t.text)) {
            Next();
            break;
        }
        Accel a;
        bool fromString = false;
        long long key = 0;
        if (t.kind == Token::String) {
            Next();
            // Kept for the check after the options: a key given as a number is already a code and
            // must not change its letter case.
            fromString = true;
            // "^C" means Ctrl+C as a character: 'C' is 67 and '@' is 64, which gives 3. The letter
            // is put in upper case first, so "^c" gives 3 as well.
            if (t.text.size() == 2 && t.text[0] == '^')
                key =
                    std::toupper(static_cast<unsigned char>(t.text[1])) - '@'; // control character
            else if (t.text.size() == 1)
                key = static_cast<unsigned char>(t.text[0]);
            else
                return Fail(t.where, "bad accelerator key \"" + t.text + "\"");
        } else if (!ParseInt(key)) {
            return false;
        }
        long long cmd = 0;
        if (!ExpectComma() || !ParseInt(cmd))
            return false;
        // Options may come in any order and number. ASCII is accepted but sets no bit, since it is
        // the opposite of VIRTKEY and so the default.
        while (Peek().kind == Token::Punct && Peek().text == ",") {
            Next();
            const std::string o = UpperCase(Next().text);
            if (o == "VIRTKEY")
                a.fVirt |= 0x01;
            else if (o == "NOINVERT")
                a.fVirt |= 0x02;
            else if (o == "SHIFT")
                a.fVirt |= 0x04;
            else if (o == "CONTROL")
                a.fVirt |= 0x08;
            else if (o == "ALT")
                a.fVirt |= 0x10;
            else if (o != "ASCII")
                return Fail(t.where, "unknown accelerator option \"" + o + "\"");
        }
        // The virtual-key codes of letters are those of the capitals. "c" with VIRTKEY therefore
        // changes from 99 to 67, while without VIRTKEY it stays 99. This has to wait until the
        // options have been read, because VIRTKEY stands behind the key.
        if (fromString && (a.fVirt & 0x01))
            key = std::toupper(static_cast<int>(key));
        // Key and command are cut to their low 16 bits, the width of the fields in Accel. A
        // standard command such as 0xE100 fits.
        a.key = static_cast<std::uint16_t>(key);
        a.cmd = static_cast<std::uint16_t>(cmd);
        table.entries.push_back(a);
    }
    script.accelerators.push_back(std::move(table));
    return true;
}

// Reads the size of one button's picture and then the buttons in order. The result is a plain list
// of command ids.
bool RcParser::ParseToolBar(const ResName& name, Script& script) {
    ToolBar tb;
    tb.name = name;
    SkipOptions();
    long long w = 16, h = 15;
    if (!ParseInt(w) || !ExpectComma() || !ParseInt(h))
        return false;
    tb.width = static_cast<int>(w);
    tb.height = static_cast<int>(h);
    const Token b = Next();
    if (!BlockStart(b.text))
        return Fail(b.where, "TOOLBAR without BEGIN");
    for (;;) {
        const Token t = Next();
        if (t.kind == Token::End)
            return Fail(t.where, "TOOLBAR without END");
        if (BlockEnd(t.text))
            break;
        const std::string key = UpperCase(t.text);
        if (key == "SEPARATOR") {
            // Separators stay in the list as id 0, so the order and grouping of the buttons is
            // kept. ID_SEPARATOR is 0 as well, so "BUTTON ID_SEPARATOR" gives the same entry.
            tb.ids.push_back(0);
        } else if (key == "BUTTON") {
            long long id = 0;
            if (!ParseInt(id))
                return false;
            tb.ids.push_back(static_cast<std::uint32_t>(id));
        } else {
            return Fail(t.where, "BUTTON or SEPARATOR expected");
        }
    }
    script.toolbars.push_back(std::move(tb));
    return true;
}

// Reads the fixed statements before BEGIN and passes the blocks to ParseVersionBlock. Unlike the
// other resources it writes straight into the script, so values read before a failure stay there.
// A second VERSIONINFO would overwrite the numbers of the first but only add strings with new
// keys.
bool RcParser::ParseVersionInfo(Script& script) {
    VersionInfo& v = script.version;
    v.present = true;
    for (;;) {
        const Token t = Peek();
        if (t.kind == Token::End)
            return Fail(t.where, "VERSIONINFO without BEGIN");
        if (BlockStart(t.text)) {
            Next();
            break;
        }
        Next();
        const std::string key = UpperCase(t.text);
        if (key == "FILEVERSION" || key == "PRODUCTVERSION") {
            // One to four numbers are accepted, and those left out count as 0: "2,1" is the same
            // as "2,1,0,0".
            long long part[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                if (i > 0) {
                    if (!(Peek().kind == Token::Punct && Peek().text == ","))
                        break;
                    Next();
                }
                if (!ParseInt(part[i]))
                    return false;
            }
            // Two 16-bit parts are packed into each word, the more significant part in the upper
            // half. "1,2,3,4" gives ms 0x00010002 and ls 0x00030004. The mask keeps an oversized
            // second part from spilling into the first.
            const std::uint32_t ms =
                static_cast<std::uint32_t>((part[0] << 16) | (part[1] & 0xFFFF));
            const std::uint32_t ls =
                static_cast<std::uint32_t>((part[2] << 16) | (part[3] & 0xFFFF));
            if (key == "FILEVERSION") {
                v.fileMS = ms;
                v.fileLS = ls;
            } else {
                v.productMS = ms;
                v.productLS = ls;
            }
        } else {
            long long value = 0;
            // Uses the full expression grammar, because flags are often joined with "|":
            // "VS_FF_DEBUG | VS_FF_PRERELEASE" gives 3. The value is read for every other
            // statement too, and for those not named below it is dropped.
            if (!ParseExpression(value))
                return false;
            if (key == "FILEFLAGS")
                v.fileFlags = static_cast<std::uint32_t>(value);
            else if (key == "FILEOS")
                v.fileOS = static_cast<std::uint32_t>(value);
            else if (key == "FILETYPE")
                v.fileType = static_cast<std::uint32_t>(value);
        }
    }
    return ParseVersionBlock(script, 0);
}

// Reads one level of BLOCK and VALUE statements up to its END and calls itself for nested blocks.
// Block names are not kept, so the texts of all blocks end up in one list, whatever language block
// they stand in.
bool RcParser::ParseVersionBlock(Script& script, int depth) {
    // The BEGIN has been read.
    if (depth > 8)
        return Fail(Peek().where, "version blocks are nested too deeply");
    for (;;) {
        const Token t = Next();
        if (t.kind == Token::End)
            return Fail(t.where, "version block without END");
        if (BlockEnd(t.text))
            return true;
        const std::string key = UpperCase(t.text);
        if (key == "BLOCK") {
            // The block's name is consumed only to reach the BEGIN behind it.
            const Token name = Next();
            const Token b = Next();
            if (!BlockStart(b.text))
                return Fail(b.where, "BLOCK without BEGIN");
            if (!ParseVersionBlock(script, depth + 1))
                return false;
            (void)name;
        } else if (key == "VALUE") {
            const Token k = Next();
            if (k.kind != Token::String)
                return Fail(k.where, "VALUE needs a quoted key");
            // This key holds pairs of numbers rather than a text and so has its own field. The
            // comparison respects letter case.
            if (k.text == "Translation") {
                long long lang = 0, cp = 0;
                if (!ExpectComma() || !ParseInt(lang))
                    return false;
                if (Peek().kind == Token::Punct && Peek().text == ",") {
                    Next();
                    if (!ParseInt(cp))
                        return false;
                }
                // The language goes into the low half and the code page into the high half: 0x409
                // and 1200 give 0x04B00409. Only the first pair that is not zero is kept; later
                // ones are read and dropped.
                if (script.version.translation == 0)
                    script.version.translation =
                        static_cast<std::uint32_t>((lang & 0xFFFF) | (cp << 16));
                while (Peek().kind == Token::Punct && Peek().text == ",") {
                    Next();
                    long long more = 0;
                    if (!ParseInt(more))
                        return false;
                }
                // Skips the text handling below, which would otherwise record the key with an
                // empty string.
                continue;
            }
            std::string value;
            // A value may be given in several pieces. The strings are joined without a gap, and
            // numbers between them are read but add nothing to the text.
            while (Peek().kind == Token::Punct && Peek().text == ",") {
                Next();
                if (Peek().kind == Token::String) {
                    while (Peek().kind == Token::String)
                        value += Next().text;
                } else {
                    long long n = 0;
                    if (!ParseInt(n))
                        return false;
                }
            }
            // Scripts often end the texts with an explicit "\0".
            while (!value.empty() && value.back() == '\0')
                value.pop_back();
            // The first text of a key wins. With two language blocks that both define
            // "ProductName", the one that comes first in the script is used. A vector with a
            // linear search keeps the keys in the order of the script.
            bool seen = false;
            for (const auto& kv : script.version.strings)
                seen = seen || kv.first == k.text;
            if (!seen)
                script.version.strings.emplace_back(k.text, value);
        } else {
            return Fail(t.where, "BLOCK or VALUE expected, not \"" + t.text + "\"");
        }
    }
}

// Loads the whole file that a BITMAP, ICON or CURSOR statement names. A file that cannot be found
// gives a warning and an entry in others; one that is found but cannot be opened stops the parse.
bool RcParser::ParseFileResource(const ResName& name, const std::string& type, Script& script) {
    SkipOptions();
    const Token f = Next();
    if (f.kind != Token::String)
        return Fail(f.where, type + " needs a quoted file name");
    // Scripts often write paths with backslashes. The copy gets forward slashes for the search,
    // while the warning below shows the name as the script has it.
    std::string path = f.text;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // The search is given the directory of the file that contains the statement, which may be an
    // included one and not the main script. An empty result means not found.
    std::string found = FindInclude(path, DirectoryOf(f.where), false);
    if (found.empty()) {
        // Not fatal: the resource is missing at run time, where its users have a fallback.
        std::fprintf(stderr, "%s: warning: cannot find %s file \"%s\"; the resource is left out\n",
                     f.where.c_str(), type.c_str(), f.text.c_str());
        script.others.push_back(
            OtherResource{type, name.name.empty() ? std::to_string(name.id) : name.name, f.where});
        return true;
    }
    // Binary mode keeps the bytes as they are; in text mode some platforms would change line ends
    // and damage the picture.
    std::ifstream in(found, std::ios::binary);
    if (!in)
        return Fail(f.where, "cannot read " + type + " file \"" + found + "\"");
    FileResource r;
    r.name = name;
    r.type = type;
    r.path = found;
    r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Listed as a dependency so that a change of the picture, and not just of the script, can be
    // noticed. A file that was not found is not listed.
    script.dependencies.push_back(found);
    script.files.push_back(std::move(r));
    return true;
}

} // namespace kelorc
