#include "Kelo/compilations/iso/ui/IsoPaneEdit.h"

#include "Kelo/compilations/iso/IsoClipboard.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/IsoResource.h"
#include "Kelo/compilations/iso/IsoText.h"
#include "Kelo/compilations/iso/ui/IsoViewsResource.h"
#include "platform/win32/Utf8.h"

#include <algorithm>
#include <map>

namespace {

// Drop records waiting for their target. Only one drag runs at a time, so a record still here
// when the next drag posts belongs to a window that went before it could take it.
std::map<LPARAM, std::unique_ptr<CIsoDropMessage>>& PendingDrops() {
    static std::map<LPARAM, std::unique_ptr<CIsoDropMessage>> drops;
    return drops;
}

LPARAM g_nextTicket = 0;

std::u32string ToU32(const CString& s) {
    return Utf8ToCodePoints(s.Str());
}

CString FromU32(char32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return CString(s.c_str());
}

} // namespace

// ---- dragging ----

void DropDraggedEntries(CIsoDoc* doc, std::vector<CIsoListEntry*> entries) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CWnd* target = CWnd::WindowFromPoint(cursor);
    if (!target || entries.empty())
        return;
    target->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y));
    auto record = std::make_unique<CIsoDropMessage>();
    record->entries = std::move(entries);
    record->source = doc;
    record->point = cursor;
    target->ScreenToClient(&record->point);
    record->move = IsoDragMoves(target, doc);
    PostIsoDrop(target, std::move(record));
}

void PostIsoDrop(CWnd* target, std::unique_ptr<CIsoDropMessage> record) {
    PendingDrops().clear();
    if (!target || !record)
        return;
    const LPARAM ticket = ++g_nextTicket;
    PendingDrops()[ticket] = std::move(record);
    target->PostMessage(WM_ISODROP, 0, ticket);
}

std::unique_ptr<CIsoDropMessage> TakeIsoDrop(LPARAM ticket) {
    auto it = PendingDrops().find(ticket);
    if (it == PendingDrops().end())
        return nullptr;
    std::unique_ptr<CIsoDropMessage> record = std::move(it->second);
    PendingDrops().erase(it);
    return record;
}

bool IsOpenDocument(CDocument* doc) {
    CWinApp* app = AfxGetApp();
    if (!doc || !app)
        return false;
    // doc may have been closed: it is compared, never followed. The ISO part of a larger
    // compilation (a mixed-mode one) is open while its whole is.
    POSITION tp = app->GetFirstDocTemplatePosition();
    while (tp) {
        CDocTemplate* t = app->GetNextDocTemplate(tp);
        POSITION dp = t ? t->GetFirstDocPosition() : nullptr;
        while (dp) {
            CDocument* open = t->GetNextDoc(dp);
            if (open == doc)
                return true;
            auto* whole = dynamic_cast<CCompilationDoc*>(open);
            if (whole && whole->HasPart(doc))
                return true;
        }
    }
    return false;
}

bool IsLiveDrop(const CIsoDropMessage& record) {
    if (record.entries.empty() || !IsOpenDocument(record.source))
        return false;
    CIsoListEntry* root = record.source->GetRoot();
    return std::all_of(record.entries.begin(), record.entries.end(), [&](CIsoListEntry* e) {
        return e && (e == root || root->FindParentFolder(e) != nullptr);
    });
}

CWnd* IsoDropTargetAt(CPoint screen) {
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (!target || !target->m_hWnd)
        return nullptr;
    POINT pt{screen.x, screen.y};
    const HWND h = target->m_hWnd;
    if (!target->SendMessage(WM_ISODRAGQUERY, 1, reinterpret_cast<LPARAM>(&pt)))
        return nullptr;
    // The answer may have closed the window.
    CWnd* still = CWnd::FromHandlePermanent(h);
    if (!still || !(still->GetExStyle() & WS_EX_ACCEPTFILES))
        return nullptr;
    return still;
}

void EndDragCursor() {
    ::SetCursor(nullptr);
}

int IsoDragMoves(CWnd* target, CIsoDoc* doc) {
    return target && target->SendMessage(WM_ISODRAGQUERY, 2, reinterpret_cast<LPARAM>(doc)) ? 1 : 0;
}

LRESULT AnswerMoveQuestion(CIsoDoc* own, LPARAM asking) {
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
        return 1;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
        return 0;
    return reinterpret_cast<CIsoDoc*>(asking) == own ? 1 : 0;
}

