// What the two panes of an ISO compilation window share for editing: the private messages by
// which entries are dragged between panes and windows, the drop records they carry, the copy
// and paste of entries through the clipboard, and the in-place edit that renames an entry.
#pragma once

#include "Kelo/compilations/iso/IsoNameChars.h"
#include "platform/afx/wnd/AfxWnd.h"

#include <memory>
#include <vector>

class CIsoDoc;
class CIsoList;
class CIsoListEntry;

// Asked of the window under the pointer while dragging. wParam 1: lParam points to a POINT in
// screen coordinates (converted in place to the receiver's client coordinates); nonzero when
// the window takes drops. wParam 2: lParam is the dragging pane's document; 1 move, 0 copy.
constexpr UINT WM_ISODRAGQUERY = WM_USER + 345;
// A drop: lParam is the ticket of a drop record (TakeIsoDrop); the receiver takes the record.
constexpr UINT WM_ISODROP = WM_USER + 455;
// From the in-place edit to its view: the edit (lParam, its window) is done; Enter, Escape or
// the focus gone.
constexpr UINT WM_ISORENAMEEND = WM_USER + 346;

// Commands of the panes that the frame's Edit menu and the keys reach.
constexpr UINT kIsoCmdCreateFolder = 32780;
constexpr UINT kIsoCmdRename = 32849;

// A drag starts when the pointer leaves the 15 x 15 pixel square around the press.
constexpr int kIsoDragSlop = 7;

// The delayed rename after a slow second click, and the pane timers that wait for it.
constexpr DWORD kRenameDelay = 750;
constexpr UINT_PTR kTreeRenameTimer = 568;
constexpr UINT_PTR kFileRenameTimer = 567;

// A drag on its way to the window under the pointer.
struct CIsoDropMessage {
    std::vector<CIsoListEntry*> entries; // the first is the entry under the pointer's press
    CIsoDoc* source = nullptr;
    CPoint point; // in the target's client coordinates
    int move = 0; // 1 move, 0 copy
};

// Posts WM_ISODROP with the record to target; the record waits under a ticket until the target
// takes it. A record not taken (the target went) is dropped at the next drag's post.
void PostIsoDrop(CWnd* target, std::unique_ptr<CIsoDropMessage> record);
// The end of a pane's drag: the dragged entries of doc go to the window under the pointer.
void DropDraggedEntries(CIsoDoc* doc, std::vector<CIsoListEntry*> entries);
// The record of a ticket, once; null for an unknown or used ticket.
std::unique_ptr<CIsoDropMessage> TakeIsoDrop(LPARAM ticket);
// Checks a record as it arrives: the source document is still open and every dragged entry is
// still in its tree. A record that fails is stale and must not be dropped.
bool IsLiveDrop(const CIsoDropMessage& record);
// Whether doc is an open document of the program, or a part of one.
bool IsOpenDocument(CDocument* doc);

// The drop-allowed test of the dragging pane: asks the window under the screen point whether
// it takes drops (WM_ISODRAGQUERY 1); null when it does not.
CWnd* IsoDropTargetAt(CPoint screen);
// The pointer back to normal when a drag ends (IsoDragCursors.h shows the drag's cursors).
void EndDragCursor();
// The answer of target to the move question for the dragging pane's document.
int IsoDragMoves(CWnd* target, CIsoDoc* doc);
// The answer of a pane to the move question: Shift moves, Ctrl copies, else move within the
// pane's own document.
LRESULT AnswerMoveQuestion(CIsoDoc* own, LPARAM asking);

// Puts the entries on the clipboard; message 75 when there is no memory for them.
void CopyIsoEntries(CWnd* owner, CIsoDoc* doc, const std::vector<CIsoListEntry*>& entries);
// Pastes the clipboard's entries into list; message 61289 when the entries may not go here.
// True when something was pasted.
bool PasteIsoEntries(CIsoDoc* doc, CIsoList* list);

// The kind flags of an in-place rename of entry: folder, and by the display mode the name
// form; root for the volume name.
std::uint16_t InPlaceKindOf(CIsoDoc* doc, CIsoListEntry* entry, bool root);

// The status bar's text while the in-place edit of that kind is open: which name it changes
// (the Joliet name, the name the ISO 9660 name is made from, the ISO 9660 name with or without
// the Joliet name, the volume label).
UINT RenameStatusText(CIsoDoc* doc, std::uint16_t kind);
// Puts a text of the string table into the main frame's status bar.
void ShowRenameStatus(UINT id);

// The in-place rename edit. It keeps typing inside the entry's character set and length,
// beeps on a refused key, and tells its view (WM_ISORENAMEEND) on Enter, on Escape (cancelled)
// and when it loses the focus.
class CInPlaceNameEdit : public CEdit {
public:
    CInPlaceNameEdit(CIsoListEntry* entry, std::uint16_t kind, int charset);

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pView, UINT nID);
    CIsoListEntry* GetEntry() const { return m_pEntry; }
    BOOL IsCancelled() const { return m_bCancelled; }
    std::uint16_t GetKind() const { return m_wKind; }
    // The limit of the volume label (the tree sets 32).
    void SetLabelLimit(int limit) { m_rules.labelLimit = limit; }
    int m_nRow = -1; // the tree's row of the entry

    // Refused keys beep; tests count the refusals.
    int Refusals() const { return m_nRefusals; }

    // While the edit is open its view offers it the commands first: the editing commands and
    // their keys (Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V, Del, Ctrl+Z) act on the name, never on the
    // rows or the compilation behind it.
    BOOL OfferCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    afx_msg void OnSelectAllText();
    afx_msg void OnCopyText();
    afx_msg void OnCutText();
    afx_msg void OnPasteText();
    afx_msg void OnClearText();
    afx_msg void OnUndoText();
    afx_msg void OnUpdateEditing(CCmdUI* pCmdUI);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

    void Notify();
    void Refuse();
    // The text and selection before a change, for Ctrl+Z.
    void KeepForUndo();

    CIsoListEntry* m_pEntry;
    std::uint16_t m_wKind;
    InPlaceNameRules m_rules;
    CWnd* m_pView = nullptr;
    BOOL m_bCancelled = FALSE;
    BOOL m_bNotified = FALSE;
    int m_nRefusals = 0;
    CString m_strUndo;
    int m_nUndoStart = -1;
    int m_nUndoEnd = -1;
};

// The in-place edit's place over a row: top and bottom of the row, left edge as given, the
// name's width (at least three "W") plus 15.
CRect InPlaceEditRect(CWnd* pane, CFont* font, const CString& name, int left, int top, int bottom);
