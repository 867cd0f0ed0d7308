/*
 * Reads the disc in a drive and shows its type, sizes, free space, sessions and tracks. OnRefresh
 * empties the display and probes the drive: a ready drive leads to FillTree, a missing disc to a
 * line of text, and a drive that is not ready to a timer whose ticks Poll counts down. FillTree
 * asks the driver for the disc, track and session information, classifies the disc and builds the
 * tree while it adds up the sizes. The flags adapt these steps to other dialogs of the same kind.
 * The tree owns its items, and m_pChosen only points to one of them.
 */
#include "Kelo/disctools/DlgCDInfo.h"

#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/TrackFile.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/DriveReadiness.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/VolumeType.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "kelocdr/DiscInfo.h"
#include "platform/afx/wnd/CStatic.h"
#include "platform/afx/wnd/CWinApp.h"

#include <memory>

BEGIN_MESSAGE_MAP(CDlgCDInfo, CHelpDialog)
ON_BN_CLICKED(IDC_CDINFO_REFRESH, OnRefresh)
ON_BN_CLICKED(IDC_CDINFO_EJECT, OnEject)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The same value as kIllegalMode in CDTreeItems.cpp and the initial mode of CCDTrackItem; the
// three have to change together.
constexpr int kIllegalTrackMode = 14;
constexpr int kVolumeBlocks = 18;

// The icons of the tree's image list, by index: the disc kinds first.
const UINT kTreeIcons[] = {IDI_TREE_DISC,     IDI_TREE_SESSION, IDI_TREE_AUDIO, IDI_TREE_DATA,
                           IDI_TREE_CDROM,    IDI_TREE_DATA,    IDI_TREE_XA,    IDI_TREE_MIXED,
                           IDI_TREE_ENHANCED, IDI_TREE_PHOTO};

// The values the dialog fills, emptied before every read.
const UINT kValues[] = {IDC_CDINFO_TRACKS,    IDC_CDINFO_SESSIONS,  IDC_CDINFO_TOTAL_TIME,
                        IDC_CDINFO_TOTAL_MB,  IDC_CDINFO_FREE_TIME, IDC_CDINFO_FREE_MB,
                        IDC_CDINFO_DISC_TYPE, IDC_CDINFO_CD_TYPE,   IDC_CDINFO_UPC};

// clang-format off
const DWORD kHelpIds[] = {
    IDD_CD_INFO,            kHelpIdDialogBase + IDD_CD_INFO,
    IDC_CDINFO_REFRESH,     IDC_CDINFO_REFRESH + 256,
    IDC_CDINFO_EJECT,       IDC_CDINFO_EJECT + 256,
    IDC_CDINFO_SAVE_TRACK,  IDC_CDINFO_SAVE_TRACK + 256,
    IDC_CDINFO_TREE,        IDC_CDINFO_TREE + 256,
    IDC_CDINFO_SESSIONS,    IDC_CDINFO_SESSIONS + 256,
    IDC_CDINFO_TRACKS,      IDC_CDINFO_TRACKS + 256,
    IDC_CDINFO_TOTAL_TIME,  IDC_CDINFO_TOTAL_TIME + 256,
    IDC_CDINFO_TOTAL_MB,    IDC_CDINFO_TOTAL_MB + 256,
    IDC_CDINFO_FREE_TIME,   IDC_CDINFO_FREE_TIME + 256,
    IDC_CDINFO_FREE_MB,     IDC_CDINFO_FREE_MB + 256,
    IDOK,                   426,
    0,                      0,
};
// clang-format on

CString Grouped(unsigned value) {
    CString text;
    text.Format("%u", value);
    CLocaleFormat().FormatNumber(text, FALSE);
    return text;
}

} // namespace

