#include "Kelo/compilations/iso/IsoList.h"

#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoDocError.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"

#include <vector>

IMPLEMENT_DYNCREATE(CIsoList, CObArray)

namespace {

CIsoList::ReplaceQuestion& StoredReplaceQuestion() {
    static CIsoList::ReplaceQuestion question;
    return question;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// A name of one entry of a folder is joined to a source folder to find the local file, so it
// may not climb out of that folder nor name a path.
bool IsEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

bool SameLongName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b))
            return false;
    return *a == *b;
}

void DeleteEntryTree(CIsoListEntry* entry) {
    if (!entry)
        return;
    // Iterative, so that no depth of a tree can exhaust the stack.
    std::vector<CIsoListEntry*> pending{entry};
    while (!pending.empty()) {
        CIsoListEntry* e = pending.back();
        pending.pop_back();
        if (CIsoList* children = e->GetChildren()) {
            for (int i = 0; i < children->GetSize(); ++i)
                pending.push_back(children->GetEntry(i));
            e->SetChildren(nullptr);
            delete children;
        }
        delete e;
    }
}

CIsoList::CIsoList() {
    SetSize(0, 128);
}

void CIsoList::SetReplaceQuestion(ReplaceQuestion question) {
    StoredReplaceQuestion() = std::move(question);
}

const CIsoList::ReplaceQuestion& CIsoList::GetReplaceQuestion() {
    return StoredReplaceQuestion();
}

CIsoListEntry* CIsoList::GetEntry(int index) const {
    return static_cast<CIsoListEntry*>(GetAt(index));
}

int CIsoList::Add(int index, CIsoListEntry* entry, int sortKind, int* answer, BOOL deleteRefused) {
    auto refuse = [&] {
        if (deleteRefused)
            DeleteEntryTree(entry);
        return 0;
    };
    const int same = IndexOfName(entry->GetLongName());
    if (same >= 0) {
        CIsoListEntry* existing = GetEntry(same);
        CIsoDoc* doc = entry->GetDocument();
        // A multisession compilation keeps the entry of the previous session; bringing it up
        // to date is the refresh's work.
        if (doc && doc->GetSettings().m_bMultiSession &&
            existing->GetStatus() != entry->GetStatus() && existing->GetStatus() != kStatusMissing)
            return refuse();
        if (*answer != kAnswerReplaceAll) {
            const int reply =
                StoredReplaceQuestion() ? StoredReplaceQuestion()(existing, entry) : kAnswerAsk;
            *answer = reply;
            if (reply != kAnswerReplace && reply != kAnswerReplaceAll)
                return refuse();
        }
        DeleteEntryTree(existing);
        SetAt(same, entry);
        return 1;
    }
    return Place(index, entry, sortKind, deleteRefused);
}

int CIsoList::AddCaseTwin(int index, CIsoListEntry* entry, int sortKind) {
    return Place(index, entry, sortKind, TRUE);
}

int CIsoList::Place(int index, CIsoListEntry* entry, int sortKind, BOOL deleteRefused) {
    if (GetSize() >= kMaxFolderEntries) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFolderFull, entry->GetLongName().Str());
        if (deleteRefused)
            DeleteEntryTree(entry);
        return 0;
    }
    int position = index;
    if (sortKind != kSortNone) {
        position = -1;
        for (int i = 0; i < GetSize(); ++i)
            if (GetEntry(i)->Compare(entry, sortKind) > 0) {
                position = i;
                break;
            }
    }
    if (position < 0 || GetSize() == 0 || position >= GetSize())
        CObArray::Add(entry);
    else
        InsertAt(position, entry);
    return 1;
}

void CIsoList::ArchiveEntries(CArchive& ar, CIsoDoc* doc) {
    if (ar.IsStoring()) {
        ar << static_cast<WORD>(GetSize());
        for (int i = 0; i < GetSize(); ++i)
            GetEntry(i)->Archive(ar, doc);
        return;
    }
    WORD count = 0;
    ar >> count;
    for (int i = 0; i < count; ++i) {
        auto* entry = new CIsoListEntry(doc);
        try {
            entry->Archive(ar, doc);
            if (!IsEntryName(entry->GetLongName().Str()))
                AfxThrowArchiveException(CArchiveException::badSchema);
        } catch (...) {
            DeleteEntryTree(entry);
            throw;
        }
        CObArray::Add(entry);
    }
}

