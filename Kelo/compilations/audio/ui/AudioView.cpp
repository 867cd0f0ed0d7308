#include "Kelo/compilations/audio/ui/AudioView.h"

#include "Kelo/compilation/ui/ViewCommon.h"
#include "Kelo/compilations/audio/AudioClipboard.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/pages/AudioTrackProperties.h"
#include "Kelo/compilations/audio/play/AudioPreview.h"
#include "Kelo/compilations/audio/ui/AudioDialogs.h"
#include "Kelo/compilations/audio/ui/AudioFrame.h"
#include "Kelo/compilations/audio/ui/AudioUiResource.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/ui/DrawHelpers.h"
#include "Kelo/foundation/ui/PrintFont.h"
#include "platform/afx/wnd/Clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kColumnCount = 8;
// A drag starts when the pointer leaves the 15 x 15 pixel square around the press.
constexpr int kDragSlop = 7;
constexpr DWORD_PTR kAudioWindowHelp = 0x20006;
constexpr UINT kHelpContents = 8;
// The marks of the selection word while tracks move.
constexpr DWORD kSelected = 1;
constexpr DWORD kMoving = 3;

const UINT kWithSelection[] = {ID_EDIT_CUT,         ID_EDIT_COPY,
                               ID_EDIT_PASTE,       ID_EDIT_CLEAR,
                               ID_AUDIO_SELECT_ALL, ID_AUDIO_INVERT_SELECTION,
                               ID_AUDIO_PROPERTIES, ID_AUDIO_ADD_FILE,
                               ID_AUDIO_HELP,       0};
const UINT kWithoutSelection[] = {ID_EDIT_PASTE,     ID_AUDIO_SELECT_ALL, ID_AUDIO_INVERT_SELECTION,
                                  ID_AUDIO_ADD_FILE, ID_AUDIO_HELP,       0};

} // namespace

IMPLEMENT_DYNCREATE(CAudioView, CFontRowView)

BEGIN_MESSAGE_MAP(CAudioView, CFontRowView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_SETCURSOR()
ON_WM_DROPFILES()
ON_MESSAGE(WM_ROWDRAGQUERY, OnRowDragQuery)
ON_COMMAND(ID_EDIT_CLEAR, OnEditDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateNeedsSelection)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedsSelection)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedsSelection)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_COMMAND(ID_AUDIO_SELECT_ALL, OnSelectAll)
ON_UPDATE_COMMAND_UI(ID_AUDIO_SELECT_ALL, OnUpdateNeedsRows)
ON_COMMAND(ID_AUDIO_INVERT_SELECTION, OnInvertSelection)
ON_UPDATE_COMMAND_UI(ID_AUDIO_INVERT_SELECTION, OnUpdateNeedsRows)
ON_COMMAND(ID_AUDIO_ADD_FILE, OnAddFile)
ON_COMMAND(ID_AUDIO_PROPERTIES, OnProperties)
ON_UPDATE_COMMAND_UI(ID_AUDIO_PROPERTIES, OnUpdateProperties)
ON_COMMAND(ID_AUDIO_HELP, OnViewHelp)
ON_COMMAND(ID_AUDIO_PLAY, OnPlay)
ON_UPDATE_COMMAND_UI(ID_AUDIO_PLAY, OnUpdatePlay)
ON_COMMAND(ID_AUDIO_STOP, OnStop)
ON_UPDATE_COMMAND_UI(ID_AUDIO_STOP, OnUpdateStop)
ON_WM_TIMER()
ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

CAudioView::CAudioView() : CFontRowView(kListLayout) {
    CreatePaneFont(m_font);
    m_protected.LoadBitmap(IDB_AUDIO_PROTECTED);
}

CAudioView::~CAudioView() = default;

CAudioDoc* CAudioView::GetAudioDoc() {
    return dynamic_cast<CAudioDoc*>(GetDocument());
}

CAudioList* CAudioView::GetTrackList() {
    CAudioDoc* doc = GetAudioDoc();
    return doc ? &doc->GetTracks() : nullptr;
}

CAudioListEntry* CAudioView::EntryOfRow(int row) {
    CAudioList* list = GetTrackList();
    return list && row >= 0 && row < list->GetSize() ? list->GetEntry(row) : nullptr;
}

