#include "Kelo/compilations/audio/pages/AudioInfoPages.h"

#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/ui/AudioUiResource.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "platform/afx/wnd/AfxWnd.h"

#include <cstdint>

namespace {

// clang-format off
const DWORD kInfoHelp[] = {
    IDD_AUDIO_INFO,         kHelpIdDialogBase + IDD_AUDIO_INFO,
    IDC_AUDIO_INFO_SIZE,    IDC_AUDIO_INFO_SIZE + 256,
    IDC_AUDIO_INFO_TRACKS,  IDC_AUDIO_INFO_TRACKS + 256,
    IDC_AUDIO_INFO_WRITTEN, IDC_AUDIO_INFO_WRITTEN + 256,
    0, 0,
};
const DWORD kCdHelp[] = {
    IDD_AUDIO_CD,        kHelpIdDialogBase + IDD_AUDIO_CD,
    IDC_AUDIO_TITLE,     IDC_AUDIO_TITLE + 256,
    IDC_AUDIO_ARTIST,    IDC_AUDIO_ARTIST + 256,
    IDC_AUDIO_COPYRIGHT, IDC_AUDIO_COPYRIGHT + 256,
    IDC_AUDIO_PRODUCER,  IDC_AUDIO_PRODUCER + 256,
    IDC_AUDIO_CATALOG,   IDC_AUDIO_CATALOG + 256,
    IDC_AUDIO_DATE,      IDC_AUDIO_DATE + 256,
    IDC_AUDIO_COMMENTS,  IDC_AUDIO_COMMENTS + 256,
    0, 0,
};
const DWORD kTrackHelp[] = {
    IDD_AUDIO_TRACK_OFFSETS,    kHelpIdDialogBase + IDD_AUDIO_TRACK_OFFSETS,
    IDC_AUDIO_START_OFFSET,     IDC_AUDIO_START_OFFSET + 256,
    IDC_AUDIO_STOP_OFFSET,      IDC_AUDIO_STOP_OFFSET + 256,
    IDC_AUDIO_TRACK1_START,     IDC_AUDIO_TRACK1_START + 256,
    IDC_AUDIO_TEXT_MARKER,      IDC_AUDIO_TEXT_MARKER + 256,
    IDC_AUDIO_NUMERICAL_MARKER, IDC_AUDIO_NUMERICAL_MARKER + 256,
    0, 0,
};
// clang-format on

// Seconds between the file-time epoch (1601) and the Unix epoch.
constexpr std::int64_t kEpochSeconds = 11644473600LL;

} // namespace

void FormatDateTimeText(const FILETIME* time, CString& out, BOOL withTime) {
    out.Empty();
    if (!time)
        return;
    const std::uint64_t ticks =
        (std::uint64_t(time->dwHighDateTime) << 32) | std::uint64_t(time->dwLowDateTime);
    const std::int64_t seconds = static_cast<std::int64_t>(ticks / 10000000ULL) - kEpochSeconds;
    const CLocaleFormat locale;
    locale.FormatDateAt(seconds, out);
    if (withTime) {
        CString clock;
        locale.FormatTimeAt(seconds, clock);
        out += ", ";
        out += clock;
    }
}

void AddAudioPropertyPages(CAudioDoc& doc, CNewDlog* sheet, int /*isNew*/) {
    sheet->AddPage(new CAudioInfoPropertyPage1(&doc));
    sheet->AddPage(new CAudioInfoPropertyPage2(&doc));
}

// ---- "Info"

CAudioInfoPropertyPage1::CAudioInfoPropertyPage1(CAudioDoc* doc)
    : CNewPropertyPage(IDD_AUDIO_INFO), m_pDoc(doc) {}

const DWORD* CAudioInfoPropertyPage1::GetHelpIDs() {
    return kInfoHelp;
}

BOOL CAudioInfoPropertyPage1::OnInitDialog() {
    CNewPropertyPage::OnInitDialog();
    if (!m_pDoc)
        return TRUE;
    CAudioList& tracks = m_pDoc->GetTracks();
    SetDlgItemText(IDC_AUDIO_INFO_TRACKS, FormatGroupedNumber(tracks.GetSize()));
    long blocks = 0;
    for (int i = 0; i < tracks.GetSize(); ++i)
        blocks += static_cast<long>(tracks.GetEntry(i)->m_dwLength);
    SetDlgItemText(IDC_AUDIO_INFO_SIZE, FormatBlockCount(blocks, 15));
    CString written;
    CBurnStampArray& stamps = m_pDoc->m_burnStamps;
    if (stamps.GetSize() > 0) {
        const BURNSTAMP* stamp = stamps.GetStamp(stamps.GetSize() - 1);
        const FILETIME time{stamp->value[0], stamp->value[1]};
        FormatDateTimeText(&time, written, TRUE);
    } else {
        written = LoadTextOr(IDS_AUDIO_NEVER, "Never");
    }
    SetDlgItemText(IDC_AUDIO_INFO_WRITTEN, written);
    return TRUE;
}

