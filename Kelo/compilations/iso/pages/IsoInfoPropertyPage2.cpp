#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage2.h"

#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage3.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/AfxWnd.h"

IMPLEMENT_DYNCREATE(CIsoInfoPropertyPage2, CNewPropertyPage)

namespace {

// The edits in page order: the label, then the descriptor texts in the document's order.
constexpr int kEdits[isopages::kDescriptorFields] = {
    IDC_VD_LABEL,       IDC_VD_SYSTEM,    IDC_VD_VOLUME_SET, IDC_VD_PUBLISHER,    IDC_VD_PREPARER,
    IDC_VD_APPLICATION, IDC_VD_COPYRIGHT, IDC_VD_ABSTRACT,   IDC_VD_BIBLIOGRAPHIC};
// The document's text behind each edit after the label.
constexpr IsoText kDocText[isopages::kDescriptorFields - 1] = {
    kTextSystem,      kTextVolumeSet, kTextPublisher, kTextPreparer,
    kTextApplication, kTextCopyright, kTextAbstract,  kTextBibliographic};

// How each edit is set up: its limit without Joliet, d-characters or a-characters, and whether
// it names a file (d-characters with "." and ";").
struct EditKind {
    int limit;
    BOOL dCharacters;
    BOOL fileName;
};
constexpr EditKind kKinds[isopages::kDescriptorFields] = {
    {32, TRUE, FALSE},   {32, FALSE, FALSE},  {128, TRUE, FALSE},
    {128, FALSE, FALSE}, {128, FALSE, FALSE}, {128, FALSE, FALSE},
    {37, TRUE, TRUE},    {37, TRUE, TRUE},    {37, TRUE, TRUE}};

// clang-format off
const DWORD kInfoPage2HelpIds[] = {
    IDD_ISO_DESCRIPTOR,   kHelpIdDialogBase + IDD_ISO_DESCRIPTOR,
    IDC_VD_LABEL,         IDC_VD_LABEL + 256,
    IDC_VD_SYSTEM,        IDC_VD_SYSTEM + 256,
    IDC_VD_VOLUME_SET,    IDC_VD_VOLUME_SET + 256,
    IDC_VD_PUBLISHER,     IDC_VD_PUBLISHER + 256,
    IDC_VD_PREPARER,      IDC_VD_PREPARER + 256,
    IDC_VD_APPLICATION,   IDC_VD_APPLICATION + 256,
    IDC_VD_COPYRIGHT,     IDC_VD_COPYRIGHT + 256,
    IDC_VD_ABSTRACT,      IDC_VD_ABSTRACT + 256,
    IDC_VD_BIBLIOGRAPHIC, IDC_VD_BIBLIOGRAPHIC + 256,
    0,                    0,
};
// clang-format on

} // namespace

CIsoInfoPropertyPage2::CIsoInfoPropertyPage2(CIsoDoc* doc)
    : CNewPropertyPage(IDD_ISO_DESCRIPTOR), m_pDoc(doc) {}

const DWORD* CIsoInfoPropertyPage2::GetHelpIDs() {
    return kInfoPage2HelpIds;
}

void CIsoInfoPropertyPage2::Choice(bool* joliet, int* charset) const {
    if (CPropertySheet* sheet = GetSheet())
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            if (auto* options = dynamic_cast<CIsoInfoPropertyPage3*>(sheet->GetPage(i))) {
                if (options->GetCharSetChoice() >= 0) {
                    *joliet = options->GetJolietChoice() != 0;
                    *charset = options->GetCharSetChoice();
                    return;
                }
                break;
            }
    *joliet = m_pDoc && m_pDoc->GetSettings().m_bJoliet != 0;
    *charset =
        m_pDoc && m_pDoc->GetSettings().m_nCharSet >= 0 && m_pDoc->GetSettings().m_nCharSet <= 2
            ? m_pDoc->GetSettings().m_nCharSet
            : -1;
}

