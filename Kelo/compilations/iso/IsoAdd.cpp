#include "Kelo/compilations/iso/IsoAdd.h"

#include "Kelo/compilations/iso/FileFilter.h"
#include "Kelo/compilations/iso/IsoDocError.h"
#include "Kelo/compilations/iso/IsoResource.h"
#include "Kelo/devices/CDStamp.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "Kelo/foundation/ui/UiResource.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/afx/wnd/Clipboard.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>

namespace {

FilterQuestion& TheFilterQuestion() {
    static FilterQuestion question;
    return question;
}

std::string JoinPosix(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// An absolute path without trailing slashes ("/" stays); a relative one is taken from the
// current folder once, as a path, so nothing later depends on it.
std::string AbsolutePath(const char* path) {
    std::string result = path ? path : "";
    if (!result.empty() && result.front() != '/') {
        char buffer[4096];
        if (GetFullPathName(result.c_str(), sizeof(buffer), buffer, nullptr) < sizeof(buffer))
            result = buffer;
    }
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::uint64_t FoundSize(const WIN32_FIND_DATA& found) {
    return (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

bool IsFolderData(const WIN32_FIND_DATA& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void ShowNotAccessible(const std::string& path) {
    CString text;
    text.Format(IDS_NOT_ACCESSIBLE, path.c_str());
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// The identity of a folder on disk, to find links that lead back to a folder above.
struct FolderId {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FolderId&) const = default;
};

bool IdentifyFolder(const std::string& path, FolderId* id) {
    HANDLE handle = CreateFile(LiteralPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (ok)
        *id = FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return ok;
}

// Whether the folder at path is one of those above it (a link back up): its copy would hold
// itself for ever, so it is left out, with a record naming it. The folder's identity is kept in
// id for the walk into it (unknown, and null, where it cannot be told).
bool LeadsBackUp(const std::string& path, const std::vector<FolderId>& above,
                 std::optional<FolderId>* id) {
    FolderId found;
    if (!IdentifyFolder(path, &found)) {
        id->reset();
        return false;
    }
    *id = found;
    if (std::find(above.begin(), above.end(), found) == above.end())
        return false;
    new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kLinkLoop, path);
    return true;
}

// The names of a folder, files and folders apart, without "." and "..". False when the folder
// cannot be read (an empty folder reads).
bool ListFolder(const std::string& folder, std::vector<WIN32_FIND_DATA>& files,
                std::vector<WIN32_FIND_DATA>& folders) {
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(LiteralPath(JoinPosix(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (!std::strcmp(found.cFileName, ".") || !std::strcmp(found.cFileName, ".."))
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kNotAFile,
                             JoinPosix(folder, found.cFileName));
            continue;
        }
        (IsFolderData(found) ? folders : files).push_back(found);
    } while (FindNextFile(search, &found));
    FindClose(search);
    return true;
}

enum class Inserted { kAdded, kKept, kCancelled };

// The folder a source folder's contents go into: the entry of its name, or (a conflict answered
// with keeping) the one whose name differs only in case.
CIsoListEntry* FolderNamed(CIsoList* list, const char* name) {
    int at = list->IndexOfExactName(name);
    if (at < 0)
        at = list->IndexOfName(name);
    CIsoListEntry* folder = at >= 0 ? list->GetEntry(at) : nullptr;
    return folder && folder->IsFolder() ? folder : nullptr;
}

// The exact names one walk of a source folder put into its list: a name that differs from one of
// them only in case is another file of the same folder, not the same file again.
using WalkedNames = std::unordered_set<std::string>;

// Puts entry into list with the conflict rules of adding. A replaced entry goes to the undo
// records (not freed), so that a Cancel later in the batch brings it back; a refused entry is
// deleted and the existing one stays. An entry whose name differs only in case from one that
// this walk of the same source folder put there (walked) is kept beside it: both roads keep
// every name of the source, and the name rules number them where the disc's names make two one.
Inserted InsertEntry(CIsoDoc& doc, CIsoList* list, int index, CIsoListEntry* entry, int* answer,
                     WalkedNames* walked = nullptr) {
    const std::string name = entry->GetLongName().Str();
    const int same = list->IndexOfName(name.c_str());
    if (same >= 0 && walked && list->IndexOfExactName(name.c_str()) < 0 &&
        walked->count(list->GetEntry(same)->GetLongName().Str())) {
        if (!list->AddCaseTwin(index, entry, doc.GetSettings().m_nInsertSort))
            return Inserted::kKept; // a full folder; recorded by the list
        doc.RecordAdded(entry, list);
        walked->insert(name);
        return Inserted::kAdded;
    }
    if (walked)
        walked->insert(name);
    if (same >= 0) {
        CIsoListEntry* existing = list->GetEntry(same);
        // A multisession compilation keeps the entry of the previous session; bringing it up
        // to date is the refresh's work.
        if (doc.GetSettings().m_bMultiSession && existing->GetStatus() != entry->GetStatus() &&
            existing->GetStatus() != kStatusMissing) {
            DeleteEntryTree(entry);
            return Inserted::kKept;
        }
        if (*answer != kAnswerReplaceAll) {
            const auto& question = CIsoList::GetReplaceQuestion();
            *answer = question ? question(existing, entry) : kAnswerAsk;
            if (*answer != kAnswerReplace && *answer != kAnswerReplaceAll) {
                DeleteEntryTree(entry);
                return *answer == kAnswerCancel ? Inserted::kCancelled : Inserted::kKept;
            }
        }
        doc.RemoveEntry(existing, list, same);
        list->InsertAt(std::min(same, list->GetSize()), entry);
        doc.RecordAdded(entry, list);
        return Inserted::kAdded;
    }
    int noQuestion = kAnswerReplaceAll;
    if (!list->Add(index, entry, doc.GetSettings().m_nInsertSort, &noQuestion, TRUE))
        return Inserted::kKept; // a full folder; recorded by the list
    doc.RecordAdded(entry, list);
    return Inserted::kAdded;
}

// An entry for a found file or folder of folder; null (with a record) for a file the disc
// format cannot hold and for a name the compilation cannot keep.
CIsoListEntry* MakeEntry(CIsoDoc& doc, const std::string& folder, const WIN32_FIND_DATA& found) {
    if (!IsFolderData(found) && FoundSize(found) > kMaxIsoFileSize) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFileTooLarge,
                         JoinPosix(folder, found.cFileName));
        return nullptr;
    }
    // Kept, the entry would make a compilation file that no longer loads.
    if (!IsEntryName(found.cFileName)) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kNameNotKept,
                         JoinPosix(folder, found.cFileName));
        return nullptr;
    }
    CPathTreeNode* node = doc.GetPathTree().AddPosixPath(folder, 1);
    auto* entry = new CIsoListEntry(&doc, node, found);
    if (IsFolderData(found)) {
        entry->MakeChildList();
        entry->SetSize64(0);
    }
    return entry;
}

std::vector<std::string> SplitPath(const CString& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path.Str()) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Adds the contents of folder to list, and of its folders below; a folder that links back to one
// above is left out before it is entered (LeadsBackUp), which tells its identity as known.
int AddFolderRecursive(CIsoDoc& doc, int index, const CString& targetPath,
                       const std::string& folder, CIsoList* list, const CFileFilter* filter,
                       int* answer, std::vector<FolderId>& above,
                       std::optional<FolderId> known = std::nullopt) {
    FolderId id;
    if (known) {
        id = *known;
    } else if (!IdentifyFolder(folder, &id)) {
        ShowNotAccessible(folder);
        return 1;
    }
    std::vector<WIN32_FIND_DATA> files, folders;
    if (!ListFolder(folder, files, folders)) {
        ShowNotAccessible(folder);
        return 1;
    }
    above.push_back(id);
    int result = 1;
    WalkedNames walked;
    for (const WIN32_FIND_DATA& found : files) {
        if (filter && !filter->Match(folder.c_str(), found))
            continue;
        CIsoListEntry* entry = MakeEntry(doc, folder, found);
        if (entry &&
            InsertEntry(doc, list, index, entry, answer, &walked) == Inserted::kCancelled) {
            result = 0;
            break;
        }
    }
    // The level of the entries that go into list (those of the root list are at level 1).
    const int level = static_cast<int>(SplitPath(targetPath).size()) + 1;
    for (size_t i = 0; result && i < folders.size(); ++i) {
        const WIN32_FIND_DATA& found = folders[i];
        if (level > kMaxFolderNesting) {
            // Kept, it would make a compilation file that no longer saves.
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFolderTooDeep,
                             JoinPosix(folder, found.cFileName));
            continue;
        }
        std::optional<FolderId> subfolder;
        if (LeadsBackUp(JoinPosix(folder, found.cFileName), above, &subfolder))
            continue;
        CIsoListEntry* entry = MakeEntry(doc, folder, found);
        if (!entry)
            continue;
        const Inserted how = InsertEntry(doc, list, index, entry, answer, &walked);
        if (how == Inserted::kCancelled) {
            result = 0;
            break;
        }
        if (how == Inserted::kAdded)
            doc.CountFolderAdded();
        CIsoListEntry* into = FolderNamed(list, found.cFileName);
        if (!into)
            continue;
        result = AddFolderRecursive(doc, index, targetPath + "\\" + found.cFileName,
                                    JoinPosix(folder, found.cFileName), into->GetChildren(), filter,
                                    answer, above, subfolder);
    }
    above.pop_back();
    return result;
}

int AddTreeRecursive(CIsoDoc& doc, const std::string& folder, CIsoList* list, BOOL withSubfolders,
                     std::vector<FolderId>& above, std::optional<FolderId> known = std::nullopt) {
    FolderId id;
    std::vector<WIN32_FIND_DATA> files, folders;
    if (known)
        id = *known;
    else if (!IdentifyFolder(folder, &id))
        return 0;
    if (!ListFolder(folder, files, folders))
        return 0;
    above.push_back(id);
    int answer = kAnswerReplaceAll;
    int result = 1;
    WalkedNames walked;
    auto add = [&](const WIN32_FIND_DATA& found) -> CIsoListEntry* {
        if (doc.IsRemovedSource(JoinPosix(folder, found.cFileName)))
            return nullptr;
        CIsoListEntry* entry = MakeEntry(doc, folder, found);
        if (!entry)
            return nullptr;
        // A name that differs only in case from one this folder gave is another file of it.
        const std::string name = found.cFileName;
        const int same = list->IndexOfName(name.c_str());
        const bool twin = same >= 0 && list->IndexOfExactName(name.c_str()) < 0 &&
                          walked.count(list->GetEntry(same)->GetLongName().Str());
        if (twin ? !list->AddCaseTwin(0, entry, doc.GetSettings().m_nInsertSort)
                 : !list->Add(0, entry, doc.GetSettings().m_nInsertSort, &answer, TRUE))
            return nullptr;
        walked.insert(name);
        return entry;
    };
    for (const WIN32_FIND_DATA& found : files)
        add(found);
    if (withSubfolders)
        for (const WIN32_FIND_DATA& found : folders) {
            std::optional<FolderId> subfolder;
            if (LeadsBackUp(JoinPosix(folder, found.cFileName), above, &subfolder))
                continue;
            CIsoListEntry* entry = add(found);
            if (!entry)
                continue;
            doc.CountFolderAdded();
            if (!AddTreeRecursive(doc, JoinPosix(folder, found.cFileName), entry->GetChildren(),
                                  TRUE, above, subfolder))
                result = 0;
        }
    above.pop_back();
    return result;
}

} // namespace

