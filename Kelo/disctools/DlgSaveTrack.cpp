#include "Kelo/disctools/DlgSaveTrack.h"

#include "Kelo/compilation/burn/CompilationDoc.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/TrackImageSave.h"
#include "interfaces/CdrDriver.h"
#include "kelocdr/DiscInfo.h"
#include "platform/afx/wnd/CWinApp.h"

#include <memory>

BEGIN_MESSAGE_MAP(CDlgSaveTrack, CDlgCDInfo)
ON_NOTIFY(TVN_SELCHANGED, IDC_CDINFO_TREE, OnSelChanged)
ON_BN_CLICKED(IDC_CDINFO_SAVE_TRACK, OnSaveTrack)
END_MESSAGE_MAP()

const UINT kInformationControls[19] = {IDC_CDINFO_DISC_TYPE_LABEL,
                                       IDC_CDINFO_DISC_TYPE,
                                       IDC_CDINFO_CD_TYPE_LABEL,
                                       IDC_CDINFO_ICON,
                                       IDC_CDINFO_CD_TYPE,
                                       IDC_CDINFO_TOTAL_LABEL,
                                       IDC_CDINFO_FREE_LABEL,
                                       IDC_CDINFO_TOTAL_TIME,
                                       IDC_CDINFO_TOTAL_MB,
                                       IDC_CDINFO_FREE_TIME,
                                       IDC_CDINFO_FREE_MB,
                                       IDC_CDINFO_UPC_LABEL,
                                       IDC_CDINFO_UPC,
                                       IDC_CDINFO_BARCODE_LABEL,
                                       IDC_CDINFO_BARCODE,
                                       IDC_CDINFO_SESSIONS_LABEL,
                                       IDC_CDINFO_SESSIONS,
                                       IDC_CDINFO_TRACKS_LABEL,
                                       IDC_CDINFO_TRACKS};

namespace {

constexpr int kModeData1 = 0;
constexpr int kContentCdrfs = 6;
constexpr int kContentDirectCd = 9;
constexpr int kContentPacketCd = 10;

} // namespace

CDlgSaveTrack::CDlgSaveTrack(CRecorder* drive, CWnd* pParent)
    : CDlgCDInfo(drive, pParent, IDD_SAVE_TRACK, kSaveTrack) {}

BOOL CDlgSaveTrack::OnInitDialog() {
    CDlgCDInfo::OnInitDialog();
    for (UINT id : kInformationControls)
        if (CWnd* w = GetDlgItem(id))
            w->MoveWindow(-100, -100, 10, 10);
    // The read options of a save are not offered yet: the image save reads with two retries.
    if (CWnd* options = GetDlgItem(IDC_SAVE_TRACK_OPTIONS))
        options->EnableWindow(FALSE);
    return TRUE;
}

void CDlgSaveTrack::OnItemAdded(CTreeObject* object) {
    // Audio tracks go to WAV files through the copy engine, which this dialog does not drive
    // yet: only data tracks are offered.
    bool track = object->GetType() == kTreeTrack && m_flags.selectAfterFill;
    object->SetSelectable(track && !static_cast<CCDTrackItem*>(object)->IsAudio());
}

void CDlgSaveTrack::OnSelChanged(NMHDR*, LRESULT* pResult) {
    CTreeObject* object = m_tree.GetSelectedObject();
    bool selectable = object && object->IsSelectable();
    if (CWnd* save = GetDlgItem(IDC_CDINFO_SAVE_TRACK)) {
        save->EnableWindow(selectable);
        if (selectable) {
            CString text;
            text.LoadString(IDS_SAVE_AS_IMAGE);
            save->SetWindowText(text);
        }
    }
    if (pResult)
        *pResult = 0;
}

void CDlgSaveTrack::OnSaveTrack() {
    CTreeObject* object = m_tree.GetSelectedObject();
    if (!object || object->GetType() != kTreeTrack || !object->IsSelectable())
        return;
    auto* track = static_cast<CCDTrackItem*>(object);
    int kind = track->GetContentKind();
    if (kind == kContentCdrfs) {
        AfxMessageBox(IDS_NO_CDRFS, MB_OK | MB_ICONSTOP);
        return;
    }
    if (kind == kContentUnknown || kind == kContentAudio || kind == kContentDirectCd ||
        kind == kContentPacketCd)
        return;
    if (kind == kContentData) {
        if (track->GetMode() != kModeData1) {
            AfxMessageBox(IDS_MODE1_ONLY, MB_OK | MB_ICONSTOP);
            return;
        }
        if (AfxMessageBox(IDS_UNKNOWN_DATA_TRACK, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    if (track->GetMode() != kModeData1) {
        AfxMessageBox(IDS_MODE1_ONLY, MB_OK | MB_ICONSTOP);
        return;
    }
    CDRDriver* driver = GetDriver();
    if (!driver)
        return;
    SuspendDriveMonitoring(GetDrive());
    std::unique_ptr<CTrackInfo> info(driver->CreateTrackInfo(1));
    if (info)
        SaveTrackImage(driver, info.get(), track->GetTrackIndex());
    ResumeDriveMonitoring(GetDrive());
}