void CIsoInfoPropertyPage2::ApplyLimits(bool joliet) {
    if (joliet)
        isopages::CutDescriptorTexts(m_texts, true);
    for (int i = 0; i < isopages::kDescriptorFields; ++i)
        if (m_edits[i].m_hWnd)
            m_edits[i].SetLimit(isopages::DescriptorLimit(i, joliet));
}

BOOL CIsoInfoPropertyPage2::OnInitDialog() {
    if (m_pDoc) {
        m_texts[0] = m_pDoc->GetRoot()->GetLongName();
        for (int i = 1; i < isopages::kDescriptorFields; ++i)
            m_texts[i] = m_pDoc->GetSettings().m_texts[kDocText[i - 1]];
    }
    // The edits start on the ASCII set; loading the controls puts them on the chosen one.
    for (int i = 0; i < isopages::kDescriptorFields; ++i) {
        const EditKind& kind = kKinds[i];
        m_edits[i].Setup(kEdits[i], this, kind.limit, 2, kind.dCharacters, kind.fileName,
                         kind.fileName);
    }
    // The limits come before the texts: the exchange below puts the cut texts in.
    bool joliet = false;
    int charset = -1;
    Choice(&joliet, &charset);
    ApplyLimits(joliet);
    return CNewPropertyPage::OnInitDialog();
}

BOOL CIsoInfoPropertyPage2::OnSetActive() {
    bool joliet = false;
    int charset = -1;
    Choice(&joliet, &charset);
    ApplyLimits(joliet);
    // The first activation loads the controls through OnInitDialog; later ones reload here.
    return CNewPropertyPage::OnSetActive();
}

void CIsoInfoPropertyPage2::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        bool joliet = false;
        int charset = -1;
        Choice(&joliet, &charset);
        for (int i = 0; i < isopages::kDescriptorFields; ++i) {
            CIsoNameEdit& edit = m_edits[i];
            if (!edit.m_hWnd)
                continue;
            edit.SetWindowText(m_texts[i]);
            if (charset >= 0 && charset != edit.GetCharset())
                edit.SetCharset(m_texts[i], charset);
            else
                edit.ShowFitted(m_texts[i]);
            edit.SetModified(FALSE);
            edit.GetWindowText(m_shown[i]);
        }
        return;
    }
    CString texts[isopages::kDescriptorFields];
    for (int i = 0; i < isopages::kDescriptorFields; ++i) {
        texts[i] = m_texts[i];
        CIsoNameEdit& edit = m_edits[i];
        if (!edit.m_hWnd)
            continue;
        CString shown;
        edit.GetWindowText(shown);
        // A text only the character set rewrote keeps its stored form.
        if (edit.IsModified() || shown != m_shown[i])
            texts[i] = shown;
    }
    if (texts[0].IsEmpty() || texts[0][0] == ' ') {
        pDX->PrepareEditCtrl(IDC_VD_LABEL);
        AfxMessageBox(IDS_ISO_ENTER_LABEL, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    for (int i = 0; i < isopages::kDescriptorFields; ++i) {
        m_texts[i] = texts[i];
        if (m_edits[i].m_hWnd) {
            m_edits[i].SetModified(FALSE);
            m_edits[i].GetWindowText(m_shown[i]);
        }
    }
}

BOOL CIsoInfoPropertyPage2::OnApply() {
    if (!m_pDoc)
        return CNewPropertyPage::OnApply();
    if (m_pDoc->GetSettings().m_bJoliet)
        isopages::CutDescriptorTexts(m_texts, true);
    CString texts[kTextCount];
    for (int i = 1; i < isopages::kDescriptorFields; ++i)
        texts[kDocText[i - 1]] = m_texts[i];
    bool changed = m_pDoc->SetDescriptorTexts(texts) != FALSE;
    CIsoListEntry* root = m_pDoc->GetRoot();
    if (root->GetLongName() != m_texts[0]) {
        root->SetLongName(m_texts[0]);
        root->SetOverride(m_texts[0]);
        changed = true;
    }
    if (changed) {
        m_pDoc->SetModifiedFlag(TRUE);
        m_pDoc->UpdateAllViews(nullptr);
    }
    return CNewPropertyPage::OnApply();
}
