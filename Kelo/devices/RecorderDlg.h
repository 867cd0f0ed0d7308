// "Choose Recorder" (dialog 123) and "Choose Drive" (dialog 292): the user chooses the recorder
// all writing uses, or the drive copies and track tools read from, from a list of the drives
// found. The slow probing waits for a timer, so the dialog is on screen (with a wait cursor)
// before it starts. OK makes the chosen drive current and stores its profile; Cancel leaves the
// current recorder as it was, connected again.
#pragma once

#include "Kelo/foundation/ui/HelpDialog.h"
#include "platform/afx/wnd/CListBox.h"

#include <memory>
#include <vector>

class CCDRomReader;
class CRecorder;

class CRecorderDlg : public CHelpDialog {
public:
    explicit CRecorderDlg(CWnd* pParent = nullptr);
    ~CRecorderDlg() override;

    static constexpr UINT kTimerId = 1;
    static constexpr UINT kTimerMs = 50;

    const DWORD* GetHelpIDs() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Whether the list has been filled (the probing ran).
    bool IsFilled() const { return m_countdown == 0; }
    int GetRowCount() const;
    // The row's drive, its text as drawn, and the list (for a user's clicks on a row).
    CRecorder* GetRowDevice(int row) const { return RowDevice(row); }
    CString GetRowText(int row) const { return RowText(row); }
    CListBox& GetDeviceList() { return m_list; }
    // Where the columns after the first start, in pixels from the row text's start.
    const std::vector<int>& GetTabStops() const { return m_tabStops; }
    // Fills the list now, as the timer does; for callers that cannot wait for it.
    void FillNow();

protected:
    // The list box of the rows, which draws them for its dialog.
    class CDeviceList : public CListBox {
    public:
        explicit CDeviceList(CRecorderDlg& owner) : m_owner(owner) {}
        void DrawItem(LPDRAWITEMSTRUCT item) override;
        void MeasureItem(LPMEASUREITEMSTRUCT item) override;

    private:
        CRecorderDlg& m_owner;
    };

    CRecorderDlg(UINT templateId, CWnd* pParent);

    // Fills the list; the recorder dialog probes the bus, the source-drive dialog takes the
    // application's readers.
    virtual void FillList();
    // The row's drive and how it is drawn.
    virtual CRecorder* RowDevice(int row) const;
    virtual CString RowText(int row) const;
    virtual int RowPictureOf(int row) const;
    // The selection changed (or was set by the filling).
    virtual void OnSelectionShown();
    // The drive of the current selection became the chosen one.
    virtual void Choose(int row);
    // Selects the row whose drive matches current (name and driver ignoring case, host and
    // target); OK stays disabled when none does.
    void SelectMatching(const CRecorder* current);

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnSelChange();
    afx_msg void OnDblClk();

    CDeviceList m_list{*this};
    std::vector<int> m_tabStops;
    int m_countdown = 20;
    BOOL m_timerRunning = FALSE;
    CRecorder* m_previous = nullptr; // the application's recorder when the list was filled

private:
    void RefreshDetails(CRecorder* device);

    std::vector<std::unique_ptr<CRecorder>> m_rows;

    DECLARE_MESSAGE_MAP()
};

class CDlgChooseSourceDrive : public CRecorderDlg {
public:
    explicit CDlgChooseSourceDrive(CWnd* pParent = nullptr);
    ~CDlgChooseSourceDrive() override;

    const DWORD* GetHelpIDs() override;
    void OnCancel() override;

protected:
    void FillList() override;
    CRecorder* RowDevice(int row) const override;
    CString RowText(int row) const override;
    int RowPictureOf(int row) const override;
    void OnSelectionShown() override;
    void Choose(int row) override;

    afx_msg void OnDestroy();

private:
    void ShowReadSpeeds(CCDRomReader* reader);

    std::vector<CCDRomReader*> m_readers; // the application's, not owned

    DECLARE_MESSAGE_MAP()
};

// Whether the user is still to say which recorder to write with: the start found several on the
// bus, none was chosen before, and none is connected since.
BOOL RecorderChoiceAwaited();
void SetRecorderChoiceAwaited(BOOL awaited);

// Runs "Choose Recorder"; TRUE when the user confirmed it.
BOOL RunChooseRecorder(CWnd* parent);
// Runs "Choose Drive"; TRUE when the user confirmed it.
BOOL RunChooseSourceDrive(CWnd* parent);