// ---- "Audio-CD"

CAudioInfoPropertyPage2::CAudioInfoPropertyPage2(CAudioDoc* doc)
    : CNewPropertyPage(IDD_AUDIO_CD), m_pDoc(doc) {
    if (doc) {
        const CString* from[7] = {&doc->m_strTitle,    &doc->m_strArtist,  &doc->m_strCopyright,
                                  &doc->m_strProducer, &doc->m_strCatalog, &doc->m_strDate,
                                  &doc->m_strComments};
        for (int i = 0; i < 7; ++i)
            m_texts[i] = *from[i];
    }
}

const DWORD* CAudioInfoPropertyPage2::GetHelpIDs() {
    return kCdHelp;
}

void CAudioInfoPropertyPage2::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    const int ids[7] = {IDC_AUDIO_TITLE,    IDC_AUDIO_ARTIST,  IDC_AUDIO_COPYRIGHT,
                        IDC_AUDIO_PRODUCER, IDC_AUDIO_CATALOG, IDC_AUDIO_DATE,
                        IDC_AUDIO_COMMENTS};
    for (int i = 0; i < 7; ++i)
        DDX_Text(pDX, ids[i], m_texts[i]);
}

BOOL CAudioInfoPropertyPage2::OnApply() {
    if (m_pDoc) {
        CString* to[7] = {&m_pDoc->m_strTitle,    &m_pDoc->m_strArtist,  &m_pDoc->m_strCopyright,
                          &m_pDoc->m_strProducer, &m_pDoc->m_strCatalog, &m_pDoc->m_strDate,
                          &m_pDoc->m_strComments};
        for (int i = 0; i < 7; ++i)
            *to[i] = m_texts[i];
        m_pDoc->SetModifiedFlag(TRUE);
        m_pDoc->UpdateAllViews(nullptr);
    }
    return CNewPropertyPage::OnApply();
}

// ---- "Track"

CAudioInfoPropertyPage3::CAudioInfoPropertyPage3(CAudioDoc* doc)
    : CNewPropertyPage(IDD_AUDIO_TRACK_OFFSETS), m_pDoc(doc) {
    if (doc) {
        m_nStart = doc->m_wStartOffset;
        m_nStop = doc->m_wStopOffset;
        m_nTrack1 = doc->m_wTrack1Start;
        m_bText = doc->m_bTextMarker ? 1 : 0;
        m_bNumerical = doc->m_bNumericalMarker ? 1 : 0;
    }
}

const DWORD* CAudioInfoPropertyPage3::GetHelpIDs() {
    return kTrackHelp;
}

void CAudioInfoPropertyPage3::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_AUDIO_START_OFFSET, m_nStart);
    DDV_MinMaxInt(pDX, m_nStart, 0, 0xFFFF);
    DDX_Text(pDX, IDC_AUDIO_STOP_OFFSET, m_nStop);
    DDV_MinMaxInt(pDX, m_nStop, 0, 0xFFFF);
    DDX_Text(pDX, IDC_AUDIO_TRACK1_START, m_nTrack1);
    DDV_MinMaxInt(pDX, m_nTrack1, 0, 0xFFFF);
    DDX_Check(pDX, IDC_AUDIO_TEXT_MARKER, m_bText);
    DDX_Check(pDX, IDC_AUDIO_NUMERICAL_MARKER, m_bNumerical);
}

BOOL CAudioInfoPropertyPage3::OnApply() {
    if (m_pDoc) {
        m_pDoc->m_wStartOffset = static_cast<WORD>(m_nStart);
        m_pDoc->m_wStopOffset = static_cast<WORD>(m_nStop);
        m_pDoc->m_wTrack1Start = static_cast<WORD>(m_nTrack1);
        m_pDoc->m_bTextMarker = static_cast<BYTE>(m_bText);
        m_pDoc->m_bNumericalMarker = static_cast<BYTE>(m_bNumerical);
        m_pDoc->SetModifiedFlag(TRUE);
        m_pDoc->UpdateAllViews(nullptr);
    }
    return CNewPropertyPage::OnApply();
}