std::vector<CAudioListEntry*> CAudioView::SelectedEntries() {
    std::vector<CAudioListEntry*> entries;
    if (CAudioList* list = GetTrackList())
        for (int i = 0; i < list->GetSize(); ++i)
            if (list->GetEntry(i)->m_bSelected)
                entries.push_back(list->GetEntry(i));
    return entries;
}

int CAudioView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CFontRowView::OnCreate(lpcs) == -1)
        return -1;
    DragAcceptFiles(TRUE);
    m_pPreview = std::make_unique<CAudioPreview>(this, [this]() -> CAudioViewPanel* {
        CFrameWnd* parent = GetParentFrame();
        if (auto* frame = dynamic_cast<CAudioFrame*>(parent))
            return frame->GetPanel();
        // Another window that shows an audio compilation (the mixed-mode one) has the panel
        // under the same id.
        return parent && parent->m_hWnd
                   ? dynamic_cast<CAudioViewPanel*>(parent->GetDlgItem(IDD_AUDIO_PANEL))
                   : nullptr;
    });
    return 0;
}

void CAudioView::OnDestroy() {
    EndDrag();
    if (m_pPreview && m_pPreview->IsPlaying())
        m_pPreview->Stop();
    CFontRowView::OnDestroy();
}

void CAudioView::OnInitialUpdate() {
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetTitle(LoadStringOr(IDS_AUDIO_FRAME_TITLE, "Audio-CD Compilation"));
    if (GetColumnCount() < 0) {
        const struct {
            int width;
            UINT id;
            const char* title;
        } columns[kColumnCount] = {
            {36, IDS_AUDIO_COL_TRACK, "Track"},       {120, IDS_AUDIO_COL_TITLE, "Title"},
            {60, IDS_AUDIO_COL_DURATION, "Duration"}, {60, IDS_AUDIO_COL_START, "Start"},
            {60, IDS_AUDIO_COL_END, "End"},           {60, IDS_AUDIO_COL_PAUSE, "Pause"},
            {80, IDS_AUDIO_COL_ISRC, "ISRC"},         {80, IDS_AUDIO_COL_PROTECTION, "Protection"},
        };
        for (const auto& c : columns)
            AddColumn(c.width, LoadStringOr(c.id, c.title), 0);
    }
    CFontRowView::OnInitialUpdate();
}

void CAudioView::OnUpdate(CView*, LPARAM lHint, CObject* pHint) {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    if (!doc || !list)
        return;
    SetRowRange(0, list->GetSize(), FALSE);
    if (GetActiveRowIndex() > LastIndex())
        SetActiveRowIndex(std::max(0, LastIndex()));
    list->UpdatePositions(&doc->GetBurnSettings());
    if (!m_hWnd)
        return;
    UpdateScrollSizes();
    if (pHint)
        ShowRow(static_cast<int>(lHint & 0xFFFF));
    else
        Invalidate(TRUE);
}

void CAudioView::ResetRows() {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    if (!doc || !list)
        return;
    list->UpdatePositions(&doc->GetBurnSettings());
    SetRowRange(0, list->GetSize(), TRUE);
    if (GetActiveRowIndex() > LastIndex())
        SetActiveRowIndex(std::max(0, LastIndex()));
    if (m_hWnd) {
        UpdateScrollSizes();
        InvalidateRows(TRUE);
    }
}

void CAudioView::SetRowSelected(int row, BOOL selected) {
    if (CAudioListEntry* e = EntryOfRow(row))
        e->m_bSelected = selected ? kSelected : 0;
}

BOOL CAudioView::IsRowSelected(int row) {
    CAudioListEntry* e = EntryOfRow(row);
    return e && e->m_bSelected ? TRUE : FALSE;
}

// ---- drawing

CString CAudioView::CellText(int row, int column) {
    CAudioListEntry* e = EntryOfRow(row);
    if (!e)
        return CString();
    CString text;
    switch (column) {
    case 0:
        text.Format("%d", row + 1 + TracksBefore());
        return text;
    case 1:
        return e->m_strTitle;
    case 2:
        return FormatBlocksMSF(static_cast<long>(e->m_dwLength), FALSE);
    case 3:
        return PartOffset(FormatBlocksMSF(static_cast<long>(e->m_dwStart), FALSE));
    case 4:
        return PartOffset(FormatBlocksMSF(static_cast<long>(e->m_dwEnd), FALSE));
    case 5:
        text.Format("%02d:%02d.%02d", e->m_wPause / 4500, e->m_wPause / 75 % 60, e->m_wPause % 75);
        return text;
    case 6:
        return e->m_strISRC;
    default:
        return CString();
    }
}