int ClassifyDisc(int k, int audio, bool readerTellsModes, const std::vector<int>* modes,
                 int trackCount, bool multisession) {
    // A disc type of -1 is replaced by one worked out from the track modes, provided the reader
    // reports them. One track of mode 0 or 5 is accepted, and only in first place; tracks of mode
    // 3 or 6 may repeat but have to precede the sound tracks; modes 7 and 8 may stand anywhere.
    // Another sequence leaves k at -1.
    if (k == -1 && readerTellsModes && modes) {
        bool mode1 = false, mode2 = false, sound = false, known = true;
        for (int mode : *modes) {
            if ((mode == 0 || mode == 5) && !mode1 && !mode2 && !sound) {
                mode1 = true;
            } else if ((mode == 3 || mode == 6) && !mode1 && !sound) {
                mode2 = true;
            } else if (mode == 7 || mode == 8) {
                sound = true;
            } else {
                known = false;
                break;
            }
        }
        if (known && (mode1 || mode2 || sound)) {
            // Example: modes 0, 7, 7 give k = 1 with audio, which becomes 5 below; kKinds[5] is
            // kind 6 for a single session and kKinds[13] is kind 7 for several.
            k = mode2 ? 2 : mode1 ? 1 : 0;
            audio = sound;
        }
    }
    if (k != -1 && audio)
        k += 4;
    if (k >= 0 && k <= 15) {
        // The first eight entries serve a single session, the last eight several; within each
        // half, the upper four are the types with audio tracks. A k of 8 to 15 gets kind 0 without
        // a lookup.
        static const int kKinds[16] = {0, 3, 3, 8, 2, 6, 6, 8, 0, 4, 4, 8, 0, 7, 7, 8};
        int m = multisession ? 1 : 0;
        int kind = k < 8 ? kKinds[k + 8 * m] : 0;
        // Kind 0 turns into kind 1 when the disc has no tracks, so an empty disc is told apart
        // from one that could not be classified.
        return kind == 0 && trackCount == 0 ? 1 : kind;
    }
    return trackCount == 0 ? 1 : 0;
}

CDlgCDInfo::CDlgCDInfo(CWnd* pParent, UINT nTemplate, Flags flags)
    : CHelpDialog(nTemplate, pParent), m_flags(flags), m_pDrive(nullptr) {}

CDlgCDInfo::CDlgCDInfo(CRecorder* drive, CWnd* pParent, UINT nTemplate, Flags flags)
    : CHelpDialog(nTemplate, pParent), m_flags(flags), m_pDrive(drive) {}

const DWORD* CDlgCDInfo::GetHelpIDs() {
    return kHelpIds;
}

CRecorder* CDlgCDInfo::GetDrive() const {
    // Without a drive given to the constructor, the current recorder is looked up on each call, so
    // the result can differ between two calls.
    return m_pDrive ? m_pDrive : GetCurrentRecorder();
}

CDRDriver* CDlgCDInfo::GetDriver() const {
    CRecorder* drive = GetDrive();
    return drive ? drive->GetDriver() : nullptr;
}

BOOL CDlgCDInfo::OnInitDialog() {
    CHelpDialog::OnInitDialog();
    if (CRecorder* drive = GetDrive()) {
        CString caption;
        GetWindowText(caption);
        SetWindowText(caption + " (" + drive->GetName() + ")");
    }
    // The button is moved away rather than destroyed, so the later GetDlgItem calls still find it.
    if (!m_flags.selectAfterFill)
        if (CWnd* save = GetDlgItem(IDC_CDINFO_SAVE_TRACK))
            PutOutOfView(save);
    // The control has to be attached before it can receive its image list, and both have to happen
    // before the first refresh fills the tree.
    m_tree.SubclassDlgItem(IDC_CDINFO_TREE, this);
    m_tree.CreateImageList(kTreeIcons, int(std::size(kTreeIcons)));
    m_nTimer = 0;
    // Posting the button's command instead of calling OnRefresh lets OnInitDialog return first, so
    // the slow drive access does not run inside it.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_CDINFO_REFRESH, BN_CLICKED), 0);
    BeginWaitCursor();
    return TRUE;
}

