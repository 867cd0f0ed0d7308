#include "Kelo/foundation/ui/PathTree.h"

#include "formats/Bytes.h"
#include "platform/afx/CArchive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr BYTE kEmptyTree = 4;
constexpr BYTE kHasChildren = 0x01;
constexpr BYTE kSiblingFollows = 0x02;
// Per node of the clipboard image: name length (2), id (4), flags (1) and the terminator.
constexpr int kCopyOverhead = 8;
// Names are read from an archive in pieces, so that a damaged length runs into the end of the
// file before it can ask for a large block of memory.
constexpr UINT kNameChunk = 4096;

// Walks the sibling lists in the order of the compilation file: a whole list, then the child
// lists of its nodes in order, each followed at once by its own descendants' lists. The walk
// keeps its own stack, so that neither a long list nor a deep tree uses up the call stack.
template <typename VisitList> void WalkLists(CPathTreeNode* first, VisitList visitList) {
    if (first == nullptr)
        return;
    if (!visitList(first))
        return;
    std::vector<CPathTreeNode*> pending{first};
    while (!pending.empty()) {
        CPathTreeNode* node = pending.back();
        if (node == nullptr) {
            pending.pop_back();
            continue;
        }
        pending.back() = node->GetNext();
        if (node->GetFirstChild() != nullptr) {
            if (!visitList(node->GetFirstChild()))
                return;
            pending.push_back(node->GetFirstChild());
        }
    }
}

// One record of a clipboard image.
struct CopyRecord {
    const char* name; // terminated inside the image
    DWORD id;
    BYTE flags;
};

// Reads the record at cursor; false when the image ends early or the name lacks its
// terminator.
bool ReadCopyRecord(const BYTE*& cursor, const BYTE* end, CopyRecord& record) {
    if (end < cursor)
        return false;
    const std::span<const BYTE> rest(cursor, static_cast<std::size_t>(end - cursor));
    WORD length = 0;
    if (!ReadLE16(rest, 0, length) || length == 0 || rest.size() < 2u + length + 5)
        return false;
    const char* name = reinterpret_cast<const char*>(cursor + 2);
    if (name[length - 1] != '\0' || !ReadLE32(rest, 2u + length, record.id))
        return false;
    record.name = name;
    record.flags = rest[2u + length + 4];
    cursor += 2 + length + 5;
    return true;
}

// The names of a path between separators. A separator at the end closes the last name; a path
// that is empty or only a separator names one node of an empty name (the root of "\a").
std::vector<std::string_view> SplitNames(std::string_view path, char separator) {
    std::vector<std::string_view> names;
    for (;;) {
        const size_t at = path.find(separator);
        names.push_back(path.substr(0, at));
        if (at == std::string_view::npos || at + 1 == path.size())
            return names;
        path.remove_prefix(at + 1);
    }
}

} // namespace

CPathTreeNode::CPathTreeNode(const char* name, size_t length, int uses) : m_nUses(uses) {
    m_pszName = new char[length + 1];
    std::memcpy(m_pszName, name, length);
    m_pszName[length] = '\0';
}

CPathTreeNode::~CPathTreeNode() {
    delete[] m_pszName;
}

CPathTree::~CPathTree() {
    RemoveAll();
}

void CPathTree::RemoveAll() {
    DeleteList(m_pRoot);
    m_pRoot = nullptr;
    ForgetIds();
    m_children.clear();
    m_lastChild.clear();
    m_childrenKnown = false;
}

std::string CPathTree::ChildKey(const CPathTreeNode* parent, const char* name, size_t length) {
    std::string key(sizeof parent + length, '\0');
    std::memcpy(key.data(), &parent, sizeof parent);
    std::memcpy(key.data() + sizeof parent, name, length);
    return key;
}

void CPathTree::IndexChildren() {
    m_children.clear();
    m_lastChild.clear();
    WalkLists(m_pRoot, [&](CPathTreeNode* list) {
        CPathTreeNode* last = nullptr;
        for (CPathTreeNode* node = list; node != nullptr; node = node->m_pNext) {
            m_children.try_emplace(
                ChildKey(node->m_pParent, node->m_pszName, std::strlen(node->m_pszName)), node);
            last = node;
        }
        if (last != nullptr)
            m_lastChild[last->m_pParent] = last;
        return true;
    });
    m_childrenKnown = true;
}

