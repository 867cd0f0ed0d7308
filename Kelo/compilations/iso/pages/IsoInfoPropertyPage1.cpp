#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage1.h"

#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/compilations/iso/pages/PageRules.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "platform/afx/wnd/AfxWnd.h"

IMPLEMENT_DYNCREATE(CIsoInfoPropertyPage1, CNewPropertyPage)

namespace {

// clang-format off
const DWORD kInfoPage1HelpIds[] = {
    IDD_ISO_INFO,            kHelpIdDialogBase + IDD_ISO_INFO,
    IDC_INFO_ON_CD,          IDC_INFO_ON_CD + 256,
    IDC_INFO_ON_CD_LABEL,    IDC_INFO_ON_CD_LABEL + 256,
    IDC_INFO_TO_WRITE,       IDC_INFO_TO_WRITE + 256,
    IDC_INFO_TO_WRITE_LABEL, IDC_INFO_TO_WRITE_LABEL + 256,
    IDC_INFO_TOTAL_SIZE,     IDC_INFO_TOTAL_SIZE + 256,
    IDC_INFO_FILES,          IDC_INFO_FILES + 256,
    IDC_INFO_CREATED,        IDC_INFO_CREATED + 256,
    IDC_INFO_CHANGED,        IDC_INFO_CHANGED + 256,
    IDC_INFO_WRITTEN,        IDC_INFO_WRITTEN + 256,
    0,                       0,
};
// clang-format on

CString Sizing(std::uint64_t bytes) {
    return isopages::SizingText(bytes, LoadText(IDS_KB), LoadText(IDS_MB_TEXT));
}

// A file time as the local date, with its four-digit year, and time ("date, time"); "" for
// the zero time. Times of every year show as they are: the value is a 64-bit count of seconds.
CString DateAndTime(const FILETIME& time) {
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0)
        return "";
    const std::int64_t seconds = FileTimeSeconds(time);
    const CLocaleFormat locale;
    const int order = locale.IsValid() ? locale.GetDateOrder() : 0;
    const char dateSep = locale.IsValid() ? locale.GetDateSeparator() : '/';
    const char timeSep = locale.IsValid() ? locale.GetTimeSeparator() : ':';
    return isopages::DateText(seconds, order, dateSep) + ", " +
           isopages::TimeText(seconds, timeSep);
}

// When the compilation was last written: the time of the burn stamp the root refers to, or
// "Never".
CString WrittenText(CIsoDoc& doc) {
    const int index = doc.GetRoot()->GetLastBurn();
    CBurnStampArray& stamps = doc.GetBurnStamps();
    const BURNSTAMP* stamp =
        index > 0 && index <= stamps.GetSize() ? stamps.GetStamp(index - 1) : nullptr;
    const CString text = stamp ? DateAndTime(FILETIME{stamp->value[0], stamp->value[1]}) : "";
    return text.IsEmpty() ? LoadText(IDS_ISO_NEVER) : text;
}

} // namespace

CIsoInfoPropertyPage1::CIsoInfoPropertyPage1(CIsoDoc* doc)
    : CNewPropertyPage(IDD_ISO_INFO), m_pDoc(doc) {}

const DWORD* CIsoInfoPropertyPage1::GetHelpIDs() {
    return kInfoPage1HelpIds;
}

BOOL CIsoInfoPropertyPage1::OnInitDialog() {
    CNewPropertyPage::OnInitDialog();
    if (!m_pDoc)
        return TRUE;
    CIsoListEntry* root = m_pDoc->GetRoot();
    std::uint64_t bytes = 0;
    std::uint64_t blockBytes = 0;
    int files = 0;
    int folders = 0;
    m_pDoc->GetEntryStatistics(root, &bytes, &blockBytes, &files, &folders);
    // The whole compilation: the files in whole blocks, the boot image and the HFS partition,
    // summed in 64 bits.
    SetDlgItemText(IDC_INFO_TOTAL_SIZE, Sizing(m_pDoc->GetTotalBytes()));
    SetDlgItemText(IDC_INFO_FILES, FormatFileFolderCount(files, folders));
    SetDlgItemText(IDC_INFO_CREATED, DateAndTime(root->m_ftCreation));
    SetDlgItemText(IDC_INFO_CHANGED, DateAndTime(root->m_ftWrite));
    SetDlgItemText(IDC_INFO_WRITTEN, WrittenText(*m_pDoc));

    const bool multiSession = m_pDoc->GetSettings().m_bMultiSession != 0;
    for (int id :
         {IDC_INFO_ON_CD, IDC_INFO_ON_CD_LABEL, IDC_INFO_TO_WRITE, IDC_INFO_TO_WRITE_LABEL})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(multiSession);
    if (multiSession) {
        std::uint64_t newBlocks = 0;
        std::uint64_t oldBlocks = 0;
        m_pDoc->SumNewSizes(m_pDoc->GetRootList(), &newBlocks);
        m_pDoc->SumOldSizes(m_pDoc->GetRootList(), &oldBlocks);
        SetDlgItemText(IDC_INFO_TO_WRITE, Sizing(newBlocks));
        SetDlgItemText(IDC_INFO_ON_CD, Sizing(oldBlocks));
    } else {
        SetDlgItemText(IDC_INFO_TO_WRITE, FormatSizeKB(0, 0));
        SetDlgItemText(IDC_INFO_ON_CD, FormatSizeKB(0, 0));
    }
    return TRUE;
}
