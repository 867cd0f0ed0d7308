// The ISO window's Find and Properties commands: they collect what the panes show and hand it
// to the compilation's dialogs.
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/ui/DlgFind.h"
#include "Kelo/compilations/iso/ui/IsoEntryProperties.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"

#include <vector>

namespace {

// The entries of the tree's selected rows, leaving out rows below another selected row; the
// active row's entry when none is selected.
std::vector<CIsoListEntry*> TreeSelection(CIsoTreeView* tree) {
    std::vector<CIsoListEntry*> entries;
    CIsoFolderRows& rows = tree->Rows();
    int selectedDepth = -1;
    for (int i = 0; i < rows.GetCount(); ++i) {
        const CIsoTreeListEntry* row = rows.GetRow(i);
        if (selectedDepth >= 0 && row->m_nDepth > selectedDepth)
            continue;
        selectedDepth = -1;
        if (row->m_bSelected && row->m_pEntry) {
            entries.push_back(row->m_pEntry);
            selectedDepth = row->m_nDepth;
        }
    }
    if (entries.empty())
        if (const CIsoTreeListEntry* row = rows.GetRow(tree->GetActiveRow()))
            if (row->m_pEntry)
                entries.push_back(row->m_pEntry);
    return entries;
}

// The selected entries of the file list's folder; the active row's entry when none is.
std::vector<CIsoListEntry*> FileSelection(CIsoFileView* files) {
    std::vector<CIsoListEntry*> entries;
    CIsoList* list = files->GetCurrentList();
    if (!list)
        return entries;
    for (int i = 0; i < list->GetSize(); ++i)
        if (list->GetEntry(i)->GetCopyMark())
            entries.push_back(list->GetEntry(i));
    const int active = files->GetActiveRow();
    if (entries.empty() && active >= 0 && active < list->GetSize())
        entries.push_back(list->GetEntry(active));
    return entries;
}

} // namespace

void FindInIsoPanes(CIsoDoc* iso, CIsoTreeView* tree, CIsoFileView* files, CWnd* parent) {
    if (!iso || !tree || !files)
        return;
    CDlgFind dialog(
        iso,
        [tree, files](const CString& folder, CIsoListEntry* entry) {
            tree->SelectFolderPath(folder);
            files->ShowFolder(folder, entry);
            // The list keeps a row's selection in its entry: the hit is the one selected row.
            entry->SetCopyMark(1);
            files->Invalidate(TRUE);
        },
        parent);
    dialog.DoModal();
}

void CIsoFrame::OnFind() {
    FindInIsoPanes(GetIsoDoc(), dynamic_cast<CIsoTreeView*>(m_wndSplitter.GetPane(0, 0)),
                   dynamic_cast<CIsoFileView*>(m_wndSplitter.GetPane(0, 1)), this);
}

void CIsoFrame::OnUpdateFind(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetIsoDoc() != nullptr);
}

void ShowIsoPaneProperties(CIsoDoc* iso, CIsoTreeView* tree, CIsoFileView* files, bool fromTree,
                           CWnd* parent) {
    if (!iso || !tree || !files)
        return;
    const std::vector<CIsoListEntry*> entries =
        fromTree ? TreeSelection(tree) : FileSelection(files);
    const CString path = fromTree ? tree->GetCurrentPath() : files->GetCurrentPath();
    ShowEntryProperties(*iso, entries, path, parent);
}

bool CanShowIsoPaneProperties(CIsoDoc* iso, CIsoTreeView* tree, CIsoFileView* files,
                              bool fromTree) {
    if (!iso || !tree || !files)
        return false;
    return !(fromTree ? TreeSelection(tree) : FileSelection(files)).empty();
}

void CIsoFrame::OnEntryProperties() {
    auto* tree = dynamic_cast<CIsoTreeView*>(m_wndSplitter.GetPane(0, 0));
    ShowIsoPaneProperties(GetIsoDoc(), tree,
                          dynamic_cast<CIsoFileView*>(m_wndSplitter.GetPane(0, 1)),
                          tree && GetActiveView() == tree, this);
}

void CIsoFrame::OnUpdateEntryProperties(CCmdUI* pCmdUI) {
    auto* tree = dynamic_cast<CIsoTreeView*>(m_wndSplitter.GetPane(0, 0));
    pCmdUI->Enable(CanShowIsoPaneProperties(
        GetIsoDoc(), tree, dynamic_cast<CIsoFileView*>(m_wndSplitter.GetPane(0, 1)),
        tree && GetActiveView() == tree));
}
