// "Volume Descriptor" (dialog 156): the volume label and the eight texts of the volume
// descriptors. With Joliet the descriptors hold UCS-2, so each text takes half as many
// characters; the page follows the Joliet choice of the sheet's "File Options" page before it
// is applied.
#pragma once

#include "Kelo/compilation/ui/NewPropertyPage.h"
#include "Kelo/iso/pages/PageRules.h"

class CIsoDoc;

class CIsoInfoPropertyPage2 : public CNewPropertyPage {
    DECLARE_DYNCREATE(CIsoInfoPropertyPage2)
public:
    explicit CIsoInfoPropertyPage2(CIsoDoc* doc = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const DWORD* GetHelpIDs() override;

    // The label, then the descriptor texts, as the page holds them.
    const CString& GetText(int field) const { return m_texts[field]; }

private:
    // The Joliet choice that governs the lengths: the sheet's File Options page once it was
    // shown, else the document's.
    bool JolietChoice() const;
    void ApplyLimits(bool joliet);

    CIsoDoc* m_pDoc = nullptr;
    CString m_texts[isopages::kDescriptorFields];
};
