// The layer's own wx windows for the system's window classes: plain windows, statics, list
// boxes, combo boxes and owner-drawn buttons.
#include "platform/afx/wnd/GdiImpl.h"

#include <wx/dcbuffer.h>

#include <cstring>

namespace afxwnd {

namespace {

// Implements the control windows by painting them through GDI-style device contexts and answering
// LB_ and CB_ messages on top of wx widgets. Owner-drawn controls fill a Win32 struct and pass it
// to SendToOwner, so measuring, comparing, drawing and deleting reach the owner as WM_ messages.
// The list box keeps its entries in m_items and mirrors their number into the wx row count. The
// combo box leaves strings to wx and keeps data and heights in two vectors, which must change in
// step with the wx list. The case-insensitive helpers here serve sorting and searching in both.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The size test comes first, so a text shorter than the prefix never matches; an empty prefix
// matches every text. For example "Settings" matches "set", while "se" does not.
bool PrefixNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The two extra pixels leave one above and one below the text, which fits DrawOne placing its text
// one pixel below the row top. The const_cast is there because wxClientDC wants a non-const
// window, while the callers are const methods.
int DefaultItemHeight(const wxWindow* w) {
    wxClientDC dc(const_cast<wxWindow*>(w));
    dc.SetFont(w->GetFont());
    return dc.GetCharHeight() + 2;
}

} // namespace

// ---- KPanel ----

KPanel::KPanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE | wxTAB_TRAVERSAL) {}

// Fills the whole client area with this window's own background colour, unlike KStatic, which
// takes its parent's.
void KPanel::PaintDefault(wxDC& dc) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
}

bool KPanel::AcceptsFocus() const {
    // A plain window takes the focus when it has no children (views, custom controls).
    return GetChildren().empty() && wxWindow::AcceptsFocus();
}

// ---- KStatic ----

KStatic::KStatic(wxWindow* parent, int id, const wxString& text, const wxPoint& pos,
                 const wxSize& size, DWORD style)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE), m_style(style) {
    // The text lives in m_text, not in a native label; measuring and painting both read it from
    // there.
    m_text = text;
    SetBackgroundColour(parent->GetBackgroundColour());
    // The low five bits of the style hold the static's type and the higher bits are separate
    // flags, hence the mask. For an icon static the text is not a caption but the name of the icon
    // to load.
    if ((style & 0x1F) == SS_ICON && !text.IsEmpty()) {
        const std::string name(text.utf8_str());
        m_hIcon = ::LoadIcon(nullptr, name.c_str());
    }
}

// Measures the text with the window's current font and without wrapping, so the result is one line
// wide even for styles that PaintDefault wraps.
wxSize KStatic::DoGetBestSize() const {
    wxClientDC dc(const_cast<KStatic*>(this));
    dc.SetFont(GetFont());
    return dc.GetTextExtent(m_text);
}

// Works in two stages: the types that draw a shape, an image or an owner's picture finish inside
// the first switch and return, and the text types fall through to the second one, which turns the
// style into DrawText flags.
void KStatic::PaintDefault(wxDC& dc) {
    const wxSize sz = GetClientSize();
    const DWORD type = m_style & 0x1F;
    // The parent's colour is read again at each paint, so a later change of the parent's
    // background shows here without updating this window.
    dc.SetBackground(
        wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
        // The three rectangle types differ only in which system colour fills them, so they share
        // one drawing path. The transparent pen keeps an outline of another colour from appearing
        // around the fill.
        const COLORREF c = type == SS_BLACKRECT  ? GetSysColor(COLOR_3DDKSHADOW)
                           : type == SS_GRAYRECT ? GetSysColor(COLOR_BTNSHADOW)
                                                 : GetSysColor(COLOR_BTNHIGHLIGHT);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(ToColour(c)));
        dc.DrawRectangle(0, 0, sz.x, sz.y);
        return;
    }
    case SS_BLACKFRAME:
        dc.SetPen(wxPen(ToColour(GetSysColor(COLOR_3DDKSHADOW))));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, sz.x, sz.y);
        return;
    // The etched look comes from two one-pixel lines: a shadow line on row 0 and a highlight line
    // directly below on row 1. The height of the control plays no part.
    case SS_ETCHEDHORZ:
        dc.SetPen(wxPen(ToColour(GetSysColor(COLOR_BTNSHADOW))));
        dc.DrawLine(0, 0, sz.x, 0);
        dc.SetPen(wxPen(ToColour(GetSysColor(COLOR_BTNHIGHLIGHT))));
        dc.DrawLine(0, 1, sz.x, 1);
        return;
    case SS_ICON:
        // Without an icon handle only the cleared background is left.
        if (m_hIcon) {
            OwnerDC od(dc);
            CDC::FromHandle(od.Get())->DrawIcon(0, 0, m_hIcon);
        }
        return;
    case SS_BITMAP:
        if (wxBitmap* b = afxgdi::BitmapOf(m_hBitmap))
            if (b->IsOk())
                dc.DrawBitmap(*b, 0, 0);
        return;
    // Hands the complete drawing to the owner. The struct is a local whose address travels in
    // lParam, so it is valid only while SendToOwner runs and the owner must not keep the pointer.
    case SS_OWNERDRAW: {
        OwnerDC od(dc);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(Win32IdOf(this));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = HwndOf(this);
        dis.hDC = od.Get();
        dis.rcItem = CRect(0, 0, sz.x, sz.y);
        SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)), WM_DRAWITEM,
                    dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    default:
        break;
    }
    // Only text types get here. Any type not named below, plain left-aligned text included, is
    // drawn left-aligned with word wrapping.
    UINT fmt = 0;
    switch (type) {
    case SS_CENTER:
        fmt = DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        fmt = DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        fmt = DT_LEFT | DT_SINGLELINE;
        break;
    default:
        fmt = DT_LEFT | DT_WORDBREAK;
        break;
    }
    // Without this flag DrawText takes an ampersand as a mnemonic mark and underlines the next
    // character instead of showing the ampersand.
    if (m_style & SS_NOPREFIX)
        fmt |= DT_NOPREFIX;
    // DrawText centres vertically only in single-line mode, so both flags are added together, even
    // when the type has already asked for wrapping.
    if (m_style & SS_CENTERIMAGE)
        fmt |= DT_VCENTER | DT_SINGLELINE;
    OwnerDC od(dc);
    CDC* pDC = CDC::FromHandle(od.Get());
    // Painting happens often, so the font handle comes from the cache in NewFontCached; equal
    // fonts reuse one handle instead of creating a new one for each paint.
    pDC->SelectObject(CFont::FromHandle(afxgdi::NewFontCached(GetFont())));
    // Transparent mode leaves the background cleared above visible between the letters.
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(IsEnabled() ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    CRect rc(0, 0, sz.x, sz.y);
    // The length given to DrawText is the size of the UTF-8 string in bytes, not the number of
    // characters.
    const std::string text(m_text.utf8_str());
    pDC->DrawText(text.c_str(), static_cast<int>(text.size()), &rc, fmt);
}

