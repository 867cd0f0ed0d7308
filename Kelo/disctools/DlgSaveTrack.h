// "Save Track" (dialog 261): the CD-Info dialog with its information hidden, in which the user
// picks a track and saves it: a data track as a disc image file, an audio track as a WAV file.
#pragma once

#include "Kelo/disctools/DlgCDInfo.h"

class CDlgSaveTrack : public CDlgCDInfo {
public:
    static constexpr Flags kSaveTrack{1, 0, 0, 1};

    // The disc of drive, or of the current recorder for null.
    CDlgSaveTrack(CRecorder* drive, CWnd* pParent);

    BOOL OnInitDialog() override;
    void OnItemAdded(CTreeObject* object) override;

protected:
    afx_msg void OnSelChanged(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnSaveTrack();
    afx_msg void OnOptions();
    DECLARE_MESSAGE_MAP()
};

// The controls of the disc's information, moved out of sight by the track dialogs.
extern const UINT kInformationControls[19];