// ---- paths inside the compilation

CIsoList* GetFolderList(CIsoDoc& doc, const CString& path) {
    CIsoList* list = doc.GetRootList();
    for (const std::string& name : SplitPath(path)) {
        int at = list->IndexOfExactName(name.c_str());
        if (at < 0)
            at = list->IndexOfName(name.c_str());
        if (at < 0)
            continue;
        CIsoListEntry* folder = list->GetEntry(at);
        if (!folder->IsFolder() && !(folder->GetAttributes() & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (!folder->IsFolder())
            doc.CountFolderAdded();
        list = folder->MakeChildList();
    }
    return list;
}

CString GetExistingPath(CIsoDoc& doc, const CString& path) {
    CString found;
    CIsoList* list = doc.GetRootList();
    for (const std::string& name : SplitPath(path)) {
        CIsoListEntry* next = nullptr;
        for (int i = 0; list && i < list->GetSize() && !next; ++i)
            if (list->GetEntry(i)->GetLongName().Str() == name && list->GetEntry(i)->IsFolder())
                next = list->GetEntry(i);
        if (!next)
            break;
        found += "\\";
        found += name.c_str();
        list = next->GetChildren();
    }
    return found.IsEmpty() ? CString("\\") : found;
}

// ---- adding

int AddSourcePath(CIsoDoc& doc, int index, const CString& targetPath, const char* sourcePath,
                  int* answer, const CFileFilter* filter) {
    const std::string source = AbsolutePath(sourcePath);
    // Added by the user again: no longer one that a refresh leaves out.
    doc.ForgetRemovedSources(source);
    if (source == "/")
        return AddSourceFolder(doc, index, targetPath, "/", GetFolderList(doc, targetPath), filter,
                               answer);
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(LiteralPath(source).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        ShowNotAccessible(source);
        return 1;
    }
    FindClose(search);
    const size_t slash = source.rfind('/');
    const std::string parent = slash == 0 ? "/" : source.substr(0, slash);
    if (filter && !filter->Match(parent.c_str(), found))
        return 1;
    CIsoListEntry* entry = MakeEntry(doc, parent, found);
    if (!entry)
        return 1;
    CIsoList* list = GetFolderList(doc, targetPath);
    const bool folder = entry->IsFolder();
    const Inserted how = InsertEntry(doc, list, index, entry, answer);
    doc.SetModifiedFlag();
    if (how == Inserted::kCancelled)
        return 0;
    if (!folder)
        return 1;
    if (how == Inserted::kAdded)
        doc.CountFolderAdded();
    CIsoListEntry* into = FolderNamed(list, found.cFileName);
    if (!into)
        return 1;
    std::vector<FolderId> above;
    return AddFolderRecursive(doc, index, targetPath + "\\" + found.cFileName, source,
                              into->GetChildren(), filter, answer, above);
}

int AddSourceFolder(CIsoDoc& doc, int index, const CString& targetPath, const char* folderPath,
                    CIsoList* list, const CFileFilter* filter, int* answer) {
    std::vector<FolderId> above;
    return AddFolderRecursive(doc, index, targetPath, AbsolutePath(folderPath), list, filter,
                              answer, above);
}

int AddFolderTree(CIsoDoc& doc, const char* folder, CIsoList* list, CIsoListEntry*,
                  BOOL withSubfolders) {
    CIsoSettings settings = doc.GetSettings();
    settings.m_nConflictAnswer = kAnswerReplaceAll;
    doc.SetSettings(settings);
    std::vector<FolderId> above;
    return AddTreeRecursive(doc, AbsolutePath(folder), list, withSubfolders, above);
}

bool MarkChangedFolders(CIsoList* list) {
    bool any = false;
    for (int i = 0; i < list->GetSize(); ++i) {
        CIsoListEntry* e = list->GetEntry(i);
        bool changed = e->GetStatus() == kStatusNormal || e->GetStatus() == kStatusRefreshed;
        if (e->GetChildren() && MarkChangedFolders(e->GetChildren())) {
            changed = true;
            if (e->GetStatus() != kStatusMissing)
                e->SetStatus(kStatusRefreshed);
        }
        any = any || changed;
    }
    return any;
}

int AddSourcePaths(CIsoDoc& doc, const std::vector<std::string>& paths, const CString& targetPath,
                   int index, const CFileFilter* filter) {
    doc.ClearUndo();
    int answer = kAnswerAsk;
    for (const std::string& path : paths)
        if (!AddSourcePath(doc, index, targetPath, path.c_str(), &answer, filter) ||
            answer == kAnswerCancel) {
            doc.Undo();
            doc.UpdateAllViews(nullptr, kHintRebuild, nullptr);
            return 0;
        }
    if (doc.GetSettings().m_bMultiSession)
        MarkChangedFolders(doc.GetRootList());
    doc.UpdateAllViews(nullptr, kHintRebuild, nullptr);
    doc.SetModifiedFlag();
    return 1;
}

void SetFilterQuestion(FilterQuestion question) {
    TheFilterQuestion() = std::move(question);
}

int AddDroppedFiles(CIsoDoc& doc, const std::vector<std::string>& names, const CString& targetPath,
                    int index) {
    std::vector<std::string> paths(names.rbegin(), names.rend());
    CFileFilter filter;
    if (!paths.empty() &&
        CString(paths.front().c_str()).CompareNoCase(kRightButtonDropMarker) == 0) {
        paths.erase(paths.begin());
        if (!TheFilterQuestion() || !TheFilterQuestion()(filter))
            return 0;
    }
    return AddSourcePaths(doc, paths, targetPath, index, &filter);
}

int AddDroppedFiles(CIsoDoc& doc, HDROP drop, const CString& targetPath, int index) {
    std::vector<std::string> names;
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFile(drop, i, nullptr, 0);
        std::string name(length + 1, '\0');
        DragQueryFile(drop, i, name.data(), length + 1);
        name.resize(length);
        names.push_back(name);
    }
    return AddDroppedFiles(doc, names, targetPath, index);
}

int AddFilesDialog(CIsoDoc& doc, const CString& targetPath) {
    CString filterText, title;
    filterText.LoadString(IDS_ISO_ADD_FILES_FILTER);
    title.LoadString(IDS_ISO_ADD_FILES_TITLE);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, filterText);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return 0;
    std::vector<std::string> paths;
    for (POSITION pos = dialog.GetStartPosition(); pos;)
        paths.push_back(dialog.GetNextPathName(pos).Str());
    return AddSourcePaths(doc, paths, targetPath, -1, nullptr);
}

