// "Edit index position": minutes, seconds and frames of one index mark, checked against the
// track's length and, for a new mark, against the marks already placed.
#pragma once

#include "Kelo/compilations/audio/play/OscillStaticDisplay.h"
#include "Kelo/foundation/ui/HelpDialog.h"

class CDlgEditIndexPosition : public CHelpDialog {
    DECLARE_DYNAMIC(CDlgEditIndexPosition)
public:
    // blocks: the position in blocks, in and out; marks: the marks for the duplicate check, or
    // null (an edited mark may land on another).
    CDlgEditIndexPosition(unsigned* blocks, int trackBlocks, const CIndexMarks* marks,
                          CWnd* pParent = nullptr);

    void OnOK() override;
    const DWORD* GetHelpIDs() override;

    int m_nMinutes = 0;
    int m_nSeconds = 0;
    int m_nFrames = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    unsigned* m_pBlocks;
    int m_nTrackBlocks;
    const CIndexMarks* m_pMarks;
};
