// Tree views over the wx tree control with a hidden root, so that a tree holds several top items.
#include "platform/afx/wnd/WndImpl.h"

#include <wx/treectrl.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

using namespace afxwnd;

#define TC() (m_hWnd ? dynamic_cast<wxTreeCtrl*>(GetWx()) : nullptr)

static wxTreeItemId Id(HTREEITEM h) {
    return wxTreeItemId(reinterpret_cast<void*>(h));
}
static HTREEITEM Handle(const wxTreeItemId& id) {
    return id.IsOk() ? reinterpret_cast<HTREEITEM>(id.GetID()) : nullptr;
}

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage,
                      0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage,
                                UINT nState, UINT nStateMask, LPARAM lParam, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    wxTreeCtrl* tc = TC();
    if (!tc)
        return nullptr;
    const wxTreeItemId parent = (hParent == TVI_ROOT || !hParent) ? tc->GetRootItem() : Id(hParent);
    if (!parent.IsOk())
        return nullptr;
    const wxString text = (nMask & TVIF_TEXT) ? ToWx(lpszItem) : wxString();
    const int image = (nMask & TVIF_IMAGE) ? nImage : -1;
    const int selImage = (nMask & TVIF_SELECTEDIMAGE) ? nSelectedImage : -1;
    auto* data = new KTreeData((nMask & TVIF_PARAM) ? lParam : 0);
    wxTreeItemId id;
    if (hInsertAfter == TVI_FIRST) {
        id = tc->InsertItem(parent, 0, text, image, selImage, data);
    } else if (hInsertAfter == TVI_SORT) {
        // Before the first child whose text sorts after the new one (case-insensitive).
        size_t pos = 0;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tc->GetFirstChild(parent, cookie); c.IsOk();
             c = tc->GetNextChild(parent, cookie), ++pos)
            if (tc->GetItemText(c).CmpNoCase(text) > 0)
                break;
        id = tc->InsertItem(parent, pos, text, image, selImage, data);
    } else if (hInsertAfter == TVI_LAST || !hInsertAfter) {
        id = tc->AppendItem(parent, text, image, selImage, data);
    } else {
        id = tc->InsertItem(parent, Id(hInsertAfter), text, image, selImage, data);
    }
    if (id.IsOk() && (nMask & TVIF_STATE))
        SetItemState(Handle(id), nState, nStateMask);
    return Handle(id);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* p) {
    if (!p)
        return nullptr;
    return InsertItem(p->item.mask, p->item.pszText, p->item.iImage, p->item.iSelectedImage,
                      p->item.state, p->item.stateMask, p->item.lParam, p->hParent,
                      p->hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    wxTreeCtrl* tc = TC();
    if (!tc || !hItem)
        return FALSE;
    if (hItem == TVI_ROOT)
        return DeleteAllItems();
    tc->Delete(Id(hItem));
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    wxTreeCtrl* tc = TC();
    if (!tc)
        return FALSE;
    tc->DeleteChildren(tc->GetRootItem());
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    wxTreeCtrl* tc = TC();
    return tc && tc->GetCount() > 0 ? static_cast<UINT>(tc->GetCount()) : 0;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return GetChildItem(TVI_ROOT);
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    wxTreeCtrl* tc = TC();
    if (!tc)
        return nullptr;
    const wxTreeItemId parent = (hItem == TVI_ROOT || !hItem) ? tc->GetRootItem() : Id(hItem);
    wxTreeItemIdValue cookie;
    return Handle(tc->GetFirstChild(parent, cookie));
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    return TC() && hItem ? Handle(TC()->GetNextSibling(Id(hItem))) : nullptr;
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    return TC() && hItem ? Handle(TC()->GetPrevSibling(Id(hItem))) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    wxTreeCtrl* tc = TC();
    if (!tc || !hItem)
        return nullptr;
    const wxTreeItemId p = tc->GetItemParent(Id(hItem));
    return p == tc->GetRootItem() ? nullptr : Handle(p);
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    switch (nCode) {
    case TVGN_ROOT:
        return GetRootItem();
    case TVGN_NEXT:
        return GetNextSiblingItem(hItem);
    case TVGN_PREVIOUS:
        return GetPrevSiblingItem(hItem);
    case TVGN_PARENT:
        return GetParentItem(hItem);
    case TVGN_CHILD:
        return GetChildItem(hItem);
    case TVGN_CARET:
        return GetSelectedItem();
    default:
        return nullptr;
    }
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    wxTreeCtrl* tc = TC();
    if (!tc)
        return nullptr;
    const wxTreeItemId s = tc->GetSelection();
    return s == tc->GetRootItem() ? nullptr : Handle(s);
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    wxTreeCtrl* tc = TC();
    if (!tc)
        return FALSE;
    if (!hItem)
        tc->Unselect();
    else
        tc->SelectItem(Id(hItem));
    return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    return TC() && hItem && TC()->ItemHasChildren(Id(hItem));
}
CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    return TC() && hItem ? FromWx(TC()->GetItemText(Id(hItem))) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    if (!TC() || !hItem)
        return FALSE;
    TC()->SetItemText(Id(hItem), ToWx(lpszItem));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    auto* d = TC() && hItem ? dynamic_cast<KTreeData*>(TC()->GetItemData(Id(hItem))) : nullptr;
    return d ? static_cast<DWORD_PTR>(d->m_data) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    if (!TC() || !hItem)
        return FALSE;
    if (auto* d = dynamic_cast<KTreeData*>(TC()->GetItemData(Id(hItem))))
        d->m_data = static_cast<LPARAM>(dwData);
    else
        TC()->SetItemData(Id(hItem), new KTreeData(static_cast<LPARAM>(dwData)));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    if (!TC() || !hItem)
        return FALSE;
    nImage = TC()->GetItemImage(Id(hItem), wxTreeItemIcon_Normal);
    nSelectedImage = TC()->GetItemImage(Id(hItem), wxTreeItemIcon_Selected);
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    if (!TC() || !hItem)
        return FALSE;
    TC()->SetItemImage(Id(hItem), nImage, wxTreeItemIcon_Normal);
    TC()->SetItemImage(Id(hItem), nSelectedImage, wxTreeItemIcon_Selected);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    wxTreeCtrl* tc = TC();
    if (!tc || !hItem)
        return 0;
    UINT s = 0;
    if (tc->IsExpanded(Id(hItem)))
        s |= TVIS_EXPANDED;
    if (tc->IsSelected(Id(hItem)))
        s |= TVIS_SELECTED;
    if (tc->IsBold(Id(hItem)))
        s |= TVIS_BOLD;
    return s & nStateMask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    wxTreeCtrl* tc = TC();
    if (!tc || !hItem)
        return FALSE;
    if (nStateMask & TVIS_BOLD)
        tc->SetItemBold(Id(hItem), (nState & TVIS_BOLD) != 0);
    if (nStateMask & TVIS_SELECTED) {
        if (nState & TVIS_SELECTED)
            tc->SelectItem(Id(hItem));
        else
            tc->UnselectItem(Id(hItem));
    }
    if (nStateMask & TVIS_EXPANDED) {
        // The state bit alone, as the system sets it: children shown without notifications.
        if (nState & TVIS_EXPANDED) {
            if (tc->ItemHasChildren(Id(hItem)))
                tc->Expand(Id(hItem));
        } else {
            tc->Collapse(Id(hItem));
        }
    }
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM* pItem) const {
    if (!pItem || !pItem->hItem || !TC())
        return FALSE;
    if (pItem->mask & TVIF_TEXT) {
        const CString s = GetItemText(pItem->hItem);
        if (pItem->pszText && pItem->cchTextMax > 0) {
            const int n = std::min(pItem->cchTextMax - 1, s.GetLength());
            std::memcpy(pItem->pszText, static_cast<LPCSTR>(s), static_cast<size_t>(n));
            pItem->pszText[n] = 0;
        }
    }
    if (pItem->mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))
        GetItemImage(pItem->hItem, pItem->iImage, pItem->iSelectedImage);
    if (pItem->mask & TVIF_PARAM)
        pItem->lParam = static_cast<LPARAM>(GetItemData(pItem->hItem));
    if (pItem->mask & TVIF_STATE)
        pItem->state = GetItemState(pItem->hItem, pItem->stateMask ? pItem->stateMask : 0xFFFF);
    if (pItem->mask & TVIF_CHILDREN)
        pItem->cChildren = ItemHasChildren(pItem->hItem) ? 1 : 0;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEM* pItem) {
    if (!pItem || !pItem->hItem || !TC())
        return FALSE;
    if (pItem->mask & TVIF_TEXT)
        SetItemText(pItem->hItem, pItem->pszText);
    if (pItem->mask & TVIF_IMAGE)
        TC()->SetItemImage(Id(pItem->hItem), pItem->iImage, wxTreeItemIcon_Normal);
    if (pItem->mask & TVIF_SELECTEDIMAGE)
        TC()->SetItemImage(Id(pItem->hItem), pItem->iSelectedImage, wxTreeItemIcon_Selected);
    if (pItem->mask & TVIF_PARAM)
        SetItemData(pItem->hItem, static_cast<DWORD_PTR>(pItem->lParam));
    if (pItem->mask & TVIF_STATE)
        SetItemState(pItem->hItem, pItem->state, pItem->stateMask);
    if (pItem->mask & TVIF_CHILDREN)
        TC()->SetItemHasChildren(Id(pItem->hItem), pItem->cChildren != 0);
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    wxTreeCtrl* tc = TC();
    if (!tc || !hItem)
        return FALSE;
    switch (nCode & 0x3) {
    case TVE_EXPAND:
        tc->Expand(Id(hItem));
        break;
    case TVE_COLLAPSE:
        tc->Collapse(Id(hItem));
        break;
    case TVE_TOGGLE:
        tc->Toggle(Id(hItem));
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    if (!TC() || !hItem)
        return FALSE;
    TC()->EnsureVisible(Id(hItem));
    return TRUE;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) {
    wxTreeCtrl* tc = TC();
    if (!tc)
        return FALSE;
    tc->SortChildren(!hItem || hItem == TVI_ROOT ? tc->GetRootItem() : Id(hItem));
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    wxTreeCtrl* tc = TC();
    if (!tc)
        return nullptr;
    int flags = 0;
    const wxTreeItemId id = tc->HitTest(wxPoint(pt.x, pt.y), flags);
    if (pFlags) {
        UINT f = 0;
        if (flags & wxTREE_HITTEST_ONITEMICON)
            f |= TVHT_ONITEMICON;
        if (flags & wxTREE_HITTEST_ONITEMLABEL)
            f |= TVHT_ONITEMLABEL;
        if (flags & wxTREE_HITTEST_ONITEMINDENT)
            f |= TVHT_ONITEMINDENT;
        if (flags & wxTREE_HITTEST_ONITEMBUTTON)
            f |= TVHT_ONITEMBUTTON;
        if (flags & wxTREE_HITTEST_ONITEMRIGHT)
            f |= TVHT_ONITEMRIGHT;
        if (!id.IsOk())
            f = TVHT_NOWHERE;
        *pFlags = f;
    }
    return Handle(id);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    wxTreeCtrl* tc = TC();
    wxRect r;
    if (!tc || !hItem || !lpRect || !tc->GetBoundingRect(Id(hItem), r, bTextOnly != FALSE))
        return FALSE;
    *lpRect = FromRect(r);
    return TRUE;
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    wxTreeCtrl* tc = TC();
    if (!tc)
        return nullptr;
    CImageList* old = GetImageList(static_cast<UINT>(nImageListType));
    if (nImageListType == TVSIL_STATE)
        tc->SetStateImageList(pImageList ? pImageList->GetWx() : nullptr);
    else
        tc->SetImageList(pImageList ? pImageList->GetWx() : nullptr);
    if (m_pState)
        m_pState->imageLists[nImageListType] = pImageList;
    return old;
}

CImageList* CTreeCtrl::GetImageList(UINT nImageListType) const {
    if (!m_pState)
        return nullptr;
    auto it = m_pState->imageLists.find(static_cast<int>(nImageListType));
    return it == m_pState->imageLists.end() ? nullptr : it->second;
}

#undef TC