CRect CAudioView::TitleTextRect(CDC* pDC, int row, int x0, int y) {
    return ColumnTextRect(pDC, CellText(row, 1), 1, x0, y);
}

CRect CAudioView::TitleRect(int row) {
    if (!m_hWnd || GetColumnEdges().size() < kColumnCount + 1)
        return CRect();
    return ColumnTextScreenRect(CellText(row, 1), 1, row);
}

void CAudioView::OnDrawRow(CDC* pDC, int row, int x0, int y, BOOL active) {
    CAudioListEntry* e = EntryOfRow(row);
    if (!e || GetColumnEdges().size() < kColumnCount + 1)
        return;
    const ColumnEdges& b = GetColumnEdges();
    const BOOL printing = pDC->IsPrinting();
    CFont* oldFont = pDC->SelectObject(&m_font);
    const COLORREF oldText = pDC->SetTextColor(GetRowTextColor(FALSE));
    const COLORREF oldBk = pDC->SetBkColor(GetRowBkColor(FALSE));
    const UINT oldAlign = pDC->SetTextAlign(TA_LEFT);
    const int h = pDC->GetTextExtent(CString("00")).cy;

    auto cell = [&](int column, const CString& value) {
        const int left = x0 + b[static_cast<size_t>(column)];
        const int right = x0 + b[static_cast<size_t>(column) + 1] - 3;
        if (right <= left + 3)
            return;
        CRect clip(left, y, right, y + h);
        pDC->ExtTextOut(left + 3, y, ETO_CLIPPED, &clip, value, nullptr);
    };

    cell(0, CellText(row, 0));
    // The title in the selection's colours while the view has the focus.
    const BOOL selected = e->m_bSelected != 0;
    const BOOL focused = HasFocus();
    const CRect titleRect = TitleTextRect(pDC, row, x0, y);
    if (!printing && focused && selected) {
        pDC->SetTextColor(GetRowTextColor(TRUE));
        pDC->SetBkColor(GetRowBkColor(TRUE));
        pDC->FillSolidRect(&titleRect, GetRowBkColor(TRUE));
    }
    cell(1, CellText(row, 1));
    pDC->SetTextColor(GetRowTextColor(FALSE));
    pDC->SetBkColor(GetRowBkColor(FALSE));
    if (!printing) {
        if (active)
            pDC->DrawFocusRect(&titleRect);
        else if (selected && !focused) {
            CBrush frame(::GetSysColor(COLOR_HIGHLIGHT));
            pDC->FrameRect(&titleRect, &frame);
        }
    }
    for (int column = 2; column <= 6; ++column)
        cell(column, CellText(row, column));
    if (!e->m_bCopyPermitted)
        DrawTransparentBitmap(pDC, x0 + b[7] + 3, y, &m_protected, kPictureMask);

    pDC->SetTextAlign(oldAlign);
    pDC->SetBkColor(oldBk);
    pDC->SetTextColor(oldText);
    pDC->SelectObject(oldFont);
}

BOOL CAudioView::HitTestItem(int x, int y) {
    if (!m_hWnd || y < GetHeaderHeight() || GetColumnEdges().size() < kColumnCount + 1)
        return FALSE;
    const int row = RowFromPoint(CPoint(x, y), FALSE);
    if (!EntryOfRow(row))
        return FALSE;
    CClientDC dc(this);
    return TitleTextRect(&dc, row, GetRowHeaderWidth() - HorzScroll(), RowToYPos(row))
        .PtInRect(CPoint(x, y));
}

CPoint* CAudioView::GetRowAnchor(CPoint* out, int row) {
    const int start = GetColumnEdges().size() > 1 ? GetColumnEdges()[1] : 0;
    *out = CPoint(start + 10, RowToYPos(row));
    return out;
}

// ---- the mouse: selecting and moving tracks

