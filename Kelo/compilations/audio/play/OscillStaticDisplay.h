// The waveform of one audio track, drawn like an oscilloscope inside the index editor: both
// channels of the 16-bit stereo samples on a black ground (left above, right below), block ticks,
// the index marks in red and time labels in yellow, a selection made with the mouse, seven zoom
// steps from one to 64 samples a pixel and a full view of the whole track.
//
// The display reads the samples itself through the track entry's own decoder (the editor keeps
// the track open), so it shows any file the audio-file library reads. It is the editor's static
// control, subclassed; the editor owns it. The waveform is drawn once per view start and zoom
// into a picture; repaints copy from the picture and add the marks, labels and selection.
#pragma once

#include "base/ItemArray.h"
#include "platform/afx/wnd/AfxWnd.h"

class CAudioListEntry;

// The index marks: byte positions into the track's audio, ascending.
using CIndexMarks = CSortedItemArray<unsigned>;

class COscillStaticDisplay : public CStatic {
    DECLARE_DYNAMIC(COscillStaticDisplay)
public:
    COscillStaticDisplay(CAudioListEntry* entry, CIndexMarks* marks);
    ~COscillStaticDisplay() override;

    // Takes the client size once the control is bound.
    void SetupLayout();
    // trunc(width x zoom x 4).
    unsigned GetVisibleBytes() const;
    // Rounded down to a whole sample; redraws.
    void SetViewStart(unsigned bytes);
    void ZoomIn();
    void ZoomOut();
    void FullView();
    // One of the zoom steps of the context menu: samples a pixel.
    void SetZoomStep(int factor);

    // The pixel of a byte position and the position under a pixel.
    int PixelOf(unsigned position) const;
    unsigned PositionAt(int x) const;
    // Whether a position gets a time label (and, at zoom 64 and above, a block tick).
    BOOL EarnsLabel(unsigned position) const;

    // Draws the waveform into a dc of the client's size: the ground, the zero lines, the signal
    // and the block ticks.
    void DrawWaveform(CDC* pDC);
    // Draws over it what is not kept in the picture: marks, time labels, the selection.
    void DrawOverlay(CDC* pDC);

    double GetZoom() const { return m_dZoom; }
    BOOL IsFullView() const { return m_bFullView; }
    unsigned GetViewStart() const { return m_dwViewStart; }
    unsigned GetSelectionStart() const { return m_dwSelStart; }
    unsigned GetSelectionEnd() const { return m_dwSelEnd; }
    int GetBand() const { return m_nBand; }
    int GetUpperCentre() const { return m_nUpperCentre; }
    int GetLowerCentre() const { return m_nLowerCentre; }
    // The screen offset of a sample value in its band (positive values upwards).
    int OffsetOf(int sample) const;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    // The zoom of the full view; FALSE when the track's length cannot be had.
    BOOL FullViewZoom(double* zoom);
    // Repaints and tells the editor its scroll state, after a zoom change.
    void ZoomChanged();
    void DropPicture(CBitmap*& picture);
    void DrawMarks(CDC* pDC);
    void DrawLabels(CDC* pDC);
    void DrawSelection(CDC* pDC);

    double m_dZoom = 8.0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBand = 0;
    int m_nUpperCentre = 0;
    int m_nLowerCentre = 0;
    BOOL m_bFullView = FALSE;
    CBitmap* m_pFullPicture = nullptr;
    CBitmap* m_pNormalPicture = nullptr;
    CAudioListEntry* m_pEntry;
    CIndexMarks* m_pMarks;
    unsigned m_dwViewStart = 0;
    unsigned m_dwSelStart = 0;
    unsigned m_dwSelEnd = 0;
    BOOL m_bPressed = FALSE;
};
