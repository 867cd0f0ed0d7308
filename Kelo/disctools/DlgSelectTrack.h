// The track dialogs of the CD-Info family: "Select Track" (dialog 273) picks the track of a
// writable disc from which multisession writing goes on; "View Track" (the same template) picks
// a data track and shows its sectors in the track display.
#pragma once

#include "Kelo/disctools/DlgCDInfo.h"

class CTrackInfo;

class CDlgSelectTrack : public CDlgCDInfo {
public:
    static constexpr Flags kSelectTrack{1, 1, 1, 0};

    explicit CDlgSelectTrack(CWnd* pParent);
    CDlgSelectTrack(CRecorder* drive, CWnd* pParent, Flags flags = kSelectTrack);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnItemAdded(CTreeObject* object) override;
    void FillTree() override;

    // After OK: the index of the chosen track, -1 when none was.
    int GetSelectedTrack() const { return m_nSelectedTrack; }

protected:
    afx_msg void OnSelChanged(NMHDR* pNotify, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    int m_nSelectedTrack = -1;
};

class CDlgViewTrack : public CDlgSelectTrack {
public:
    static constexpr Flags kViewTrack{1, 1, 1, 1};

    CDlgViewTrack(CRecorder* drive, CWnd* pParent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnItemAdded(CTreeObject* object) override;
};

// Whether Select Track offers a track: its content is an ISO 9660 and/or Joliet volume, and its
// mode is Mode 1, or a Mode 2 form the recorder can write (xaWrite).
bool SelectTrackQualifies(int mode, int contentKind, bool xaWrite);
// Whether View Track offers a track of this mode (the data modes the display can show).
bool ViewTrackQualifies(int mode);

// The multisession import's track choice through Select Track on the current recorder: the
// index of the chosen track and IDOK, or the dialog's other answer. The tracks the caller read
// are not used: the dialog reads the disc itself.
int ChooseTrackWithDialog(CDRDriver* driver, CTrackInfo* tracks, int* index);