void CAudioView::Press(UINT nFlags, CPoint point) {
    SetFocus();
    const BOOL onTitle = HitTestItem(point.x, point.y);
    CFontRowView::OnLButtonDown(nFlags, point);
    if (!onTitle) {
        BeginTracking(nFlags, point.x, point.y);
        return;
    }
    const int row = GetActiveRow();
    const BOOL ctrlOnly = (nFlags & MK_CONTROL) && !(nFlags & MK_SHIFT);
    if (!ctrlOnly)
        SetRowSelected(row, TRUE);
    RepaintRow(row);
    m_nAnchorRow = row;
    m_nDragState = 1;
    m_bTargetDiffers = FALSE;
    m_lastPoint = point;
    SetCapture();
    OnSelectionChanged(1);
}

void CAudioView::EndDrag() {
    if (m_nDragCursor != 0)
        ShowDragCursor(0);
    m_nDragCursor = 0;
    m_nDragState = 0;
    if (m_hWnd && CWnd::GetCapture() == this)
        ::ReleaseCapture();
}

void CAudioView::OnLButtonDown(UINT nFlags, CPoint point) {
    Press(nFlags, point);
}

void CAudioView::OnRButtonDown(UINT nFlags, CPoint point) {
    Press(nFlags | MK_RBUTTON, point);
}

void CAudioView::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_nDragState == 0) {
        CFontRowView::OnMouseMove(nFlags, point);
        return;
    }
    const UINT held = nFlags & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON);
    if (held != MK_LBUTTON && held != MK_RBUTTON) {
        EndDrag();
        return;
    }
    if (m_nDragState == 2 || std::abs(point.x - m_buttonDown.x) > kDragSlop ||
        std::abs(point.y - m_buttonDown.y) > kDragSlop) {
        m_nDragState = 2;
        const int row = RowFromPoint(point, TRUE);
        if (row != GetActiveRow() && row >= 0 && row <= LastIndex()) {
            RepaintRow(GetActiveRow());
            SetActiveRowIndex(row);
            RepaintRow(row);
        }
        m_bTargetDiffers = GetActiveRow() != m_nAnchorRow;
        SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd),
                    MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
    m_lastPoint = point;
}

BOOL CAudioView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (m_nDragState == 0)
        return CFontRowView::OnSetCursor(pWnd, nHitTest, message);
    if (!m_bTargetDiffers) {
        m_nDragCursor = DragCursorFor(FALSE, 0, 1);
    } else {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        CWnd* under = CWnd::WindowFromPoint(cursor);
        const BOOL accepts =
            under && under->SendMessage(WM_ROWDRAGQUERY, 2, reinterpret_cast<LPARAM>(GetAudioDoc()))
                ? TRUE
                : FALSE;
        m_nDragCursor = DragCursorFor(TRUE, accepts, GetSelectedCount());
    }
    ShowDragCursor(m_nDragCursor);
    return TRUE;
}

void CAudioView::MoveSelectedTracks(int anchor, int target) {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    if (!doc || !list)
        return;
    int insertAt = anchor < target ? target + 1 : target;
    // A move cannot be undone and ends any earlier undo.
    doc->ClearUndo(TRUE);
    for (int i = 0; i < list->GetSize();) {
        CAudioListEntry* e = list->GetEntry(i);
        if (e->m_bSelected != kSelected) {
            ++i;
            continue;
        }
        e->m_bSelected = kMoving;
        list->RemoveAt(i);
        if (i < insertAt)
            --insertAt;
        list->InsertEntry(insertAt, e);
        ++insertAt;
    }
    if (CAudioListEntry* first = list->GetEntry(0); first && first->m_wPause < kDefaultPause)
        first->m_wPause = kDefaultPause;
    for (int i = 0; i < list->GetSize(); ++i)
        if (list->GetEntry(i)->m_bSelected == kMoving)
            list->GetEntry(i)->m_bSelected = kSelected;
    list->UpdatePositions(&doc->GetBurnSettings());
    InvalidateRows(TRUE);
    doc->UpdateAllViews(this);
}

void CAudioView::OnLButtonUp(UINT nFlags, CPoint point) {
    const bool move = m_nDragState == 2 && m_bTargetDiffers;
    CFontRowView::OnLButtonUp(nFlags, point);
    if (move)
        MoveSelectedTracks(m_nAnchorRow, GetActiveRow());
    EndDrag();
}

void CAudioView::OnRButtonUp(UINT nFlags, CPoint point) {
    const bool moved = m_nDragState == 2;
    OnLButtonUp(nFlags, point);
    if (!moved)
        ShowContextMenu(point.x, point.y, kWithSelection, kWithoutSelection, 0);
}

