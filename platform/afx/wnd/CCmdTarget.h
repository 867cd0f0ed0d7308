// CCmdTarget: the base of everything that takes commands, with the message maps. A message map is
// a static table of entries, each naming a message (or a command id range and notification code)
// and a small thunk that calls the handler with the arguments unpacked from wParam and lParam.
// The table macros (ON_WM_PAINT, ON_COMMAND, ON_NOTIFY, ...) build the thunks from the handlers'
// own signatures, so a handler with the wrong signature fails to compile.
#pragma once

#include "platform/afx/CObject.h"
#include "platform/afx/CString.h"
#include "platform/afx/wnd/Geometry.h"
#include "platform/afx/wnd/WinUser.h"

#include <type_traits>

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;

// Command notification codes of OnCmdMsg besides the control codes.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)
#define CN_NOTIFY_CODE(code) (static_cast<int>(MAKELONG(static_cast<WORD>(code), WM_NOTIFY)))

// Offset that turns a parent's notification into the message the control sees when it is
// reflected back to it.
#define WM_REFLECT_BASE 0xBC00

// Passed as pExtra with CN_NOTIFY_CODE(...) codes.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

// One handler call. For window messages wParam and lParam are the message's; for commands wParam
// is MAKEWPARAM(id, code) and lParam the control window (or the CCmdUI* of an update); for
// notifications lParam is the NMHDR*. The result is whether the handler took the message
// (always TRUE except for the _EX forms); *pResult receives the message result.
using AFX_THUNK = BOOL (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_xxx, WM_COMMAND, WM_NOTIFY; 0 ends the table
    UINT nCode;    // control or notification code
    UINT nID;      // first control id
    UINT nLastID;  // last control id (same as nID for one id)
    AFX_THUNK pfn;
    const UINT* pRegistered; // the message number of ON_REGISTERED_MESSAGE, read at dispatch time
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The entry of a table that handles nMessage (with code and id for WM_COMMAND and WM_NOTIFY), or
// null. Derived tables are searched before their bases.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode,
                                            UINT nID);

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a command or notification: nCode is CN_COMMAND, a control notification code,
    // CN_UPDATE_COMMAND_UI (pExtra is the CCmdUI*) or CN_NOTIFY_CODE(code) (pExtra is an
    // AFX_NOTIFY*). TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The hourglass while a long step runs on the interface thread.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The state of a menu item or tool button while the frame asks who can run its command.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    // Asks pTarget's maps; without a handler the item is enabled only when some handler takes the
    // command itself (bDisableIfNoHndler).
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    // What the calls above left behind, for the window layer to apply.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = -1; // -1: not set
    BOOL m_bTextSet = FALSE;
    CString m_strText;
};

// The table macros.
#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;                                              \
                                                                                                   \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr, nullptr }                                                               \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

namespace afxmsg {

template <class T> struct Pmf;
template <class C, class R, class... A> struct Pmf<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
};
template <class C, class R, class... A> struct Pmf<R (C::*)(A...) const> {
    using Class = C;
    using Result = R;
};
template <auto F> using ClassOf = typename Pmf<decltype(F)>::Class;
template <auto F> ClassOf<F>* Self(CCmdTarget* p) {
    return static_cast<ClassOf<F>*>(p);
}

template <class R> LRESULT ToResult(R r) {
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<LRESULT>(r);
    else
        return static_cast<LRESULT>(r);
}

