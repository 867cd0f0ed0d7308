// "Write CD" (dialog 113): the window the user watches while a compilation is written. It is
// shown without blocking while the burn routine works on the user-interface thread and carries
// the progress interface that the routine hands to the generator, the transfer engine and the
// driver: they report progress, items and phases through it, ask it whether the user cancelled,
// and let it pump the application's messages while they wait.
//
// The dialog shows the compilation (name, type, length, size), every record added to the error
// list during the run (phase messages included), the current phase and item, the transfer rate,
// the percentage and the elapsed time. At the end of the run it shows the outcome in a message
// box and stays open, modally, until the user saves, prints or discards the messages. From its
// opening until then it keeps the desktop from blanking.
#pragma once

#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilation/ui/BurnMessageList.h"
#include "Kelo/compilation/ui/IntervalWatch.h"
#include "Kelo/compilation/ui/TimeEstimator.h"
#include "Kelo/foundation/ui/HelpDialog.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "Kelo/foundation/ui/PercentStatic.h"

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

class CCompilationDoc;
class CIdleInhibit;
class CKeloError;

class CBurnStatusDlg : public CHelpDialog, public CBurnStatus, public CBurnProgress {
public:
    // Created modeless from template 113 and shown; the application's burn-running flag is set
    // until the dialog goes.
    CBurnStatusDlg(CWnd* pParent, CCompilationDoc* document);
    ~CBurnStatusDlg() override;
    CBurnStatusDlg(const CBurnStatusDlg&) = delete;
    CBurnStatusDlg& operator=(const CBurnStatusDlg&) = delete;

    // CBurnStatus: what the burn routine needs beside the progress interface.
    CBurnProgress* GetProgress() override { return this; }
    void SetActive(int active) override { m_bListActive = active; }
    void SetSizes(int blocks, int bytes) override;
    int GetCancel() override { return m_bCancel; }
    void SetCancel(int cancel) override { m_bCancel = cancel; }
    int GetSpeed() override { return m_nSpeed; }
    void SetSpeed(int speed) override { m_nSpeed = speed; }
    void SetMeasuringDriver(CDRDriver* driver) override { m_pMeasuringDriver = driver; }
    // Ends the run's display, shows the outcome and runs the dialog modally until Save, Print
    // or Discard ends it; the modal result (IDC_STATUS_DISCARD).
    int Finish(int failed) override;

    // CBurnProgress, in slot order.
    int Progress(int done, int total) override;
    int StartItem(CItemKind* item) override;
    CBurnProgress* BeginPhase(int code) override;
    void EndPhase(CBurnProgress* phase) override;
    int PumpMessages() override;
    int IsCancelled() override { return m_bCancel; }
    void SetPartSizes(int count, const int* sizes) override;
    void SetProgressFloor(int value) override { m_nProgressFloor = value; }
    int AskReadError(int block, int question) override;
    void ShowSpeed(int rate) override;
    void PostPhaseMessage(int code) override;
    void ShowSizes(int blocks, int bytes) override;

    // The phase group's title and the item label (0: an empty text, which leaves the control).
    void SetMessageLines(UINT titleId, UINT itemLabelId);
    void ResetProgress();
    // The item line, at most about seven changes a second; a text that comes sooner waits for
    // the next report.
    void SetItemText(LPCTSTR text);
    void SetItemTextId(UINT id);
    // The bar and the time displays; pumps the waiting messages.
    void SetPercent(int percent);
    // Adds the records that joined the error list since the last refresh.
    void RefreshMessageList();

    const DWORD* GetHelpIDs() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The Cancel button.
    void OnOK() override;
    // Escape does nothing.
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The buttons shown at the end of the run.
    virtual void OnDiscard();
    virtual void OnPrint();
    virtual void OnSave();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

    // What the tests look at.
    CTimeEstimator& GetEstimator() { return m_estimator; }
    CBurnMessageList& GetMessageList() { return m_list; }
    CPercentStatic& GetPercentBar() { return m_bar; }
    int IsBusy() const { return m_bBusy; }
    int IsMeasuring() const { return m_bMeasuring; }
    int GetProgressFloor() const { return m_nProgressFloor; }
    BOOL IsScreenSaverHeld() const { return m_bScreenSaverWasActive; }

    // Tests answer the modal end of the run with this hook: it gets the dialog once the outcome
    // box was answered and may press its buttons; the dialog runs modally while it stays open.
    using FinishHook = std::function<void(CBurnStatusDlg*)>;
    static void SetFinishHook(FinishHook hook);
    // Tests follow the run's phases with this hook: it gets each phase code once its record is in
    // the error list.
    using PhaseHook = std::function<void(int code)>;
    static void SetPhaseHook(PhaseHook hook);

    // The timer that refreshes the list and the elapsed time.
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 500;
    // The source name that the dialog's phase records carry.
    static constexpr const char* kSourceName = "dlgbrnst";

protected:
    // The write goes track-at-once only because Disc-At-Once is not ticked: the recorder
    // writes disc-at-once.
    bool TrackAtOnceChosen() const;
    // While measuring: the image recorder's lowest rate, when below the speed, becomes it.
    void RefreshMeasuredRate();
    void FillCompilationInfo();
    void ShowPendingItemText();
    void EnableCancel(BOOL enable);
    void ShowTimes(int percent);
    void ReleaseScreenSaver();
    void AddRecordRows(const CKeloError* record);
    CString TypeText() const;

    CCompilationDoc* m_pDocument;
    int m_bCancel = 0;
    // Set while a phase runs that cannot be stopped (Cancel is disabled meanwhile).
    BOOL m_bUnstoppable = FALSE;
    CPercentStatic m_bar;
    time_t m_phaseStart = 0;
    int m_bMeasuring = 0;
    CString m_strLength;
    CString m_strSize;
    CString m_strTotalTime;
    CString m_strName;
    CString m_strType;
    CIntervalWatch m_itemTimer{142857};
    CIntervalWatch m_percentTimer{1000000};
    CIntervalWatch m_estimateTimer{7000000};
    CTimeEstimator m_estimator{10000, 0.9f};
    UINT m_nTypeIconId = 0;
    UINT_PTR m_nTimer = 0;
    // The serial numbers of the records already in the list, oldest first. The burn routine
    // rolls the error list back after a rejected disc, which frees records the list may have
    // shown already: the list compares this prefix with the error list instead of keeping a
    // pointer to the last one, and by serial number, since a new record is often given the
    // address of one just freed.
    std::vector<unsigned long long> m_shown;
    int m_bBusy = 1;
    BOOL m_bScreenSaverWasActive = FALSE;
    std::unique_ptr<CIdleInhibit> m_pInhibit;
    int m_nBlocks = 0;
    int m_nBytes = 0;
    CString m_strPendingItem;
    BOOL m_bItemPending = FALSE;
    CBurnMessageList m_list;
    int m_bListActive = 1;
    int m_nSpeed = kBurnStatusStartSpeed;
    CDRDriver* m_pMeasuringDriver = nullptr;
    int m_nProgressFloor = 0;
    CLocaleFormat m_locale;

    DECLARE_MESSAGE_MAP()
};
