// The audio compilation's two plain dialogs: the pause warning (dialog 255), which lists what
// the recorder cannot write of the tracks and asks before they are changed to fit, and
// "Audio-Track-Info" (dialog 105) for several selected tracks at once.
#pragma once

#include "Kelo/foundation/ui/HelpDialog.h"
#include "platform/afx/CString.h"

#include <vector>

class CAudioListEntry;

class CDlgAudioPauseWarning : public CDialog {
public:
    CDlgAudioPauseWarning(int problems, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    // The lines of the list, one per problem bit in the list's order.
    static std::vector<CString> ProblemLines(int problems);

private:
    int m_nProblems;
};

class CDlgAudioTrackInfo : public CHelpDialog {
public:
    explicit CDlgAudioTrackInfo(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    const DWORD* GetHelpIDs() override;

    // 0, 1 or 2 (mixed) for the three-state boxes; -1 for pauses that differ.
    int m_nCopy = 0;
    int m_nPreemphasis = 0;
    int m_nPause = 0;
    CString m_strPlayingTime;
    CString m_strIndices;
    CString m_strIsrc;
};

// Fills the multi-track dialog with what the tracks share and, after OK, gives them what it
// holds; true when the tracks were changed.
bool EditSeveralTracks(const std::vector<CAudioListEntry*>& tracks, CWnd* parent);
