/*
 * Draws a track's waveform and turns mouse input into a selection and a view. The view start and
 * the zoom in samples a pixel tie it together: PixelOf and PositionAt convert between bytes and
 * pixels with them, and the drawing and mouse code goes through these two. OnPaint draws the slow
 * waveform into a cached bitmap when there is none, then lays marks, labels and selection over a
 * copy. Moving the view or changing the zoom drops the normal picture, so the next paint reads the
 * samples again. SetupLayout has to run before painting or zooming, since the width, height and
 * band positions are zero until then.
 */
#include "Kelo/compilations/audio/play/OscillStaticDisplay.h"

#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/play/AudioPlayResource.h"
#include "Kelo/compilations/audio/play/EditIndexPropertyPage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

IMPLEMENT_DYNAMIC(COscillStaticDisplay, CStatic)

BEGIN_MESSAGE_MAP(COscillStaticDisplay, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

namespace {

// Bytes in one block: 588 stereo samples of 4 bytes. 75 blocks make one second, 176400 bytes, so a
// block is also the frame of the time labels.
constexpr unsigned kDisplayBlock = 2352;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

struct ZoomStep {
    UINT command;
    int factor;
};
// Serves both ways: OnRButtonDown ticks the menu item whose factor equals the zoom, and OnCommand
// turns the chosen command back into its factor.
const ZoomStep kZoomSteps[] = {{ID_ZOOM_1, 1},   {ID_ZOOM_2, 2},   {ID_ZOOM_4, 4},  {ID_ZOOM_8, 8},
                               {ID_ZOOM_16, 16}, {ID_ZOOM_32, 32}, {ID_ZOOM_64, 64}};

// Joins two bytes, low byte first, and reinterprets them as signed, so FF FF gives -1 and not
// 65535.
int Sample(const unsigned char* at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

// Minutes are not wrapped; seconds and frames are remainders. Position 11313120 gives 1 minute, 64
// % 60 = 4 seconds and block 4810 % 75 = 10, so "01:04.10".
CString PositionText(unsigned position) {
    CString text;
    text.Format("%02d:%02d.%02d", static_cast<int>(position / 10584000),
                static_cast<int>(position / 176400 % 60),
                static_cast<int>(position / kDisplayBlock % 75));
    return text;
}

} // namespace

COscillStaticDisplay::COscillStaticDisplay(CAudioListEntry* entry, CIndexMarks* marks)
    : m_pEntry(entry), m_pMarks(marks) {}

// Only the two pictures belong to the display; the entry and the marks are borrowed and must
// outlive it.
COscillStaticDisplay::~COscillStaticDisplay() {
    DropPicture(m_pFullPicture);
    DropPicture(m_pNormalPicture);
}

// Takes the pointer by reference so that the member itself becomes null, which is what makes
// OnPaint draw the waveform anew.
void COscillStaticDisplay::DropPicture(CBitmap*& picture) {
    delete picture;
    picture = nullptr;
}

// Keeps a tenth of the height free between the two bands for the time labels. At height 100 the
// bands are 45 high, the upper one centred at 22, the gap runs from 45 to 55, and the lower centre
// is 10 + 22 + 45 = 77.
void COscillStaticDisplay::SetupLayout() {
    CRect client;
    GetClientRect(&client);
    m_nWidth = client.Width();
    m_nHeight = client.Height();
    const int bands = m_nHeight - m_nHeight / 10;
    m_nBand = bands / 2;
    m_nUpperCentre = bands / 4;
    m_nLowerCentre = m_nHeight / 10 + bands / 4 + bands / 2;
}

unsigned COscillStaticDisplay::GetVisibleBytes() const {
    return static_cast<unsigned>(m_nWidth * m_dZoom * 4);
}

// The subtraction is done in 64 bits with a sign, so a position before the view gives a negative
// pixel instead of wrapping to a huge one. DrawLabels relies on this for a block that begins left
// of the window.
int COscillStaticDisplay::PixelOf(unsigned position) const {
    const double offset = static_cast<double>(static_cast<std::int64_t>(position) - m_dwViewStart);
    return static_cast<int>(offset / (m_dZoom * 4));
}

// A captured mouse can report a negative x, which counts as the left edge. With a fractional zoom
// the result may fall inside a sample: zoom 2.5 at x 3 gives 30 bytes past the view start, which
// the end of the drag rounds down to a multiple of 4.
unsigned COscillStaticDisplay::PositionAt(int x) const {
    return m_dwViewStart + static_cast<unsigned>(m_dZoom * std::max(x, 0) * 4);
}

// The factor is negative because y grows downwards. Full scale reaches half a band from the
// centre: 32767 in a band of 45 gives -22.
int COscillStaticDisplay::OffsetOf(int sample) const {
    return static_cast<int>(sample * (1.0 / 32767) * m_nBand * -0.5);
}

BOOL COscillStaticDisplay::EarnsLabel(unsigned position) const {
    // The binary search needs the marks in ascending order. A mark earns its label at any zoom,
    // but only when it equals the position exactly.
    if (m_pMarks) {
        int low = 0;
        int high = m_pMarks->GetSize() - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const unsigned mark = m_pMarks->GetAt(middle);
            if (mark == position)
                return TRUE;
            if (mark < position)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }
    // The spacing widens with the zoom: whole minutes always, then 10 seconds, 1 second, 15
    // blocks, 5 blocks, and every block below zoom 4. At zoom 8 each fifth block qualifies, and 5
    // x 2352 / 32 puts the labels about 367 pixels apart.
    const unsigned b = position / kDisplayBlock;
    return b % 4500 == 0 || (b % 750 == 0 && m_dZoom < 3000) || (b % 75 == 0 && m_dZoom < 300) ||
           (b % 15 == 0 && m_dZoom < 60) || (b % 5 == 0 && m_dZoom < 20) || m_dZoom < 4;
}

void COscillStaticDisplay::SetViewStart(unsigned bytes) {
    DropPicture(m_pNormalPicture);
    // Clearing the low two bits keeps the start on a left sample; otherwise DrawWaveform would
    // take the bytes of the channels for one another.
    m_dwViewStart = bytes & ~3u;
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- drawing ----

void COscillStaticDisplay::DrawWaveform(CDC* pDC) {
    pDC->FillSolidRect(0, 0, m_nWidth, m_nHeight, kBlack);
    CPen white(PS_SOLID, 0, kWhite);
    CPen* oldPen = pDC->SelectObject(&white);
    pDC->MoveTo(0, m_nUpperCentre);
    pDC->LineTo(m_nWidth, m_nUpperCentre);
    pDC->MoveTo(0, m_nLowerCentre);
    pDC->LineTo(m_nWidth, m_nLowerCentre);
    // Without a readable track the picture stays at the black ground and the two zero lines.
    if (!m_pEntry || m_pEntry->SeekAudio(m_dwViewStart) != 0) {
        pDC->SelectObject(oldPen);
        return;
    }
    CPen signal(PS_SOLID, 1, kGreen);
    CPen ticks(PS_DOT, 1, kCyan);
    pDC->SelectObject(&signal);

    // One column's extremes: above zoom 16 each column is drawn as a line from the lowest to the
    // highest value of all the samples that fall on it, at that column.
    const bool columns = m_dZoom > 16;
    // -1 means that no column has been started, so neither a column nor a joining line is drawn
    // before the first sample.
    int column = -1;
    int minL = 0, maxL = 0, minR = 0, maxR = 0;
    int prevL = 0, prevR = 0;
    // Paints the finished column. The highest value has the smallest y and so gives the top; the
    // added 1 keeps a silent column visible as a single pixel.
    auto drawColumn = [&] {
        if (!columns || column < 0)
            return;
        // One pixel wide, both ends included.
        const int topL = m_nUpperCentre + OffsetOf(maxL);
        const int topR = m_nLowerCentre + OffsetOf(maxR);
        pDC->FillSolidRect(column, topL, 1, m_nUpperCentre + OffsetOf(minL) - topL + 1, kGreen);
        pDC->FillSolidRect(column, topR, 1, m_nLowerCentre + OffsetOf(minR) - topR + 1, kGreen);
    };

    std::vector<unsigned char> block(kDisplayBlock);
    for (unsigned p = m_dwViewStart;; p += 4) {
        const unsigned into = p - m_dwViewStart;
        // Blocks are read relative to the view start, which need not lie on a block boundary of
        // the track. A failed or short read ends the signal there.
        if (into % kDisplayBlock == 0) {
            unsigned got = 0;
            if (m_pEntry->Read(block.data(), kDisplayBlock, &got) != 0 || got < kDisplayBlock)
                break;
        }
        const int x = PixelOf(p);
        if (x >= m_nWidth)
            break;
        const unsigned char* at = &block[into % kDisplayBlock];
        const int l = Sample(at);
        const int r = Sample(at + 2);
        if (x == column) {
            minL = std::min(minL, l);
            maxL = std::max(maxL, l);
            minR = std::min(minR, r);
            maxR = std::max(maxR, r);
        } else {
            // A new pixel begins, so the previous column is complete and can be painted. Up to
            // zoom 16 a line joins the first sample of each pixel to the first of the next
            // instead, and the other samples on that pixel are not shown.
            drawColumn();
            if (!columns && column >= 0) {
                pDC->MoveTo(column, m_nUpperCentre + OffsetOf(prevL));
                pDC->LineTo(x, m_nUpperCentre + OffsetOf(l));
                pDC->MoveTo(column, m_nLowerCentre + OffsetOf(prevR));
                pDC->LineTo(x, m_nLowerCentre + OffsetOf(r));
            }
            column = x;
            prevL = minL = maxL = l;
            prevR = minR = maxR = r;
        }
        // Ticks go by the position in the track, unlike the reads above. Below zoom 64
        // neighbouring blocks are more than 9 pixels apart (588 / 64), so each gets a tick; from
        // there on only labelled ones do.
        if (p % kDisplayBlock == 0 && (m_dZoom < 64 || EarnsLabel(p))) {
            pDC->SelectObject(&ticks);
            pDC->MoveTo(x, 0);
            pDC->LineTo(x, m_nBand);
            pDC->MoveTo(x, m_nHeight - 1);
            pDC->LineTo(x, m_nHeight - 1 - m_nBand);
            pDC->SelectObject(&signal);
        }
        // Stops before the next step of 4 would wrap the position round to zero.
        if (p > 0xFFFFFFFFu - 4)
            break;
    }
    // The loop paints a column only when the next one begins, so the last is still pending here.
    drawColumn();
    pDC->SelectObject(oldPen);
}

void COscillStaticDisplay::DrawMarks(CDC* pDC) {
    if (!m_pMarks)
        return;
    CPen red(PS_SOLID, 3, kRed);
    CPen* oldPen = pDC->SelectObject(&red);
    // Summed in 64 bits, since the start plus the visible bytes can pass the 32-bit range.
    const std::uint64_t end = std::uint64_t(m_dwViewStart) + GetVisibleBytes();
    for (int i = 0; i < m_pMarks->GetSize(); ++i) {
        const unsigned mark = m_pMarks->GetAt(i);
        if (mark < m_dwViewStart || mark >= end)
            continue;
        const int x = PixelOf(mark);
        pDC->MoveTo(x, 0);
        pDC->LineTo(x, m_nHeight - 1);
    }
    pDC->SelectObject(oldPen);
}

void COscillStaticDisplay::DrawLabels(CDC* pDC) {
    CFont font;
    font.CreatePointFont(80, "MS Sans Serif", pDC);
    CFont* oldFont = pDC->SelectObject(&font);
    pDC->SetTextColor(kYellow);
    pDC->SetBkColor(kBlack);
    pDC->SetBkMode(OPAQUE);
    // Starts with the block that holds the view start, even if it begins left of the window: from
    // view start 5000 the first is block 2, at 4704. The right half of its centred text can still
    // show.
    const std::uint64_t first = m_dwViewStart / kDisplayBlock;
    const std::uint64_t last = (std::uint64_t(m_dwViewStart / kDisplayBlock) * kDisplayBlock +
                                GetVisibleBytes() + kDisplayBlock - 1) /
                               kDisplayBlock;
    // The second condition keeps the product within 32 bits for the cast below.
    for (std::uint64_t b = first; b <= last && b * kDisplayBlock <= 0xFFFFFFFFu; ++b) {
        const auto position = static_cast<unsigned>(b * kDisplayBlock);
        if (!EarnsLabel(position))
            continue;
        const CString text = PositionText(position);
        const CSize size = pDC->GetTextExtent(text);
        pDC->TextOut(PixelOf(position) - size.cx / 2, m_nHeight / 2 - 8, text);
    }
    pDC->SelectObject(oldFont);
}

void COscillStaticDisplay::DrawSelection(CDC* pDC) {
    if (m_dwSelStart == m_dwSelEnd)
        return;
    const std::uint64_t end = std::uint64_t(m_dwViewStart) + GetVisibleBytes();
    if (m_dwSelEnd < m_dwViewStart || m_dwSelStart >= end)
        return;
    // The parts outside the view are cut to the window's edges. The rectangle excludes its right
    // side, hence the 1 added to it.
    const int left = m_dwSelStart < m_dwViewStart ? 0 : PixelOf(m_dwSelStart);
    const int right = m_dwSelEnd >= end ? m_nWidth - 1 : PixelOf(m_dwSelEnd);
    const CRect area(left, 0, right + 1, m_nHeight);
    pDC->InvertRect(&area);
}

void COscillStaticDisplay::DrawOverlay(CDC* pDC) {
    DrawMarks(pDC);
    DrawLabels(pDC);
    DrawSelection(pDC);
}

void COscillStaticDisplay::OnPaint() {
    CPaintDC dc(this);
    const CRect update(dc.m_ps.rcPaint);
    if (update.IsRectEmpty())
        return;
    const int saved = dc.SaveDC();
    // A reference to the member, so a bitmap stored through it stays for later paints. The full
    // view has a picture of its own, which zooming in and out does not discard.
    CBitmap*& picture = m_bFullView ? m_pFullPicture : m_pNormalPicture;
    if (!picture) {
        BeginWaitCursor();
        auto* bitmap = new CBitmap;
        if (bitmap->CreateCompatibleBitmap(&dc, m_nWidth, m_nHeight)) {
            CDC memory;
            memory.CreateCompatibleDC(&dc);
            CBitmap* old = memory.SelectObject(bitmap);
            DrawWaveform(&memory);
            // The bitmap has to leave this dc before it can be selected into another one for
            // copying.
            memory.SelectObject(old);
            picture = bitmap;
        } else {
            delete bitmap;
        }
        EndWaitCursor();
    }
    dc.IntersectClipRect(&update);
    // The marks, labels and the inverted selection go over a copy of the picture, off the
    // screen: inverting reads the pixels it turns, which only a bitmap gives back.
    CBitmap frame;
    CDC composed;
    if (picture && composed.CreateCompatibleDC(&dc) &&
        frame.CreateCompatibleBitmap(&dc, m_nWidth, m_nHeight)) {
        CBitmap* oldFrame = composed.SelectObject(&frame);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(picture);
        composed.BitBlt(0, 0, m_nWidth, m_nHeight, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
        // Drawn on the copy, so the cached picture keeps the waveform alone and a changed mark or
        // selection needs no new reading of samples.
        DrawOverlay(&composed);
        dc.BitBlt(update.left, update.top, update.Width(), update.Height(), &composed, update.left,
                  update.top, SRCCOPY);
        composed.SelectObject(oldFrame);
    } else {
        // When a bitmap or its dc cannot be created, everything is drawn straight to the screen.
        DrawWaveform(&dc);
        DrawOverlay(&dc);
    }
    dc.RestoreDC(saved);
}

// ---- mouse ----

void COscillStaticDisplay::OnLButtonDown(UINT nFlags, CPoint point) {
    // With the capture, the drag goes on receiving moves and the button's release outside the
    // control.
    SetCapture();
    m_bPressed = TRUE;
    // A plain click leaves an empty selection, which is not drawn but still gives ZoomIn its view
    // start.
    m_dwSelStart = m_dwSelEnd = PositionAt(point.x);
    Invalidate(FALSE);
    CStatic::OnLButtonDown(nFlags, point);
}

void COscillStaticDisplay::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_bPressed) {
        m_dwSelEnd = PositionAt(point.x);
        Invalidate(FALSE);
    }
    CStatic::OnMouseMove(nFlags, point);
}

void COscillStaticDisplay::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_bPressed) {
        // Cleared before the capture is released, because the release brings WM_CAPTURECHANGED and
        // OnCaptureChanged must then find no drag to end.
        m_bPressed = FALSE;
        ReleaseCapture();
        // While dragging, the start stays at the pressed point and the end may lie before it; the
        // two are put in order only now. ZoomIn's unsigned subtraction depends on that order.
        if (m_dwSelStart > m_dwSelEnd)
            std::swap(m_dwSelStart, m_dwSelEnd);
        m_dwSelStart &= ~3u;
        m_dwSelEnd &= ~3u;
        Invalidate(FALSE);
    }
    CStatic::OnLButtonUp(nFlags, point);
}