void CDlgCDInfo::PutOutOfView(CWnd* control) {
    CRect rect;
    control->GetWindowRect(&rect);
    // Only the size is taken from the screen rectangle. A control of 75 by 23 goes to (-175,
    // -123), so its right and lower edges end 100 units outside the dialog.
    control->MoveWindow(-100 - rect.Width(), -100 - rect.Height(), rect.Width(), rect.Height());
}

void CDlgCDInfo::SetDiscIcon(int index) {
    auto* icon = static_cast<CStatic*>(GetDlgItem(IDC_CDINFO_ICON));
    // An index outside the icon table, such as the kind -1 of a disc that was not read, leaves the
    // present icon in place.
    if (icon && index >= 0 && index < int(std::size(kTreeIcons)))
        icon->SetIcon(AfxGetApp()->LoadIcon(kTreeIcons[index]));
}

void CDlgCDInfo::ShowTextLine(UINT stringId, int image, UINT iconIndex) {
    // AddText clears the whole tree first, so item pointers a caller still holds are invalid after
    // this call.
    m_tree.AddText(stringId, image);
    SetDiscIcon(int(iconIndex));
}

void CDlgCDInfo::OnRefresh() {
    CDRDriver* driver = GetDriver();
    m_tree.DeleteAllObjects();
    // The chosen track was one of the objects just deleted.
    m_pChosen = nullptr;
    for (UINT id : kValues)
        SetDlgItemText(id, "");
    for (UINT id : {IDC_CDINFO_BARCODE, IDC_CDINFO_BARCODE_LABEL})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(FALSE);
    // Leaving before the buttons are disabled keeps Refresh usable, so the user can try again once
    // a drive is there.
    if (!driver) {
        EndWaitCursor();
        return;
    }
    BeginWaitCursor();
    // Refresh stays disabled until StopWaiting, so a second click cannot start another read or
    // restart the countdown while the drive is being polled.
    if (CWnd* w = GetDlgItem(IDC_CDINFO_REFRESH))
        w->EnableWindow(FALSE);
    if (m_flags.okFollowsSelection)
        if (CWnd* w = GetDlgItem(IDOK))
            w->EnableWindow(FALSE);
    if (CWnd* w = GetDlgItem(IDC_CDINFO_SAVE_TRACK))
        w->EnableWindow(FALSE);

    DriveReadiness readiness = ProbeDriveReadiness(driver);
    // The first result is outdated once the tray has been closed, so the drive is probed again
    // before the decision.
    if (OfferToCloseTray(driver, readiness))
        readiness = ProbeDriveReadiness(driver);
    switch (readiness) {
    case DriveReadiness::Ready:
        FillTree();
        StopWaiting();
        break;
    case DriveReadiness::NoDisc:
    case DriveReadiness::TrayOpen:
        // Nothing will come by waiting: the user is told at once.
        ShowTextLine(IDS_NO_CD_INSERTED, 0, 0);
        StopWaiting();
        break;
    case DriveReadiness::NotReady:
        ShowTextLine(IDS_ACCESSING_CD, 0, 0);
        // The countdown is set before the timer starts, because Poll decreases it on every tick
        // that finds the drive still not ready.
        m_nCountdown = kPolls;
        m_nTimer = SetTimer(kTimerId, kPollMs);
        break;
    }
}

void CDlgCDInfo::StopWaiting() {
    // m_nTimer is 0 when the disc was ready or missing at once; the function then only restores
    // the button and the cursor.
    if (m_nTimer)
        KillTimer(kTimerId);
    m_nTimer = 0;
    m_nCountdown = 0;
    if (CWnd* w = GetDlgItem(IDC_CDINFO_REFRESH))
        w->EnableWindow(TRUE);
    EndWaitCursor();
}

void CDlgCDInfo::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kTimerId)
        Poll();
}

void CDlgCDInfo::Poll() {
    CDRDriver* driver = GetDriver();
    DriveReadiness readiness = ProbeDriveReadiness(driver);
    if (readiness == DriveReadiness::Ready) {
        // The timer is stopped before the long read, so that no further tick can start a second
        // fill.
        StopWaiting();
        FillTree();
        return;
    }
    // A drive that finds no disc, or is still not ready after the last poll, is not waited for.
    if (readiness != DriveReadiness::NotReady || --m_nCountdown <= 0) {
        ShowTextLine(IDS_NO_CD_INSERTED, 0, 0);
        StopWaiting();
    }
}

