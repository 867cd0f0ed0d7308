// GTK takes the pointer with the cursor of that moment, and wherever the pointer goes off the
// grabbing window the X server shows that cursor for the whole grab, whatever the windows'
// cursors become meanwhile: a drag that tells move from copy from refusal by its pointer would
// show its first shape over the other pane and outside the window. Taking the pointer once more,
// to the same window, replaces the grab's cursor at once; the toolkit's own release still ends
// the grab.
//
// The toolkit's grab also asks for motion hints: after one move it drops every further one until
// a handler asks where the pointer is. A hint that goes to no such handler (one that came while
// another event was still being dispatched, say) leaves the window deaf to the mouse for the rest
// of the grab: a rubber band or a drag stops where it was until the button comes up. The second
// grab asks for every move instead; the toolkit still folds the moves of one frame into one.
#include "platform/afx/wnd/GrabCursor.h"

#include <wx/cursor.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace afxwnd {

namespace {

// The window the toolkit grabs the pointer to: the client area of a window it draws itself,
// else the native widget's own window.
GdkWindow* GrabWindowOf(wxWindow* w) {
    if (!w->IsOfStandardClass())
        return w->GTKGetDrawingWindow();
    GtkWidget* widget = w->GetConnectWidget();
    return widget ? gtk_widget_get_window(widget) : nullptr;
}

// The events the toolkit asks for when it captures the mouse, every move instead of hints.
constexpr auto kCaptureEvents = GdkEventMask(GDK_SCROLL_MASK | GDK_BUTTON_PRESS_MASK |
                                             GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);

} // namespace

void ShowCursorWhileCaptured(wxWindow* captured, const wxCursor& cursor) {
    if (!captured || !captured->HasCapture())
        return;
    GdkWindow* window = GrabWindowOf(captured);
    if (!window || !gdk_window_is_viewable(window))
        return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return;
    // Without a cursor of the program's the window's own shows, as at the start of the grab; a
    // window without one shows the pointer of the windows under it.
    const wxCursor& own = captured->GetCursor();
    const wxCursor& shown = cursor.IsOk() ? cursor : own;
    // A seat grab takes a fixed set of events (crossings among them); the device grab takes the
    // ones asked for.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_device_grab(pointer, window, GDK_OWNERSHIP_NONE, FALSE, kCaptureEvents,
                    shown.IsOk() ? shown.GetCursor() : nullptr, GDK_CURRENT_TIME);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

} // namespace afxwnd
