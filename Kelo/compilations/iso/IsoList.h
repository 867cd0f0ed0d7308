// The children of one folder of an ISO compilation, in display order. The list owns its
// entries (the document deletes them with DeleteEntryList).
#pragma once

#include "platform/afx/Arrays.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CArchive;
class CIsoDoc;
class CIsoItem;
class CIsoListEntry;
class CStringArray;

// Conflict answers of adding: ask, replace this one, replace all, keep (No), cancel the batch.
constexpr int kAnswerReplace = 0;
constexpr int kAnswerReplaceAll = 1;
constexpr int kAnswerAsk = 5;
constexpr int kAnswerCancel = 6;

// A directory of ISO 9660 counts its records in 16 bits of the compilation file.
constexpr int kMaxFolderEntries = 65535;
// Folders below the root a compilation file holds, one inside the other: the loader refuses
// deeper trees, so the writer and the import of a disc refuse them too.
constexpr int kMaxFolderNesting = 1023;

// The paths a test found over a limit: how many, and the first few in full (a tree of long
// names can hold millions of such paths, each thousands of characters long).
struct CPathsOverLimit {
    static constexpr long kKept = 10;
    long count = 0;
    std::vector<CString> first;
    void Add(const std::string& path);
};

class CIsoList : public CObArray {
    DECLARE_DYNCREATE(CIsoList)
public:
    CIsoList();

    CIsoListEntry* GetEntry(int index) const;

    // The question of a conflict: existing and the incoming entry of the same name; answers
    // kAnswerReplace, kAnswerReplaceAll, kAnswerAsk (No: keep the existing one) or
    // kAnswerCancel. The compilation window installs its Replace dialogs; without one the
    // existing entry is kept.
    using ReplaceQuestion = std::function<int(CIsoListEntry* existing, CIsoListEntry* incoming)>;
    static void SetReplaceQuestion(ReplaceQuestion question);
    static const ReplaceQuestion& GetReplaceQuestion();

    // Inserts entry: it replaces a same-named element (names compare without case) when the
    // answer allows, else it goes where sortKind places it (kSortNone: at index, -1 appends).
    // *answer carries the user's conflict answer across a batch (start with kAnswerAsk; stop
    // when it becomes kAnswerCancel). 1 when the entry was inserted; 0 when it was not, and
    // then the entry is deleted when deleteRefused is set. A list of kMaxFolderEntries refuses
    // every new name with a record.
    virtual int Add(int index, CIsoListEntry* entry, int sortKind, int* answer, BOOL deleteRefused);
    // Inserts an entry whose name differs from a sibling's only in case, where both are files of
    // one source folder: no question, both stay (the name rules number them on the disc). 1, or
    // 0 with a record for a full folder (the entry then deleted).
    int AddCaseTwin(int index, CIsoListEntry* entry, int sortKind);
    // Stores a 16-bit count and the records; loading reads them (the children of folders come
    // elsewhere in the file). Loading throws CArchiveException and leaves no half-made entry.
    virtual void ArchiveEntries(CArchive& ar, CIsoDoc* doc);

    int IndexOfItem(CIsoItem* item) const;
    int IndexOfEntry(const CIsoListEntry* entry) const;
    // The first element whose long name equals name without regard to case, or -1.
    int IndexOfName(const char* name) const;
    // The first element whose long name is name byte for byte, or -1.
    int IndexOfExactName(const char* name) const;
    BOOL ContainsList(CIsoList* list) const;
    CIsoList* FindParentList(CIsoListEntry* entry);
    // Every folder's size becomes the sum over its subtree (64-bit); returns this list's sum.
    std::uint64_t UpdateFolderSizes();
    // The greatest depth of the folders below (its elements lie at depth 1); the folders deeper
    // than limit go to out. One walk without recursion, a path buffer shared by all entries.
    int CollectDeepFolders(CPathsOverLimit& out, int limit) const;
    // The greatest path length below (an empty folder's counts one more, for the separator
    // after it); the paths longer than limit go to folders (an empty folder's) and files. One
    // walk as above.
    int CollectLongPaths(CPathsOverLimit& folders, CPathsOverLimit& files, BOOL longNames,
                         int limit) const;

private:
    // Puts entry where sortKind places it, or refuses it with a record in a full folder.
    int Place(int index, CIsoListEntry* entry, int sortKind, BOOL deleteRefused);
};

// Deletes entry with its whole subtree.
void DeleteEntryTree(CIsoListEntry* entry);

// The same-name test of the compilation: without regard to the case of ASCII letters.
bool SameLongName(const char* a, const char* b);

// Whether a compilation keeps this name for an entry: one name, not empty, "." or "..", and
// without a '/' or '\\' (paths inside a compilation are written with backslashes). A file or
// folder on disk whose name holds a backslash is left out of a compilation, with a record.
bool IsEntryName(const std::string& name);
