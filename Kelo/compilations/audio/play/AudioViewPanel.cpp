#include "Kelo/compilations/audio/play/AudioViewPanel.h"

#include "Kelo/compilations/audio/play/AudioPlayResource.h"

IMPLEMENT_DYNAMIC(CAudioViewPanel, CDialogBar)

BOOL CAudioViewPanel::Create(CWnd* pParentWnd, UINT nID, DWORD side) {
    if (!CDialogBar::Create(pParentWnd, IDD_AUDIO_PLAY_PANEL, side | WS_VISIBLE, nID))
        return FALSE;
    return m_time.SubclassDlgItem(IDC_PLAY_TIME, this);
}

void CAudioViewPanel::SetPlayingTime(LPCTSTR text) {
    // The static is one line high: the block count on the second line is not shown.
    CString first = text ? text : "";
    const int nl = first.Find('\n');
    if (nl >= 0)
        first = first.Left(nl);
    if (m_time.m_hWnd)
        m_time.SetWindowText(first);
}

void CAudioViewPanel::SetTrack(LPCTSTR text) {
    if (m_hWnd)
        SetDlgItemText(IDC_PLAY_TRACK, text);
}

CString CAudioViewPanel::GetPlayingTime() const {
    CString text;
    if (m_time.m_hWnd)
        m_time.GetWindowText(text);
    return text;
}

CString CAudioViewPanel::GetTrack() const {
    CString text;
    if (m_hWnd)
        GetDlgItemText(IDC_PLAY_TRACK, text);
    return text;
}