// ---- KOwnerButton ----

KOwnerButton::KOwnerButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE) {
    // Pressing captures the mouse so that the release is delivered here even when the pointer has
    // left the button. The refresh lets the owner draw the pressed look, since PaintDefault
    // derives ODS_SELECTED from m_pressed.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        m_pressed = true;
        CaptureMouse();
        Refresh();
        e.Skip();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        // The capture is checked first because releasing a mouse that this window does not hold is
        // an error in wx.
        if (HasCapture())
            ReleaseMouse();
        // A click needs both a press that began on this button and a release within its client
        // area; dragging out before releasing cancels it. The old pressed state is saved first
        // because m_pressed is already cleared when BN_CLICKED is sent, so the parent's handler
        // finds the button up.
        const bool inside = GetClientRect().Contains(e.GetPosition());
        const bool was = m_pressed;
        m_pressed = false;
        Refresh();
        if (was && inside)
            NotifyParent(this, BN_CLICKED);
        e.Skip();
    });
}

// The button has no look of its own: its state is packed into item flags and the owner paints it.
// A pressed, enabled button with the focus gives ODS_SELECTED | ODS_FOCUS; a disabled idle one
// gives ODS_DISABLED alone.
void KOwnerButton::PaintDefault(wxDC& dc) {
    const wxSize sz = GetClientSize();
    OwnerDC od(dc);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(Win32IdOf(this));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (m_pressed ? ODS_SELECTED : 0) | (HasFocus() ? ODS_FOCUS : 0) |
                    (IsEnabled() ? 0 : ODS_DISABLED);
    dis.hwndItem = HwndOf(this);
    dis.hDC = od.Get();
    dis.rcItem = CRect(0, 0, sz.x, sz.y);
    SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)), WM_DRAWITEM, dis.CtlID,
                reinterpret_cast<LPARAM>(&dis));
}

// ---- KListBox ----