void CAudioView::OnLButtonDblClk(UINT nFlags, CPoint point) {
    // The second press selects as the first did; it starts no drag.
    Press(nFlags, point);
    EndDrag();
    if (SelectedEntries().size() == 1)
        ShowProperties();
}

// ---- files dragged in

LRESULT CAudioView::OnRowDragQuery(WPARAM wParam, LPARAM lParam) {
    if (wParam == 1) {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (!pt)
            return 0;
        ScreenToClient(pt);
        const int row = RowFromPoint(CPoint(pt->x, pt->y), TRUE);
        if (row != GetActiveRow() && row >= 0 && row <= LastIndex())
            ChangeSelectionToRow(row);
        m_nAnchorRow = GetActiveRow();
        return 1;
    }
    if (wParam == 2) {
        if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
            return 1;
        if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
            return 0;
        return reinterpret_cast<CAudioDoc*>(lParam) == GetAudioDoc() ? 1 : 0;
    }
    return 0;
}

void CAudioView::OnDropFiles(HDROP hDrop) {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    if (!doc || !list)
        return;
    int index = list->GetSize() > 0 ? GetActiveRow() : 0;
    POINT at{};
    DragQueryPoint(hDrop, &at);
    if (list->GetSize() > 0 && RowFromPoint(CPoint(at.x, at.y), FALSE) > LastIndex())
        index = GetActiveRow() + 1;
    std::vector<CString> paths;
    const UINT count = DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFile(hDrop, i, nullptr, 0);
        std::string name(length + 1, '\0');
        DragQueryFile(hDrop, i, name.data(), length + 1);
        name.resize(length);
        paths.emplace_back(name.c_str());
    }
    // A drag made with the right button names a marker after its files; it is no file.
    if (!paths.empty() && paths.back().CompareNoCase("\\\\?\\RBUTTONUP") == 0)
        paths.pop_back();
    DragFinish(hDrop);
    doc->DropFiles(paths, index);
    ResetRows();
    if (CFrameWnd* frame = GetParentFrame())
        frame->ActivateFrame();
}

// ---- editing commands

void CAudioView::OnUpdateNeedsSelection(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!SelectedEntries().empty());
}

void CAudioView::OnUpdateNeedsRows(CCmdUI* pCmdUI) {
    CAudioList* list = GetTrackList();
    pCmdUI->Enable(list && list->GetSize() > 0);
}

void CAudioView::OnUpdateEditPaste(CCmdUI* pCmdUI) {
    pCmdUI->Enable(IsClipboardFormatAvailable(RegisterClipboardFormat(kAudioClipboardFormat)));
}

void CAudioView::OnUpdateEditUndo(CCmdUI* pCmdUI) {
    CAudioDoc* doc = GetAudioDoc();
    pCmdUI->Enable(doc && doc->GetUndoState() != kUndoNothing);
}

void CAudioView::OnUpdateProperties(CCmdUI* pCmdUI) {
    pCmdUI->Enable(SelectedEntries().size() == 1);
}

void CAudioView::DeleteSelected() {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    if (!doc || !list)
        return;
    doc->ClearUndo(TRUE);
    doc->StartUndo();
    doc->SetUndoState(kUndoRemoved);
    // Each deleted track keeps its index before the deletion, counting every row.
    int index = 0;
    for (int i = 0; i < list->GetSize(); ++index) {
        CAudioListEntry* e = list->GetEntry(i);
        if (!e->m_bSelected) {
            ++i;
            continue;
        }
        e->m_dwUndoMark = static_cast<DWORD>(index);
        doc->GetUndoList()->Add(e);
        list->RemoveAt(i);
    }
    doc->SetModifiedFlag(TRUE);
    ResetRows();
    doc->UpdateAllViews(this);
}

void CAudioView::Undo() {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    if (!doc || !list)
        return;
    CAudioList* undo = doc->GetUndoList();
    if (doc->GetUndoState() == kUndoRemoved) {
        for (int i = 0; i < undo->GetSize(); ++i) {
            CAudioListEntry* e = undo->GetEntry(i);
            const int at = static_cast<int>(e->m_dwUndoMark);
            list->InsertEntry(at >= list->GetSize() ? -1 : at, e);
        }
        doc->ClearUndo(FALSE);
    } else if (doc->GetUndoState() == kUndoAdded) {
        for (int i = 0; i < list->GetSize();) {
            CAudioListEntry* e = list->GetEntry(i);
            if (e->m_dwUndoMark == 1) {
                list->RemoveAt(i);
                delete e;
            } else {
                ++i;
            }
        }
        doc->ClearUndo(FALSE);
    }
    doc->SetModifiedFlag(TRUE);
    ResetRows();
    doc->UpdateAllViews(this);
}

