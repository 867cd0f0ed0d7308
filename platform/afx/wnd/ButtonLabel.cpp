// GTK lays a push button, check box or radio button out at least as wide as its whole label. A
// dialog template gives the control its own rectangle, made for the system's font; where the
// label is wider than that, GTK printed a critical at every layout of the dialog. The system clips
// such a label; here it ends in an ellipsis, and a label that fits is drawn as before.
//
// A window with scroll bars is a scrolled window of GTK, which cannot be laid out in less than
// the room of its scroll bars (the split window keeps its panes at least that wide).
#include "platform/afx/wnd/ButtonLabel.h"

#include <wx/window.h>

#include <algorithm>
#include <cctype>

#include <gtk/gtk.h>

namespace afxwnd {

void LetButtonLabelShrink(wxWindow* button) {
    auto* widget = button ? static_cast<GtkWidget*>(button->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_BUTTON(widget))
        return;
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
    if (!label || !GTK_IS_LABEL(label))
        return;
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
}

bool IsLabelOfMarks(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool IsButtonLabelCut(wxWindow* button) {
    auto* widget = button ? static_cast<GtkWidget*>(button->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_BUTTON(widget))
        return false;
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
    if (!label || !GTK_IS_LABEL(label))
        return false;
    if (IsLabelOfMarks(gtk_label_get_text(GTK_LABEL(label))))
        return false;
    const bool shrinks = gtk_label_get_ellipsize(GTK_LABEL(label)) != PANGO_ELLIPSIZE_NONE;
    const bool laidOut = gtk_widget_get_mapped(label) && gtk_widget_get_allocated_width(label) > 1;
    int textWidth = 0;
    gtk_widget_get_preferred_width(label, nullptr, &textWidth);
    if (shrinks) {
        // A label that may shrink ends in an ellipsis where its room is less than its text: once
        // laid out, that room; before, the width the button asks for its whole label against
        // the width it was given (the ellipsis is drawn only after the toolkit's next layout).
        if (laidOut)
            return textWidth > gtk_widget_get_allocated_width(label);
        int natural = 0;
        gtk_widget_get_preferred_width(widget, nullptr, &natural);
        return natural > button->GetSize().x;
    }
    // A label that does not shrink is drawn whole about its middle, over the theme's padding
    // where its room is less: cut only where the button's face is narrower than the text.
    constexpr int kFrame = 2;
    const int face = laidOut ? gtk_widget_get_allocated_width(widget) : button->GetSize().x;
    return textWidth > face - 2 * kFrame;
}

namespace {

// The room a button of the theme gives around its label: the natural width of a button made
// by `make` (never shown) less that of its label. GTK measures only what is to be shown.
int LabelRoomOf(GtkWidget* (*make)(const gchar*)) {
    GtkWidget* button = make("M");
    g_object_ref_sink(button);
    gtk_widget_show_all(button);
    int whole = 0;
    int text = 0;
    gtk_widget_get_preferred_width(button, nullptr, &whole);
    if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(button)))
        gtk_widget_get_preferred_width(label, nullptr, &text);
    gtk_widget_destroy(button);
    g_object_unref(button);
    return whole > text ? whole - text : 0;
}

} // namespace

int PushButtonLabelRoom() {
    static const int room = LabelRoomOf(gtk_button_new_with_label);
    return room;
}

bool KnowsScreenPlace(const wxWindow* window) {
    if (!window)
        return false;
    // The toolkit maps a point through the window of the client area where there is one, else
    // through the window's own.
    GtkWidget* widget = window->m_wxwindow ? window->m_wxwindow : window->m_widget;
    return widget && gtk_widget_get_window(widget) != nullptr;
}

int CheckButtonLabelRoom() {
    static const int room = LabelRoomOf(gtk_check_button_new_with_label);
    return room;
}

wxSize ScrollBarRoom(wxWindow* window) {
    auto* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget))
        return wxSize(0, 0);
    // Across: the horizontal bar's shortest length and the vertical bar's thickness; down, the
    // other way round. A bar that is not shown takes no room.
    wxSize room(0, 0);
    auto add = [&room](GtkWidget* bar) {
        if (!bar || !gtk_widget_get_visible(bar))
            return;
        int width = 0;
        int height = 0;
        gtk_widget_get_preferred_width(bar, &width, nullptr);
        gtk_widget_get_preferred_height(bar, &height, nullptr);
        room.x += width;
        room.y += height;
    };
    add(gtk_scrolled_window_get_hscrollbar(GTK_SCROLLED_WINDOW(widget)));
    add(gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(widget)));
    return room;
}

} // namespace afxwnd
