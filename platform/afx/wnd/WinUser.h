// The window-side Win32 types and numbers that Kelo's user-interface code is written in: handles,
// rectangles, messages and their numbers, styles, notification records and the owner-draw records.
// The handles are opaque; the window layer maps them onto its own objects.
#pragma once

#include "platform/afx/AfxDefs.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

// Gives portable code the vocabulary of Win32 windows without any behaviour: there are only types,
// constants and packing macros here. Each handle family points to its own incomplete struct, so
// the compiler rejects a window where a menu or a device context is wanted. Messages carry their
// data in wParam and lParam, either packed by the macros or as a pointer to one of the records
// further down. Many constants share a number and differ only by the field, message or window they
// are used with, so a value means nothing without that context.
struct HWND__;
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HDC__;
using HDC = HDC__*;
// Pens, brushes, fonts, bitmaps, regions and palettes are all this one type. The compiler
// therefore can't catch a pen passed as a brush, and two overloads that differ only in these kinds
// would be the same function.
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HACCEL__;
using HACCEL = HACCEL__*;
struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;
struct HTREEITEM__;
using HTREEITEM = HTREEITEM__*;
using HGLOBAL = HANDLE;
using HDROP = HANDLE;
using COLORREF = DWORD;
using LPINT = int*;
using ATOM = WORD;

// A plain aggregate like the other records here: a local one declared without braces holds
// indeterminate values, so write POINT pt{} when not every member is set at once.
struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;
struct SIZE {
    LONG cx;
    LONG cy;
};
using LPSIZE = SIZE*;
// By Win32 convention the right and bottom edges lie just outside the area, so the width is right
// - left with no 1 added: {10, 20, 110, 50} is 100 wide and 30 high.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// What wParam and lParam hold depends wholly on message; read them only after the message number
// has been checked.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// Red goes into the lowest byte, the reverse of the usual web notation: RGB(255, 128, 0) is
// 0x000080FF. Each argument is cut to a byte first, so 256 becomes 0 instead of spilling into the
// next colour.
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (static_cast<BYTE>(rgb))
// The cut to WORD drops blue before the shift: 0x000080FF becomes 0x80FF, then 0x80, which is 128.
#define GetGValue(rgb) (static_cast<BYTE>((static_cast<WORD>(rgb)) >> 8))
// The cast drops whatever stands above blue, so a colour with bits set in its top byte still gives
// the plain blue value.
#define GetBValue(rgb) (static_cast<BYTE>((rgb) >> 16))

