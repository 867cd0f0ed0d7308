// "Set Index Positions", the page of a track's property sheet that places the track's index
// marks: the track's waveform with a scroll bar, the marks as minutes, seconds and frames, New,
// Edit and Delete through the small position dialog, zoom buttons, and a preview that plays the
// track from the selected mark to the next one. The entry's marks change only when the sheet is
// confirmed or applied.
#pragma once

#include "Kelo/compilations/audio/play/OscillStaticDisplay.h"
#include "Kelo/foundation/ui/HelpPropertyPage.h"

class CAudioListEntry;

// The most index marks a track keeps (indices 2 to 98).
constexpr int kMaxEditedMarks = 97;

class CEditIndexPropertyPage : public CHelpPropertyPage {
    DECLARE_DYNAMIC(CEditIndexPropertyPage)
public:
    // Opens the track for reading until the page goes; copies its marks.
    explicit CEditIndexPropertyPage(CAudioListEntry* entry);
    ~CEditIndexPropertyPage() override;

    void SetViewStart(unsigned bytes);
    // The view limit and the thumb from the display's visible bytes; called by the display after
    // a zoom change.
    void UpdateScrollState();

    const CIndexMarks& GetMarks() const { return m_marks; }
    COscillStaticDisplay* GetDisplay() const { return m_pDisplay; }
    unsigned GetViewStart() const { return m_dwViewStart; }
    unsigned GetViewLimit() const { return m_dwViewLimit; }
    // The text of a byte position: minutes, seconds and frames.
    static CString PositionText(unsigned position);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnApply() override;
    const DWORD* GetHelpIDs() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnSelChange();
    afx_msg void OnEdit();
    afx_msg void OnNew();
    afx_msg void OnDelete();
    afx_msg void OnPlay();
    afx_msg void OnStopPlaying();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnFullView();
    afx_msg LRESULT OnMciNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void StoreMarks();
    void EnableEditing();
    void ShowPlaying(BOOL playing);
    unsigned TrackBytes() const;

    CScrollBar m_scroll;
    CListBox m_list;
    int m_nScroll = 0;
    unsigned m_dwViewStart = 0;
    unsigned m_dwViewLimit = 0;
    CAudioListEntry* m_pEntry;
    COscillStaticDisplay* m_pDisplay = nullptr;
    CIndexMarks m_marks;
};