// ---- clipboard ----

void CopyIsoEntries(CWnd* owner, CIsoDoc* doc, const std::vector<CIsoListEntry*>& entries) {
    (void)owner;
    if (!doc || entries.empty())
        return;
    if (!CopyEntriesToClipboard(*doc, entries))
        AfxMessageBox(IDS_ISO_NO_MEMORY, MB_OK);
}

bool PasteIsoEntries(CIsoDoc* doc, CIsoList* list) {
    if (!doc || !list)
        return false;
    if (!IsClipboardFormatAvailable(RegisterClipboardFormat(kIsoClipboardFormat)))
        return false;
    const int added = PasteEntriesFromClipboard(*doc, list);
    if (added < 0) {
        // A block that cannot be read whole (cut short, damaged, its fingerprint unreadable).
        AfxMessageBox(IDS_ISO_NO_MEMORY, MB_OK);
        return false;
    }
    if (added == 0) {
        AfxMessageBox(IDS_ISO_PASTE_ILLEGAL, MB_ICONHAND);
        return false;
    }
    return true;
}

// ---- renaming ----

std::uint16_t InPlaceKindOf(CIsoDoc* doc, CIsoListEntry* entry, bool root) {
    std::uint16_t kind = 0;
    if (entry && (entry->GetAttributes() & FILE_ATTRIBUTE_DIRECTORY))
        kind |= kNameKindFolder;
    if (root)
        return kind | kNameKindVolume;
    // With Joliet the long name is the name written as it is typed.
    if (doc && doc->GetSettings().m_nNameView == kViewLongNames && doc->GetSettings().m_bJoliet)
        kind |= kNameKindJoliet;
    switch (doc ? doc->GetSettings().m_nNameView : kViewLongNames) {
    case kViewLevel1:
        kind |= kNameKind8Plus3;
        break;
    default:
        // Long names and level 2 names: up to 31 characters.
        kind |= kNameKind31;
        break;
    }
    return kind;
}

UINT RenameStatusText(CIsoDoc* doc, std::uint16_t kind) {
    if (kind & kNameKindVolume)
        return IDS_ISO_RENAMING_VOLUME;
    const bool joliet = doc && doc->GetSettings().m_bJoliet;
    if (!doc || doc->GetSettings().m_nNameView == kViewLongNames)
        return joliet ? IDS_ISO_RENAMING_JOLIET : IDS_ISO_RENAMING_ORIGINAL;
    return joliet ? IDS_ISO_RENAMING_ISO_JOLIET : IDS_ISO_RENAMING_ISO;
}

void ShowRenameStatus(UINT id) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(id);
}

BEGIN_MESSAGE_MAP(CInPlaceNameEdit, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
ON_COMMAND(ID_ISO_SELECT_ALL, OnSelectAllText)
ON_COMMAND(ID_EDIT_COPY, OnCopyText)
ON_COMMAND(ID_EDIT_CUT, OnCutText)
ON_COMMAND(ID_EDIT_PASTE, OnPasteText)
ON_COMMAND(ID_EDIT_CLEAR, OnClearText)
ON_COMMAND(ID_EDIT_UNDO, OnUndoText)
ON_UPDATE_COMMAND_UI(ID_ISO_SELECT_ALL, OnUpdateEditing)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditing)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditing)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditing)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateEditing)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditing)
END_MESSAGE_MAP()

CInPlaceNameEdit::CInPlaceNameEdit(CIsoListEntry* entry, std::uint16_t kind, int charset)
    : m_pEntry(entry), m_wKind(kind) {
    m_rules.charset = charset;
    m_rules.kind = kind;
    m_rules.allowed = InPlaceNameCharacters(charset, kind);
}

BOOL CInPlaceNameEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pView, UINT nID) {
    m_pView = pView;
    m_bCancelled = FALSE;
    CRect r(rect);
    r.InflateRect(0, 3);
    if (!CEdit::Create(dwStyle | ES_AUTOHSCROLL | WS_CHILD, r, pView, nID))
        return FALSE;
    SetLimitText(static_cast<UINT>(InPlaceNameLimit(m_wKind)));
    return TRUE;
}

void CInPlaceNameEdit::Notify() {
    if (m_bNotified || !m_pView || !m_pView->m_hWnd)
        return;
    m_bNotified = TRUE;
    // Posted: the view destroys the edit, which must not happen inside the edit's own message.
    m_pView->PostMessage(WM_ISORENAMEEND, 0, reinterpret_cast<LPARAM>(m_hWnd));
}