// ---- dragging entries

CIsoListEntry* CopyEntryTree(CIsoDoc& target, CIsoDoc& source, CIsoListEntry* entry,
                             CIsoList* targetList, BOOL dropDiscRefs, int* answer) {
    // The copy is built whole before it joins the target list, so a refused copy is freed
    // without touching the dragged entry.
    auto copyOne = [&](auto& self, CIsoListEntry* from) -> CIsoListEntry* {
        auto* copy = new CIsoListEntry(&target);
        copy->CopyFrom(*from);
        copy->SetChildren(nullptr);
        copy->SetChainLink(nullptr);
        if (dropDiscRefs) {
            copy->SetStatus(kStatusNormal);
            copy->SetLocation(0);
            copy->SetDiscBlock(0);
        }
        if (&target.GetPathTree() != &source.GetPathTree() && from->GetSourceFolder()) {
            const std::string folder =
                source.GetPathTree().GetNodePosixPath(from->GetSourceFolder());
            copy->SetSourceFolder(target.GetPathTree().AddPosixPath(folder, 1));
        }
        if (CIsoList* children = from->GetChildren()) {
            CIsoList* into = copy->MakeChildList();
            for (int i = 0; i < children->GetSize(); ++i)
                into->CObArray::Add(self(self, children->GetEntry(i)));
        }
        return copy;
    };
    CIsoListEntry* copy = copyOne(copyOne, entry);
    int ask = kAnswerAsk;
    if (!answer)
        answer = &ask;
    if (InsertEntry(target, targetList, 1, copy, answer) != Inserted::kAdded)
        return nullptr;
    return copy;
}