// Carries a number where a string pointer is expected. The result must not be dereferenced, and
// only 16 bits survive: 65537 comes out as 1.
#define MAKEINTRESOURCE(i)                                                                         \
    (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
// Test a resource name with this before reading it as text. A null pointer passes as well, because
// 0 >> 16 is 0, so null needs its own check where it matters.
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
// The step through DWORD keeps the packed value unsigned while it is widened. Without it, a high
// half of 0x8000 or more could fill the upper part of a 64-bit parameter with ones.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// The step through short restores the sign: a low word of 0xFFF6 gives -10, not 65526. Negative
// positions are normal, for example during mouse capture or on a screen left of the main one.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

// clang-format off
// Window messages.
#define WM_NULL              0x0000
#define WM_CREATE            0x0001
#define WM_DESTROY           0x0002
#define WM_MOVE              0x0003
#define WM_SIZE              0x0005
#define WM_ACTIVATE          0x0006
#define WM_SETFOCUS          0x0007
#define WM_KILLFOCUS         0x0008
#define WM_ENABLE            0x000A
#define WM_SETREDRAW         0x000B
#define WM_SETTEXT           0x000C
#define WM_GETTEXT           0x000D
#define WM_GETTEXTLENGTH     0x000E
#define WM_PAINT             0x000F
#define WM_CLOSE             0x0010
#define WM_QUIT              0x0012
#define WM_ERASEBKGND        0x0014
#define WM_SYSCOLORCHANGE    0x0015
#define WM_SHOWWINDOW        0x0018
#define WM_SETCURSOR         0x0020
// For the owner-draw messages lParam points to the matching record below: DRAWITEMSTRUCT,
// MEASUREITEMSTRUCT, DELETEITEMSTRUCT or COMPAREITEMSTRUCT.
#define WM_DRAWITEM          0x002B
#define WM_MEASUREITEM       0x002C
#define WM_DELETEITEM        0x002D
#define WM_COMPAREITEM       0x0039
#define WM_SETFONT           0x0030
#define WM_GETFONT           0x0031
// lParam points to an NMHDR. Its code tells which larger record, if any, the header is the start
// of.
#define WM_NOTIFY            0x004E
#define WM_HELP              0x0053
#define WM_CONTEXTMENU       0x007B
#define WM_NCHITTEST         0x0084
#define WM_KEYDOWN           0x0100
#define WM_KEYUP             0x0101
#define WM_CHAR              0x0102
#define WM_SYSKEYDOWN        0x0104
#define WM_INITDIALOG        0x0110
#define WM_COMMAND           0x0111
#define WM_SYSCOMMAND        0x0112
#define WM_TIMER             0x0113
#define WM_HSCROLL           0x0114
#define WM_VSCROLL           0x0115
#define WM_INITMENUPOPUP     0x0117
#define WM_CTLCOLORSTATIC    0x0138
#define WM_MOUSEMOVE         0x0200
#define WM_CAPTURECHANGED    0x0215
#define WM_LBUTTONDOWN       0x0201
#define WM_LBUTTONUP         0x0202
#define WM_LBUTTONDBLCLK     0x0203
#define WM_RBUTTONDOWN       0x0204
#define WM_RBUTTONUP         0x0205
#define WM_RBUTTONDBLCLK     0x0206
#define WM_MBUTTONDOWN       0x0207
#define WM_MBUTTONUP         0x0208
#define WM_MOUSEWHEEL        0x020A
#define WM_MDIACTIVATE       0x0222
#define WM_MDITILE           0x0226
#define WM_MDICASCADE        0x0227
#define WM_DROPFILES         0x0233
#define WM_CUT               0x0300
#define WM_COPY              0x0301
#define WM_PASTE             0x0302
#define WM_CLEAR             0x0303
#define WM_DEVICECHANGE      0x0219
// Numbers from here up belong to the window class that receives them. The PSM_ and PBM_ messages
// below are built on this base, so send them only to a property sheet or a progress bar.
#define WM_USER              0x0400
#define WM_APP               0x8000
// The class library's private messages.
#define WM_IDLEUPDATECMDUI   0x0363
#define WM_COMMANDHELP       0x0365
#define WM_HELPHITTEST       0x0366
#define WM_EXITHELPMODE      0x0367
#define WM_KICKIDLE          0x036A

// Mouse key state in wParam.
#define MK_LBUTTON  0x0001
#define MK_RBUTTON  0x0002
#define MK_SHIFT    0x0004
#define MK_CONTROL  0x0008
#define MK_MBUTTON  0x0010

// WM_SIZE types.
#define SIZE_RESTORED   0
#define SIZE_MINIMIZED  1
#define SIZE_MAXIMIZED  2

// Virtual keys.
#define VK_BACK     0x08
#define VK_TAB      0x09
#define VK_RETURN   0x0D
#define VK_SHIFT    0x10
#define VK_CONTROL  0x11
#define VK_MENU     0x12
#define VK_ESCAPE   0x1B
#define VK_SPACE    0x20
#define VK_PRIOR    0x21
#define VK_NEXT     0x22
#define VK_END      0x23
#define VK_HOME     0x24
#define VK_LEFT     0x25
#define VK_UP       0x26
#define VK_RIGHT    0x27
#define VK_DOWN     0x28
#define VK_INSERT   0x2D
#define VK_DELETE   0x2E
#define VK_ADD      0x6B
#define VK_SUBTRACT 0x6D
#define VK_F1       0x70
#define VK_F2       0x71
#define VK_F5       0x74

// Scroll codes.
#define SB_LINEUP        0
#define SB_LINELEFT      0
#define SB_LINEDOWN      1
#define SB_LINERIGHT     1
#define SB_PAGEUP        2
#define SB_PAGELEFT      2
#define SB_PAGEDOWN      3
#define SB_PAGERIGHT     3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK    5
#define SB_TOP           6
#define SB_LEFT          6
#define SB_BOTTOM        7
#define SB_RIGHT         7
#define SB_ENDSCROLL     8
// These three pick a scroll bar and are not scroll codes, though the numbers overlap.
#define SB_HORZ          0
#define SB_VERT          1
#define SB_CTL           2

// Window styles.
#define WS_OVERLAPPED       0x00000000
// The top bit: a popup's style turns negative once it is stored in a signed LONG, as in
// CREATESTRUCT. Test the bit and don't compare styles by size.
#define WS_POPUP            0x80000000
#define WS_CHILD            0x40000000
#define WS_MINIMIZE         0x20000000
#define WS_VISIBLE          0x10000000
#define WS_DISABLED         0x08000000
#define WS_CLIPSIBLINGS     0x04000000
#define WS_CLIPCHILDREN     0x02000000
#define WS_MAXIMIZE         0x01000000
// This is WS_BORDER and WS_DLGFRAME together. A window with only a border gives a nonzero style &
// WS_CAPTION, so a test for a caption must compare the masked value with WS_CAPTION.
#define WS_CAPTION          0x00C00000
#define WS_BORDER           0x00800000
#define WS_DLGFRAME         0x00400000
#define WS_VSCROLL          0x00200000
#define WS_HSCROLL          0x00100000
#define WS_SYSMENU          0x00080000
#define WS_THICKFRAME       0x00040000
// The same bit as WS_MINIMIZEBOX, just as WS_TABSTOP is the same as WS_MAXIMIZEBOX. In a dialog's
// control it means grouping, in a framed window the title bar's button.
#define WS_GROUP            0x00020000
#define WS_TABSTOP          0x00010000
#define WS_MINIMIZEBOX      0x00020000
#define WS_MAXIMIZEBOX      0x00010000
// Comes to 0x00CF0000. Given to a child control, its two lowest bits would read as WS_GROUP and
// WS_TABSTOP.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW      (WS_POPUP | WS_BORDER | WS_SYSMENU)
// Extended styles live in a word of their own and reuse the numbers of plain styles:
// WS_EX_STATICEDGE equals WS_GROUP. Never merge the two words.
#define WS_EX_DLGMODALFRAME 0x00000001
#define WS_EX_TOPMOST       0x00000008
#define WS_EX_ACCEPTFILES   0x00000010
#define WS_EX_TRANSPARENT   0x00000020
#define WS_EX_CONTEXTHELP   0x00000400
#define WS_EX_CLIENTEDGE    0x00000200
#define WS_EX_STATICEDGE    0x00020000

// Dialog styles.
#define DS_SETFONT      0x40
#define DS_MODALFRAME   0x80
#define DS_CENTER       0x0800
#define DS_CONTEXTHELP  0x2000

// Static styles.
#define SS_LEFT         0x00000000
#define SS_CENTER       0x00000001
#define SS_RIGHT        0x00000002
#define SS_ICON         0x00000003
#define SS_BLACKRECT    0x00000004
#define SS_GRAYRECT     0x00000005
#define SS_WHITERECT    0x00000006
#define SS_BLACKFRAME   0x00000007
#define SS_SIMPLE       0x0000000B
#define SS_LEFTNOWORDWRAP 0x0000000C
#define SS_OWNERDRAW    0x0000000D
#define SS_BITMAP       0x0000000E
#define SS_ETCHEDHORZ   0x00000010
#define SS_NOPREFIX     0x00000080
#define SS_NOTIFY       0x00000100
#define SS_CENTERIMAGE  0x00000200
#define SS_SUNKEN       0x00001000

// Button styles and states.
#define BS_PUSHBUTTON       0x00000000
#define BS_DEFPUSHBUTTON    0x00000001
#define BS_CHECKBOX         0x00000002
#define BS_AUTOCHECKBOX     0x00000003
#define BS_RADIOBUTTON      0x00000004
#define BS_3STATE           0x00000005
#define BS_AUTO3STATE       0x00000006
#define BS_GROUPBOX         0x00000007
#define BS_AUTORADIOBUTTON  0x00000009
#define BS_OWNERDRAW        0x0000000B
// Needed before any test of the button's kind. A style of 0x50010003 masks to 3, BS_AUTOCHECKBOX.
// Testing the BS_CHECKBOX bit instead would also accept a group box, because 7 contains 2.
#define BS_TYPEMASK         0x0000000F
#define BS_LEFTTEXT         0x00000020
#define BST_UNCHECKED       0x0000
#define BST_CHECKED         0x0001
// Nonzero like BST_CHECKED, so a check state used as a plain truth value takes the third state for
// checked. Compare with BST_CHECKED.
#define BST_INDETERMINATE   0x0002

// Edit styles.
#define ES_LEFT         0x0000
#define ES_CENTER       0x0001
#define ES_RIGHT        0x0002
#define ES_MULTILINE    0x0004
#define ES_UPPERCASE    0x0008
#define ES_PASSWORD     0x0020
#define ES_AUTOVSCROLL  0x0040
#define ES_AUTOHSCROLL  0x0080
#define ES_READONLY     0x0800
#define ES_WANTRETURN   0x1000
#define ES_NUMBER       0x2000

// List-box styles.
#define LBS_NOTIFY            0x0001
#define LBS_SORT              0x0002
#define LBS_NOREDRAW          0x0004
#define LBS_MULTIPLESEL       0x0008
#define LBS_OWNERDRAWFIXED    0x0010
#define LBS_OWNERDRAWVARIABLE 0x0020
// Matters for owner-drawn lists: without it the list keeps the value given to LB_ADDSTRING as item
// data, not as a copy of the text.
#define LBS_HASSTRINGS        0x0040
#define LBS_USETABSTOPS       0x0080
#define LBS_NOINTEGRALHEIGHT  0x0100
#define LBS_EXTENDEDSEL       0x0800
#define LBS_DISABLENOSCROLL   0x1000
#define LBS_NOSEL             0x4000
// Mixes list-box bits with window bits and comes to 0x00A00003. It includes LBS_SORT, so an added
// string may land anywhere; use the index that LB_ADDSTRING returns.
#define LBS_STANDARD          (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

// Combo-box styles.
#define CBS_SIMPLE            0x0001
#define CBS_DROPDOWN          0x0002
// Equals CBS_SIMPLE | CBS_DROPDOWN, so the kind has to be compared as a whole: (style & 3) ==
// CBS_DROPDOWNLIST.
#define CBS_DROPDOWNLIST      0x0003
#define CBS_OWNERDRAWFIXED    0x0010
#define CBS_OWNERDRAWVARIABLE 0x0020
#define CBS_AUTOHSCROLL       0x0040
#define CBS_SORT              0x0100
#define CBS_HASSTRINGS        0x0200

// Window commands and control notifications.
#define BN_CLICKED        0
#define BN_DOUBLECLICKED  5
#define BN_SETFOCUS       6
#define BN_KILLFOCUS      7
#define EN_SETFOCUS       0x0100
#define EN_KILLFOCUS      0x0200
#define EN_CHANGE         0x0300
#define EN_UPDATE         0x0400
#define EN_MAXTEXT        0x0501
// Negative, while HIWORD yields an unsigned 65534 for it. Cast the word to short before comparing.
#define LBN_ERRSPACE      (-2)
#define LBN_SELCHANGE     1
#define LBN_DBLCLK        2
#define LBN_SELCANCEL     3
#define LBN_SETFOCUS      4
#define LBN_KILLFOCUS     5
#define CBN_SELCHANGE     1
#define CBN_DBLCLK        2
#define CBN_SETFOCUS      3
#define CBN_KILLFOCUS     4
#define CBN_EDITCHANGE    5
#define CBN_EDITUPDATE    6
#define CBN_DROPDOWN      7
#define CBN_CLOSEUP       8
#define CBN_SELENDOK      9
#define CBN_SELENDCANCEL  10
#define STN_CLICKED       0
#define STN_DBLCLK        1

// Button messages.
#define BM_GETCHECK   0x00F0
#define BM_SETCHECK   0x00F1
#define BM_GETSTATE   0x00F2
#define BM_SETSTATE   0x00F3
#define BM_SETSTYLE   0x00F4
#define BM_CLICK      0x00F5

// Edit messages.
#define EM_GETSEL         0x00B0
#define EM_SETSEL         0x00B1
#define EM_GETMODIFY      0x00B8
#define EM_SETMODIFY      0x00B9
#define EM_GETLINECOUNT   0x00BA
#define EM_REPLACESEL     0x00C2
#define EM_LIMITTEXT      0x00C5
// Another name for the same number; a switch may list only one of them.
#define EM_SETLIMITTEXT   EM_LIMITTEXT
#define EM_SETREADONLY    0x00CF

// List-box messages.
#define LB_ADDSTRING        0x0180
#define LB_INSERTSTRING     0x0181
#define LB_DELETESTRING     0x0182
#define LB_RESETCONTENT     0x0184
#define LB_SETSEL           0x0185
#define LB_SETCURSEL        0x0186
#define LB_GETSEL           0x0187
#define LB_GETCURSEL        0x0188
#define LB_GETTEXT          0x0189
#define LB_GETTEXTLEN       0x018A
#define LB_GETCOUNT         0x018B
#define LB_SELECTSTRING     0x018C
#define LB_GETTOPINDEX      0x018E
#define LB_FINDSTRING       0x018F
#define LB_GETSELCOUNT      0x0190
#define LB_GETSELITEMS      0x0191
#define LB_SETTOPINDEX      0x0197
#define LB_GETITEMRECT      0x0198
#define LB_GETITEMDATA      0x0199
#define LB_SETITEMDATA      0x019A
#define LB_SETCARETINDEX    0x019E
#define LB_GETCARETINDEX    0x019F
#define LB_SETITEMHEIGHT    0x01A0
#define LB_GETITEMHEIGHT    0x01A1
#define LB_FINDSTRINGEXACT  0x01A2
// Check for it before using a result as an index; LB_GETCURSEL gives it when nothing is selected.
// With LB_GETITEMDATA, an item whose stored value is -1 looks just like a failure.
#define LB_ERR              (-1)
#define LB_ERRSPACE         (-2)

// Combo-box messages.
#define CB_GETEDITSEL       0x0140
#define CB_LIMITTEXT        0x0141
#define CB_SETEDITSEL       0x0142
#define CB_ADDSTRING        0x0143
#define CB_DELETESTRING     0x0144
#define CB_GETCOUNT         0x0146
#define CB_GETCURSEL        0x0147
#define CB_GETLBTEXT        0x0148
#define CB_GETLBTEXTLEN     0x0149
#define CB_INSERTSTRING     0x014A
#define CB_RESETCONTENT     0x014B
#define CB_FINDSTRING       0x014C
#define CB_SELECTSTRING     0x014D
#define CB_SETCURSEL        0x014E
#define CB_SHOWDROPDOWN     0x014F
#define CB_GETITEMDATA      0x0150
#define CB_SETITEMDATA      0x0151
#define CB_SETITEMHEIGHT    0x0153
#define CB_GETITEMHEIGHT    0x0154
#define CB_FINDSTRINGEXACT  0x0158
#define CB_GETDROPPEDSTATE  0x0157
#define CB_ERR              (-1)
#define CB_ERRSPACE         (-2)

// Property-sheet messages and notifications.
#define PSM_SETCURSEL       (WM_USER + 101)
#define PSM_REMOVEPAGE      (WM_USER + 102)
#define PSM_ADDPAGE         (WM_USER + 103)
#define PSM_CHANGED         (WM_USER + 104)
#define PSM_PRESSBUTTON     (WM_USER + 113)
#define PSM_UNCHANGED       (WM_USER + 109)
#define PSM_APPLY           (WM_USER + 110)
#define PSM_GETTABCONTROL   (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
// Notification codes count down from a base in unsigned arithmetic and wrap: PSN_APPLY is
// 4294967094. NMHDR::code is a UINT too, so the comparison holds without a cast.
#define PSN_FIRST           (0U - 200U)
#define PSN_SETACTIVE       (PSN_FIRST - 0)
#define PSN_KILLACTIVE      (PSN_FIRST - 1)
#define PSN_APPLY           (PSN_FIRST - 2)
#define PSN_RESET           (PSN_FIRST - 3)
#define PSBTN_OK            1
#define PSBTN_CANCEL        2
#define PSBTN_APPLYNOW      3
// The command id of the Apply button. PSM_PRESSBUTTON takes PSBTN_APPLYNOW instead; the two
// numbers are not interchangeable.
#define ID_APPLY_NOW        0x3021

// Tab-control messages.
#define TCM_FIRST           0x1300
#define TCM_GETITEMCOUNT    (TCM_FIRST + 4)
#define TCM_GETCURSEL       (TCM_FIRST + 11)
#define TCM_SETCURSEL       (TCM_FIRST + 12)
#define TCM_HITTEST         (TCM_FIRST + 13)
#define TCHT_NOWHERE        0x0001
#define TCHT_ONITEMICON     0x0002
#define TCHT_ONITEMLABEL    0x0004
// Either bit counts as a hit on the tab, so test flags & TCHT_ONITEM. A hit on the label alone is
// 4, which is not equal to this 6.
#define TCHT_ONITEM         (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

// Progress-bar messages.
#define PBM_SETRANGE        (WM_USER + 1)
#define PBM_SETPOS          (WM_USER + 2)
#define PBM_DELTAPOS        (WM_USER + 3)
#define PBM_SETSTEP         (WM_USER + 4)
#define PBM_STEPIT          (WM_USER + 5)

// Common notification codes.
#define NM_FIRST            (0U - 0U)
#define NM_CLICK            (NM_FIRST - 2)
#define NM_DBLCLK           (NM_FIRST - 3)
#define NM_RETURN           (NM_FIRST - 4)
#define NM_RCLICK           (NM_FIRST - 5)
#define NM_RDBLCLK          (NM_FIRST - 6)
#define NM_SETFOCUS         (NM_FIRST - 7)
#define NM_KILLFOCUS        (NM_FIRST - 8)
#define LVN_FIRST           (0U - 100U)
#define LVN_ITEMCHANGING    (LVN_FIRST - 0)
#define LVN_ITEMCHANGED     (LVN_FIRST - 1)
#define LVN_INSERTITEM      (LVN_FIRST - 2)
#define LVN_DELETEITEM      (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS  (LVN_FIRST - 4)
#define LVN_COLUMNCLICK     (LVN_FIRST - 8)
#define LVN_BEGINDRAG       (LVN_FIRST - 9)
// Worked out, 0 - 100 - 55 wraps to 4294967141. A signed variable would show it as -155.
#define LVN_KEYDOWN         (LVN_FIRST - 55)
#define TVN_FIRST           (0U - 400U)
#define TVN_SELCHANGING     (TVN_FIRST - 1)
#define TVN_SELCHANGED      (TVN_FIRST - 2)
#define TVN_ITEMEXPANDING   (TVN_FIRST - 5)
#define TVN_ITEMEXPANDED    (TVN_FIRST - 6)
#define TVN_BEGINDRAG       (TVN_FIRST - 7)
#define TVN_DELETEITEM      (TVN_FIRST - 9)
#define TVN_KEYDOWN         (TVN_FIRST - 12)
#define TCN_FIRST           (0U - 550U)
#define TCN_SELCHANGE       (TCN_FIRST - 1)
#define TCN_SELCHANGING     (TCN_FIRST - 2)

// Show commands.
#define SW_HIDE             0
// Show commands are plain numbers, not bits, and some have two names: 1 is also SW_NORMAL and 3 is
// both SW_SHOWMAXIMIZED and SW_MAXIMIZE.
#define SW_SHOWNORMAL       1
#define SW_NORMAL           1
#define SW_SHOWMINIMIZED    2
#define SW_SHOWMAXIMIZED    3
#define SW_MAXIMIZE         3
#define SW_SHOWNOACTIVATE   4
#define SW_SHOW             5
#define SW_MINIMIZE         6
#define SW_SHOWNA           8
#define SW_RESTORE          9
#define SW_SHOWDEFAULT      10

// SetWindowPos flags.
#define SWP_NOSIZE          0x0001
#define SWP_NOMOVE          0x0002
#define SWP_NOZORDER        0x0004
#define SWP_NOREDRAW        0x0008
#define SWP_NOACTIVATE      0x0010
#define SWP_SHOWWINDOW      0x0040
#define SWP_HIDEWINDOW      0x0080

// GetWindowLong indexes.
#define GWL_STYLE           (-16)
#define GWL_EXSTYLE         (-20)
#define GWL_ID              (-12)
#define GWL_USERDATA        (-21)

// GetNextWindow / GetWindow.
#define GW_HWNDFIRST        0
#define GW_HWNDLAST         1
#define GW_HWNDNEXT         2
#define GW_HWNDPREV         3
#define GW_OWNER            4
#define GW_CHILD            5

// Standard control ids and dialog answers.
#define IDOK        1
#define IDCANCEL    2
#define IDABORT     3
#define IDRETRY     4
#define IDIGNORE    5
#define IDYES       6
#define IDNO        7
#define IDCLOSE     8
#define IDHELP      9
// Shared by labels that nobody addresses, so it can't be used to find a control. Once stored in a
// WORD it reads as 65535.
#define IDC_STATIC  (-1)

// Message-box styles.
#define MB_OK                0x00000000
#define MB_OKCANCEL          0x00000001
#define MB_ABORTRETRYIGNORE  0x00000002
#define MB_YESNOCANCEL       0x00000003
#define MB_YESNO             0x00000004
#define MB_RETRYCANCEL       0x00000005
#define MB_TYPEMASK          0x0000000F
#define MB_ICONHAND          0x00000010
#define MB_ICONERROR         MB_ICONHAND
#define MB_ICONSTOP          MB_ICONHAND
#define MB_ICONQUESTION      0x00000020
#define MB_ICONEXCLAMATION   0x00000030
#define MB_ICONWARNING       MB_ICONEXCLAMATION
#define MB_ICONASTERISK      0x00000040
#define MB_ICONINFORMATION   MB_ICONASTERISK
// A message-box style is made of fields, each with its own mask. MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 is 0x124: the type mask gives 4, this one 0x20 and MB_DEFMASK 0x100. Mask first,
// because MB_ICONEXCLAMATION contains the bits of both the hand and the question mark.
#define MB_ICONMASK          0x000000F0
#define MB_DEFBUTTON1        0x00000000
#define MB_DEFBUTTON2        0x00000100
#define MB_DEFBUTTON3        0x00000200
#define MB_DEFMASK           0x00000F00
#define MB_APPLMODAL         0x00000000
#define MB_SYSTEMMODAL       0x00001000
#define MB_TASKMODAL         0x00002000
#define MB_SETFOREGROUND     0x00010000

// Help commands.
#define HELP_CONTEXT         0x0001
#define HELP_QUIT            0x0002
// Has the same number as HELP_CONTENTS. WinHelp has no case for it, nor for HELP_FINDER,
// HELP_HELPONHELP or HELP_SETINDEX; they all end in its default branch, which shows the contents.
#define HELP_INDEX           0x0003
#define HELP_CONTENTS        0x0003
#define HELP_HELPONHELP      0x0004
#define HELP_SETINDEX        0x0005
#define HELP_CONTEXTPOPUP    0x0008
#define HELP_FINDER          0x000b
// With this and HELP_CONTEXTMENU, WinHelp reads dwData as a pointer to pairs of DWORDs that end
// with a 0. A plain topic number must go with HELP_CONTEXT instead.
#define HELP_WM_HELP         0x000c
#define HELP_CONTEXTMENU     0x000a
// Here dwData is the address of the keyword's text; with 0 WinHelp starts no search.
#define HELP_KEY             0x0101
#define HELP_PARTIALKEY      0x0105
#define HELPINFO_WINDOW      0x0001
#define HELPINFO_MENUITEM    0x0002

// Menus.
#define MF_INSERT           0x00000000
#define MF_CHANGE           0x00000080
#define MF_APPEND           0x00000100
#define MF_DELETE           0x00000200
#define MF_REMOVE           0x00001000
#define MF_BYCOMMAND        0x00000000
#define MF_BYPOSITION       0x00000400
#define MF_SEPARATOR        0x00000800
#define MF_ENABLED          0x00000000
#define MF_GRAYED           0x00000001
#define MF_DISABLED         0x00000002
#define MF_UNCHECKED        0x00000000
#define MF_CHECKED          0x00000008
#define MF_STRING           0x00000000
#define MF_POPUP            0x00000010
// Shares its bit with MF_REMOVE; one describes an item, the other names an operation.
#define MF_DEFAULT          0x00001000
#define TPM_LEFTBUTTON      0x0000
#define TPM_RIGHTBUTTON     0x0002
#define TPM_LEFTALIGN       0x0000
#define TPM_CENTERALIGN     0x0004
#define TPM_RIGHTALIGN      0x0008
#define TPM_TOPALIGN        0x0000
#define TPM_VCENTERALIGN    0x0010
#define TPM_BOTTOMALIGN     0x0020
#define TPM_NONOTIFY        0x0080
// Changes what tracking a menu returns: the chosen command's id, or 0 when nothing was chosen, in
// place of a success flag.
#define TPM_RETURNCMD       0x0100

// System colours.
#define COLOR_SCROLLBAR         0
#define COLOR_BACKGROUND        1
#define COLOR_ACTIVECAPTION     2
#define COLOR_INACTIVECAPTION   3
#define COLOR_MENU              4
#define COLOR_WINDOW            5
#define COLOR_WINDOWFRAME       6
#define COLOR_MENUTEXT          7
#define COLOR_WINDOWTEXT        8
#define COLOR_CAPTIONTEXT       9
#define COLOR_ACTIVEBORDER      10
#define COLOR_INACTIVEBORDER    11
#define COLOR_APPWORKSPACE      12
#define COLOR_HIGHLIGHT         13
#define COLOR_HIGHLIGHTTEXT     14
#define COLOR_BTNFACE           15
#define COLOR_BTNSHADOW         16
#define COLOR_GRAYTEXT          17
#define COLOR_BTNTEXT           18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT      20
#define COLOR_3DDKSHADOW        21
#define COLOR_3DLIGHT           22
#define COLOR_INFOTEXT          23
#define COLOR_INFOBK            24
#define COLOR_3DFACE            COLOR_BTNFACE
#define COLOR_3DSHADOW          COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT       COLOR_BTNHIGHLIGHT

// System metrics.
#define SM_CXSCREEN     0
#define SM_CYSCREEN     1
#define SM_CXVSCROLL    2
#define SM_CYHSCROLL    3
#define SM_CYCAPTION    4
#define SM_CXBORDER     5
#define SM_CYBORDER     6
#define SM_CXICON       11
#define SM_CYICON       12
#define SM_CXCURSOR     13
#define SM_CYCURSOR     14
#define SM_CXEDGE       45
#define SM_CYEDGE       46
#define SM_CXSMICON     49
#define SM_CYSMICON     50

// Owner-draw.
#define ODT_MENU        1
#define ODT_LISTBOX     2
#define ODT_COMBOBOX    3
#define ODT_BUTTON      4
#define ODT_STATIC      5
// ODA_ bits say why the drawing was asked for, ODS_ bits what state the item is in. The numbers
// overlap, so test itemAction with the first set and itemState with the second.
#define ODA_DRAWENTIRE  0x0001
#define ODA_SELECT      0x0002
#define ODA_FOCUS       0x0004
#define ODS_SELECTED    0x0001
#define ODS_GRAYED      0x0002
#define ODS_DISABLED    0x0004
#define ODS_CHECKED     0x0008
#define ODS_FOCUS       0x0010
#define ODS_DEFAULT     0x0020
#define ODS_COMBOBOXEDIT 0x1000

// Hit tests.
#define HTERROR       (-2)
// Negative hit codes need a signed variable; in an unsigned one a test such as code < 0 never
// holds.
#define HTTRANSPARENT (-1)
#define HTNOWHERE     0
#define HTCLIENT      1
#define HTCAPTION     2

// Stock cursors and icons (small integer resource names).
#define IDC_ARROW       MAKEINTRESOURCE(32512)
#define IDC_IBEAM       MAKEINTRESOURCE(32513)
#define IDC_WAIT        MAKEINTRESOURCE(32514)
#define IDC_CROSS       MAKEINTRESOURCE(32515)
#define IDC_SIZEALL     MAKEINTRESOURCE(32646)
#define IDC_SIZENS      MAKEINTRESOURCE(32645)
#define IDC_SIZEWE      MAKEINTRESOURCE(32644)
#define IDC_NO          MAKEINTRESOURCE(32648)
#define IDC_HAND        MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND        MAKEINTRESOURCE(32513)
#define IDI_QUESTION    MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK    MAKEINTRESOURCE(32516)

// Clipboard formats.
#define CF_TEXT         1
#define CF_BITMAP       2
#define CF_DIB          8
#define CF_UNICODETEXT  13
#define CF_HDROP        15

// DrawText formats.
#define DT_TOP              0x00000000
#define DT_LEFT             0x00000000
#define DT_CENTER           0x00000001
#define DT_RIGHT            0x00000002
#define DT_VCENTER          0x00000004
#define DT_BOTTOM           0x00000008
#define DT_WORDBREAK        0x00000010
#define DT_SINGLELINE       0x00000020
#define DT_EXPANDTABS       0x00000040
#define DT_TABSTOP          0x00000080
#define DT_NOCLIP           0x00000100
#define DT_EXTERNALLEADING  0x00000200
// Measures instead of drawing: the rectangle passed in is changed to fit the text, so hand over a
// copy if the original is still needed.
#define DT_CALCRECT         0x00000400
#define DT_NOPREFIX         0x00000800
#define DT_PATH_ELLIPSIS    0x00004000
#define DT_END_ELLIPSIS     0x00008000

// ExtTextOut options and text alignment.
#define ETO_OPAQUE          0x0002
#define ETO_CLIPPED         0x0004
#define TA_NOUPDATECP       0
#define TA_UPDATECP         1
#define TA_LEFT             0
#define TA_RIGHT            2
// Contains the bit of TA_RIGHT, as TA_BASELINE contains that of TA_BOTTOM. Mask the horizontal
// field with 6 or the vertical one with 24 and then compare.
#define TA_CENTER           6
#define TA_TOP              0
#define TA_BOTTOM           8
#define TA_BASELINE         24

// Background modes, pen and brush styles, raster operations.
#define TRANSPARENT         1
#define OPAQUE              2
#define PS_SOLID            0
#define PS_DASH             1
#define PS_DOT              2
#define PS_DASHDOT          3
#define PS_NULL             5
#define PS_INSIDEFRAME      6
// Brush styles share the BS_ prefix with the button styles but have nothing to do with them:
// BS_SOLID is 0 like BS_PUSHBUTTON, and BS_NULL is 1 like BS_DEFPUSHBUTTON.
#define BS_SOLID            0
#define BS_NULL             1
#define BS_HOLLOW           BS_NULL
#define HS_HORIZONTAL       0
#define HS_VERTICAL         1
#define HS_FDIAGONAL        2
#define HS_BDIAGONAL        3
#define HS_CROSS            4
#define HS_DIAGCROSS        5
#define R2_COPYPEN          13
#define R2_NOT              6
// Drawing the same line twice in this mode restores the pixels, since a ^ b ^ b is a. That suits
// drag outlines, provided the second pass uses the same pen and position.
#define R2_XORPEN           7
#define SRCCOPY             0x00CC0020UL
#define SRCPAINT            0x00EE0086UL
#define SRCAND              0x008800C6UL
#define SRCINVERT           0x00660046UL
#define NOTSRCCOPY          0x00330008UL
#define MERGEPAINT          0x00BB0226UL
#define PATCOPY             0x00F00021UL
#define PATINVERT           0x005A0049UL
#define DSTINVERT           0x00550009UL
#define BLACKNESS           0x00000042UL
#define WHITENESS           0x00FF0062UL
#define DSPDxax             0x00E20746UL

// Stock objects.
#define WHITE_BRUSH         0
#define LTGRAY_BRUSH        1
#define GRAY_BRUSH          2
#define DKGRAY_BRUSH        3
#define BLACK_BRUSH         4
#define NULL_BRUSH          5
#define HOLLOW_BRUSH        NULL_BRUSH
#define WHITE_PEN           6
#define BLACK_PEN           7
#define NULL_PEN            8
#define ANSI_FIXED_FONT     11
#define ANSI_VAR_FONT       12
#define SYSTEM_FONT         13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_GUI_FONT    17

// Font weights and character sets.
#define FW_DONTCARE     0
#define FW_THIN         100
#define FW_LIGHT        300
#define FW_NORMAL       400
#define FW_MEDIUM       500
#define FW_SEMIBOLD     600
#define FW_BOLD         700
#define FW_HEAVY        900
#define ANSI_CHARSET    0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET  2
#define OEM_CHARSET     255
#define OUT_DEFAULT_PRECIS  0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY     0
#define DEFAULT_PITCH       0
#define FIXED_PITCH         1
#define VARIABLE_PITCH      2
// The family sits in the high four bits of lfPitchAndFamily and the pitch in the lowest two:
// FF_SWISS | VARIABLE_PITCH is 0x22. FF_MODERN contains both FF_ROMAN and FF_SWISS, so mask with
// 0xF0 before comparing.
#define FF_DONTCARE         0x00
#define FF_ROMAN            0x10
#define FF_SWISS            0x20
#define FF_MODERN           0x30
#define LOGPIXELSX          88
#define LOGPIXELSY          90
#define HORZRES             8
#define VERTRES             10

// Region combination.
#define RGN_AND     1
#define RGN_OR      2
#define RGN_XOR     3
#define RGN_DIFF    4
#define RGN_COPY    5
// From here on these are results, not combine modes, although the numbers repeat. An empty region
// is 1 and so a success; only RGN_ERROR, 0, is a failure.
#define NULLREGION      1
#define SIMPLEREGION    2
#define COMPLEXREGION   3
#define RGN_ERROR       0

// Image lists.
#define ILC_MASK        0x0001
#define ILC_COLOR       0x0000
#define ILC_COLOR4      0x0004
#define ILC_COLOR8      0x0008
#define ILC_COLOR16     0x0010
// The depth constants equal their bit counts, here 24, and are not separate flags: 0x18 contains
// both ILC_COLOR8 and ILC_COLOR16. Compare the whole depth field, leaving out ILC_MASK.
#define ILC_COLOR24     0x0018
#define ILC_COLOR32     0x0020
#define ILD_NORMAL      0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_MASK        0x0010
#define ILD_SELECTED    0x0004
#define LVSIL_NORMAL    0
#define LVSIL_SMALL     1
#define LVSIL_STATE     2
#define TVSIL_NORMAL    0
#define TVSIL_STATE     2

// List-view styles, flags and states.
#define LVS_ICON            0x0000
#define LVS_REPORT          0x0001
#define LVS_SMALLICON       0x0002
#define LVS_LIST            0x0003
// A style of 0x0005 masks to 1, a report view with single selection. Testing the LVS_REPORT bit
// alone would also accept LVS_LIST, which is 3.
#define LVS_TYPEMASK        0x0003
#define LVS_SINGLESEL       0x0004
#define LVS_SHOWSELALWAYS   0x0008
#define LVS_SORTASCENDING   0x0010
#define LVS_NOCOLUMNHEADER  0x4000
#define LVS_ALIGNLEFT       0x0800
#define LVS_EDITLABELS      0x0200
#define LVIF_TEXT           0x0001
#define LVIF_IMAGE          0x0002
#define LVIF_PARAM          0x0004
#define LVIF_STATE          0x0008
#define LVIS_FOCUSED        0x0001
#define LVIS_SELECTED       0x0002
#define LVNI_ALL            0x0000
#define LVNI_FOCUSED        0x0001
#define LVNI_SELECTED       0x0002
#define LVCF_FMT            0x0001
#define LVCF_WIDTH          0x0002
#define LVCF_TEXT           0x0004
#define LVCF_SUBITEM        0x0008
#define LVCFMT_LEFT         0x0000
#define LVCFMT_RIGHT        0x0001
#define LVCFMT_CENTER       0x0002

// Tree-view styles, flags and codes.
#define TVS_HASBUTTONS      0x0001
#define TVS_HASLINES        0x0002
#define TVS_LINESATROOT     0x0004
#define TVS_EDITLABELS      0x0008
#define TVS_SHOWSELALWAYS   0x0020
#define TVIF_TEXT           0x0001
#define TVIF_IMAGE          0x0002
#define TVIF_PARAM          0x0004
#define TVIF_STATE          0x0008
#define TVIF_HANDLE         0x0010
#define TVIF_SELECTEDIMAGE  0x0020
#define TVIF_CHILDREN       0x0040
#define TVIS_SELECTED       0x0002
#define TVIS_BOLD           0x0010
#define TVIS_EXPANDED       0x0020
#define TVE_COLLAPSE        0x0001
#define TVE_EXPAND          0x0002
// Equals TVE_COLLAPSE | TVE_EXPAND, so compare the action as a number instead of testing bits.
#define TVE_TOGGLE          0x0003
#define TVGN_ROOT           0x0000
#define TVGN_NEXT           0x0001
#define TVGN_PREVIOUS       0x0002
#define TVGN_PARENT         0x0003
#define TVGN_CHILD          0x0004
#define TVGN_CARET          0x0009
// Markers in place of real items, for hParent and hInsertAfter; never dereference them. The signed
// step widens them with ones, so a 64-bit TVI_ROOT ends in FFFF0000 with all higher bits set, and
// TVI_FIRST, TVI_LAST and TVI_SORT end in 0001, 0002 and 0003.
#define TVI_ROOT            (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000)))
#define TVI_FIRST           (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF)))
#define TVI_LAST            (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE)))
#define TVI_SORT            (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD)))

// Progress and scroll-bar styles.
#define PBS_SMOOTH      0x01
#define SBS_HORZ        0x0000
#define SBS_VERT        0x0001

// Global memory.
#define GMEM_FIXED      0x0000
#define GMEM_MOVEABLE   0x0002
#define GMEM_ZEROINIT   0x0040
#define GMEM_DDESHARE   0x2000
#define GMEM_SHARE      GMEM_DDESHARE
// Asks for movable memory, so the result is a handle that has to be locked to get at the bytes.
// With GPTR the result is itself the pointer.
#define GHND            (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR            (GMEM_FIXED | GMEM_ZEROINIT)
// clang-format on

struct NMHDR {
    // Must stay the first member of every larger notification record here, because receivers get
    // an NMHDR pointer and cast it to the full type once code is known.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

struct HELPINFO {
    UINT cbSize;
    int iContextType; // HELPINFO_WINDOW or HELPINFO_MENUITEM
    // The id of a control or of a menu item, depending on iContextType.
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // Unsigned, so the -1 that Win32 sends for an empty list or combo box arrives as 4294967295.
    // Check for it before using the value as an index.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    DWORD_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    // The width and height are filled in by the receiver; the other members arrive set and tell
    // which item to measure.
    UINT itemWidth;
    UINT itemHeight;
    DWORD_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

struct DELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    DWORD_PTR itemData;
};
using LPDELETEITEMSTRUCT = DELETEITEMSTRUCT*;

// Both items are described so that the receiver can order them for a sorted owner-drawn list: a
// negative answer puts the first before the second, 0 calls them equal, and a positive one puts it
// after.
struct COMPAREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    DWORD_PTR itemData1;
    UINT itemID2;
    DWORD_PTR itemData2;
    DWORD dwLocaleId;
};
using LPCOMPAREITEMSTRUCT = COMPAREITEMSTRUCT*;

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height comes before width and y before x. Set these by name, since a list of values in the
    // usual x, y, width, height order would compile and swap them.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    // May hold a class atom in place of text; check with IS_INTRESOURCE before reading it as a
    // string.
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct WINDOWPLACEMENT {
    // Win32 expects the caller to store sizeof(WINDOWPLACEMENT) here before the record is passed
    // on.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

struct LOGFONT {
    // Negative asks for a character height, positive for a cell height that includes internal
    // leading. Ten points at 96 dots per inch is 10 * 96 / 72, about 13, so -13.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, counter-clockwise: 900 is text running straight up.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // Room for 31 characters and the closing zero; cut longer face names when copying.
    char lfFaceName[32];
};
using LPLOGFONT = LOGFONT*;

struct TEXTMETRIC {
    // The sum of tmAscent and tmDescent. External leading is not part of it, so lines are spaced
    // by tmHeight + tmExternalLeading.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // The bytes from one row to the next, padding included. Five pixels of 24 bits need 15 bytes
    // but take 16 with rows aligned to words, so step by this and not by the width.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct LVCOLUMN {
    // The LVCF_ bits here say which members count. A member whose bit is missing is ignored when
    // setting and not filled when reading.
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};
struct LVITEM {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Names the state bits that are to change. To deselect an item, set state to 0 and this to
    // LVIS_SELECTED; the focus bit then stays as it is.
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    // Compare it with uOldState to find a real change: an item has just been selected when
    // LVIS_SELECTED is set here and clear there.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;
using NM_LISTVIEW = NMLISTVIEW;

struct TVITEM {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    // The size of the buffer at pszText, needed only when text is read back. When text is set, the
    // closing zero ends it.
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
struct TVINSERTSTRUCT {
    HTREEITEM hParent;
    // An existing sibling to insert behind, or one of TVI_FIRST, TVI_LAST and TVI_SORT.
    HTREEITEM hInsertAfter;
    TVITEM item;
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action;
    // For a change of selection this is the item being left and itemNew the one being entered.
    // Either handle can be null, as with the first selection in a tree.
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW*;
using NM_TREEVIEW = NMTREEVIEW;

struct TCHITTESTINFO {
    // Filled in by the caller in the tab control's client coordinates; flags comes back with the
    // TCHT_ bits.
    POINT pt;
    UINT flags;
};

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};

struct PAINTSTRUCT {
    HDC hdc;
    // Nonzero when the background still has to be erased by the code that paints.
    BOOL fErase;
    RECT rcPaint;
};

// clang-format off
#define MM_TEXT         1
// From here to MM_TWIPS a unit has a fixed physical size and y grows upwards, so moving down a
// page takes negative y values. In MM_TEXT a unit is one pixel and y grows downwards.
#define MM_LOMETRIC     2
#define MM_HIMETRIC     3
#define MM_LOENGLISH    4
#define MM_HIENGLISH    5
#define MM_TWIPS        6
#define MM_ISOTROPIC    7
#define MM_ANISOTROPIC  8
// clang-format on