KListBox::KListBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, DWORD style)
    : wxVListBox(parent, id, pos, size,
                 ((style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? wxLB_MULTIPLE : 0) |
                     wxBORDER_SUNKEN),
      m_style(style) {
    // The base constructor is given a sunken border in every case; without WS_BORDER the border
    // bits are masked out and replaced with the themed one. Clearing the mask first keeps two
    // border styles from being combined.
    if (!(style & WS_BORDER))
        SetWindowStyleFlag((GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_THEME);
    SetBackgroundColour(ToColour(GetSysColor(COLOR_WINDOW)));
    SetItemCount(0);
}

KListBox::~KListBox() = default; // the entries were deleted when the window was destroyed

// Finds the current row by asking IsCurrent for each entry, and gives LB_ERR when none is current.
// In multiple-selection mode LB_GETCURSEL answers with this value too.
int KListBox::CaretIndex() const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (IsCurrent(i))
            return static_cast<int>(i);
    return LB_ERR;
}

// Variable-height boxes keep a height per entry, all others share m_fixedHeight. In both cases 0
// means that no height is known and the font-based default applies. An index outside the list
// gives 0, which callers must be ready for.
int KListBox::ItemHeight(int n) const {
    if (n < 0 || n >= static_cast<int>(m_items.size()))
        return 0;
    if (m_style & LBS_OWNERDRAWVARIABLE)
        return m_items[static_cast<size_t>(n)].height > 0 ? m_items[static_cast<size_t>(n)].height
                                                          : DefaultItemHeight(this);
    if (m_style & LBS_OWNERDRAWFIXED) {
        // A fixed height is asked for lazily, when it is first needed, because the measuring
        // result is shared by all rows. The const_cast lets this const query store that result.
        if (m_fixedHeight == 0)
            const_cast<KListBox*>(this)->MeasureOne(0);
        return m_fixedHeight > 0 ? m_fixedHeight : DefaultItemHeight(this);
    }
    return m_fixedHeight > 0 ? m_fixedHeight : DefaultItemHeight(this);
}

// Asks the owner for a row height through WM_MEASUREITEM. The struct starts with the default
// height, so an owner that leaves itemHeight alone gets a usable row. The reply is read back from
// the same struct, then stored per entry for variable boxes or in m_fixedHeight otherwise.
int KListBox::MeasureOne(int n) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(Win32IdOf(this));
    mis.itemID = static_cast<UINT>(n);
    mis.itemWidth = static_cast<UINT>(GetClientSize().x);
    mis.itemHeight = static_cast<UINT>(DefaultItemHeight(this));
    // The index is checked because a fixed-height box can be measured without reference to an
    // actual entry; the owner then gets item data 0.
    mis.itemData =
        n >= 0 && n < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(n)].data : 0;
    SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)), WM_MEASUREITEM,
                mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    const int h = static_cast<int>(mis.itemHeight);
    if (m_style & LBS_OWNERDRAWVARIABLE) {
        if (n >= 0 && n < static_cast<int>(m_items.size()))
            m_items[static_cast<size_t>(n)].height = h;
    } else {
        m_fixedHeight = h;
    }
    return h;
}

// Returns the index at which the entry ended up. An index of -1 or one past the end appends, -2
// asks for a sorted position, and any other value is used as it is.
int KListBox::Insert(int index, const std::string& text, DWORD_PTR data) {
    int at = index;
    if (at < 0 || at > static_cast<int>(m_items.size()))
        at = static_cast<int>(m_items.size());
    if (index == -2) { // sorted insertion
        at = 0;
        // The scan stops at the first entry that sorts after the new one, so equal entries keep
        // their order of arrival. Adding "b" to a, b, c passes a and the equal b, stops at c and
        // inserts at 2.
        while (at < static_cast<int>(m_items.size())) {
            int cmp;
            if (HasStrings()) {
                cmp = CompareNoCase(text, m_items[static_cast<size_t>(at)].text);
            } else {
                // Without strings the box cannot order the entries itself, so the owner compares
                // the two data values. The new entry is not in the list yet, hence itemID1 of -1.
                // A negative reply puts the new entry before the existing one.
                COMPAREITEMSTRUCT cis{};
                cis.CtlType = ODT_LISTBOX;
                cis.CtlID = static_cast<UINT>(Win32IdOf(this));
                cis.hwndItem = HwndOf(this);
                cis.itemID1 = static_cast<UINT>(-1);
                cis.itemData1 = data;
                cis.itemID2 = static_cast<UINT>(at);
                cis.itemData2 = m_items[static_cast<size_t>(at)].data;
                cmp = static_cast<int>(
                    SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)),
                                WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
            }
            if (cmp < 0)
                break;
            ++at;
        }
    }
    // The selection is read before the list changes. In multiple-selection mode it is taken as -1,
    // which skips the adjustment below.
    const int sel = static_cast<int>(HasMultipleSelection() ? -1 : GetSelection());
    // Text is stored only when the box holds strings. The height starts at 0, meaning not yet
    // measured.
    m_items.insert(m_items.begin() + at, Item{HasStrings() ? text : std::string(), data, 0});
    // The wx row count must follow m_items before the selection is moved, because the moved index
    // may be the new last row.
    SetItemCount(m_items.size());
    // Keeps the same entry selected after the shift. With row 2 selected, inserting at 1 moves the
    // selection to 3, while inserting at 3 leaves it at 2.
    if (sel >= at && sel != wxNOT_FOUND)
        SetSelection(sel + 1);
    // Measuring has to wait until the entry is in m_items, since MeasureOne reads its data and
    // writes its height there.
    if (m_style & LBS_OWNERDRAWVARIABLE)
        MeasureOne(at);
    RefreshAll();
    return at;
}

