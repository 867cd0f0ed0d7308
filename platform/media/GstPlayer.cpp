#include "platform/media/GstPlayer.h"

#include "platform/afx/wnd/CWnd.h"

#include <gst/gst.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// playbin's flags: audio only, no video, no subtitles, no visualisation.
constexpr guint kPlayAudio = 0x2;
// How long an open waits for the player to hold its first samples. Reading the start of a local
// file takes far less; the bound only keeps a wedged sound output from hanging the program.
constexpr GstClockTime kOpenBound = 20 * GST_SECOND;

bool IsRegularFile(const std::string& path) {
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The sink named by KELO_AUDIO_SINK, null for the player's own choice (the desktop's sound
// server).
GstElement* SinkFromEnvironment(bool* bad) {
    *bad = false;
    const char* description = std::getenv("KELO_AUDIO_SINK");
    if (!description || !*description)
        return nullptr;
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
    if (error) {
        g_error_free(error);
        if (sink)
            gst_object_unref(sink);
        *bad = true;
        return nullptr;
    }
    return sink;
}

} // namespace

GstPlayer::~GstPlayer() {
    // A play that is still waited for ends here.
    Notify(MCI_NOTIFY_ABORTED);
    if (m_watch)
        g_source_remove(m_watch);
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
}

MCIERROR GstPlayer::Open(const std::string& path) {
    if (!IsRegularFile(path))
        return MCIERR_FILE_NOT_FOUND;
    m_pipeline = gst_element_factory_make("playbin", nullptr);
    if (!m_pipeline)
        return MCIERR_CANNOT_LOAD_DRIVER;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri)
        return MCIERR_FILE_NOT_FOUND;
    g_object_set(m_pipeline, "uri", uri, "flags", kPlayAudio, nullptr);
    g_free(uri);
    bool badSink = false;
    if (GstElement* sink = SinkFromEnvironment(&badSink))
        g_object_set(m_pipeline, "audio-sink", sink, nullptr);
    if (badSink)
        return MCIERR_HARDWARE;

    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return MCIERR_INVALID_FILE;
    GstState state = GST_STATE_NULL;
    const GstStateChangeReturn done =
        gst_element_get_state(m_pipeline, &state, nullptr, kOpenBound);
    if (done == GST_STATE_CHANGE_FAILURE)
        return MCIERR_INVALID_FILE;
    if (done == GST_STATE_CHANGE_ASYNC)
        return MCIERR_HARDWARE;
    // A file that holds no sound the player can decode still prerolls (nothing to wait for);
    // it is found by its missing audio stream.
    gint audioStreams = 0;
    g_object_get(m_pipeline, "n-audio", &audioStreams, nullptr);
    if (audioStreams <= 0)
        return MCIERR_INVALID_FILE;

    GstBus* bus = gst_element_get_bus(m_pipeline);
    m_watch = gst_bus_add_watch(bus, reinterpret_cast<GstBusFunc>(&GstPlayer::OnBusMessage), this);
    gst_object_unref(bus);
    return 0;
}

MCIERROR GstPlayer::Play(std::int64_t from, std::int64_t to, HWND notify) {
    const std::int64_t length = Length();
    if ((from >= 0 && length >= 0 && from > length) || (to >= 0 && from >= 0 && to < from))
        return MCIERR_OUTOFRANGE;
    if (from >= 0 || to >= 0) {
        const GstSeekType startType = from >= 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
        const GstSeekType stopType = to >= 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_END;
        if (!gst_element_seek(m_pipeline, 1.0, GST_FORMAT_TIME,
                              GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), startType,
                              from >= 0 ? from * GST_MSECOND : 0, stopType,
                              to >= 0 ? to * GST_MSECOND : 0))
            return MCIERR_OUTOFRANGE;
    }
    // Another play takes the place of the one waited for.
    Notify(MCI_NOTIFY_SUPERSEDED);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return MCIERR_HARDWARE;
    m_playing = true;
    m_notify = notify;
    return 0;
}

MCIERROR GstPlayer::Stop() {
    Notify(MCI_NOTIFY_ABORTED);
    m_playing = false;
    return gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
               ? MCIERR_HARDWARE
               : 0;
}

std::int64_t GstPlayer::Position() {
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) || position < 0)
        return -1;
    return position / GST_MSECOND;
}

std::int64_t GstPlayer::Length() {
    gint64 duration = 0;
    if (!gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &duration) || duration < 0)
        return -1;
    return duration / GST_MSECOND;
}

const char* GstPlayer::Mode() const {
    return m_playing ? "playing" : "stopped";
}

void GstPlayer::Notify(UINT code) {
    if (!m_notify)
        return;
    const HWND target = m_notify;
    m_notify = nullptr;
    ::PostMessage(target, MM_MCINOTIFY, code, static_cast<LPARAM>(m_id));
}

int GstPlayer::OnBusMessage(_GstBus*, _GstMessage* message, void* self) {
    auto* player = static_cast<GstPlayer*>(self);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        player->m_playing = false;
        player->Notify(MCI_NOTIFY_SUCCESSFUL);
        break;
    case GST_MESSAGE_ERROR:
        // The file went away under the player or stopped decoding: the play ends here.
        player->m_playing = false;
        gst_element_set_state(player->m_pipeline, GST_STATE_PAUSED);
        player->Notify(MCI_NOTIFY_FAILURE);
        break;
    default:
        break;
    }
    return TRUE;
}
