// One opened device of the command strings: a GStreamer player (playbin) on one sound file, its
// audio only, through the desktop's sound output or the sink that KELO_AUDIO_SINK describes.
#pragma once

#include "platform/media/Mci.h"

#include <cstdint>
#include <string>

struct _GstElement;
struct _GstBus;
struct _GstMessage;

class GstPlayer {
public:
    explicit GstPlayer(MCIDEVICEID id) : m_id(id) {}
    ~GstPlayer();
    GstPlayer(const GstPlayer&) = delete;
    GstPlayer& operator=(const GstPlayer&) = delete;

    // Opens the file and waits until the player holds its first samples (or gives up after a
    // bound): a missing file, a file that is no playable sound and a sound output that cannot be
    // had are errors here, not later.
    MCIERROR Open(const std::string& path);
    // Plays from, to (milliseconds, -1 for the current position and the end); with a callback
    // window the end is posted to it.
    MCIERROR Play(std::int64_t from, std::int64_t to, HWND notify);
    MCIERROR Stop();
    // Milliseconds; -1 when the player cannot tell.
    std::int64_t Position();
    std::int64_t Length();
    const char* Mode() const;

    MCIDEVICEID Id() const { return m_id; }

private:
    static int OnBusMessage(_GstBus* bus, _GstMessage* message, void* self);
    // Posts the pending notice with the code and forgets it.
    void Notify(UINT code);

    MCIDEVICEID m_id;
    _GstElement* m_pipeline = nullptr;
    unsigned m_watch = 0;
    HWND m_notify = nullptr;
    bool m_playing = false;
};