// An invalid index is ignored. The owner is told last, when the entry has already left the list,
// so the data sent to it comes from the copy made before erasing.
void KListBox::Delete(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    const Item item = m_items[static_cast<size_t>(index)];
    const int sel = HasMultipleSelection() ? -1 : GetSelection();
    m_items.erase(m_items.begin() + index);
    // While the window is being destroyed the view is left alone, but the notification below still
    // goes out so the owner can free its item data.
    if (!IsBeingDeleted()) {
        SetItemCount(m_items.size());
        // Deleting the selected row clears the selection; deleting one above it moves the index
        // down. With row 3 selected, deleting row 1 leaves row 2 selected, which is the same
        // entry.
        if (sel == index)
            SetSelection(wxNOT_FOUND);
        else if (sel > index)
            SetSelection(sel - 1);
        RefreshAll();
    }
    // A plain string entry with no data has nothing for the owner to release, so it goes without a
    // message.
    if (OwnerDraw() || item.data != 0) {
        DELETEITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = static_cast<UINT>(Win32IdOf(this));
        dis.itemID = static_cast<UINT>(index);
        dis.hwndItem = HwndOf(this);
        dis.itemData = item.data;
        SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)), WM_DELETEITEM,
                    dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
}

// Goes through Delete for each entry so that the owner gets its WM_DELETEITEM messages. Working
// from the back means no remaining entry has to shift.
void KListBox::Reset() {
    while (!m_items.empty())
        Delete(static_cast<int>(m_items.size()) - 1);
    SetItemCount(0);
    SetSelection(wxNOT_FOUND);
    RefreshAll();
}

// Shared by wx's row callback and PaintDefault. Owner-drawn rows go out as WM_DRAWITEM; others are
// drawn here as text only, on the background that OnDrawBackground has already painted.
void KListBox::DrawOne(wxDC& dc, const wxRect& rect, size_t n, UINT action) const {
    if (n >= m_items.size())
        return;
    const Item& item = m_items[n];
    if (OwnerDraw()) {
        OwnerDC od(dc);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = static_cast<UINT>(Win32IdOf(this));
        dis.itemID = static_cast<UINT>(n);
        dis.itemAction = action;
        // Focus is reported only for the current row and only while the box itself has the focus,
        // so at most one row shows it.
        dis.itemState = (IsSelected(n) ? ODS_SELECTED : 0) |
                        (HasFocus() && IsCurrent(n) ? ODS_FOCUS : 0) |
                        (IsEnabled() ? 0 : ODS_DISABLED);
        dis.hwndItem = HwndOf(this);
        dis.hDC = od.Get();
        dis.rcItem = FromRect(rect);
        dis.itemData = item.data;
        SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)), WM_DRAWITEM,
                    dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(n) ? ToColour(GetSysColor(COLOR_HIGHLIGHTTEXT))
                                       : ToColour(GetSysColor(COLOR_WINDOWTEXT)));
    std::string text = item.text;
    // Tabs are expanded to stops of eight columns, counted in bytes of the output so far. "ab"
    // followed by a tab gets 8 - 2 = 6 spaces; a tab at column 8 gets a full 8.
    if (m_style & LBS_USETABSTOPS) {
        std::string out;
        for (char c : text) {
            if (c == '\t')
                out.append(8 - out.size() % 8, ' ');
            else
                out += c;
        }
        text = out;
    }
    dc.DrawText(ToWx(text.c_str()), rect.x + 2, rect.y + 1);
}

void KListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    DrawOne(dc, rect, n, ODA_DRAWENTIRE);
}

void KListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
    if (OwnerDraw())
        return; // the owner paints the whole entry
    if (IsSelected(n)) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(ToColour(GetSysColor(COLOR_HIGHLIGHT))));
        dc.DrawRectangle(rect);
    }
}

// The minimum of 1 covers the 0 that ItemHeight gives for an index outside the list, so wx never
// receives an empty row.
wxCoord KListBox::OnMeasureItem(size_t n) const {
    return std::max(1, ItemHeight(static_cast<int>(n)));
}

// Paints the visible rows into any given context by repeating the steps of the wx callbacks. It
// starts at the first visible row with y at 0 and stops below the client area: with rows of 20 and
// a height of 50, rows start at 0, 20 and 40, the last one cut off.
void KListBox::PaintDefault(wxDC& dc) {
    const wxSize sz = GetClientSize();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    int y = 0;
    const size_t first = GetVisibleRowsBegin();
    for (size_t n = first; n < m_items.size() && y < sz.y; ++n) {
        const int h = ItemHeight(static_cast<int>(n));
        const wxRect rect(0, y, sz.x, h);
        if (!OwnerDraw())
            OnDrawBackground(dc, rect, n);
        DrawOne(dc, rect, n, ODA_DRAWENTIRE);
        y += h;
    }
}

