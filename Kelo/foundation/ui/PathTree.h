// The source folders of a compilation, each kept once as a tree of path components. Entries of
// a compilation name their folder by the node's id instead of repeating the path; the tree goes
// into the compilation file and, with copied entries, onto the clipboard.
//
// Paths are backslash-separated and end with a backslash ("C:\a\b\"); names compare exactly.
// A source folder on Linux is added and asked for in its POSIX form instead (AddPosixPath,
// GetNodePosixPath): there a backslash is a character of a name, and a node's name keeps it.
#pragma once

#include "platform/afx/AfxDefs.h"
#include "platform/afx/CString.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CArchive;

class CPathTreeNode {
public:
    CPathTreeNode* GetParent() const { return m_pParent; }
    CPathTreeNode* GetFirstChild() const { return m_pFirstChild; }
    CPathTreeNode* GetNext() const { return m_pNext; }
    CPathTreeNode* GetPrevious() const { return m_pPrevious; }
    const char* GetName() const { return m_pszName; }
    int GetUseCount() const { return m_nUses; }
    // Ids are given by the tree (NumberNodes, a paste), which keeps its index of them.
    int GetId() const { return m_nId; }

private:
    friend class CPathTree;
    CPathTreeNode(const char* name, size_t length, int uses);
    ~CPathTreeNode();
    CPathTreeNode(const CPathTreeNode&) = delete;
    CPathTreeNode& operator=(const CPathTreeNode&) = delete;

    CPathTreeNode* m_pParent = nullptr;
    CPathTreeNode* m_pFirstChild = nullptr;
    CPathTreeNode* m_pNext = nullptr;
    CPathTreeNode* m_pPrevious = nullptr;
    char* m_pszName = nullptr;
    int m_nUses = 0;
    int m_nId = 0;
};

class CPathTree {
public:
    CPathTree() = default;
    ~CPathTree();
    CPathTree(const CPathTree&) = delete;
    CPathTree& operator=(const CPathTree&) = delete;

    CPathTreeNode* GetRoot() const { return m_pRoot; }

    // Adds the path (uses counted on every node along it) and returns its last node.
    CPathTreeNode* AddPath(const char* path, int uses);
    // The same for a POSIX folder ("/a/b", trailing slashes aside), its names split at '/'
    // alone: the nodes AddPath makes of "\a\b" where no name holds a backslash.
    CPathTreeNode* AddPosixPath(const std::string& folder, int uses);

    // The node's path, every name followed by a backslash; empty for null.
    CString GetNodePath(const CPathTreeNode* node) const;
    // The node's POSIX path, every name followed by '/' ("/a/b/"); empty for null.
    std::string GetNodePosixPath(const CPathTreeNode* node) const;
    // The same into a buffer of size characters; FALSE (and an empty buffer) when it does
    // not fit.
    BOOL GetNodePath(const CPathTreeNode* node, char* buffer, int size) const;

    // Ids 1, 2, 3, ... in the order of the compilation file.
    void NumberNodes();
    // Sets the ids of node and everything below it (the whole tree for null) to 0.
    void ClearNodeIds(CPathTreeNode* node);
    // The node with that id, null for 0 or an id that no node has.
    CPathTreeNode* FindNode(int id);

    // The compilation-file form. Load replaces the tree; a damaged archive throws
    // CArchiveException and leaves the tree empty.
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);

    // The clipboard image of the sibling list from node on (the whole tree for null): its
    // size, and writing it at cursor (which must have GetCopySize bytes), advancing cursor;
    // false, cursor where it was, when a record would not fit.
    int GetCopySize(const CPathTreeNode* node) const;
    [[nodiscard]] bool CopyTo(const CPathTreeNode* node, BYTE*& cursor) const;
    // Adds the paths of a clipboard image below base (a path as AddPath takes it; each record's
    // name is one node, a backslash in it included),
    // each node taking the id stored with it. The image is checked whole first: a damaged or
    // short image adds nothing and answers FALSE; otherwise TRUE with cursor after the image.
    // PasteLevel is the same walk; both enter every record, the first level included, so that
    // entries in a first-level folder find their folder again by its id.
    BOOL PasteFrom(const char* base, const BYTE*& cursor, const BYTE* end);
    BOOL PasteLevel(const char* base, const BYTE*& cursor, const BYTE* end);

    // The paths of all nodes, children before their parents, joined with ", ".
    CString GetPathList() const;

    // Deletes every node.
    void RemoveAll();

private:
    static void DeleteList(CPathTreeNode* first);

    // Adds the path of these names, one node each (uses counted on every node along it), and
    // returns its last node; null for no names.
    CPathTreeNode* AddNames(const std::vector<std::string_view>& names, int uses);

    // Forgets the index of ids: the next FindNode makes it anew.
    void ForgetIds();

    // Id to node, made by the first FindNode after the ids changed: loading a compilation looks
    // up a folder for every entry, and a search each time took nodes x entries.
    std::unordered_map<int, CPathTreeNode*> m_ids;
    bool m_idsKnown = false;

    // Each sibling list's nodes by name (the key: the parent's address, then the name; the
    // first of equal names) and its last node, made by the first AddPath after the tree was
    // loaded or emptied: a tree of thousands of folders side by side searched its list for
    // every folder added.
    void IndexChildren();
    static std::string ChildKey(const CPathTreeNode* parent, const char* name, size_t length);
    std::unordered_map<std::string, CPathTreeNode*> m_children;
    std::unordered_map<const CPathTreeNode*, CPathTreeNode*> m_lastChild;
    bool m_childrenKnown = false;

    CPathTreeNode* m_pRoot = nullptr;
};