void CPathTree::DeleteList(CPathTreeNode* first) {
    std::vector<CPathTreeNode*> nodes;
    WalkLists(first, [&](CPathTreeNode* list) {
        for (CPathTreeNode* node = list; node != nullptr; node = node->m_pNext)
            nodes.push_back(node);
        return true;
    });
    for (CPathTreeNode* node : nodes)
        delete node;
}

CPathTreeNode* CPathTree::AddPath(const char* path, int uses) {
    if (path == nullptr)
        return nullptr;
    return AddNames(SplitNames(path, '\\'), uses);
}

CPathTreeNode* CPathTree::AddPosixPath(const std::string& folder, int uses) {
    std::string_view path(folder);
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return AddNames(SplitNames(path, '/'), uses);
}

CPathTreeNode* CPathTree::AddNames(const std::vector<std::string_view>& names, int uses) {
    if (!m_childrenKnown)
        IndexChildren();
    CPathTreeNode* parent = nullptr;
    CPathTreeNode* node = nullptr;
    for (std::string_view name : names) {
        std::string key = ChildKey(parent, name.data(), name.size());
        auto found = m_children.find(key);
        node = found != m_children.end() ? found->second : nullptr;
        if (node != nullptr) {
            node->m_nUses += uses;
        } else {
            node = new CPathTreeNode(name.data(), name.size(), uses);
            node->m_pParent = parent;
            CPathTreeNode*& last = m_lastChild[parent];
            node->m_pPrevious = last;
            if (last != nullptr)
                last->m_pNext = node;
            else if (parent != nullptr)
                parent->m_pFirstChild = node;
            else
                m_pRoot = node;
            last = node;
            m_children.emplace(std::move(key), node);
        }
        parent = node;
    }
    return node;
}

CString CPathTree::GetNodePath(const CPathTreeNode* node) const {
    std::vector<const CPathTreeNode*> chain;
    for (; node != nullptr; node = node->m_pParent)
        chain.push_back(node);
    CString path;
    for (size_t i = chain.size(); i-- > 0;) {
        path += chain[i]->m_pszName;
        path += '\\';
    }
    return path;
}

std::string CPathTree::GetNodePosixPath(const CPathTreeNode* node) const {
    std::vector<const CPathTreeNode*> chain;
    for (; node != nullptr; node = node->m_pParent)
        chain.push_back(node);
    std::string path;
    for (size_t i = chain.size(); i-- > 0;)
        path.append(chain[i]->m_pszName).push_back('/');
    return path;
}

BOOL CPathTree::GetNodePath(const CPathTreeNode* node, char* buffer, int size) const {
    if (buffer == nullptr || size <= 0)
        return FALSE;
    CString path = GetNodePath(node);
    if (path.GetLength() >= size) {
        buffer[0] = '\0';
        return FALSE;
    }
    std::memcpy(buffer, static_cast<LPCSTR>(path), path.GetLength() + 1);
    return TRUE;
}

void CPathTree::NumberNodes() {
    int id = 0;
    WalkLists(m_pRoot, [&](CPathTreeNode* list) {
        for (CPathTreeNode* node = list; node != nullptr; node = node->m_pNext)
            node->m_nId = ++id;
        return true;
    });
    ForgetIds();
}

void CPathTree::ClearNodeIds(CPathTreeNode* node) {
    if (node == nullptr) {
        WalkLists(m_pRoot, [](CPathTreeNode* list) {
            for (CPathTreeNode* n = list; n != nullptr; n = n->m_pNext)
                n->m_nId = 0;
            return true;
        });
    } else {
        node->m_nId = 0;
        WalkLists(node->m_pFirstChild, [](CPathTreeNode* list) {
            for (CPathTreeNode* n = list; n != nullptr; n = n->m_pNext)
                n->m_nId = 0;
            return true;
        });
    }
    ForgetIds();
}