void CAudioView::CopySelected() {
    CAudioDoc* doc = GetAudioDoc();
    const std::vector<CAudioListEntry*> entries = SelectedEntries();
    if (doc && !entries.empty())
        CopyTracksToClipboard(*doc, entries);
}

void CAudioView::Paste() {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    if (!doc || !list)
        return;
    const int at = list->GetSize() > 0 ? GetActiveRow() : 0;
    PasteTracksFromClipboard(*doc, at);
    doc->SetModifiedFlag(TRUE);
    ResetRows();
    doc->UpdateAllViews(this);
}

void CAudioView::OnEditDelete() {
    DeleteSelected();
}

void CAudioView::OnEditCopy() {
    CopySelected();
}

void CAudioView::OnEditCut() {
    CopySelected();
    DeleteSelected();
}

void CAudioView::OnEditPaste() {
    Paste();
}

void CAudioView::OnEditUndo() {
    Undo();
}

void CAudioView::OnSelectAll() {
    if (CAudioList* list = GetTrackList())
        for (int i = 0; i < list->GetSize(); ++i)
            list->GetEntry(i)->m_bSelected = kSelected;
    InvalidateRows(TRUE);
}

void CAudioView::OnInvertSelection() {
    if (CAudioList* list = GetTrackList())
        for (int i = 0; i < list->GetSize(); ++i) {
            CAudioListEntry* e = list->GetEntry(i);
            e->m_bSelected = e->m_bSelected ? 0 : kSelected;
        }
    InvalidateRows(TRUE);
}

void CAudioView::OnAddFile() {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    if (!doc || !list)
        return;
    doc->InsertFiles(list->GetSize() > 0 ? GetActiveRow() : 0);
    ResetRows();
}

void CAudioView::OnProperties() {
    ShowProperties();
}

void CAudioView::ShowProperties() {
    CAudioDoc* doc = GetAudioDoc();
    CAudioList* list = GetTrackList();
    const std::vector<CAudioListEntry*> selected = SelectedEntries();
    if (!doc || !list || selected.empty())
        return;
    bool changed = false;
    if (selected.size() == 1) {
        CAudioListEntry* entry = selected.front();
        for (int i = 0; i < list->GetSize(); ++i)
            if (list->GetEntry(i) == entry)
                entry->m_wTrackNumber = static_cast<WORD>(i + 1);
        entry->m_pDoc = doc;
        CAudioInfoPropertySheet sheet(entry, IDS_AUDIO_TRACK_INFO, this);
        changed = sheet.DoModal() != IDCANCEL;
    } else {
        changed = EditSeveralTracks(selected, this);
    }
    if (!changed)
        return;
    list->UpdatePositions(&doc->GetBurnSettings());
    InvalidateRows(TRUE);
    doc->SetModifiedFlag(TRUE);
}

void CAudioView::OnViewHelp() {
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(kAudioWindowHelp, kHelpContents);
}

// F1: the topic of the window the track list is in (the audio window's, or that of the window
// whose part it shows).
DWORD_PTR CAudioView::WindowHelpContext() {
    CCompilationDoc* whole = GetAudioDoc() ? GetAudioDoc()->GetParentDocument() : nullptr;
    const DWORD context = whole ? whole->GetPartsHelpContext() : 0;
    return context ? context : kAudioWindowHelp;
}

LRESULT CAudioView::OnCommandHelp(WPARAM, LPARAM lParam) {
    if (lParam == 0)
        lParam = static_cast<LPARAM>(WindowHelpContext());
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(static_cast<DWORD_PTR>(lParam), kHelpContents);
    return TRUE;
}

LRESULT CAudioView::OnHelpHitTest(WPARAM, LPARAM) {
    return static_cast<LRESULT>(WindowHelpContext());
}