// Translates LB_ messages into operations on m_items and the wx selection. The count is taken once
// at the start, so cases that change the list must read the size again. Most cases take wParam as
// the row index, but its meaning depends on the message.
LRESULT KListBox::Message(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    const int count = static_cast<int>(m_items.size());
    const int index = static_cast<int>(wParam);
    // A null lParam counts as empty text. When the box holds no strings, lParam is not a pointer
    // to text but the item value itself, so it is never read as a string and dataArg delivers it
    // instead.
    auto textArg = [&]() {
        return HasStrings() && lParam ? std::string(reinterpret_cast<LPCSTR>(lParam))
                                      : std::string();
    };
    auto dataArg = [&]() { return HasStrings() ? DWORD_PTR(0) : static_cast<DWORD_PTR>(lParam); };
    switch (message) {
    case LB_ADDSTRING:
        return Insert((m_style & LBS_SORT) ? -2 : -1, textArg(), dataArg());
    case LB_INSERTSTRING:
        // An index equal to the count is allowed and appends. Rejecting values below -1 also keeps
        // a caller from reaching Insert's internal code -2 for sorting.
        if (index < -1 || index > count)
            return LB_ERR;
        return Insert(index, textArg(), dataArg());
    case LB_DELETESTRING:
        if (index < 0 || index >= count)
            return LB_ERR;
        Delete(index);
        return static_cast<LRESULT>(m_items.size());
    case LB_RESETCONTENT:
        Reset();
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_SETCURSEL:
        if (HasMultipleSelection())
            return LB_ERR;
        // An invalid index, -1 included, clears the selection and still returns LB_ERR, so that
        // result does not mean that nothing changed.
        if (index < 0 || index >= count) {
            SetSelection(wxNOT_FOUND);
            return index == -1 ? LB_ERR : LB_ERR;
        }
        SetSelection(index);
        return index;
    case LB_GETCURSEL:
        if (HasMultipleSelection())
            return CaretIndex();
        return GetSelection() == wxNOT_FOUND ? LB_ERR : GetSelection();
    case LB_SETSEL: {
        if (!HasMultipleSelection())
            return LB_ERR;
        // Here the parameters swap roles: wParam says select or deselect and lParam names the row.
        // A row of -1 applies the change to all rows.
        const int i = static_cast<int>(lParam);
        if (i == -1) {
            if (wParam)
                SelectAll();
            else
                DeselectAll();
            return 0;
        }
        if (i < 0 || i >= count)
            return LB_ERR;
        Select(static_cast<size_t>(i), wParam != 0);
        return 0;
    }
    case LB_GETSEL:
        if (index < 0 || index >= count)
            return LB_ERR;
        return IsSelected(static_cast<size_t>(index)) ? 1 : 0;
    case LB_GETSELCOUNT:
        if (!HasMultipleSelection())
            return LB_ERR;
        return static_cast<LRESULT>(GetSelectedCount());
    case LB_GETSELITEMS: {
        if (!HasMultipleSelection())
            return LB_ERR;
        int* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // For this message wParam is the capacity of the caller's array, not a row. Filling stops
        // at that limit, and the return value is the number of indexes written, in ascending
        // order.
        for (int i = 0; i < count && n < index; ++i)
            if (IsSelected(static_cast<size_t>(i)))
                out[n++] = i;
        return n;
    }
    case LB_GETTEXT: {
        if (index < 0 || index >= count)
            return LB_ERR;
        const Item& it = m_items[static_cast<size_t>(index)];
        // Without strings the caller receives the raw item value, so its buffer must hold
        // sizeof(DWORD_PTR) bytes.
        if (!HasStrings()) {
            if (lParam)
                std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof(DWORD_PTR));
            return sizeof(DWORD_PTR);
        }
        // The copy includes the terminating zero but the returned length does not, so the buffer
        // needs one byte more than LB_GETTEXTLEN reports.
        if (lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), it.text.c_str(), it.text.size() + 1);
        return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN:
        if (index < 0 || index >= count)
            return LB_ERR;
        return HasStrings() ? static_cast<LRESULT>(m_items[static_cast<size_t>(index)].text.size())
                            : sizeof(DWORD_PTR);
    case LB_GETITEMDATA:
        if (index < 0 || index >= count)
            return LB_ERR;
        return static_cast<LRESULT>(m_items[static_cast<size_t>(index)].data);
    case LB_SETITEMDATA:
        if (index < 0 || index >= count)
            return LB_ERR;
        m_items[static_cast<size_t>(index)].data = static_cast<DWORD_PTR>(lParam);
        return 0;
    case LB_SETITEMHEIGHT: {
        const int h = static_cast<int>(LOWORD(lParam));
        // Heights from 1 to 255 are accepted. A variable-height box applies the value to one row
        // and so needs a valid index; other boxes apply it to all rows and ignore the index.
        if (h <= 0 || h > 255)
            return LB_ERR;
        if (m_style & LBS_OWNERDRAWVARIABLE) {
            if (index < 0 || index >= count)
                return LB_ERR;
            m_items[static_cast<size_t>(index)].height = h;
        } else {
            m_fixedHeight = h;
        }
        RefreshAll();
        return 0;
    }
    case LB_GETITEMHEIGHT:
        if ((m_style & LBS_OWNERDRAWVARIABLE) && (index < 0 || index >= count))
            return LB_ERR;
        return (m_style & LBS_OWNERDRAWVARIABLE) ? ItemHeight(index)
               : ItemHeight(0) > 0               ? ItemHeight(0)
                                                 : DefaultItemHeight(this);
    case LB_GETITEMRECT: {
        if (index < 0 || index >= count || !lParam)
            return LB_ERR;
        int y = 0;
        // Adds up the rows between the top visible one and the requested one, giving client
        // coordinates. With row 2 at the top and rows 18 high, row 4 runs from y 36 to 54.
        for (int i = static_cast<int>(GetVisibleRowsBegin()); i < index; ++i)
            y += ItemHeight(i);
        *reinterpret_cast<RECT*>(lParam) = CRect(0, y, GetClientSize().x, y + ItemHeight(index));
        return 1;
    }
    case LB_GETTOPINDEX:
        return static_cast<LRESULT>(GetVisibleRowsBegin());
    case LB_SETTOPINDEX:
        // The lower bound of 1 lets index 0 through on an empty list.
        if (index < 0 || index >= std::max(1, count))
            return LB_ERR;
        ScrollToRow(static_cast<size_t>(index));
        return 0;
    case LB_GETCARETINDEX:
        return CaretIndex();
    case LB_SETCARETINDEX:
        if (index < 0 || index >= count)
            return LB_ERR;
        if (!HasMultipleSelection())
            SetSelection(index);
        return 0;
    case LB_FINDSTRING:
    case LB_SELECTSTRING:
    case LB_FINDSTRINGEXACT: {
        if (count == 0)
            return LB_ERR;
        int start = index;
        // The search begins after the given row; -1, or any index outside the list, begins at the
        // first one.
        if (start < -1 || start >= count)
            start = -1;
        for (int k = 1; k <= count; ++k) {
            // The modulo wraps the search around so that each row is tried once, the starting row
            // last. With 5 rows and a start of 3 the order is 4, 0, 1, 2, 3; with a start of -1 it
            // is 0 to 4.
            const int i = (start + k) % count;
            const Item& it = m_items[static_cast<size_t>(i)];
            bool match;
            if (!HasStrings())
                match = it.data == static_cast<DWORD_PTR>(lParam);
            else if (message == LB_FINDSTRINGEXACT)
                match = CompareNoCase(it.text, textArg()) == 0;
            else
                match = PrefixNoCase(it.text, textArg());
            if (match) {
                // Only a single-selection box changes its selection here; in multiple mode the
                // match is just returned.
                if (message == LB_SELECTSTRING && !HasMultipleSelection())
                    SetSelection(i);
                return i;
            }
        }
        return LB_ERR;
    }
    default:
        // Tells the caller that the message was not dealt with, so the 0 returned here is not an
        // answer.
        handled = false;
        return 0;
    }
}

