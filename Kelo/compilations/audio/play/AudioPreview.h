// The preview of an audio compilation's tracks: plays the source files of the tracks one after
// the other through the multimedia command strings (device alias "test"), and shows the playing
// time and the track on the play panel. The audio view owns one and hands it its Play and Stop
// commands, its timer 5 and the MM_MCINOTIFY messages it receives.
//
// The play list holds the tracks still to play, item 0 being the one that plays. A track that
// cannot be opened, or whose file changed since it was added, is skipped after a message that
// names its file; when none is left the preview ends.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"
#include "platform/media/Mci.h"

#include <functional>
#include <vector>

class CAudioListEntry;
class CAudioViewPanel;

constexpr UINT_PTR kPreviewTimer = 5;

class CAudioPreview {
public:
    struct Item {
        CString label;    // the track number, "%03d" in the locale's digits
        CString path;     // the source file
        DWORD blocks = 0; // the length the track had when it was added; 0 not known
    };

    // owner: the window that gets MM_MCINOTIFY and the timer (the view). findPanel answers the
    // panel of the owner's frame, or null when there is none (the displays are then skipped).
    CAudioPreview(CWnd* owner, std::function<CAudioViewPanel*()> findPanel);
    ~CAudioPreview();
    CAudioPreview(const CAudioPreview&) = delete;
    CAudioPreview& operator=(const CAudioPreview&) = delete;

    // The item of a track: its number (row + 1 in an audio compilation), its file's path.
    static Item ItemOf(CAudioListEntry& entry, int trackNumber);

    // Play: a new preview of the selected tracks when none runs; else skips to the next waiting
    // track (and ends when there is none).
    void Play(const std::vector<Item>& selected);
    void Stop();
    // Timer 5: the position of the playing track on the panel.
    void OnTimer();
    // MM_MCINOTIFY: the next track, or the end. A notice of a device that is already closed
    // (a skipped track's) is not the playing track's end and is ignored; a play aborted from
    // outside (the index editor's preview took the device) ends the preview.
    void OnNotify(WPARAM code, LPARAM device);

    BOOL IsPlaying() const { return !m_list.empty(); }
    const std::vector<Item>& GetPlayList() const { return m_list; }

private:
    // Starts item 0, dropping the items that cannot be played; TRUE when one plays.
    BOOL StartNext();
    // Opens, sets the time format and plays item 0; 0 or the failing command's error, or -1 for
    // a file whose length changed.
    MCIERROR StartItem(const Item& item);
    MCIERROR Send(const CString& command, CString* answer = nullptr);
    void Complain(const Item& item, MCIERROR error);
    void ShowIdle();

    CWnd* m_pOwner;
    std::function<CAudioViewPanel*()> m_findPanel;
    std::vector<Item> m_list;
    MCIDEVICEID m_device = 0;
};
