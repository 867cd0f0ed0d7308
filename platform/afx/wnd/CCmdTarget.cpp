// Message-map lookup and command routing.
#include "platform/afx/wnd/WndImpl.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

static bool CodeMatches(UINT entryCode, UINT nCode, UINT nMessage) {
    if (nMessage == WM_NOTIFY || nMessage == WM_REFLECT_BASE + WM_NOTIFY)
        return static_cast<WORD>(entryCode) == static_cast<WORD>(nCode);
    return entryCode == nCode;
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode,
                                            UINT nID) {
    for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfn; ++e) {
            const UINT msg = e->pRegistered ? *e->pRegistered : e->nMessage;
            if (msg != nMessage || msg == 0)
                continue;
            if (!CodeMatches(e->nCode, nCode, nMessage))
                continue;
            if (nMessage == WM_COMMAND || nMessage == WM_NOTIFY) {
                if (nID < e->nID || nID > e->nLastID)
                    continue;
            }
            return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT nMsg = WM_COMMAND;
    UINT code = static_cast<UINT>(nCode);
    if (nCode != CN_UPDATE_COMMAND_UI && HIWORD(static_cast<UINT>(nCode)) == WM_NOTIFY) {
        nMsg = WM_NOTIFY;
        code = LOWORD(static_cast<UINT>(nCode));
    }
    // Walk every matching entry so that an _EX handler that declines lets the next one try.
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfn; ++e) {
            if (e->nMessage != nMsg || e->pRegistered)
                continue;
            if (nMsg == WM_NOTIFY ? static_cast<WORD>(e->nCode) != static_cast<WORD>(code)
                                  : e->nCode != code)
                continue;
            if (nID < e->nID || nID > e->nLastID)
                continue;
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                return TRUE;
            }
            LRESULT result = 0;
            BOOL handled = FALSE;
            if (nCode == CN_UPDATE_COMMAND_UI) {
                // A handler that asks for the routing to go on (a frame without the bar that a
                // View command shows) has not answered: the next target does.
                auto* ui = static_cast<CCmdUI*>(pExtra);
                if (ui)
                    ui->m_bContinueRouting = FALSE;
                handled =
                    e->pfn(this, MAKEWPARAM(nID, 0), reinterpret_cast<LPARAM>(pExtra), &result);
                if (ui && ui->m_bContinueRouting)
                    handled = FALSE;
            } else if (nMsg == WM_NOTIFY) {
                auto* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
                handled =
                    e->pfn(this, MAKEWPARAM(nID, 0),
                           reinterpret_cast<LPARAM>(pNotify ? pNotify->pNMHDR : nullptr), &result);
                if (pNotify && pNotify->pResult)
                    *pNotify->pResult = result;
            } else {
                handled = e->pfn(this, MAKEWPARAM(nID, code), 0, &result);
            }
            if (handled)
                return TRUE;
        }
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(0);
}

void CCmdUI::Enable(BOOL bOn) {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
    if (m_pMenu)
        m_pMenu->EnableMenuItem(m_nID, bOn ? MF_ENABLED : MF_GRAYED);
    else if (m_pOther)
        m_pOther->EnableWindow(bOn);
}

void CCmdUI::SetCheck(int nCheck) {
    m_nCheck = nCheck;
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nID, nCheck ? MF_CHECKED : MF_UNCHECKED);
    else if (m_pOther)
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    m_bTextSet = TRUE;
    m_strText = lpszText;
    if (m_pMenu)
        m_pMenu->ModifyMenu(m_nID, MF_BYCOMMAND | MF_STRING, m_nID, lpszText);
    else if (m_pOther)
        m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (m_nID == 0 || !pTarget)
        return TRUE;
    m_bEnableChanged = FALSE;
    const BOOL bResult = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bResult;
}
