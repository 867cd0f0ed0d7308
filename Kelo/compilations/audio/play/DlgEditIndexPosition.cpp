#include "Kelo/compilations/audio/play/DlgEditIndexPosition.h"

#include "Kelo/compilations/audio/play/AudioPlayResource.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDlgEditIndexPosition, CHelpDialog)

CDlgEditIndexPosition::CDlgEditIndexPosition(unsigned* blocks, int trackBlocks,
                                             const CIndexMarks* marks, CWnd* pParent)
    : CHelpDialog(IDD_EDIT_INDEX_POSITION, pParent), m_pBlocks(blocks), m_nTrackBlocks(trackBlocks),
      m_pMarks(marks) {
    const unsigned b = blocks ? *blocks : 0;
    m_nMinutes = static_cast<int>(b / 4500);
    m_nSeconds = static_cast<int>(b / 75 % 60);
    m_nFrames = static_cast<int>(b % 75);
}

const DWORD* CDlgEditIndexPosition::GetHelpIDs() {
    static const DWORD ids[] = {IDC_POSITION_MINUTES,
                                IDC_POSITION_MINUTES + 256,
                                IDC_POSITION_MINUTES_LABEL,
                                IDC_POSITION_MINUTES_LABEL + 256,
                                IDC_POSITION_SECONDS,
                                IDC_POSITION_SECONDS + 256,
                                IDC_POSITION_SECONDS_LABEL,
                                IDC_POSITION_SECONDS_LABEL + 256,
                                IDC_POSITION_FRAMES,
                                IDC_POSITION_FRAMES + 256,
                                IDC_POSITION_FRAMES_LABEL,
                                IDC_POSITION_FRAMES_LABEL + 256,
                                IDOK,
                                466,
                                IDCANCEL,
                                465,
                                0,
                                0};
    return ids;
}

void CDlgEditIndexPosition::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_POSITION_FRAMES, m_nFrames);
    DDV_MinMaxInt(pDX, m_nFrames, 0, 74);
    DDX_Text(pDX, IDC_POSITION_MINUTES, m_nMinutes);
    DDV_MinMaxInt(pDX, m_nMinutes, 0, 59);
    DDX_Text(pDX, IDC_POSITION_SECONDS, m_nSeconds);
    DDV_MinMaxInt(pDX, m_nSeconds, 0, 59);
}

void CDlgEditIndexPosition::OnOK() {
    if (!UpdateData(TRUE))
        return;
    const int blocks = m_nFrames + m_nMinutes * 4500 + m_nSeconds * 75;
    // A mark may stand at the track's very end, not behind it.
    if (blocks > m_nTrackBlocks) {
        CString largest;
        largest.Format("%02d:%02d.%02d", m_nTrackBlocks / 4500, m_nTrackBlocks / 75 % 60,
                       m_nTrackBlocks % 75);
        CString format;
        format.LoadString(IDS_INDEX_MSF_ILLEGAL);
        CString text;
        text.Format(format, static_cast<LPCSTR>(largest));
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_pMarks) {
        const unsigned position = static_cast<unsigned>(blocks) * 2352;
        const int count = m_pMarks->GetSize();
        int low = 0;
        int high = count - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const unsigned mark = m_pMarks->GetAt(middle);
            if (mark == position) {
                AfxMessageBox(IDS_INDEX_EXISTS, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            if (mark < position)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }
    if (m_pBlocks)
        *m_pBlocks = static_cast<unsigned>(blocks);
    EndDialog(IDOK);
}
