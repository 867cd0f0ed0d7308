#include "Kelo/compilations/audio/ui/AudioDialogs.h"

#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/ui/AudioUiResource.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/AfxWnd.h"

namespace {

// clang-format off
const DWORD kTracksHelp[] = {
    IDD_AUDIO_TRACKS_INFO,   kHelpIdDialogBase + IDD_AUDIO_TRACKS_INFO,
    IDC_TRACKS_COPY,         IDC_TRACKS_COPY + 256,
    IDC_TRACKS_PLAYING_TIME, IDC_TRACKS_PLAYING_TIME + 256,
    IDC_TRACKS_INDICES,      IDC_TRACKS_INDICES + 256,
    IDC_TRACKS_PAUSE,        IDC_TRACKS_PAUSE + 256,
    IDC_TRACKS_PREEMPHASIS,  IDC_TRACKS_PREEMPHASIS + 256,
    IDC_TRACKS_ISRC,         IDC_TRACKS_ISRC + 256,
    0, 0,
};
// clang-format on

} // namespace

// ---- the pause warning

CDlgAudioPauseWarning::CDlgAudioPauseWarning(int problems, CWnd* parent)
    : CDialog(IDD_AUDIO_PAUSE_WARNING, parent), m_nProblems(problems) {}

std::vector<CString> CDlgAudioPauseWarning::ProblemLines(int problems) {
    const struct {
        int bit;
        UINT id;
        const char* text;
    } lines[] = {
        {kProblemFirstPause, IDS_AUDIO_FIRST_PAUSE,
         "CD specification allows only 2-3 Seconds pause for the first track"},
        {kProblemPauseLength, IDS_AUDIO_PAUSE_LENGTH,
         "Pause length between the tracks not supported"},
        {kProblemIndexMarks, IDS_AUDIO_INDEX_MARKS, "Additional index positions not supported"},
        {kProblemIsrc, IDS_AUDIO_ISRC_CODES, "ISRC codes not supported"},
        {kProblemCopyBit, IDS_AUDIO_COPY_BIT, "Copy protection bit not supported"},
    };
    std::vector<CString> shown;
    for (const auto& line : lines)
        if (problems & line.bit)
            shown.push_back(LoadTextOr(line.id, line.text));
    return shown;
}

BOOL CDlgAudioPauseWarning::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_PAUSE_PROBLEMS)))
        for (const CString& line : ProblemLines(m_nProblems))
            list->AddString(line);
    CenterWindow();
    return TRUE;
}

// ---- several tracks

CDlgAudioTrackInfo::CDlgAudioTrackInfo(CWnd* parent) : CHelpDialog(IDD_AUDIO_TRACKS_INFO, parent) {}

const DWORD* CDlgAudioTrackInfo::GetHelpIDs() {
    return kTracksHelp;
}

void CDlgAudioTrackInfo::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_TRACKS_COPY, m_nCopy);
    DDX_Check(pDX, IDC_TRACKS_PREEMPHASIS, m_nPreemphasis);
    DDX_Text(pDX, IDC_TRACKS_PLAYING_TIME, m_strPlayingTime);
    DDX_Text(pDX, IDC_TRACKS_INDICES, m_strIndices);
    DDX_Text(pDX, IDC_TRACKS_PAUSE, m_nPause);
    if (m_nPause != -1)
        DDV_MinMaxInt(pDX, m_nPause, 0, 999);
    DDX_Text(pDX, IDC_TRACKS_ISRC, m_strIsrc);
}

bool EditSeveralTracks(const std::vector<CAudioListEntry*>& tracks, CWnd* parent) {
    if (tracks.empty())
        return false;
    CDlgAudioTrackInfo dialog(parent);
    CAudioListEntry* first = tracks.front();
    dialog.m_strIsrc = first->m_strISRC;
    dialog.m_nCopy = first->m_bCopyPermitted ? 1 : 0;
    dialog.m_nPreemphasis = first->m_bPreemphasis ? 1 : 0;
    dialog.m_nPause = first->m_wPause;
    long blocks = 0;
    long indices = 0;
    for (CAudioListEntry* t : tracks) {
        if (t->m_strISRC != dialog.m_strIsrc)
            dialog.m_strIsrc.Empty();
        if ((t->m_bCopyPermitted ? 1 : 0) != dialog.m_nCopy)
            dialog.m_nCopy = 2;
        if ((t->m_bPreemphasis ? 1 : 0) != dialog.m_nPreemphasis)
            dialog.m_nPreemphasis = 2;
        if (t->m_wPause != dialog.m_nPause)
            dialog.m_nPause = -1;
        blocks += static_cast<long>(t->m_dwLength);
        indices += static_cast<long>(t->m_indexPositions.size()) + 1;
    }
    dialog.m_strPlayingTime = FormatBlocksMSF(blocks, FALSE);
    dialog.m_strIndices.Format("%ld", indices);
    if (dialog.DoModal() != IDOK)
        return false;
    for (CAudioListEntry* t : tracks) {
        if (dialog.m_nPause >= 0)
            t->m_wPause = static_cast<WORD>(dialog.m_nPause);
        if (!dialog.m_strIsrc.IsEmpty())
            t->m_strISRC = dialog.m_strIsrc;
        if (dialog.m_nCopy != 2)
            t->m_bCopyPermitted = static_cast<DWORD>(dialog.m_nCopy);
        if (dialog.m_nPreemphasis != 2)
            t->m_bPreemphasis = static_cast<DWORD>(dialog.m_nPreemphasis);
    }
    return true;
}
