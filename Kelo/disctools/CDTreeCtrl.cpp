/*
 * Keeps a tree control and the objects behind its items in step. InsertObject stores each object's
 * address as its item's data and the item's handle in the object, so either one leads to the
 * other, while m_objects owns the objects. Items and objects are removed together by
 * DeleteAllObjects, which AddDisc and AddText call first; pointers returned earlier are invalid
 * after that.
 */
#include "Kelo/disctools/CDTreeCtrl.h"

#include "platform/afx/wnd/CWinApp.h"

CObjectTreeCtrl::~CObjectTreeCtrl() = default;

BOOL CObjectTreeCtrl::CreateImageList(const UINT* iconIds, int count) {
    // An icon's position in iconIds becomes its image index, which the objects pass to SetImage,
    // so reordering the icons changes the pictures. A failure part way returns before
    // SetImageList, so the tree is not given the incomplete list.
    m_images.DeleteImageList();
    if (!m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 6, 4))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(iconIds[i]) : nullptr;
        if (!icon || m_images.Add(icon) < 0)
            return FALSE;
    }
    SetImageList(&m_images, TVSIL_NORMAL);
    return TRUE;
}

void CObjectTreeCtrl::DeleteAllObjects() {
    // The items go first because their data points to the objects; a notification sent while they
    // are deleted can still read a living object. Without a window there are no items, only
    // objects to free.
    if (GetSafeHwnd())
        DeleteAllItems();
    m_objects.clear();
}

CTreeObject* CObjectTreeCtrl::GetSelectedObject() const {
    HTREEITEM item = GetSelectedItem();
    return item ? reinterpret_cast<CTreeObject*>(GetItemData(item)) : nullptr;
}

BOOL CObjectTreeCtrl::SelectObject(CTreeObject* object) {
    if (!object || !object->GetHandle())
        return FALSE;
    return SelectItem(object->GetHandle());
}

BOOL CObjectTreeCtrl::UpdateObject(CTreeObject* object) {
    if (!object || !object->GetHandle())
        return FALSE;
    return SetItemText(object->GetHandle(), object->GetText());
}

BOOL CObjectTreeCtrl::InsertObject(CTreeObject* parent, CTreeObject* object) {
    // Ownership is taken before the first check, so each failing return deletes the object and the
    // caller must not touch it again.
    std::unique_ptr<CTreeObject> owned(object);
    if (!object)
        return FALSE;
    HTREEITEM parentItem = parent && parent->GetHandle() ? parent->GetHandle() : TVI_ROOT;
    HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                object->GetText(), object->GetImage(), object->GetImage(), 0, 0,
                                LPARAM(object), parentItem, TVI_LAST);
    if (!item)
        return FALSE;
    object->SetHandle(item);
    // Expanding comes after the insertion because an item without children has nothing to expand.
    if (parentItem != TVI_ROOT)
        Expand(parentItem, TVE_EXPAND);
    m_objects.push_back(std::move(owned));
    return TRUE;
}

CCDDiscItem* CCDTreeCtrl::AddDisc(int kind) {
    // The old tree has to go before the new root is inserted, otherwise two discs would stand side
    // by side.
    DeleteAllObjects();
    auto* disc = new CCDDiscItem(kind);
    disc->SetImage(kind);
    return InsertObject(nullptr, disc) ? disc : nullptr;
}

CCDSessionItem* CCDTreeCtrl::AddSession(CTreeObject* parent, int number, int image) {
    auto* session = new CCDSessionItem(number);
    session->SetImage(image);
    return InsertObject(parent, session) ? session : nullptr;
}

CCDTrackItem* CCDTreeCtrl::AddTrack(CTreeObject* parent, int index, int number, int image,
                                    long start, long length, int mode, int contentKind,
                                    long usableLength) {
    auto* track = new CCDTrackItem;
    track->SetTrackIndex(index);
    track->SetTrackNumber(number);
    track->SetImage(image);
    track->SetStart(start);
    track->SetLength(length);
    track->SetMode(mode);
    track->SetContentKind(contentKind);
    track->SetUsableLength(usableLength);
    return InsertObject(parent, track) ? track : nullptr;
}

CCDTextItem* CCDTreeCtrl::AddText(UINT stringId, int image) {
    DeleteAllObjects();
    auto* text = new CCDTextItem(stringId);
    text->SetImage(image);
    return InsertObject(nullptr, text) ? text : nullptr;
}

void CCDTreeCtrl::SetSessionSize(CCDSessionItem* session, DWORD bytes, bool known) {
    if (!session)
        return;
    session->SetSize(bytes, known);
    UpdateObject(session);
}
