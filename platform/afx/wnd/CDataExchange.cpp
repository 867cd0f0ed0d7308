// Dialog data exchange and validation.
#include "platform/afx/wnd/WndImpl.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

using namespace afxwnd;

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (!h)
        AfxThrowNotSupportedException(); // the template has no such control: a programming error
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    if (m_hWndLastControl) {
        CWnd* p = CWnd::FromHandle(m_hWndLastControl);
        p->SetFocus();
        if (m_bEditLastControl)
            p->SendMessage(EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

void SetTextIfChanged(HWND h, const CString& text) {
    if (GetText(WxOf(h)) != text)
        ::SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
}

CString TextOf(HWND h) {
    return GetText(WxOf(h));
}

void Complain(CDataExchange* pDX, const CString& text) {
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Whole-number fields: optional blanks, an optional sign, digits, optional blanks.
template <class T>
void TextNumber(CDataExchange* pDX, int nIDC, T& value, bool bSigned, long long lo, long long hi) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        char buf[32];
        if (bSigned)
            std::snprintf(buf, sizeof(buf), "%lld", static_cast<long long>(value));
        else
            std::snprintf(buf, sizeof(buf), "%llu", static_cast<unsigned long long>(value));
        SetTextIfChanged(h, buf);
        return;
    }
    const CString text = TextOf(h);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    errno = 0;
    long long v = 0;
    bool ok = *p != 0;
    if (ok) {
        if (bSigned) {
            v = std::strtoll(p, &end, 10);
        } else {
            ok = *p != '-';
            unsigned long long u = std::strtoull(p, &end, 10);
            ok = ok && u <= static_cast<unsigned long long>(hi);
            v = static_cast<long long>(u);
        }
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        ok = ok && end != p && end && *end == 0 && errno == 0 && v >= lo && v <= hi;
    }
    if (!ok) {
        CString msg;
        if (bSigned)
            msg.Format("Please enter a whole number between %lld and %lld.", lo, hi);
        else
            msg.Format("Please enter a whole number between 0 and %llu.",
                       static_cast<unsigned long long>(hi));
        Complain(pDX, msg);
    }
    value = static_cast<T>(v);
}

template <class T> void TextReal(CDataExchange* pDX, int nIDC, T& value, int digits) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "%.*g", digits, static_cast<double>(value));
        SetTextIfChanged(h, buf);
        return;
    }
    const CString text = TextOf(h);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(p, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (*p == 0 || end == p || !end || *end != 0 || errno != 0 || !std::isfinite(d))
        Complain(pDX, "Please enter a number.");
    value = static_cast<T>(d);
}

} // namespace

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = TextOf(h);
    else
        SetTextIfChanged(h, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    TextNumber(pDX, nIDC, value, true, INT32_MIN, INT32_MAX);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    TextNumber(pDX, nIDC, value, false, 0, UINT32_MAX);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
    TextNumber(pDX, nIDC, value, true, INT32_MIN, INT32_MAX);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    TextNumber(pDX, nIDC, value, true, INT16_MIN, INT16_MAX);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    TextNumber(pDX, nIDC, value, false, 0, 255);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    TextReal(pDX, nIDC, value, DBL_DIG);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
    TextReal(pDX, nIDC, value, FLT_DIG);
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    wxWindow* first = WxOf(h);
    wxWindow* parent = first->GetParent();
    if (!parent)
        return;
    if (pDX->m_bSaveAndValidate)
        index = -1;
    int n = 0;
    bool started = false;
    for (wxWindow* c : parent->GetChildren()) {
        if (c == first)
            started = true;
        else if (started && (CWnd::FromHandle(HwndOf(c))->GetStyle() & WS_GROUP))
            break; // the next group begins
        if (!started)
            continue;
        if (!dynamic_cast<wxRadioButton*>(c))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (static_cast<wxRadioButton*>(c)->GetValue())
                index = n;
        } else {
            ::SendMessage(HwndOf(c), BM_SETCHECK, n == index ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++n;
    }
}

void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    CListBox* lb = static_cast<CListBox*>(CWnd::FromHandle(h));
    if (pDX->m_bSaveAndValidate) {
        const int sel = lb->GetCurSel();
        if (sel >= 0)
            lb->GetText(sel, value);
        else
            value.Empty();
    } else if (lb->SelectString(-1, value) == LB_ERR) {
        lb->SetCurSel(-1);
    }
}

void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    CListBox* lb = static_cast<CListBox*>(CWnd::FromHandle(h));
    if (pDX->m_bSaveAndValidate) {
        DDX_LBString(pDX, nIDC, value);
        return;
    }
    lb->SetCurSel(lb->FindStringExact(-1, value));
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    CComboBox* cb = static_cast<CComboBox*>(CWnd::FromHandle(h));
    const bool hasEdit = (StyleOf(WxOf(h)) & 0x3) != CBS_DROPDOWNLIST;
    if (pDX->m_bSaveAndValidate) {
        if (hasEdit) {
            value = TextOf(h);
        } else {
            const int sel = cb->GetCurSel();
            if (sel >= 0)
                cb->GetLBText(sel, value);
            else
                value.Empty();
        }
        return;
    }
    if (cb->SelectString(-1, value) == CB_ERR && hasEdit)
        SetTextIfChanged(h, value);
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bSaveAndValidate) {
        DDX_CBString(pDX, nIDC, value);
        return;
    }
    HWND h = pDX->PrepareCtrl(nIDC);
    CComboBox* cb = static_cast<CComboBox*>(CWnd::FromHandle(h));
    const int i = cb->FindStringExact(-1, value);
    if (i >= 0)
        cb->SetCurSel(i);
    else if ((StyleOf(WxOf(h)) & 0x3) != CBS_DROPDOWNLIST)
        SetTextIfChanged(h, value);
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, 0xE1, 0, 0));
    else
        ::SendMessage(h, 0xE0, static_cast<WPARAM>(value), TRUE);
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h))
        AfxThrowNotSupportedException(); // someone else owns the control already
}

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString msg;
    msg.Format("Please enter a whole number between %d and %d.", minVal, maxVal);
    Complain(pDX, msg);
}

void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString msg;
    msg.Format("Please enter a whole number between %u and %u.", minVal, maxVal);
    Complain(pDX, msg);
}

void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString msg;
    msg.Format("Please enter a whole number between %ld and %ld.", minVal, maxVal);
    Complain(pDX, msg);
}

void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    DDV_MinMaxUInt(pDX, value, minVal, maxVal);
}
void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    DDV_MinMaxUInt(pDX, value, minVal, maxVal);
}

void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal,
                             double maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString msg;
    msg.Format("Please enter a number between %.*g and %.*g.", DBL_DIG, minVal, DBL_DIG, maxVal);
    Complain(pDX, msg);
}

void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString msg;
            msg.Format("Please enter no more than %d characters.", nChars);
            Complain(pDX, msg);
        }
        return;
    }
    // Loading: the field itself takes no more.
    if (pDX->m_hWndLastControl) {
        if (pDX->m_bEditLastControl)
            ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        else
            ::SendMessage(pDX->m_hWndLastControl, CB_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}
