#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage5.h"

#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/compilations/iso/pages/PageRules.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "Kelo/foundation/ui/UiResource.h"
#include "platform/afx/wnd/AfxWnd.h"

IMPLEMENT_DYNCREATE(CIsoInfoPropertyPage5, CNewPropertyPage)

namespace {

// The date and time edits of each volume date, in the document's order.
struct DateFields {
    int date;
    int time;
};
constexpr DateFields kVolumeDates[kDateCount] = {
    {IDC_DT_CREATION_DATE, IDC_DT_CREATION_TIME},
    {IDC_DT_MODIFICATION_DATE, IDC_DT_MODIFICATION_TIME},
    {IDC_DT_EXPIRATION_DATE, IDC_DT_EXPIRATION_TIME},
    {IDC_DT_EFFECTIVE_DATE, IDC_DT_EFFECTIVE_TIME},
};

// clang-format off
const DWORD kInfoPage5HelpIds[] = {
    IDD_ISO_DATES,            kHelpIdDialogBase + IDD_ISO_DATES,
    IDC_DT_CREATION_DATE,     IDC_DT_CREATION_DATE + 256,
    IDC_DT_CREATION_TIME,     IDC_DT_CREATION_TIME + 256,
    IDC_DT_MODIFICATION_DATE, IDC_DT_MODIFICATION_DATE + 256,
    IDC_DT_MODIFICATION_TIME, IDC_DT_MODIFICATION_TIME + 256,
    IDC_DT_EFFECTIVE_DATE,    IDC_DT_EFFECTIVE_DATE + 256,
    IDC_DT_EFFECTIVE_TIME,    IDC_DT_EFFECTIVE_TIME + 256,
    IDC_DT_EXPIRATION_DATE,   IDC_DT_EXPIRATION_DATE + 256,
    IDC_DT_EXPIRATION_TIME,   IDC_DT_EXPIRATION_TIME + 256,
    IDC_DT_FROM_FILE,         IDC_DT_FROM_FILE + 256,
    IDC_DT_CURRENT,           IDC_DT_CURRENT + 256,
    IDC_DT_FIXED,             IDC_DT_FIXED + 256,
    IDC_DT_FIXED_DATE,        IDC_DT_FIXED_DATE + 256,
    IDC_DT_FIXED_TIME,        IDC_DT_FIXED_TIME + 256,
    0,                        0,
};
// clang-format on

// The date and time of a volume date. The locale's short date shows two-digit years and no
// year before 1970; volume dates may lie anywhere from 1900 on, so the page writes the year
// with four digits and reads dates of every year.
void ExchangeDateAndTime(CDataExchange* pDX, int dateId, int timeId, time_t& value) {
    const CLocaleFormat locale;
    const int order = locale.IsValid() ? locale.GetDateOrder() : 0;
    const char dateSep = locale.IsValid() ? locale.GetDateSeparator() : '/';
    const char timeSep = locale.IsValid() ? locale.GetTimeSeparator() : ':';
    CWnd* page = pDX->m_pDlgWnd;
    if (!pDX->m_bSaveAndValidate) {
        page->SetDlgItemText(dateId, isopages::DateText(value, order, dateSep));
        page->SetDlgItemText(timeId, isopages::TimeText(value, timeSep));
        return;
    }
    CString date;
    CString clock;
    page->GetDlgItemText(dateId, date);
    page->GetDlgItemText(timeId, clock);
    std::int64_t time = value;
    if (!isopages::ParseDateText(date, order, &time)) {
        pDX->PrepareEditCtrl(dateId);
        AfxMessageBox(IDS_INVALID_DATE);
        pDX->Fail();
    }
    if (!isopages::ParseTimeText(clock, &time)) {
        pDX->PrepareEditCtrl(timeId);
        AfxMessageBox(IDS_INVALID_TIME);
        pDX->Fail();
    }
    value = static_cast<time_t>(time);
}

} // namespace

CIsoInfoPropertyPage5::CIsoInfoPropertyPage5(CIsoDoc* doc)
    : CNewPropertyPage(IDD_ISO_DATES), m_pDoc(doc) {}

const DWORD* CIsoInfoPropertyPage5::GetHelpIDs() {
    return kInfoPage5HelpIds;
}

BOOL CIsoInfoPropertyPage5::OnInitDialog() {
    if (m_pDoc) {
        std::int64_t fixed = 0;
        m_pDoc->GetDateMode(&m_nMode, &fixed);
        m_fixed = static_cast<time_t>(fixed);
        std::int64_t dates[kDateCount];
        m_pDoc->GetVolumeDates(dates);
        for (int i = 0; i < kDateCount; ++i)
            m_dates[i] = static_cast<time_t>(dates[i]);
    }
    return CNewPropertyPage::OnInitDialog();
}

void CIsoInfoPropertyPage5::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    for (int i = 0; i < kDateCount; ++i)
        ExchangeDateAndTime(pDX, kVolumeDates[i].date, kVolumeDates[i].time, m_dates[i]);
    DDX_Radio(pDX, IDC_DT_FROM_FILE, m_nMode);
    ExchangeDateAndTime(pDX, IDC_DT_FIXED_DATE, IDC_DT_FIXED_TIME, m_fixed);
}

BOOL CIsoInfoPropertyPage5::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if ((HIWORD(wParam) == EN_CHANGE && id != IDC_DT_FROM_FILE) ||
        (HIWORD(wParam) == BN_CLICKED &&
         (id == IDC_DT_FROM_FILE || id == IDC_DT_CURRENT || id == IDC_DT_FIXED)))
        SetModified(TRUE);
    return CNewPropertyPage::OnCommand(wParam, lParam);
}

BOOL CIsoInfoPropertyPage5::OnApply() {
    if (m_pDoc) {
        bool changed = m_pDoc->SetDateMode(m_nMode, m_fixed) != FALSE;
        std::int64_t dates[kDateCount];
        for (int i = 0; i < kDateCount; ++i)
            dates[i] = m_dates[i];
        changed |= m_pDoc->SetVolumeDates(dates) != FALSE;
        if (changed) {
            m_pDoc->SetModifiedFlag(TRUE);
            m_pDoc->UpdateAllViews(nullptr);
        }
    }
    return CNewPropertyPage::OnApply();
}
