/*
 * Answers drag queries over the file list and adds dropped files to the folder it shows. A drop
 * runs in a fixed order: the questions are installed, the files are added, the drop handle is
 * released, and then the list, the tree and the other views are refreshed.
 */
#include "Kelo/iso/views/IsoFileDrop.h"
#include "Kelo/iso/IsoAdd.h"
#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/ui/IsoQuestions.h"
#include "Kelo/iso/views/IsoFileView.h"
#include "Kelo/iso/views/IsoTreeView.h"
#include "Kelo/iso/views/IsoViewCommon.h"

LRESULT CIsoFileView::OnIsoDragQuery(WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
    case 1: {
        auto* point = reinterpret_cast<POINT*>(lParam);
        if (point) {
            ScreenToClient(point);
            const int row = RowFromPoint(*point, TRUE);
            // A row that is already active is not selected again as the pointer moves within it.
            if (row >= 0 && row != GetActiveRow())
                ChangeSelectionToRow(row);
        }
        return 1;
    }
    case 2:
        // Shift outranks Control, and the document comparison counts only when neither key is
        // down.
        if (GetKeyState(VK_SHIFT) < 0)
            return 1;
        if (GetKeyState(VK_CONTROL) < 0)
            return 0;
        return reinterpret_cast<CDocument*>(lParam) == GetIsoDoc() ? 1 : 0;
    default:
        return 0;
    }
}

void CIsoFileView::OnDropFiles(HDROP hDropInfo) {
    CIsoDoc* doc = GetIsoDoc();
    if (!doc) {
        DragFinish(hDropInfo);
        return;
    }
    // A right-button drop asks for a file filter: the questions go on screen over this window.
    InstallIsoQuestions(GetParentFrame());
    AddDroppedFiles(*doc, hDropInfo, m_strCurrentPath, 0);
    // DragFinish frees the drop's data, so it must follow AddDroppedFiles.
    DragFinish(hDropInfo);
    ShowFolder(m_strCurrentPath, nullptr);
    if (auto* tree = dynamic_cast<CIsoTreeView*>(SiblingPane(this, 0)))
        tree->SelectFolderPath(m_strCurrentPath);
    // Passing this view as the sender leaves it out, since ShowFolder has just reloaded it.
    doc->UpdateAllViews(this, 0, nullptr);
    if (CFrameWnd* frame = GetParentFrame())
        frame->ActivateFrame();
}