// ---- KComboBox ----

KComboBox::KComboBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, DWORD style)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, pos, size, 0, nullptr,
                           ((style & 0x3) == CBS_DROPDOWNLIST ? wxCB_READONLY : 0) |
                               ((style & 0x3) == CBS_SIMPLE ? wxCB_SIMPLE : 0)),
      m_style(style) {}

KComboBox::~KComboBox() = default;

// Uses the same index codes as the list box: -1 appends and -2 sorts. Sorting always compares
// strings here, and the position goes past equal entries, so duplicates keep their order of
// arrival.
int KComboBox::Insert(int index, const std::string& text, DWORD_PTR data) {
    const int count = static_cast<int>(GetCount());
    int at = index;
    if (at < 0 || at > count)
        at = count;
    if (index == -2) {
        at = 0;
        while (at < count &&
               CompareNoCase(text, std::string(GetString(static_cast<unsigned>(at)).utf8_str())) >=
                   0)
            ++at;
    }
    wxOwnerDrawnComboBox::Insert(ToWx(text.c_str()), static_cast<unsigned>(at));
    // Both vectors get an entry at the position used for the wx list; if one were missed, later
    // lookups would pair strings with the wrong data or height. Height 0 means that none has been
    // set.
    m_data.insert(m_data.begin() + at, data);
    m_heights.insert(m_heights.begin() + at, 0);
    if (m_style & CBS_OWNERDRAWVARIABLE) {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = static_cast<UINT>(Win32IdOf(this));
        mis.itemID = static_cast<UINT>(at);
        // The default height is filled in before asking, so it remains in effect if the owner does
        // not change it.
        mis.itemHeight = static_cast<UINT>(DefaultItemHeight(this));
        mis.itemData = data;
        SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)), WM_MEASUREITEM,
                    mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        m_heights[static_cast<size_t>(at)] = static_cast<int>(mis.itemHeight);
    }
    return at;
}

void KComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (!OwnerDraw()) {
        wxOwnerDrawnComboBox::OnDrawItem(dc, rect, item, flags);
        return;
    }
    // wx can ask for a drawing with no item, for instance for the control's field when nothing is
    // selected, and passes a negative index then. There is no data to offer the owner in that
    // case.
    if (item < 0 || item >= static_cast<int>(m_data.size()))
        return;
    OwnerDC od(dc);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(Win32IdOf(this));
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = ODA_DRAWENTIRE;
    // ODS_COMBOBOXEDIT tells the owner that it is drawing the closed control's field and not a row
    // of the popup list.
    dis.itemState = ((flags & wxODCB_PAINTING_SELECTED) ? ODS_SELECTED : 0) |
                    ((flags & wxODCB_PAINTING_CONTROL) ? ODS_COMBOBOXEDIT : 0) |
                    (IsEnabled() ? 0 : ODS_DISABLED);
    dis.hwndItem = HwndOf(this);
    dis.hDC = od.Get();
    dis.rcItem = FromRect(rect);
    dis.itemData = m_data[static_cast<size_t>(item)];
    SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)), WM_DRAWITEM, dis.CtlID,
                reinterpret_cast<LPARAM>(&dis));
}

void KComboBox::OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (OwnerDraw())
        return;
    wxOwnerDrawnComboBox::OnDrawBackground(dc, rect, item, flags);
}

// A variable-height box looks up the entry's own height, while a fixed one takes the height of
// entry 0 for all rows. A stored 0 falls through to the font-based default in both.
wxCoord KComboBox::OnMeasureItem(size_t item) const {
    if ((m_style & CBS_OWNERDRAWVARIABLE) && item < m_heights.size() && m_heights[item] > 0)
        return m_heights[item];
    if ((m_style & CBS_OWNERDRAWFIXED) && !m_heights.empty() && m_heights[0] > 0)
        return m_heights[0];
    return DefaultItemHeight(this);
}