int CAudioView::TracksBefore() {
    CCompilationDoc* whole = GetAudioDoc() ? GetAudioDoc()->GetParentDocument() : nullptr;
    return whole ? whole->TracksBeforeParts() : 0;
}

// A position within a part whose disc has tracks before it is an offset into the part.
CString CAudioView::PartOffset(const CString& position) {
    return TracksBefore() > 0 ? CString("+") + position : position;
}

// ---- printing

void CAudioView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
    // The audio part of a larger compilation prints the whole.
    CCompilationDoc* whole = GetAudioDoc() ? GetAudioDoc()->GetParentDocument() : nullptr;
    if (const int parts = whole ? whole->BeginPartsPrinting(pDC, pInfo, m_nPrintRowsWanted) : 0;
        parts > 0) {
        m_nRowsPerPage = parts;
        return;
    }
    const CPrintFont font(pDC);
    const int height = pDC->GetDeviceCaps(VERTRES) - pDC->GetDeviceCaps(LOGPIXELSY);
    m_nRowsPerPage =
        m_nPrintRowsWanted > 0 ? m_nPrintRowsWanted : CAudioDoc::PrintRowsPerPage(pDC, height);
    CAudioList* list = GetTrackList();
    const int rows = (list ? list->GetSize() : 0) + 5;
    pInfo->SetMaxPage(static_cast<UINT>(std::max(1, (rows + m_nRowsPerPage - 1) / m_nRowsPerPage)));
    pInfo->m_nCurPage = 1;
}

void CAudioView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    CAudioDoc* doc = GetAudioDoc();
    if (!doc)
        return;
    if (CCompilationDoc* whole = doc->GetParentDocument();
        whole && whole->PrintPartsPage(pDC, pInfo, m_nRowsPerPage))
        return;
    const CPrintFont font(pDC);
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    const int h = std::max<int>(1, tm.tmHeight);
    // Half an inch each side, whatever the device's units.
    const int mx = std::max(36, pDC->GetDeviceCaps(LOGPIXELSX) / 2);
    const int my = std::max(36, pDC->GetDeviceCaps(LOGPIXELSY) / 2);
    CRect& r = pInfo->m_rectDraw;
    r.DeflateRect(mx, my);
    pDC->SetBkMode(TRANSPARENT);
    const CString product = "kelo - caldra";
    pDC->TextOut(r.left, r.top, product, product.GetLength());
    int y = r.top + h + h / 4;
    pDC->MoveTo(r.left, y);
    pDC->LineTo(r.right, y);
    r.top = y + h / 4;
    const CString path = doc->GetPathName();
    const int bottom = r.bottom;
    if (!path.IsEmpty())
        r.bottom -= h + 2 * (h / 4);
    doc->PrintPage(pDC, pInfo, m_nRowsPerPage);
    if (path.IsEmpty())
        return;
    const int footer = bottom - h;
    pDC->MoveTo(r.left, footer - h / 4);
    pDC->LineTo(r.right, footer - h / 4);
    pDC->TextOut(r.left, footer, path, path.GetLength());
    CString page;
    page.Format("%d", static_cast<int>(pInfo->m_nCurPage));
    const CSize extent = pDC->GetTextExtent(page);
    pDC->TextOut(r.right - extent.cx, footer, page, page.GetLength());
}

// ---- the preview

void CAudioView::OnPlay() {
    CAudioList* list = GetTrackList();
    if (!m_pPreview || !list)
        return;
    std::vector<CAudioPreview::Item> items;
    for (int row = 0; row < list->GetSize(); ++row)
        if (list->GetEntry(row)->m_bSelected)
            items.push_back(CAudioPreview::ItemOf(*list->GetEntry(row), row + 1));
    m_pPreview->Play(items);
}

void CAudioView::OnUpdatePlay(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pPreview && !SelectedEntries().empty());
}

void CAudioView::OnStop() {
    if (m_pPreview)
        m_pPreview->Stop();
}

void CAudioView::OnUpdateStop(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pPreview && m_pPreview->IsPlaying());
}

void CAudioView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kPreviewTimer) {
        if (m_pPreview)
            m_pPreview->OnTimer();
        return;
    }
    CFontRowView::OnTimer(nIDEvent);
}

LRESULT CAudioView::OnMciNotify(WPARAM wParam, LPARAM lParam) {
    if (m_pPreview)
        m_pPreview->OnNotify(wParam, lParam);
    return 0;
}
