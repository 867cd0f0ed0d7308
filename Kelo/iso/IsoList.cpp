#include "Kelo/iso/IsoList.h"

#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/IsoDocError.h"
#include "Kelo/iso/IsoListEntry.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"

#include <vector>

IMPLEMENT_DYNCREATE(CIsoList, CObArray)

namespace {

CIsoList::ReplaceQuestion& Question() {
    static CIsoList::ReplaceQuestion question;
    return question;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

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
    Question() = std::move(question);
}

const CIsoList::ReplaceQuestion& CIsoList::GetReplaceQuestion() {
    return Question();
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
        if (doc && doc->m_bMultiSession && existing->GetStatus() != entry->GetStatus() &&
            existing->GetStatus() != kStatusMissing)
            return refuse();
        if (*answer != kAnswerReplaceAll) {
            const int reply = Question() ? Question()(existing, entry) : kAnswerAsk;
            *answer = reply;
            if (reply != kAnswerReplace && reply != kAnswerReplaceAll)
                return refuse();
        }
        DeleteEntryTree(existing);
        SetAt(same, entry);
        return 1;
    }
    if (GetSize() >= kMaxFolderEntries) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFolderFull, entry->GetLongName().Str());
        return refuse();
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

int CIsoList::CollectDeepFolders(int depth, CStringArray& out, const CString& path, int limit) {
    int deepest = depth;
    for (int i = 0; i < GetSize(); ++i) {
        CIsoListEntry* e = GetEntry(i);
        CIsoList* children = e->GetChildren();
        if (!children)
            continue;
        const CString name =
            e->IsoName().IsEmpty() ? e->GetLongName() : CString(e->IsoName().Bytes());
        const CString folderPath = path + "\\" + name;
        if (depth + 1 > limit)
            out.Add(folderPath);
        deepest = std::max(deepest, std::max(depth + 1, children->CollectDeepFolders(
                                                            depth + 1, out, folderPath, limit)));
    }
    return deepest;
}

int CIsoList::CollectLongPaths(CStringArray& out, const CString& path, BOOL longNames, int limit) {
    int longest = 0;
    if (GetSize() == 0 && path.GetLength() > limit) {
        out.Add(path + "\\");
        return path.GetLength() + 1;
    }
    for (int i = 0; i < GetSize(); ++i) {
        CIsoListEntry* e = GetEntry(i);
        // Long names as the Joliet tree holds them: a renamed entry under its new name.
        const bool useLong = longNames || e->IsoName().IsEmpty();
        const CString entryPath =
            path + "\\" + (useLong ? CIsoDoc::JolietSourceOf(e) : CString(e->IsoName().Bytes()));
        longest = std::max(longest, entryPath.GetLength());
        if (CIsoList* children = e->GetChildren())
            longest =
                std::max(longest, children->CollectLongPaths(out, entryPath, longNames, limit));
        else if (entryPath.GetLength() > limit)
            out.Add(entryPath);
    }
    return longest;
}