void CDlgCDInfo::OnDestroy() {
    if (m_nTimer)
        KillTimer(kTimerId);
    m_nTimer = 0;
    // The tree's window still exists while its parent handles WM_DESTROY, so the items can be
    // removed before the objects they point to.
    m_tree.DeleteAllObjects();
    CHelpDialog::OnDestroy();
}

void CDlgCDInfo::OnEject() {
    if (CDRDriver* driver = GetDriver()) {
        // Whatever a failed eject adds to the error list is taken off again, so it does not appear
        // later as the error of another operation.
        CKeloError* mark = CKeloError::GetLast();
        driver->Eject(0);
        CKeloError::RollbackTo(mark);
    }
}

int CDlgCDInfo::DetectTrackKind(CDRDriver* driver, CTrackInfo* info, int index) {
    // Audio tracks are recognised from the track information alone, without reading the disc.
    if (info->IsAudio(index))
        return kContentAudio;
    CKeloError* mark = CKeloError::GetLast();
    std::vector<BYTE> blocks(std::size_t(kVolumeBlocks) * kVolumeBlockSize);
    DWORD start = DWORD(info->Start(index));
    // The last block is inclusive: a track starting at 1000 is read from 1000 to 1017, which is 18
    // blocks.
    CTrackFile track(driver, start, start + kVolumeBlocks - 1, kVolumeBlockSize, 0, 0);
    unsigned read = 0;
    int result = track.Read(blocks.data(), unsigned(blocks.size()), &read);
    CKeloError::RollbackTo(mark);
    // A failed or short read still counts as data, since the track is known not to be audio; its
    // errors have been rolled back. DetectVolumeType thus only sees a completely filled buffer.
    if (result != 0 || read != blocks.size())
        return kContentData;
    return DetectVolumeType(blocks.data(), kVolumeBlocks);
}

void CDlgCDInfo::OnItemAdded(CTreeObject* object) {
    // FillTree calls this before it asks IsSelectable, so the value set here decides whether a
    // track can become the chosen one.
    object->SetSelectable(0);
}