CPathTreeNode* CPathTree::FindNode(int id) {
    if (id == 0)
        return nullptr;
    if (!m_idsKnown) {
        m_ids.clear();
        // The first node of the walk with an id keeps it, as a search in that order finds it.
        WalkLists(m_pRoot, [&](CPathTreeNode* list) {
            for (CPathTreeNode* node = list; node != nullptr; node = node->m_pNext)
                if (node->m_nId != 0)
                    m_ids.emplace(node->m_nId, node);
            return true;
        });
        m_idsKnown = true;
    }
    const auto found = m_ids.find(id);
    return found != m_ids.end() ? found->second : nullptr;
}

void CPathTree::ForgetIds() {
    m_ids.clear();
    m_idsKnown = false;
}

void CPathTree::Store(CArchive& ar) const {
    if (m_pRoot == nullptr) {
        ar << kEmptyTree;
        return;
    }
    ar << static_cast<BYTE>(0);
    WalkLists(m_pRoot, [&](CPathTreeNode* list) {
        for (CPathTreeNode* node = list; node != nullptr; node = node->m_pNext) {
            DWORD length = static_cast<DWORD>(std::strlen(node->m_pszName));
            ar << length;
            ar.Write(node->m_pszName, length);
            ar << static_cast<DWORD>(node->m_nUses);
            BYTE flags = 0;
            if (node->m_pFirstChild != nullptr)
                flags |= kHasChildren;
            if (node->m_pNext != nullptr)
                flags |= kSiblingFollows;
            ar << flags;
        }
        return true;
    });
}

void CPathTree::Load(CArchive& ar) {
    RemoveAll();
    BYTE marker = 0;
    ar >> marker;
    if (marker == kEmptyTree)
        return;

    CPathTreeNode* root = nullptr;
    std::unordered_set<CPathTreeNode*> withChildren;
    // Reads one sibling list below parent and returns its first node.
    auto readList = [&](CPathTreeNode* parent) {
        CPathTreeNode* first = nullptr;
        CPathTreeNode* previous = nullptr;
        BYTE flags = 0;
        do {
            DWORD length = 0;
            ar >> length;
            std::string name;
            for (DWORD done = 0; done < length;) {
                UINT piece = static_cast<UINT>(std::min<DWORD>(length - done, kNameChunk));
                name.resize(done + piece);
                if (ar.Read(name.data() + done, piece) != piece)
                    AfxThrowArchiveException(CArchiveException::endOfFile);
                done += piece;
            }
            DWORD uses = 0;
            ar >> uses >> flags;
            auto* node = new CPathTreeNode(name.data(), name.size(), static_cast<int>(uses));
            node->m_pParent = parent;
            node->m_pPrevious = previous;
            // Linked in at once, so that an error further on finds every node made so far.
            if (previous != nullptr)
                previous->m_pNext = node;
            else if (parent != nullptr)
                parent->m_pFirstChild = node;
            else
                root = node;
            if (first == nullptr)
                first = node;
            previous = node;
            if ((flags & kHasChildren) != 0)
                withChildren.insert(node);
        } while ((flags & kSiblingFollows) != 0);
        return first;
    };

    try {
        try {
            CPathTreeNode* first = readList(nullptr);
            std::vector<CPathTreeNode*> pending{first};
            while (!pending.empty()) {
                CPathTreeNode* node = pending.back();
                if (node == nullptr) {
                    pending.pop_back();
                    continue;
                }
                pending.back() = node->m_pNext;
                if (withChildren.count(node) != 0)
                    pending.push_back(readList(node));
            }
        } catch (const std::bad_alloc&) {
            AfxThrowArchiveException(CArchiveException::generic);
        }
    } catch (...) {
        DeleteList(root);
        throw;
    }
    m_pRoot = root;
}

int CPathTree::GetCopySize(const CPathTreeNode* node) const {
    const CPathTreeNode* first = node != nullptr ? node : m_pRoot;
    int size = 0;
    WalkLists(const_cast<CPathTreeNode*>(first), [&](CPathTreeNode* list) {
        for (CPathTreeNode* n = list; n != nullptr; n = n->m_pNext)
            size += static_cast<int>(std::strlen(n->m_pszName)) + kCopyOverhead;
        return true;
    });
    return size;
}

