// The objects of the disc tree's items: a disc, its sessions and tracks, or one line of text.
// Each supplies its item's text and picture; the tree deletes an object with its item.
#pragma once

#include "platform/afx/wnd/CTreeCtrl.h"

// Object types.
constexpr int kTreeText = 0;
constexpr int kTreeDisc = 1;
constexpr int kTreeSession = 2;
constexpr int kTreeTrack = 3;

// Indexes of the disc tree's image list.
constexpr int kTreeImageSession = 1;
constexpr int kTreeImageAudio = 2;
constexpr int kTreeImageData = 3;

// Content kinds of a track (parts of the content-kind text).
constexpr int kContentUnknown = 0;
constexpr int kContentData = 1;
constexpr int kContentAudio = 2;

class CTreeObject {
public:
    explicit CTreeObject(int type) : m_nType(type) {}
    virtual ~CTreeObject() = default;
    virtual void SetHandle(HTREEITEM handle) { m_hItem = handle; }
    virtual void SetImage(int image) { m_nImage = image; }
    virtual void SetSelectable(int selectable) { m_nSelectable = selectable; }
    virtual int GetType() const { return m_nType; }
    virtual HTREEITEM GetHandle() const { return m_hItem; }
    virtual int GetImage() const { return m_nImage; }
    virtual CString GetText() const { return CString(); }
    virtual int IsSelectable() const { return m_nSelectable; }

private:
    int m_nType;
    int m_nImage = 0;
    HTREEITEM m_hItem = nullptr;
    int m_nSelectable = 0;
};

class CCDTextItem : public CTreeObject {
public:
    explicit CCDTextItem(UINT stringId) : CTreeObject(kTreeText), m_nStringId(stringId) {}
    CString GetText() const override;
    virtual void SetStringId(UINT id) { m_nStringId = id; }
    virtual UINT GetStringId() const { return m_nStringId; }

private:
    UINT m_nStringId;
};

class CCDDiscItem : public CTreeObject {
public:
    explicit CCDDiscItem(int kind) : CTreeObject(kTreeDisc), m_nKind(kind) {}
    CString GetText() const override;
    virtual void SetDiscKind(int kind) { m_nKind = kind; }
    virtual int GetDiscKind() const { return m_nKind; }

private:
    int m_nKind;
};

class CCDSessionItem : public CTreeObject {
public:
    explicit CCDSessionItem(int number) : CTreeObject(kTreeSession), m_nNumber(number) {}
    CString GetText() const override;
    virtual void SetSessionNumber(int number) { m_nNumber = number; }
    virtual void SetSize(DWORD bytes, bool known) {
        m_nBytes = bytes;
        m_bSizeKnown = known;
    }
    virtual int GetSessionNumber() const { return m_nNumber; }
    virtual DWORD GetSize() const { return m_nBytes; }
    bool IsSizeKnown() const { return m_bSizeKnown; }

private:
    int m_nNumber;
    DWORD m_nBytes = 0;
    bool m_bSizeKnown = false;
};

class CCDTrackItem : public CTreeObject {
public:
    CCDTrackItem() : CTreeObject(kTreeTrack) {}
    CString GetText() const override;
    virtual void SetTrackIndex(int index) { m_nIndex = index; }
    virtual void SetTrackNumber(int number) { m_nNumber = number; }
    virtual void SetStart(long start) { m_nStart = start; }
    virtual void SetLength(long length) { m_nLength = length; }
    virtual void SetUsableLength(long length) { m_nUsable = length; }
    virtual void SetMode(int mode) { m_nMode = mode; }
    virtual void SetContentKind(int kind) { m_nContent = kind; }
    virtual int GetTrackIndex() const { return m_nIndex; }
    virtual int GetTrackNumber() const { return m_nNumber; }
    virtual long GetStart() const { return m_nStart; }
    virtual long GetEndBlock() const { return m_nStart + m_nLength; }
    virtual long GetLength() const { return m_nLength; }
    virtual long GetUsableLength() const { return m_nUsable; }
    virtual int GetMode() const { return m_nMode; }
    virtual int GetContentKind() const { return m_nContent; }
    virtual bool IsAudio() const { return m_nContent == kContentAudio; }

private:
    int m_nIndex = 0;
    int m_nNumber = 0;
    long m_nStart = 0;
    long m_nLength = 0;
    long m_nUsable = 0;
    int m_nMode = 14; // TRM_ILLEGAL_MODE
    int m_nContent = kContentUnknown;
};

// Bytes per block of a track mode for the tree's sizes: modes 0 to 8 by their sector layout, 0
// for a size that is unknown (mode 14), 2048 for any other mode.
DWORD TreeBlockSize(int mode);
// A byte count as whole megabytes, kilobytes and megabytes each rounded up.
unsigned long long TreeMegabytes(unsigned long long bytes);