int DropEntries(CIsoDoc& target, const CIsoDropRecord& drop, CIsoList* targetList) {
    if (!drop.source || !targetList)
        return 0;
    CIsoDoc& source = *drop.source;
    for (CIsoListEntry* e : drop.entries)
        if ((e->GetStatus() == kStatusMissing ||
             (e->GetChildren() && source.HasMissingEntries(e->GetChildren()))) &&
            !target.GetSettings().m_bMultiSession) {
            AfxMessageBox(IDS_ISO_ILLEGAL_DRAG, MB_ICONSTOP);
            return 0;
        }
    BOOL dropDiscRefs = target.GetSettings().m_bMultiSession ? FALSE : TRUE;
    CCDStamp* ours = target.GetPreviousDiscStamp();
    CCDStamp* theirs = source.GetPreviousDiscStamp();
    if (ours && theirs && ours->IsNotEqual(*theirs)) {
        for (CIsoListEntry* e : drop.entries)
            if (e->GetStatus() == kStatusMissing ||
                (e->GetChildren() && source.HasMissingEntries(e->GetChildren()))) {
                AfxMessageBox(IDS_ISO_ILLEGAL_DRAG, MB_ICONSTOP);
                return 0;
            }
        dropDiscRefs = TRUE;
    }
    target.ClearUndo();
    int moved = 0;
    int answer = kAnswerAsk;
    for (CIsoListEntry* e : drop.entries) {
        if (e == source.GetRoot()) {
            AfxMessageBox(IDS_ISO_CANT_MOVE_ROOT, MB_ICONSTOP);
            continue;
        }
        CIsoListEntry* parent = source.GetRoot()->FindParentFolder(e);
        CIsoList* from = parent ? parent->GetChildren() : nullptr;
        if (!from)
            continue; // not in the source tree (any more)
        if (&source == &target && (e->GetChildren() == targetList || from == targetList))
            continue;
        if (&source == &target && e->GetChildren() && e->GetChildren()->ContainsList(targetList)) {
            AfxMessageBox(IDS_ISO_MOVE_INTO_SUBFOLDER, MB_ICONSTOP);
            continue;
        }
        if (&source == &target && e->IsFolder() && targetList->ContainsList(from) &&
            targetList->IndexOfName(e->GetLongName()) >= 0) {
            AfxMessageBox(IDS_ISO_MOVE_NAME_CONFLICT, MB_ICONSTOP);
            continue;
        }
        if (answer != kAnswerReplaceAll)
            answer = kAnswerAsk;
        CIsoListEntry* copy = CopyEntryTree(target, source, e, targetList, dropDiscRefs, &answer);
        if (answer == kAnswerCancel)
            break;
        if (!copy)
            continue;
        ++moved;
        if (drop.mode == 1) {
            // The source may have changed under the copy (a replaced entry of the same list).
            CIsoListEntry* holder = source.GetRoot()->FindParentFolder(e);
            if (holder)
                source.RemoveEntry(e, holder->GetChildren(), -1);
        }
        target.SetModifiedFlag();
    }
    if (moved) {
        source.SetModifiedFlag();
        MarkChangedFolders(target.GetRootList());
        source.UpdateAllViews(nullptr, kHintRebuild, nullptr);
        if (&source != &target)
            target.UpdateAllViews(nullptr, kHintRebuild, nullptr);
    }
    return moved;
}