LRESULT COscillStaticDisplay::OnCaptureChanged(WPARAM, LPARAM) {
    // The mouse was taken away in the middle of a drag: the selection ends where it was.
    if (m_bPressed) {
        m_bPressed = FALSE;
        if (m_dwSelStart > m_dwSelEnd)
            std::swap(m_dwSelStart, m_dwSelEnd);
        m_dwSelStart &= ~3u;
        m_dwSelEnd &= ~3u;
        Invalidate(FALSE);
    }
    return 0;
}

void COscillStaticDisplay::OnRButtonDown(UINT nFlags, CPoint point) {
    CMenu menu;
    if (menu.LoadMenu(IDR_ZOOM_POPUP)) {
        if (CMenu* popup = menu.GetSubMenu(0)) {
            // The comparison is exact, so a zoom fitted to a selection or to the whole track
            // usually leaves every step unticked.
            for (const ZoomStep& step : kZoomSteps)
                popup->CheckMenuItem(step.command,
                                     m_dZoom == step.factor ? MF_CHECKED : MF_UNCHECKED);
            CPoint screen = point;
            ClientToScreen(&screen);
            // The menu sends its command to this control, where OnCommand picks it up.
            popup->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, this);
        }
    }
    CStatic::OnRButtonDown(nFlags, point);
}

