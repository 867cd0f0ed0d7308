// CDlgCDInfo reads the disc in a drive and shows it: the kind of disc, its capacities, the
// numbers of sessions and tracks and the tree of sessions and tracks. Dialog 112 "CD-Info" shows
// the current recorder's disc or a given drive's, with Refresh and Eject; the track dialogs of
// the disc tools derive from it and choose by its four flags what they show and what may be
// selected. While the drive is not ready the dialog polls it once a second, at most 20 times.
#pragma once

#include "Kelo/disctools/CDTreeCtrl.h"
#include "Kelo/foundation/ui/HelpDialog.h"

#include <vector>

class CDRDriver;
class CRecorder;
class CTrackInfo;

// The kind of a disc (part of the disc-kind text, 0 Unknown to 9 Photo-CD) from the disc
// information's type k (-1 unknown) and audio flag, the track modes (used when k is unknown and
// the drive is a reader that tells modes), the number of tracks and whether the disc has more
// than one session.
int ClassifyDisc(int discType, int audio, bool readerTellsModes, const std::vector<int>* modes,
                 int trackCount, bool multisession);

class CDlgCDInfo : public CHelpDialog {
public:
    struct Flags {
        int selectAfterFill;
        int preferLast;
        int okFollowsSelection;
        int anyDisc;
    };
    static constexpr Flags kCDInfo{0, 0, 0, 1};

    // The current recorder's disc.
    CDlgCDInfo(CWnd* pParent, UINT nTemplate = 112, Flags flags = kCDInfo);
    // The disc of drive.
    CDlgCDInfo(CRecorder* drive, CWnd* pParent, UINT nTemplate = 112, Flags flags = kCDInfo);

    static constexpr UINT kTimerId = 1;
    static constexpr UINT kPollMs = 1000;
    static constexpr int kPolls = 20;

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override;

    // Reads the disc and fills the fields and the tree.
    virtual void FillTree();
    // The content kind of a track: audio, or what its first 18 blocks hold.
    virtual int DetectTrackKind(CDRDriver* driver, CTrackInfo* info, int index);
    // Sets the object's selectable flag; CD-Info selects nothing.
    virtual void OnItemAdded(CTreeObject* object);

    CCDTreeCtrl& GetTree() { return m_tree; }
    int GetFirstTrackNumber() const { return m_nFirstTrack; }
    // One timer tick, as the timer runs it.
    void Poll();
    // The drive whose disc the dialog shows, and its driver.
    CDRDriver* GetDriver() const;
    CRecorder* GetDrive() const;

protected:
    // Puts a control of the dialog out of view at its own size (the toolkit lays a button out in
    // no less than its frame and padding).
    static void PutOutOfView(CWnd* control);
    void ShowTextLine(UINT stringId, int image, UINT icon);
    void SetDiscIcon(int index);
    // The wait for the disc is over: no more polls, Refresh enabled, the arrow cursor back.
    void StopWaiting();

    afx_msg void OnRefresh();
    afx_msg void OnEject();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

protected:
    Flags m_flags;
    CRecorder* m_pDrive;
    CCDTreeCtrl m_tree;
    CTreeObject* m_pChosen = nullptr;
    int m_nCountdown = 0;
    UINT_PTR m_nTimer = 0;
    int m_nFirstTrack = -1;
};