bool CPathTree::CopyTo(const CPathTreeNode* node, BYTE*& cursor) const {
    const CPathTreeNode* first = node != nullptr ? node : m_pRoot;
    const std::span<BYTE> image(cursor, static_cast<std::size_t>(GetCopySize(node)));
    std::size_t at = 0;
    // Depth first: a node, at once its children, then its next sibling.
    std::vector<const CPathTreeNode*> stack;
    if (first != nullptr)
        stack.push_back(first);
    while (!stack.empty()) {
        const CPathTreeNode* n = stack.back();
        stack.pop_back();
        const std::size_t length = std::strlen(n->m_pszName) + 1;
        BYTE flags = 0;
        if (n->m_pFirstChild != nullptr)
            flags |= kHasChildren;
        if (n->m_pNext != nullptr)
            flags |= kSiblingFollows;
        // Length, name, id, flags: the name fits when the fields behind it do.
        if (length > 0xFFFF || !PutLE16(image, at, static_cast<WORD>(length)) ||
            !PutLE32(image, at + 2 + length, static_cast<DWORD>(n->m_nId)) ||
            !PutU8(image, at + 2 + length + 4, flags))
            return false;
        std::memcpy(image.data() + at + 2, n->m_pszName, length);
        at += 2 + length + 5;
        if (n->m_pNext != nullptr)
            stack.push_back(n->m_pNext);
        if (n->m_pFirstChild != nullptr)
            stack.push_back(n->m_pFirstChild);
    }
    cursor += at;
    return true;
}

BOOL CPathTree::PasteFrom(const char* base, const BYTE*& cursor, const BYTE* end) {
    return PasteLevel(base, cursor, end);
}

BOOL CPathTree::PasteLevel(const char* base, const BYTE*& cursor, const BYTE* end) {
    if (cursor == nullptr || end == nullptr || end < cursor)
        return FALSE;
    const std::string top = base != nullptr ? base : "";

    // The walk of the image: the records of a list follow each other; a record with children
    // is followed at once by its child list. bases holds one entry per list still open.
    // A record's name is one node whatever it holds: a source folder's name may hold a
    // backslash.
    auto walk = [&](const BYTE*& p, bool apply) {
        std::vector<std::vector<std::string_view>> bases{
            top.empty() ? std::vector<std::string_view>{} : SplitNames(top, '\\')};
        while (!bases.empty()) {
            CopyRecord record;
            if (!ReadCopyRecord(p, end, record))
                return false;
            std::vector<std::string_view> path = bases.back();
            path.push_back(record.name);
            if (apply) {
                CPathTreeNode* node = AddNames(path, 1);
                if (node != nullptr)
                    node->m_nId = static_cast<int>(record.id);
            }
            if ((record.flags & kSiblingFollows) == 0)
                bases.pop_back();
            if ((record.flags & kHasChildren) != 0)
                bases.push_back(std::move(path));
        }
        return true;
    };

    const BYTE* check = cursor;
    if (!walk(check, false))
        return FALSE;
    walk(cursor, true);
    ForgetIds();
    return TRUE;
}

CString CPathTree::GetPathList() const {
    CString list;
    auto append = [&](const CPathTreeNode* node) {
        if (!list.IsEmpty())
            list += ", ";
        list += GetNodePath(node);
    };
    // For a list: first the child lists of all its nodes, then the paths of its own nodes.
    struct Frame {
        const CPathTreeNode* list;
        const CPathTreeNode* next; // next node whose children are still to be listed
    };
    std::vector<Frame> stack;
    if (m_pRoot != nullptr)
        stack.push_back({m_pRoot, m_pRoot});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == nullptr) {
            for (const CPathTreeNode* n = frame.list; n != nullptr; n = n->m_pNext)
                append(n);
            stack.pop_back();
            continue;
        }
        const CPathTreeNode* node = frame.next;
        frame.next = node->m_pNext;
        if (node->m_pFirstChild != nullptr)
            stack.push_back({node->m_pFirstChild, node->m_pFirstChild});
    }
    return list;
}