BOOL COscillStaticDisplay::OnCommand(WPARAM wParam, LPARAM lParam) {
    for (const ZoomStep& step : kZoomSteps)
        if (LOWORD(wParam) == step.command) {
            SetZoomStep(step.factor);
            return TRUE;
        }
    return CStatic::OnCommand(wParam, lParam);
}

// ---- zoom ----

void COscillStaticDisplay::ZoomChanged() {
    if (m_hWnd)
        Invalidate(FALSE);
    if (auto* page = dynamic_cast<CEditIndexPropertyPage*>(GetParent()))
        page->UpdateScrollState();
    // Invalidate only asks for a later paint, so the old picture can still be dropped here before
    // it is used.
    DropPicture(m_pNormalPicture);
}

void COscillStaticDisplay::SetZoomStep(int factor) {
    if (m_dZoom == factor)
        return;
    m_dZoom = factor;
    m_bFullView = FALSE;
    ZoomChanged();
}

BOOL COscillStaticDisplay::FullViewZoom(double* zoom) {
    unsigned blocks = 0;
    if (!m_pEntry || m_nWidth <= 0 || !m_pEntry->GetFileLength(&blocks))
        return FALSE;
    // The sample count of a 32-bit byte count.
    const unsigned samples = static_cast<unsigned>(blocks * kDisplayBlock) / 4;
    *zoom = static_cast<double>(samples) / m_nWidth;
    // An empty track would give zoom 0, by which PixelOf would divide, so it is refused. A track
    // of 18000 blocks in 500 pixels gives 10584000 / 500 = 21168.
    return *zoom > 0;
}