// Counterpart of the list box's Message for CB_ messages, with wParam again read as the index in
// most cases. Text comes from wx and is converted to UTF-8, so lengths count bytes: a single "é"
// has length 2.
LRESULT KComboBox::Message(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    const int count = static_cast<int>(GetCount());
    const int index = static_cast<int>(wParam);
    // A combo box that is not owner-drawn always holds strings; an owner-drawn one does so only
    // with CBS_HASSTRINGS. Otherwise lParam is the item value itself.
    const bool hasStrings = !OwnerDraw() || (m_style & CBS_HASSTRINGS);
    auto textArg = [&]() {
        return hasStrings && lParam ? std::string(reinterpret_cast<LPCSTR>(lParam)) : std::string();
    };
    auto textOf = [&](int i) {
        return std::string(GetString(static_cast<unsigned>(i)).utf8_str());
    };
    switch (message) {
    case CB_ADDSTRING:
        return Insert((m_style & CBS_SORT) ? -2 : -1, textArg(),
                      hasStrings ? 0 : static_cast<DWORD_PTR>(lParam));
    case CB_INSERTSTRING:
        if (index < -1 || index > count)
            return CB_ERR;
        return Insert(index, textArg(), hasStrings ? 0 : static_cast<DWORD_PTR>(lParam));
    case CB_DELETESTRING: {
        if (index < 0 || index >= count)
            return CB_ERR;
        // The data is saved before the entry is erased because the notification below still needs
        // it. The wx list and both vectors are shortened before the owner is told.
        const DWORD_PTR data = m_data[static_cast<size_t>(index)];
        Delete(static_cast<unsigned>(index));
        m_data.erase(m_data.begin() + index);
        m_heights.erase(m_heights.begin() + index);
        if (OwnerDraw() || data) {
            DELETEITEMSTRUCT dis{};
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = static_cast<UINT>(Win32IdOf(this));
            dis.itemID = static_cast<UINT>(index);
            dis.hwndItem = HwndOf(this);
            dis.itemData = data;
            SendToOwner(const_cast<wxWindow*>(static_cast<const wxWindow*>(this)), WM_DELETEITEM,
                        dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        return static_cast<LRESULT>(GetCount());
    }
    case CB_RESETCONTENT: {
        // Sends itself CB_DELETESTRING for the last entry until none is left, which keeps the
        // vectors in step and gives the owner its notifications. The separate flag keeps these
        // inner calls away from the caller's handled.
        while (GetCount() > 0) {
            bool h = false;
            Message(CB_DELETESTRING, GetCount() - 1, 0, h);
        }
        SetValue(wxEmptyString);
        return 0;
    }
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return GetSelection() == wxNOT_FOUND ? CB_ERR : GetSelection();
    case CB_SETCURSEL:
        // Clears the selection and returns CB_ERR. An editable box also has its text emptied,
        // since the text there exists apart from the list selection.
        if (index < 0 || index >= count) {
            SetSelection(wxNOT_FOUND);
            if (!(GetWindowStyle() & wxCB_READONLY))
                SetValue(wxEmptyString);
            return CB_ERR;
        }
        SetSelection(index);
        return index;
    case CB_GETLBTEXT:
        if (index < 0 || index >= count)
            return CB_ERR;
        if (!hasStrings) {
            if (lParam)
                std::memcpy(reinterpret_cast<void*>(lParam), &m_data[static_cast<size_t>(index)],
                            sizeof(DWORD_PTR));
            return sizeof(DWORD_PTR);
        }
        // As in the list box, the terminator is copied but not counted, so the buffer needs the
        // returned length plus one.
        if (lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), textOf(index).c_str(),
                        textOf(index).size() + 1);
        return static_cast<LRESULT>(textOf(index).size());
    case CB_GETLBTEXTLEN:
        if (index < 0 || index >= count)
            return CB_ERR;
        return hasStrings ? static_cast<LRESULT>(textOf(index).size()) : sizeof(DWORD_PTR);
    case CB_GETITEMDATA:
        if (index < 0 || index >= count)
            return CB_ERR;
        return static_cast<LRESULT>(m_data[static_cast<size_t>(index)]);
    case CB_SETITEMDATA:
        if (index < 0 || index >= count)
            return CB_ERR;
        m_data[static_cast<size_t>(index)] = static_cast<DWORD_PTR>(lParam);
        return 0;
    case CB_SETITEMHEIGHT:
        if (index == -1)
            return 0; // the selection field keeps the theme's height
        // Only variable-height boxes need an index inside the list. For the others any
        // non-negative index is accepted, because the height is written to all entries.
        if (index < 0 || (m_style & CBS_OWNERDRAWVARIABLE ? index >= count : false))
            return CB_ERR;
        if (m_style & CBS_OWNERDRAWVARIABLE)
            m_heights[static_cast<size_t>(index)] = static_cast<int>(lParam);
        else if (!m_heights.empty())
            std::fill(m_heights.begin(), m_heights.end(), static_cast<int>(lParam));
        return 0;
    case CB_GETITEMHEIGHT:
        // A negative index is answered with the height of entry 0.
        return OnMeasureItem(index < 0 ? 0 : static_cast<size_t>(index));
    case CB_LIMITTEXT:
        // The limit is remembered even when there is no text control to apply it to.
        m_limit = index;
        if (GetTextCtrl())
            GetTextCtrl()->SetMaxLength(static_cast<unsigned long>(index));
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (wParam)
            Popup();
        else
            Dismiss();
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return IsPopupShown();
    case CB_GETEDITSEL: {
        long from = 0, to = 0;
        // The cast picks the text selection of the edit field; the class's own GetSelection
        // without arguments returns the selected list index. The start goes into the low word of
        // the result and the end into the high word.
        static_cast<wxTextEntry*>(this)->GetSelection(&from, &to);
        return MAKELONG(from, to);
    }
    case CB_SETEDITSEL: {
        // Casting to short keeps the sign: a word of 0xFFFF becomes -1 and not 65535. A negative
        // start then turns into 0, and a negative end is passed on as -1.
        const long from = static_cast<short>(LOWORD(lParam));
        const long to = static_cast<short>(HIWORD(lParam));
        static_cast<wxTextEntry*>(this)->SetSelection(from < 0 ? 0 : from, to < 0 ? -1 : to);
        return TRUE;
    }
    case CB_FINDSTRING:
    case CB_SELECTSTRING:
    case CB_FINDSTRINGEXACT: {
        if (count == 0)
            return CB_ERR;
        int start = index;
        if (start < -1 || start >= count)
            start = -1;
        for (int k = 1; k <= count; ++k) {
            // The search wraps in the same way as in the list box: with 4 entries and a start of 1
            // the order is 2, 3, 0, 1.
            const int i = (start + k) % count;
            bool match;
            if (!hasStrings)
                match = m_data[static_cast<size_t>(i)] == static_cast<DWORD_PTR>(lParam);
            else if (message == CB_FINDSTRINGEXACT)
                match = CompareNoCase(textOf(i), textArg()) == 0;
            else
                match = PrefixNoCase(textOf(i), textArg());
            if (match) {
                // Selecting a match is the only difference between CB_SELECTSTRING and
                // CB_FINDSTRING; both compare by prefix.
                if (message == CB_SELECTSTRING)
                    SetSelection(i);
                return i;
            }
        }
        return CB_ERR;
    }
    default:
        handled = false;
        return 0;
    }
}

} // namespace afxwnd

namespace afxgdi {
// Returns one shared handle per distinct native font description, so fonts with equal descriptions
// get the same HFONT. The cache is static and nothing is removed from it here, so it grows with
// the number of different fonts in use.
HFONT NewFontCached(const wxFont& font) {
    static std::map<wxString, HFONT> cache;
    const wxString key = font.GetNativeFontInfoDesc();
    // The reference points into the map: looking up a new key creates a null slot, and assigning
    // to h fills it for later calls.
    HFONT& h = cache[key];
    if (!h) {
        h = NewFont(font);
        // The handle will be given out again to later callers, so it is marked as stock and not
        // treated as the property of one of them.
        Rec(h)->stock = true;
    }
    return h;
}
} // namespace afxgdi