void CInPlaceNameEdit::Refuse() {
    ++m_nRefusals;
    MessageBeep(MB_ICONEXCLAMATION);
}

BOOL CInPlaceNameEdit::OfferCommand(UINT nID, int nCode, void* pExtra,
                                    AFX_CMDHANDLERINFO* pHandlerInfo) {
    return m_hWnd && OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CInPlaceNameEdit::KeepForUndo() {
    GetWindowText(m_strUndo);
    GetSel(m_nUndoStart, m_nUndoEnd);
}

void CInPlaceNameEdit::OnSelectAllText() {
    SetSel(0, -1);
}

void CInPlaceNameEdit::OnCopyText() {
    Copy();
}

void CInPlaceNameEdit::OnCutText() {
    KeepForUndo();
    Cut();
}

void CInPlaceNameEdit::OnClearText() {
    int start = 0, end = 0;
    GetSel(start, end);
    KeepForUndo();
    // Del with nothing selected takes the character after the caret, as the key does in text.
    if (start == end) {
        CString text;
        GetWindowText(text);
        if (start >= int(ToU32(text).size()))
            return;
        SetSel(start, start + 1);
    }
    Clear();
}

void CInPlaceNameEdit::OnPasteText() {
    // Pasted text keeps to the name's set and length as typed text does: each character is
    // taken or refused as its key would be.
    if (!::OpenClipboard(m_hWnd))
        return;
    CString pasted;
    if (HANDLE data = ::GetClipboardData(CF_TEXT))
        if (auto* text = static_cast<const char*>(GlobalLock(data))) {
            pasted = text;
            GlobalUnlock(data);
        }
    ::CloseClipboard();
    KeepForUndo();
    bool refused = false;
    for (char32_t key : ToU32(pasted)) {
        CString text;
        GetWindowText(text);
        int start = 0, end = 0;
        GetSel(start, end);
        if (!AcceptInPlaceKey(m_rules, ToU32(text), start, end, key)) {
            refused = true;
            continue;
        }
        const char32_t shown = InPlaceKeyCase(m_rules, key);
        ReplaceSel(FromU32(shown >= 0x20 ? shown : key));
    }
    if (refused)
        Refuse();
}

void CInPlaceNameEdit::OnUndoText() {
    if (m_nUndoStart < 0)
        return;
    CString now;
    GetWindowText(now);
    int start = 0, end = 0;
    GetSel(start, end);
    SetWindowText(m_strUndo);
    SetSel(m_nUndoStart, m_nUndoEnd);
    m_strUndo = now;
    m_nUndoStart = start;
    m_nUndoEnd = end;
}

void CInPlaceNameEdit::OnUpdateEditing(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}

void CInPlaceNameEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_RETURN) {
        Notify();
        return;
    }
    if (nChar == VK_ESCAPE) {
        m_bCancelled = TRUE;
        Notify();
        return;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInPlaceNameEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == '\r' || nChar == 27) {
        OnKeyDown(nChar == '\r' ? VK_RETURN : VK_ESCAPE, nRepCnt, nFlags);
        return;
    }
    CString text;
    GetWindowText(text);
    int start = 0, end = 0;
    GetSel(start, end);
    const auto key = static_cast<char32_t>(nChar);
    if (!AcceptInPlaceKey(m_rules, ToU32(text), start, end, key)) {
        Refuse();
        return;
    }
    KeepForUndo();
    const char32_t shown = InPlaceKeyCase(m_rules, key);
    if (shown != key && shown >= 0x20) {
        // The ISO 9660 set has capitals only: the key goes in as its capital.
        ReplaceSel(FromU32(shown));
        return;
    }
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CInPlaceNameEdit::OnKillFocus(CWnd* pNewWnd) {
    CEdit::OnKillFocus(pNewWnd);
    Notify();
}

CRect InPlaceEditRect(CWnd* pane, CFont* font, const CString& name, int left, int top, int bottom) {
    CClientDC dc(pane);
    CFont* old = dc.SelectObject(font);
    const int text = dc.GetTextExtent(name.IsEmpty() ? CString(" ") : name).cx;
    const int w3 = 3 * dc.GetTextExtent(CString("W")).cx;
    dc.SelectObject(old);
    return CRect(left, top, left + std::max(text, w3) + 15, bottom);
}