void COscillStaticDisplay::FullView() {
    double zoom = 0;
    if (!FullViewZoom(&zoom))
        return;
    m_dZoom = zoom;
    m_bFullView = TRUE;
    ZoomChanged();
}

void COscillStaticDisplay::ZoomIn() {
    double zoom = 0;
    // Without a selection the zoom halves. With one it is fitted to the width: 176400 bytes are
    // 44100 samples, which in 500 pixels make 88.2. Neither goes below one sample a pixel.
    if (m_dwSelStart == m_dwSelEnd)
        zoom = std::max(1.0, m_dZoom / 2);
    else
        zoom = std::max(1.0, static_cast<double>(m_dwSelEnd - m_dwSelStart) / 4 / m_nWidth);
    if (zoom == m_dZoom)
        return;
    m_dZoom = zoom;
    m_bFullView = FALSE;
    // The selection fills the window; without one the view starts at the last click.
    if (auto* page = dynamic_cast<CEditIndexPropertyPage*>(GetParent()))
        page->SetViewStart(m_dwSelStart);
    else
        SetViewStart(m_dwSelStart);
    ZoomChanged();
}

void COscillStaticDisplay::ZoomOut() {
    double full = 0;
    if (m_bFullView || !FullViewZoom(&full))
        return;
    // Doubles up to the full view: from 64 with a full zoom of 88.2 it becomes 88.2, not 128.
    // std::min hands back that very value, so the equality test below is exact.
    m_dZoom = std::min(m_dZoom * 2, full);
    m_bFullView = m_dZoom == full;
    ZoomChanged();
}
