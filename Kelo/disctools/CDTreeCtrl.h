// The disc tree of the disc tools: a tree control whose items each carry a CTreeObject, which
// supplies the item's text and picture and belongs to the tree; CCDTreeCtrl adds the operations
// that build a disc's tree.
#pragma once

#include "Kelo/disctools/CDTreeItems.h"
#include "platform/afx/wnd/CImageList.h"

#include <memory>
#include <vector>

class CObjectTreeCtrl : public CTreeCtrl {
public:
    CObjectTreeCtrl() = default;
    ~CObjectTreeCtrl() override;

    // A 16 x 16 image list of the icons, in order, made the tree's; FALSE when one is missing.
    virtual BOOL CreateImageList(const UINT* iconIds, int count);
    virtual void DeleteAllObjects();
    virtual CTreeObject* GetSelectedObject() const;
    virtual BOOL SelectObject(CTreeObject* object);
    virtual BOOL UpdateObject(CTreeObject* object);
    // Inserts the object as the last child of parent (the root for null) and takes it over;
    // FALSE (and the object deleted) when the item cannot be inserted.
    virtual BOOL InsertObject(CTreeObject* parent, CTreeObject* object);

    // Every object of the tree in insertion order (for the dialogs' walks and the tests).
    const std::vector<std::unique_ptr<CTreeObject>>& Objects() const { return m_objects; }

private:
    CImageList m_images;
    std::vector<std::unique_ptr<CTreeObject>> m_objects;
};

class CCDTreeCtrl : public CObjectTreeCtrl {
public:
    // Each returns the new object, or null when it could not be inserted.
    virtual CCDDiscItem* AddDisc(int kind);
    virtual CCDSessionItem* AddSession(CTreeObject* parent, int number, int image);
    virtual CCDTrackItem* AddTrack(CTreeObject* parent, int index, int number, int image,
                                   long start, long length, int mode, int contentKind,
                                   long usableLength);
    // Starts a new tree of one line.
    virtual CCDTextItem* AddText(UINT stringId, int image);
    virtual void SetSessionSize(CCDSessionItem* session, DWORD bytes, bool known);
};
