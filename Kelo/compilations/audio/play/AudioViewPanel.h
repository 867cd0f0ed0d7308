// The play panel of the audio window: a dialog bar at the top of the frame (at the bottom of the
// mixed-mode window) with Play and Stop
// (their ids go to the frame as commands, which the frame hands to its view) and the playing time
// and track number of the preview.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

class CAudioViewPanel : public CDialogBar {
    DECLARE_DYNAMIC(CAudioViewPanel)
public:
    CAudioViewPanel() = default;

    // Makes the bar from its template at the top of the frame (CBRS_TOP) or at its bottom
    // (CBRS_BOTTOM).
    BOOL Create(CWnd* pParentWnd, UINT nID = AFX_IDW_DIALOGBAR, DWORD side = CBRS_TOP);

    // The playing time (a static that shows the first of its lines) and the track label.
    void SetPlayingTime(LPCTSTR text);
    void SetTrack(LPCTSTR text);
    CString GetPlayingTime() const;
    CString GetTrack() const;

    CStatic m_time;
};