int CIsoList::IndexOfItem(CIsoItem* item) const {
    for (int i = 0; i < GetSize(); ++i)
        if (static_cast<CIsoItem*>(GetEntry(i)) == item)
            return i;
    return -1;
}

int CIsoList::IndexOfEntry(const CIsoListEntry* entry) const {
    for (int i = 0; i < GetSize(); ++i)
        if (GetEntry(i) == entry)
            return i;
    return -1;
}

int CIsoList::IndexOfName(const char* name) const {
    for (int i = 0; i < GetSize(); ++i)
        if (SameLongName(GetEntry(i)->GetLongName(), name))
            return i;
    return -1;
}

int CIsoList::IndexOfExactName(const char* name) const {
    for (int i = 0; i < GetSize(); ++i)
        if (GetEntry(i)->GetLongName().Str() == name)
            return i;
    return -1;
}

BOOL CIsoList::ContainsList(CIsoList* list) const {
    for (int i = 0; i < GetSize(); ++i) {
        CIsoList* children = GetEntry(i)->GetChildren();
        if (children && (children == list || children->ContainsList(list)))
            return TRUE;
    }
    return FALSE;
}

CIsoList* CIsoList::FindParentList(CIsoListEntry* entry) {
    if (IndexOfEntry(entry) >= 0)
        return this;
    for (int i = 0; i < GetSize(); ++i)
        if (CIsoList* children = GetEntry(i)->GetChildren())
            if (CIsoList* found = children->FindParentList(entry))
                return found;
    return nullptr;
}

std::uint64_t CIsoList::UpdateFolderSizes() {
    std::uint64_t sum = 0;
    for (int i = 0; i < GetSize(); ++i) {
        CIsoListEntry* e = GetEntry(i);
        if (CIsoList* children = e->GetChildren())
            e->SetSize64(children->UpdateFolderSizes());
        sum += e->GetSize64();
    }
    return sum;
}

void CPathsOverLimit::Add(const std::string& path) {
    if (count++ < kKept)
        first.emplace_back(path.c_str());
}

namespace {

// Visits every entry below root in list order, depth first, without recursion: visit(entry,
// depth, path) with the entry's depth (1 for the root's elements) and its path, made by
// name(entry) and kept in one buffer, so a walk costs the entries plus the path lengths. A
// visit that returns false keeps the walk out of the entry's folder.
template <class Name, class Visit> void WalkPaths(const CIsoList* root, Name name, Visit visit) {
    struct Frame {
        const CIsoList* list;
        int next;
        size_t base;
    };
    std::vector<Frame> stack{{root, 0, 0}};
    std::string path;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.list->GetSize()) {
            stack.pop_back();
            continue;
        }
        CIsoListEntry* e = top.list->GetEntry(top.next++);
        path.resize(top.base);
        path += '\\';
        path += name(e).Str();
        const int depth = static_cast<int>(stack.size());
        if (visit(e, depth, path) && e->GetChildren())
            stack.push_back({e->GetChildren(), 0, path.size()});
    }
}

} // namespace

int CIsoList::CollectDeepFolders(CPathsOverLimit& out, int limit) const {
    int deepest = 0;
    WalkPaths(
        this,
        [](CIsoListEntry* e) {
            return e->IsoName().IsEmpty() ? e->GetLongName() : CString(e->IsoName().Bytes());
        },
        [&](CIsoListEntry* e, int depth, const std::string& path) {
            if (!e->GetChildren())
                return false;
            deepest = std::max(deepest, depth);
            if (depth > limit)
                out.Add(path);
            return true;
        });
    return deepest;
}

int CIsoList::CollectLongPaths(CPathsOverLimit& folders, CPathsOverLimit& files, BOOL longNames,
                               int limit) const {
    int longest = 0;
    WalkPaths(
        this,
        // Long names as the Joliet tree holds them: a renamed entry under its new name.
        [longNames](CIsoListEntry* e) {
            return longNames || e->IsoName().IsEmpty() ? CIsoDoc::JolietSourceOf(e)
                                                       : CString(e->IsoName().Bytes());
        },
        [&](CIsoListEntry* e, int, const std::string& path) {
            const int length = static_cast<int>(path.size());
            longest = std::max(longest, length);
            CIsoList* children = e->GetChildren();
            if (!children) {
                if (length > limit)
                    files.Add(path);
            } else if (children->GetSize() == 0) {
                longest = std::max(longest, length + 1);
                if (length > limit)
                    folders.Add(path);
            }
            return true;
        });
    return longest;
}
