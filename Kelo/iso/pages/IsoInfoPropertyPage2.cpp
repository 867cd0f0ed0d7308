/*
 * Edits the volume label and the descriptor texts in a working copy, m_texts, and writes to the
 * document only in OnApply. OnInitDialog fills the copy from the root entry and the document,
 * DoDataExchange moves it to and from the edits, and ApplyLimits fits it to the current Joliet
 * choice. kEdits and m_texts share one index, while kDocText runs one behind because the label is
 * the root entry's name and not one of the document's texts.
 */
#include "Kelo/iso/pages/IsoInfoPropertyPage2.h"

#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/pages/IsoInfoPropertyPage3.h"
#include "Kelo/iso/pages/IsoPagesResource.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CEdit.h"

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

// clang-format off
const DWORD kHelpIds[] = {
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
    return kHelpIds;
}

bool CIsoInfoPropertyPage2::JolietChoice() const {
    if (CPropertySheet* sheet = GetSheet())
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            if (auto* options = dynamic_cast<CIsoInfoPropertyPage3*>(sheet->GetPage(i))) {
                // A character set choice below zero counts as no answer from the File Options
                // page, so the search ends and the document's setting decides.
                if (options->GetCharSetChoice() >= 0)
                    return options->GetJolietChoice() != 0;
                break;
            }
    return m_pDoc && m_pDoc->m_bJoliet != 0;
}

void CIsoInfoPropertyPage2::ApplyLimits(bool joliet) {
    // Only the shorter Joliet limits cut the held texts. A label of 20 characters drops to 16
    // here, and switching back to the limit of 32 does not restore the lost four.
    if (joliet)
        isopages::CutDescriptorTexts(m_texts, true);
    for (int i = 0; i < isopages::kDescriptorFields; ++i)
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(kEdits[i])))
            edit->LimitText(isopages::DescriptorLimit(i, joliet));
}

BOOL CIsoInfoPropertyPage2::OnInitDialog() {
    if (m_pDoc) {
        m_texts[0] = m_pDoc->GetRoot()->GetLongName();
        for (int i = 1; i < isopages::kDescriptorFields; ++i)
            m_texts[i] = m_pDoc->m_texts[kDocText[i - 1]];
    }
    // The limits come before the texts: the exchange below puts the cut texts in.
    ApplyLimits(JolietChoice());
    return CNewPropertyPage::OnInitDialog();
}

BOOL CIsoInfoPropertyPage2::OnSetActive() {
    ApplyLimits(JolietChoice());
    // The first activation loads the controls through OnInitDialog; later ones reload here.
    return CNewPropertyPage::OnSetActive();
}

void CIsoInfoPropertyPage2::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    for (int i = 0; i < isopages::kDescriptorFields; ++i)
        DDX_Text(pDX, kEdits[i], m_texts[i]);
    // The empty test comes first because it guards the read of character 0. PrepareEditCtrl must
    // run before Fail so that the focus returns to the label edit.
    if (pDX->m_bSaveAndValidate && (m_texts[0].IsEmpty() || m_texts[0][0] == ' ')) {
        pDX->PrepareEditCtrl(IDC_VD_LABEL);
        AfxMessageBox(IDS_ISO_ENTER_LABEL, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

BOOL CIsoInfoPropertyPage2::OnApply() {
    if (!m_pDoc)
        return CNewPropertyPage::OnApply();
    // The page may still hold texts at their plain lengths if it was not activated after Joliet
    // was chosen, so they are cut again before they reach the document.
    if (m_pDoc->m_bJoliet)
        isopages::CutDescriptorTexts(m_texts, true);
    // The document's texts are indexed by IsoText and not by page order, so each one is mapped
    // back through kDocText.
    CString texts[kTextCount];
    for (int i = 1; i < isopages::kDescriptorFields; ++i)
        texts[kDocText[i - 1]] = m_texts[i];
    bool changed = m_pDoc->SetDescriptorTexts(texts) != FALSE;
    CIsoListEntry* root = m_pDoc->GetRoot();
    // The label is stored as both the long name and the override of the root entry. Comparing
    // first means that an unchanged page neither marks the document as modified nor redraws its
    // views.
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