void CDlgCDInfo::FillTree() {
    m_nFirstTrack = -1;
    m_pChosen = nullptr;
    for (UINT id : {IDC_CDINFO_UPC, IDC_CDINFO_DISC_TYPE, IDC_CDINFO_FREE_TIME, IDC_CDINFO_FREE_MB})
        SetDlgItemText(id, "");
    m_tree.DeleteAllObjects();
    CDRDriver* driver = GetDriver();
    CRecorder* drive = GetDrive();
    if (!driver || !drive)
        return;

    // Monitoring is suspended while the driver is queried. Each return between here and the resume
    // further down has to resume it itself.
    SuspendDriveMonitoring(drive);
    driver->Rezero();
    std::unique_ptr<CDiscInfo> disc(driver->CreateDiscInfo());
    // Without disc information the disc counts as not writable; the free space fields are then
    // disabled as well.
    bool writable = disc && disc->WriteOnceDisc() && !disc->WriteProtected();
    for (UINT id : {IDC_CDINFO_FREE_LABEL, IDC_CDINFO_FREE_TIME, IDC_CDINFO_FREE_MB})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(writable);

    // Dialogs that do not accept any disc stop here, before the free space and the tracks are
    // read.
    if (!m_flags.anyDisc && !writable) {
        ShowTextLine(IDS_TREE_NOT_WRITABLE, 1, 1);
        ResumeDriveMonitoring(drive);
        return;
    }

    CKeloError* mark = CKeloError::GetLast();
    int freeBlocks = 0;
    int freeResult = drive->GetFreeBlocks(&freeBlocks);
    CKeloError::RollbackTo(mark);
    if (freeResult == 0) {
        // The same block count is shown twice, once as megabytes and once as playing time.
        SetDlgItemText(IDC_CDINFO_FREE_MB, FormatBlockCount(freeBlocks, kBlocksMegabytes));
        SetDlgItemText(IDC_CDINFO_FREE_TIME, FormatBlockCount(freeBlocks, kBlocksTime));
    } else if (!disc || writable) {
        ShowTextLine(IDS_CANT_ACCESS_CD, 0, 0);
        ResumeDriveMonitoring(drive);
        return;
    }

    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(1));
    std::unique_ptr<CSessionInfo> sessions(driver->CreateSessionInfo());
    ResumeDriveMonitoring(drive);
    // Failures of the information calls show up as null pointers and are handled below, so their
    // entries in the error list are dropped.
    CKeloError::ClearErrors();

    int trackCount = tracks ? tracks->TrackCount() : 0;
    int sessionCount = sessions ? sessions->SessionCount() : 0;
    int kind = -1;
    if (disc) {
        // Erasable is asked first, so an erasable disc that also reports itself as write-once is
        // still shown as erasable.
        int w = disc->Erasable() ? 2 : disc->WriteOnceDisc() ? 1 : 0;
        int size = disc->DiscSize();
        int s = size == 0 ? 1 : size == 32 ? 2 : 0;
        CString medium, diameter;
        LoadSubString(medium, IDS_MEDIUM_TYPES, w);
        LoadSubString(diameter, IDS_DISC_SIZES, s);
        SetDlgItemText(IDC_CDINFO_CD_TYPE, medium + diameter);

        CAPVALUE readerExt = 0;
        bool tellsModes = driver->GetCapability(CDRCAP_READER_EXT, &readerExt) == 0 && readerExt;
        std::vector<int> modes;
        for (int i = 0; i < trackCount; ++i)
            modes.push_back(tracks->TrackMode(i));
        // Null modes tell ClassifyDisc that there was no track information, in contrast to an
        // empty list for a disc without tracks. Missing session information counts as a single
        // session.
        kind = ClassifyDisc(disc->DiscType(), disc->AudioTracks(), tellsModes,
                            tracks ? &modes : nullptr, trackCount, sessions && sessionCount != 1);
        SetDiscIcon(kind);
        CString kindText;
        LoadSubString(kindText, IDS_DISC_KINDS, kind);
        SetDlgItemText(IDC_CDINFO_DISC_TYPE, kindText);
    }

    CCDDiscItem* discItem = m_tree.AddDisc(kind);
    if (!discItem)
        return;
    OnItemAdded(discItem);

    SetDlgItemText(IDC_CDINFO_TRACKS, Grouped(unsigned(trackCount)));
    SetDlgItemText(IDC_CDINFO_SESSIONS, sessions ? Grouped(unsigned(sessionCount)) : CString());
    if (CWnd* w = GetDlgItem(IDC_CDINFO_SESSIONS_LABEL))
        w->EnableWindow(sessions != nullptr);
    // A missing track information also gives a count of 0, so beyond this return tracks is not
    // null and has at least one entry. ShowTextLine has deleted discItem by then.
    if (trackCount == 0) {
        ShowTextLine(IDS_CD_EMPTY, 1, 0);
        return;
    }
    m_nFirstTrack = tracks->TrackNumber(0);

    // The number of the last track of a session: the next session's first track minus one.
    auto lastTrackOf = [&](int session) {
        // The last session, or a disc without session information, ends with the last track of the
        // disc.
        if (!sessions || session + 1 >= sessionCount)
            return tracks->TrackNumber(trackCount - 1);
        return sessions->FirstTrack(session + 1) - 1;
    };
    int session = 0;
    CCDSessionItem* sessionItem = nullptr;
    if (sessions && sessionCount > 0)
        sessionItem = m_tree.AddSession(discItem, 1, kTreeImageSession);
    if (sessionItem)
        OnItemAdded(sessionItem);
    int sessionLast = lastTrackOf(0);
    unsigned long long totalBytes = 0, sessionBytes = 0;
    long totalBlocks = 0;
    bool sessionKnown = true;

    for (int i = 0; i < trackCount; ++i) {
        int mode = tracks->TrackMode(i);
        // Any mode other than 0 to 8 or 14 ends the fill. The line of text replaces the half-built
        // tree and deletes discItem and sessionItem with it, so nothing may use them afterwards.
        if (!((mode >= 0 && mode <= 8) || mode == kIllegalTrackMode)) {
            ShowTextLine(IDS_CANT_ACCESS_CD, 0, 0);
            return;
        }
        DWORD blockSize = TreeBlockSize(mode);
        // A track of mode 14 has block size 0 and adds nothing to the sums, so its session shows a
        // question mark instead of a size that would be too small.
        if (mode == kIllegalTrackMode)
            sessionKnown = false;
        long start = tracks->Start(i);
        long length = tracks->Length(i);
        totalBlocks += length;
        totalBytes += (unsigned long long)length * blockSize;
        sessionBytes += (unsigned long long)length * blockSize;
        // The usable length is measured up to the next track's start, less 152 blocks: a track at
        // 0 followed by one at 10152 has 10000. The last track has no successor and gives up 150
        // blocks of its own length, so 5150 become 5000.
        long usable = i + 1 < trackCount ? tracks->Start(i + 1) - start - 152 : length - 150;
        bool audio = tracks->IsAudio(i);
        // Without session information the tracks hang directly under the disc.
        CTreeObject* parent = sessionItem ? static_cast<CTreeObject*>(sessionItem) : discItem;
        CCDTrackItem* track = m_tree.AddTrack(
            parent, i, tracks->TrackNumber(i), audio ? kTreeImageAudio : kTreeImageData, start,
            length, mode, DetectTrackKind(driver, tracks.get(), i), usable);
        if (!track)
            return;
        OnItemAdded(track);
        // The first selectable track is kept, or the last one if preferLast is set, because each
        // later match then replaces the earlier.
        if (track->IsSelectable() && (!m_pChosen || m_flags.preferLast))
            m_pChosen = track;

        // The session's last track closes it: its size is written into the existing item and the
        // sums start afresh. If the second session begins with track 4, track 3 completes session
        // 1 and track 4 already goes under the new item.
        if (sessionItem && tracks->TrackNumber(i) == sessionLast) {
            m_tree.SetSessionSize(sessionItem, DWORD(sessionBytes), sessionKnown);
            ++session;
            sessionBytes = 0;
            sessionKnown = true;
            if (session < sessionCount && i + 1 < trackCount) {
                // session is already advanced and counts from 0, while the number shown in the
                // tree counts from 1.
                sessionLast = lastTrackOf(session);
                sessionItem = m_tree.AddSession(discItem, session + 1, kTreeImageSession);
                if (!sessionItem)
                    return;
                OnItemAdded(sessionItem);
            }
        }
    }

    CString megabytes;
    // The bytes are added up before rounding, so the total can be smaller than the sum of the
    // lines: two data tracks of 1.5 MB show 2 MB each, but 3 MB in total. Audio tracks are
    // included, although their lines carry no size.
    megabytes.Format("%llu", TreeMegabytes(totalBytes));
    CString mb;
    mb.LoadString(IDS_TREE_MB);
    SetDlgItemText(IDC_CDINFO_TOTAL_MB, megabytes + mb);
    SetDlgItemText(IDC_CDINFO_TOTAL_TIME, FormatBlockCount(totalBlocks, kBlocksTime));

    // Selecting needs the finished tree, so it comes last. If no track was chosen, nothing is
    // selected, and a dialog whose OK follows the selection keeps that button disabled.
    if (m_flags.selectAfterFill && m_pChosen) {
        m_tree.SelectObject(m_pChosen);
        m_tree.SetFocus();
    } else if (m_flags.okFollowsSelection) {
        if (CWnd* w = GetDlgItem(IDOK))
            w->EnableWindow(FALSE);
    }
}