// void f()
template <auto F> BOOL Void(CCmdTarget* p, WPARAM, LPARAM, LRESULT* pResult) {
    (Self<F>(p)->*F)();
    *pResult = 0;
    return TRUE;
}
// R f(WPARAM, LPARAM)
template <auto F> BOOL Message(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* pResult) {
    *pResult = ToResult((Self<F>(p)->*F)(w, l));
    return TRUE;
}
// void f(UINT id) for ranges
template <auto F> BOOL Range(CCmdTarget* p, WPARAM w, LPARAM, LRESULT* pResult) {
    (Self<F>(p)->*F)(LOWORD(w));
    *pResult = 0;
    return TRUE;
}
// BOOL f(UINT id) for the _EX forms: FALSE lets the routing go on
template <auto F> BOOL RangeEx(CCmdTarget* p, WPARAM w, LPARAM, LRESULT* pResult) {
    *pResult = 0;
    return (Self<F>(p)->*F)(LOWORD(w)) ? TRUE : FALSE;
}
// void f(CCmdUI*)
template <auto F> BOOL Update(CCmdTarget* p, WPARAM, LPARAM l, LRESULT* pResult) {
    (Self<F>(p)->*F)(reinterpret_cast<CCmdUI*>(l));
    *pResult = 0;
    return TRUE;
}
// void f(UINT id, CCmdUI*)
template <auto F> BOOL UpdateRange(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* pResult) {
    (Self<F>(p)->*F)(LOWORD(w), reinterpret_cast<CCmdUI*>(l));
    *pResult = 0;
    return TRUE;
}
// void f(NMHDR*, LRESULT*)
template <auto F> BOOL Notify(CCmdTarget* p, WPARAM, LPARAM l, LRESULT* pResult) {
    *pResult = 0;
    (Self<F>(p)->*F)(reinterpret_cast<NMHDR*>(l), pResult);
    return TRUE;
}
// void f(UINT id, NMHDR*, LRESULT*)
template <auto F> BOOL NotifyRange(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* pResult) {
    *pResult = 0;
    (Self<F>(p)->*F)(LOWORD(w), reinterpret_cast<NMHDR*>(l), pResult);
    return TRUE;
}
// BOOL f(UINT id, NMHDR*, LRESULT*)
template <auto F> BOOL NotifyEx(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* pResult) {
    *pResult = 0;
    return (Self<F>(p)->*F)(LOWORD(w), reinterpret_cast<NMHDR*>(l), pResult) ? TRUE : FALSE;
}
// BOOL f(NMHDR*, LRESULT*) for reflected notifications with _EX
template <auto F> BOOL NotifyReflectEx(CCmdTarget* p, WPARAM, LPARAM l, LRESULT* pResult) {
    *pResult = 0;
    return (Self<F>(p)->*F)(reinterpret_cast<NMHDR*>(l), pResult) ? TRUE : FALSE;
}
// BOOL f() for reflected control notifications with _EX
template <auto F> BOOL VoidEx(CCmdTarget* p, WPARAM, LPARAM, LRESULT* pResult) {
    *pResult = 0;
    return (Self<F>(p)->*F)() ? TRUE : FALSE;
}

} // namespace afxmsg

#define _AFX_ENTRY(msg, code, id, last, thunk)                                                     \
    {static_cast<UINT>(msg),                                                                       \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(last),                                                                      \
     thunk,                                                                                        \
     nullptr},

#define ON_COMMAND(id, memberFxn)                                                                  \
    _AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, &afxmsg::Void<&ThisClass::memberFxn>)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    _AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, &afxmsg::Range<&ThisClass::memberFxn>)
#define ON_COMMAND_EX(id, memberFxn)                                                               \
    _AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, &afxmsg::RangeEx<&ThisClass::memberFxn>)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                 \
    _AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, &afxmsg::RangeEx<&ThisClass::memberFxn>)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    _AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, &afxmsg::Update<&ThisClass::memberFxn>)
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    _AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast,                                       \
               &afxmsg::UpdateRange<&ThisClass::memberFxn>)
#define ON_CONTROL(code, id, memberFxn)                                                            \
    _AFX_ENTRY(WM_COMMAND, code, id, id, &afxmsg::Void<&ThisClass::memberFxn>)
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                              \
    _AFX_ENTRY(WM_COMMAND, code, id, idLast, &afxmsg::Range<&ThisClass::memberFxn>)
#define ON_NOTIFY(code, id, memberFxn)                                                             \
    _AFX_ENTRY(WM_NOTIFY, code, id, id, &afxmsg::Notify<&ThisClass::memberFxn>)
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                               \
    _AFX_ENTRY(WM_NOTIFY, code, id, idLast, &afxmsg::NotifyRange<&ThisClass::memberFxn>)
#define ON_NOTIFY_EX(code, id, memberFxn)                                                          \
    _AFX_ENTRY(WM_NOTIFY, code, id, id, &afxmsg::NotifyEx<&ThisClass::memberFxn>)
#define ON_NOTIFY_EX_RANGE(code, id, idLast, memberFxn)                                            \
    _AFX_ENTRY(WM_NOTIFY, code, id, idLast, &afxmsg::NotifyEx<&ThisClass::memberFxn>)
// Notifications and control codes that the parent reflects back to the control itself.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                         \
    _AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, &afxmsg::Notify<&ThisClass::memberFxn>)
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                                      \
    _AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0,                                            \
               &afxmsg::NotifyReflectEx<&ThisClass::memberFxn>)
#define ON_CONTROL_REFLECT(code, memberFxn)                                                        \
    _AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, &afxmsg::Void<&ThisClass::memberFxn>)
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                     \
    _AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, &afxmsg::VoidEx<&ThisClass::memberFxn>)
#define ON_MESSAGE(message, memberFxn)                                                             \
    _AFX_ENTRY(message, 0, 0, 0, &afxmsg::Message<&ThisClass::memberFxn>)
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                         \
    {0xC000, 0, 0, 0, &afxmsg::Message<&ThisClass::memberFxn>, &nMessageVariable},
#define ON_THREAD_MESSAGE(message, memberFxn) ON_MESSAGE(message, memberFxn)

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
