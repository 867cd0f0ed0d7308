// The folder watch over GIO's directory monitor, whose signals arrive on the main loop the
// toolkit runs.
#include "platform/afx/wnd/FolderWatch.h"

#include "platform/afx/wnd/CWnd.h"

#include <gio/gio.h>

CFolderWatch::CFolderWatch() = default;

CFolderWatch::~CFolderWatch() {
    Stop();
}

BOOL CFolderWatch::Watch(HWND hWnd, UINT message, LPCSTR path) {
    Stop();
    if (!hWnd || !path || !*path)
        return FALSE;
    GFile* folder = g_file_new_for_path(path);
    GError* error = nullptr;
    GFileMonitor* monitor =
        g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    g_object_unref(folder);
    if (!monitor) {
        if (error)
            g_error_free(error);
        return FALSE;
    }
    m_pMonitor = monitor;
    m_hWnd = hWnd;
    m_nMessage = message;
    m_bPosted = FALSE;
    g_signal_connect(monitor, "changed", G_CALLBACK(OnChanged), this);
    return TRUE;
}

void CFolderWatch::Stop() {
    if (!m_pMonitor)
        return;
    auto* monitor = static_cast<GFileMonitor*>(m_pMonitor);
    g_signal_handlers_disconnect_by_data(monitor, this);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
    m_pMonitor = nullptr;
    m_hWnd = nullptr;
}

void CFolderWatch::OnChanged(void*, void*, void*, int event, void* self) {
    auto* watch = static_cast<CFolderWatch*>(self);
    // What changes the list: entries made, deleted, renamed, or done being written. A change of
    // attributes alone or a write still going on waits for its end.
    switch (static_cast<GFileMonitorEvent>(event)) {
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_RENAMED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
        break;
    default:
        return;
    }
    if (watch->m_bPosted || !watch->m_hWnd || !IsWindow(watch->m_hWnd))
        return;
    watch->m_bPosted = PostMessage(watch->m_hWnd, watch->m_nMessage, 0, 0);
}
