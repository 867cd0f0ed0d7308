#include "Kelo/compilations/iso/IsoDoc.h"

#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilation/burn/UniqueFileNameInDir.h"
#include "Kelo/compilations/iso/IsoDocError.h"
#include "Kelo/compilations/iso/IsoEntryVisitor.h"
#include "Kelo/compilations/iso/IsoInfoFileEntry.h"
#include "Kelo/compilations/iso/IsoText.h"
#include "Kelo/devices/CDStamp.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/disk/PartitionReadFile.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "base/FolderLister.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "formats/AppleFormat.h"
#include "platform/afx/wnd/CDocTemplate.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <unordered_set>

IMPLEMENT_DYNCREATE(CIsoDoc, CDocument)

namespace {

CIsoConversionLists& ConversionLists() {
    static CIsoConversionLists lists = [] {
        // The built-in pairs (the German umlauts) hold until the application loads its table.
        CIsoConversionLists l;
        l.builtIn = {{"ö", "oe"}, {"Ö", "OE"}, {"ä", "ae"}, {"Ä", "AE"},
                     {"ü", "ue"}, {"Ü", "UE"}, {"ß", "ss"}};
        return l;
    }();
    return lists;
}

CIsoConversionLists AnsiFormOf(const CIsoConversionLists& lists) {
    CIsoConversionLists ansi;
    for (const auto& [from, to] : lists.user)
        ansi.user.emplace_back(Utf8ToAnsi(from), Utf8ToAnsi(to));
    for (const auto& [from, to] : lists.builtIn)
        ansi.builtIn.emplace_back(Utf8ToAnsi(from), Utf8ToAnsi(to));
    return ansi;
}

CIsoConversionLists& AnsiConversionLists() {
    static CIsoConversionLists lists = AnsiFormOf(ConversionLists());
    return lists;
}

CIsoDocDefaults& Defaults() {
    static CIsoDocDefaults defaults;
    return defaults;
}

CIsoDoc::PartitionOpener& Opener() {
    static CIsoDoc::PartitionOpener opener;
    return opener;
}

// Empty when the HFS partition of a hybrid compilation holds a whole volume; otherwise what is
// wrong, for the record.
std::string HybridVolumeFault(PFile& volume) {
    char name[MAX_PATH] = {};
    const std::string named = volume.GetName(name) && name[0] ? std::string(name) + ": " : "";
    const CIsoDoc::HybridVolume found = CIsoDoc::ExamineHybridVolume(volume);
    switch (found.kind) {
    case CIsoDoc::HybridVolume::kWhole:
        return {};
    case CIsoDoc::HybridVolume::kUnreadable:
        return named + "its volume header cannot be read";
    case CIsoDoc::HybridVolume::kNoHeader:
        return named + "no HFS volume header 1024 bytes into the partition";
    case CIsoDoc::HybridVolume::kCutShort:
        break;
    }
    return named + "the volume names " + std::to_string(found.claimed) +
           " bytes, the partition holds " + std::to_string(found.size);
}

std::int64_t NowSeconds() {
    return FileTimeSeconds(NowFileTime());
}

std::uint64_t RoundToBlock(std::uint64_t bytes) {
    return (bytes + 2047) / 2048 * 2048;
}

// A relative path taken from the current folder, once: the compilation keeps where its sources
// lie, whatever folder it is read or written from later.
std::string AbsoluteSource(const char* path) {
    std::string source = path ? path : "";
    if (source.empty() || source.front() == '/')
        return source;
    char folder[4096];
    const DWORD length = GetCurrentDirectory(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return source;
    while (source.starts_with("./"))
        source.erase(0, 2);
    std::string absolute = folder;
    if (source.empty() || source == ".")
        return absolute;
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + source;
}

// The folders a tree's scan has listed ahead of the one it reads.
constexpr size_t kFoldersListedAhead = 4;

char LowerAsciiChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a sorts before b with ASCII letters taken without case (bytes compared unsigned).
bool LessWithoutCase(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(LowerAsciiChar(a[i]));
        const auto y = static_cast<unsigned char>(LowerAsciiChar(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        c = LowerAsciiChar(c);
    return text;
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

// A source that may go away or be slow while the disc is written: a file on a floppy drive
// (A: or B:) or on a network volume.
bool IsNetworkPath(const std::string& posixPath) {
    const char letter = DriveLetterOfPath(posixPath);
    if (letter == 0)
        return false;
    const char root[] = {letter, ':', '\\', 0};
    const UINT type = GetDriveType(root);
    return type == DRIVE_REMOTE || (type == DRIVE_REMOVABLE && (letter == 'A' || letter == 'B'));
}

void ClearArchiveAttribute(const CString& path) {
    // A file that went away or cannot be changed keeps its bit: nothing to report.
    const std::string literal = LiteralPath(path.Str());
    const DWORD attributes = GetFileAttributes(literal.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_ARCHIVE))
        SetFileAttributes(literal.c_str(), attributes & ~FILE_ATTRIBUTE_ARCHIVE);
}

CIsoDoc::ArchiveBitClearer& ArchiveClearer() {
    static CIsoDoc::ArchiveBitClearer clearer = ClearArchiveAttribute;
    return clearer;
}

bool HasLocalSource(CIsoListEntry* e) {
    return e->HasLocalSource();
}

// Shown when a written disc could not be identified again.
constexpr char kMessageNoStamp[] =
    "Unfortunately the CD identification could not be generated; possibly because a read error "
    "on CD occured.\nKelo needs this information to handle multisession compilations. Therefore "
    "this multisession document must be closed now.";

class CFunctionVisitor : public CIsoEntryVisitor {
public:
    explicit CFunctionVisitor(std::function<void(CIsoListEntry*)> f) : m_f(std::move(f)) {}
    int Visit(CIsoListEntry*, CIsoListEntry* entry) override {
        m_f(entry);
        return 1;
    }

private:
    std::function<void(CIsoListEntry*)> m_f;
};

} // namespace

void SetIsoConversionLists(const CIsoConversionLists& lists) {
    ConversionLists() = lists;
    AnsiConversionLists() = AnsiFormOf(lists);
}

const CIsoConversionLists& GetIsoConversionLists() {
    return ConversionLists();
}

const CIsoConversionLists& GetIsoAnsiConversionLists() {
    return AnsiConversionLists();
}

void SetIsoDocDefaults(const CIsoDocDefaults& defaults) {
    Defaults() = defaults;
}

const CIsoDocDefaults& GetIsoDocDefaults() {
    return Defaults();
}

namespace {
std::function<void(const CIsoDocDefaults&)>& DefaultsListener() {
    static std::function<void(const CIsoDocDefaults&)> listener;
    return listener;
}
} // namespace

void SetIsoDocDefaultsListener(std::function<void(const CIsoDocDefaults&)> listener) {
    DefaultsListener() = std::move(listener);
}

void CIsoDoc::SetArchiveBitClearer(ArchiveBitClearer clearer) {
    ArchiveClearer() = clearer ? std::move(clearer) : ArchiveBitClearer(ClearArchiveAttribute);
}

void CIsoDoc::SetPartitionOpener(PartitionOpener opener) {
    Opener() = std::move(opener);
}

CIsoDoc::HybridVolume CIsoDoc::ExamineHybridVolume(PFile& volume) {
    HybridVolume found;
    int size = 0;
    unsigned char header[hfs::kHeaderBytes] = {};
    unsigned got = 0;
    const bool read = volume.GetSize(&size) == 0 && size >= 0 &&
                      volume.Seek(kPFileBegin, static_cast<int>(hfs::kHeaderOffset)) == 0 &&
                      volume.Read(header, sizeof header, &got) == 0;
    // The generator reads the partition from its start.
    const bool rewound = volume.Seek(kPFileBegin, 0) == 0;
    if (!read || !rewound)
        return found;
    found.size = static_cast<std::uint64_t>(size);
    if (got != sizeof header || !hfs::VolumeBytes(header, found.claimed))
        found.kind = HybridVolume::kNoHeader;
    else if (found.claimed > found.size)
        found.kind = HybridVolume::kCutShort;
    else
        found.kind = HybridVolume::kWhole;
    return found;
}

CIsoDoc::CIsoDoc()
    : m_pPathTree(std::make_unique<CPathTree>()), m_pStamps(std::make_unique<CBurnStampArray>()) {
    m_pRoot = new CIsoListEntry(this);
    m_pRoot->SetLongName("NEW");
    m_pRoot->m_ftCreation = m_pRoot->m_ftWrite = m_pRoot->m_ftAdded;
    m_pRoot->MakeChildList();
    m_settings.m_texts[kTextApplication] = "KELO - CALDRA";
    const std::int64_t now = NowSeconds();
    m_settings.m_dates[kDateCreation] = m_settings.m_dates[kDateModification] = now - now % 60;
    m_settings.m_fixedFileDate = now;
    m_settings.m_bJoliet = Defaults().joliet;
    m_settings.m_bXA = Defaults().xa;
    m_settings.m_wFormat = m_settings.m_bXA ? 2 : 1;
    m_settings.m_nMultiSessionType = Defaults().multiSessionType;
    if (m_settings.m_nMultiSessionType < 0 || m_settings.m_nMultiSessionType > 2)
        m_settings.m_nMultiSessionType = kMultiSessionContinue;
    m_settings.m_bMultiSession = m_settings.m_nMultiSessionType != kMultiSessionNone;
    m_settings.m_bMultiSessionReplace = Defaults().multiSessionReplace;
    m_settings.m_nMultiSessionReplaceKind = Defaults().multiSessionReplaceKind;
    if (m_settings.m_nMultiSessionReplaceKind < 0 || m_settings.m_nMultiSessionReplaceKind > 3)
        m_settings.m_nMultiSessionReplaceKind = 1;
    m_settings.m_bMultiSessionRemove = Defaults().multiSessionRemove;
    m_settings.m_bMultiSessionAdd = Defaults().multiSessionAdd;
    m_settings.m_bMultiSessionAsk = Defaults().multiSessionAsk;
    m_burnSettings.m_bFinalize = 0;
    m_burnSettings.m_bCacheSmallFiles = 1;
    m_burnSettings.m_nSmallFileLimit = 0x8000;
}

CIsoDoc::~CIsoDoc() {
    ClearUndo();
    FreeRunFiles();
    DeleteEntryTree(m_pRoot);
}

// ---- sizes

int CIsoDoc::GetSizeInBytes(int* bytes) {
    *bytes = static_cast<int>(std::min<std::uint64_t>(GetTotalBytes(), INT_MAX));
    return 0;
}

int CIsoDoc::GetSizeInBlocks(int* blocks) {
    const std::uint64_t count = GetTotalBytes() / 2048;
    *blocks = static_cast<int>(std::clamp<std::uint64_t>(count, 300, INT_MAX));
    return 0;
}

std::uint64_t CIsoDoc::GetTotalBytes() {
    std::uint64_t total = 0;
    CFunctionVisitor sum([&](CIsoListEntry* e) {
        if (!e->IsFolder())
            total += RoundToBlock(e->GetSize64());
    });
    m_pRoot->Walk(sum);
    if (m_settings.m_bHybrid)
        total += static_cast<std::uint64_t>(std::max(0, m_settings.m_nHybridLength)) * 512;
    if (m_settings.m_bBoot && m_settings.m_nBootFromDrive) {
        // The device's own size, as the drive gives it.
        const std::int64_t bytes = CPartitionReadFile::DriveBytes(m_settings.m_nBootDrive);
        if (bytes > 0)
            total += static_cast<std::uint64_t>(bytes);
    } else if (m_settings.m_bBoot) {
        WIN32_FIND_DATA found{};
        HANDLE search = FindFirstFile(m_settings.m_strBootImage, &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            total += (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        }
    }
    return total;
}

void CIsoDoc::SetCompilationType(int type) {
    if (type != 4 && type != 5)
        return;
    if (type == 4)
        m_settings.m_bBoot = 1;
    else
        m_settings.m_bHybrid = 1;
    m_settings.m_nMultiSessionType = kMultiSessionNone;
    m_settings.m_bMultiSession = 0;
    m_pPreviousStamp.reset();
}

int CIsoDoc::IsEmpty() {
    return GetRootList()->GetSize() == 0 ? 1 : 0;
}

void CIsoDoc::CopySettingsFrom(CCompilationDoc* source) {
    auto* other = dynamic_cast<CIsoDoc*>(source);
    m_burnSettings = source->GetBurnSettings();
    if (!other)
        return;
    m_pRoot->SetLongName(other->m_pRoot->GetLongName());
    m_pRoot->SetOverride(other->m_pRoot->GetLongName());

    int level = 0, charSet = 0, joliet = 0, deep = 0, longPaths = 0, xa = 0;
    other->GetFileOptions(&level, &charSet, &joliet, &deep, &longPaths, &xa);
    SetFileOptions(level, charSet, joliet, deep, longPaths, xa);
    // A stored level other than 1 or 3 leaves the radio alone: the level itself comes along.
    m_settings.m_nIsoLevel = other->GetSettings().m_nIsoLevel;
    CString texts[kTextCount];
    other->GetDescriptorTexts(texts);
    SetDescriptorTexts(texts);
    std::int64_t dates[kDateCount];
    other->GetVolumeDates(dates);
    SetVolumeDates(dates);
    int radio = 0;
    std::int64_t fixed = 0;
    other->GetDateMode(&radio, &fixed);
    SetDateMode(radio, fixed);
    int type = 0, replace = 0, kind = 0, remove = 0, add = 0, ask = 0;
    other->GetMultisessionOptions(&type, &replace, &kind, &remove, &add, &ask);
    SetMultisessionOptions(type, replace, kind, remove, add, ask);

    // The choices become the defaults of the next compilation; an embedded document keeps the
    // application's multisession defaults.
    CIsoDocDefaults defaults = Defaults();
    defaults.joliet = other->GetSettings().m_bJoliet;
    if (!m_pParentDoc) {
        defaults.multiSessionType = type;
        defaults.multiSessionReplace = replace;
        defaults.multiSessionRemove = remove;
        defaults.multiSessionAdd = add;
        defaults.multiSessionReplaceKind = kind;
        defaults.multiSessionAsk = ask;
    }
    // A new document takes its multisession type from the recorder's state, not from here.
    const int ownType = Defaults().multiSessionType;
    Defaults() = defaults;
    Defaults().multiSessionType = ownType;
    if (DefaultsListener())
        DefaultsListener()(defaults);

    m_settings.m_bBoot = other->GetSettings().m_bBoot;
    m_settings.m_nBootFromDrive = other->GetSettings().m_nBootFromDrive;
    m_settings.m_nBootDrive = other->GetSettings().m_nBootDrive;
    m_settings.m_strBootImage = other->GetSettings().m_strBootImage;
    m_settings.m_wLoadSegment = other->GetSettings().m_wLoadSegment;
    m_settings.m_wSectorCount = other->GetSettings().m_wSectorCount;
    m_settings.m_nBootMedia = other->GetSettings().m_nBootMedia;
    m_settings.m_strBootMessage = other->GetSettings().m_strBootMessage;
    m_settings.m_bHybrid = other->GetSettings().m_bHybrid;
    m_settings.m_nHybridAdapter = other->GetSettings().m_nHybridAdapter;
    m_settings.m_nHybridTarget = other->GetSettings().m_nHybridTarget;
    m_settings.m_nHybridFirst = other->GetSettings().m_nHybridFirst;
    m_settings.m_nHybridLength = other->GetSettings().m_nHybridLength;
    // The partition is opened for a run only: the other document's stays its own.
    delete m_pHybridFile;
    m_pHybridFile = nullptr;
    if (m_settings.m_bJoliet)
        m_settings.m_nNameView = kViewLongNames;
}

BOOL CIsoDoc::OnNewDocument() {
    if (!CCompilationDoc::OnNewDocument())
        return FALSE;
    // The plain ISO template shows Level 1 names; boot and hybrid keep the defaults.
    if (CDocTemplate* t = GetDocTemplate(); t && t->m_nIDResource == 3) {
        m_settings.m_nNameView = kViewLevel1;
        m_settings.m_nIsoLevel = kIsoLevel1;
    }
    return TRUE;
}

// ---- the tree

int CIsoDoc::LevelOfEntries(const CIsoList* list) const {
    std::vector<std::pair<const CIsoList*, int>> pending{{GetRootList(), 1}};
    while (!pending.empty()) {
        const auto [at, level] = pending.back();
        pending.pop_back();
        if (at == list)
            return level;
        for (int i = 0; i < at->GetSize(); ++i)
            if (const CIsoList* children = at->GetEntry(i)->GetChildren())
                pending.push_back({children, level + 1});
    }
    return 1; // a list outside the tree: its own top
}

int CIsoDoc::ScanFolderInto(const std::string& folder, CIsoList* list) {
    struct Job {
        std::string path;
        CIsoList* list;
        int parent;
        FolderId id;
        int level; // of the entries of list, those of the root list being at level 1
    };
    std::vector<Job> jobs;
    FolderId rootId;
    if (!IdentifyFolder(folder, &rootId))
        return 0;
    jobs.push_back({folder, list, -1, rootId, LevelOfEntries(list)});
    std::vector<int> pending{0};
    int result = 1;
    CFolderLister lister;
    while (!pending.empty()) {
        const int current = pending.back();
        pending.pop_back();
        const std::string path = jobs[current].path;
        CIsoList* into = jobs[current].list;
        // The folders taken next are listed meanwhile.
        for (size_t k = 1; k <= kFoldersListedAhead && k <= pending.size(); ++k)
            lister.Ask(jobs[pending[pending.size() - k]].path);

        // What the list held before is there already (names compare without case); the
        // folder's own names are each a file of their own, also where two differ only in case:
        // the name rules number them where the disc makes them one.
        std::unordered_set<std::string> present;
        for (int i = 0; i < into->GetSize(); ++i)
            present.insert(LowerAscii(into->GetEntry(i)->GetLongName().Str()));

        const CFolderLister::Listing listed = lister.Take(path);
        if (listed.search == INVALID_HANDLE_VALUE) {
            if (listed.error != ERROR_FILE_NOT_FOUND) {
                new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFolderNotRead, path);
                result = 0;
            }
            continue;
        }
        HANDLE search = listed.search;
        WIN32_FIND_DATA found = listed.first;
        std::vector<CIsoListEntry*> added;
        CPathTreeNode* node = nullptr;
        bool full = false;
        do {
            const std::string_view name(found.cFileName);
            if (name == std::string_view(".") || name == std::string_view(".."))
                continue;
            if (!present.empty() && present.count(LowerAscii(std::string(name))))
                continue;
            // The entry's path is made only where it is used: a folder's, a record's, a check
            // against what the user took out.
            std::string full_path;
            const auto fullPath = [&]() -> const std::string& {
                if (full_path.empty())
                    full_path.append(path).append("/").append(name);
                return full_path;
            };
            // What the user took out stays out until the user adds it again.
            if (!m_removedSources.empty() && IsRemovedSource(fullPath()))
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
                new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kNotAFile, fullPath());
                continue;
            }
            const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const std::uint64_t size =
                (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            if (!isFolder && size > kMaxIsoFileSize) {
                new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFileTooLarge, fullPath());
                continue;
            }
            // Kept, the entry would make a compilation file that no longer loads.
            if (!IsEntryName(std::string(name))) {
                new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kNameNotKept, fullPath());
                continue;
            }
            if (into->GetSize() + static_cast<int>(added.size()) >= kMaxFolderEntries) {
                if (!full)
                    new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFolderFull, path);
                full = true;
                continue;
            }
            FolderId id;
            const int level = jobs[current].level;
            if (isFolder && level > kMaxFolderNesting) {
                // Kept, it would make a compilation file that no longer saves.
                new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFolderTooDeep, fullPath());
                continue;
            }
            if (isFolder) {
                if (!IdentifyFolder(fullPath(), &id)) {
                    new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFolderNotRead, fullPath());
                    result = 0;
                    continue;
                }
                // A link back to a folder above would copy that folder into itself for ever.
                bool loop = false;
                for (int j = current; j >= 0 && !loop; j = jobs[j].parent)
                    loop = jobs[j].id == id;
                if (loop) {
                    new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kLinkLoop, fullPath());
                    continue;
                }
            }
            if (!node)
                node = m_pPathTree->AddPosixPath(path, 1);
            auto* entry = new CIsoListEntry(this, node, found);
            if (isFolder) {
                entry->MakeChildList();
                entry->SetSize64(0);
                ++m_nFolderCounter;
                jobs.push_back({fullPath(), entry->GetChildren(), current, id, level + 1});
                pending.push_back(static_cast<int>(jobs.size()) - 1);
            }
            added.push_back(entry);
        } while (FindNextFile(search, &found));
        FindClose(search);
        if (m_settings.m_nInsertSort == kSortName) {
            // The same order as Compare by name, the names compared without case as they go:
            // a dropped tree sorts thousands of names a folder.
            std::stable_sort(added.begin(), added.end(), [](CIsoListEntry* a, CIsoListEntry* b) {
                if (a->IsFolder() != b->IsFolder())
                    return a->IsFolder();
                return LessWithoutCase(a->GetLongName().Str(), b->GetLongName().Str());
            });
        } else if (m_settings.m_nInsertSort != kSortNone) {
            std::stable_sort(added.begin(), added.end(), [&](CIsoListEntry* a, CIsoListEntry* b) {
                return a->Compare(b, m_settings.m_nInsertSort) < 0;
            });
        }
        if (!added.empty()) {
            // New names go in front of what the folder held, in one move.
            CIsoList batch;
            for (CIsoListEntry* e : added)
                batch.CObArray::Add(e);
            into->InsertAt(0, &batch);
            batch.RemoveAll();
        }
    }
    return result;
}

int CIsoDoc::AddLocalPath(const char* path, CIsoList* list) {
    if (!list)
        list = GetRootList();
    std::string posix = AbsoluteSource(path);
    while (posix.size() > 1 && posix.back() == '/')
        posix.pop_back();
    ForgetRemovedSources(posix);
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(LiteralPath(posix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kNotAFile, posix);
        return 0;
    }
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    if (!isFolder && size > kMaxIsoFileSize) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFileTooLarge, posix);
        return 0;
    }
    if (!IsEntryName(found.cFileName)) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kNameNotKept, posix);
        return 0;
    }
    const size_t slash = posix.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : posix.substr(0, slash);
    CPathTreeNode* node = m_pPathTree->AddPosixPath(parent.empty() ? "/" : parent, 1);
    auto* entry = new CIsoListEntry(this, node, found);
    if (isFolder) {
        entry->MakeChildList();
        entry->SetSize64(0);
    }
    int answer = m_settings.m_nConflictAnswer;
    if (!list->Add(-1, entry, m_settings.m_nInsertSort, &answer, TRUE))
        return 0;
    RecordAdded(entry, list);
    if (isFolder) {
        ++m_nFolderCounter;
        return ScanFolderInto(posix, entry->GetChildren());
    }
    return 1;
}

int CIsoDoc::AddFolderContentsOf(const char* folder, CIsoList* list) {
    const std::string source = AbsoluteSource(folder);
    ForgetRemovedSources(source);
    return ScanFolderInto(source, list ? list : GetRootList());
}

int CIsoDoc::CountEntries(CIsoList* list) const {
    int count = 0;
    CFunctionVisitor counter([&](CIsoListEntry*) { ++count; });
    if (!list)
        m_pRoot->Walk(counter);
    else
        for (int i = 0; i < list->GetSize(); ++i) {
            ++count;
            list->GetEntry(i)->Walk(counter);
        }
    return count;
}

int CIsoDoc::CountFolders(CIsoList* list) const {
    int count = 0;
    CFunctionVisitor counter([&](CIsoListEntry* e) { count += e->IsFolder() ? 1 : 0; });
    if (!list)
        m_pRoot->Walk(counter);
    else
        for (int i = 0; i < list->GetSize(); ++i) {
            count += list->GetEntry(i)->IsFolder() ? 1 : 0;
            list->GetEntry(i)->Walk(counter);
        }
    return count;
}

void CIsoDoc::DeleteEntryList(CIsoList* list, BOOL deleteList) {
    if (!list)
        return;
    for (int i = 0; i < list->GetSize(); ++i)
        DeleteEntryTree(list->GetEntry(i));
    list->RemoveAll();
    if (deleteList)
        delete list;
}

BOOL CIsoDoc::BuildEntryPath(CString& path, CIsoListEntry* entry, CIsoList* list) {
    if (!list)
        list = GetRootList();
    for (int i = 0; i < list->GetSize(); ++i) {
        CIsoListEntry* e = list->GetEntry(i);
        if (e == entry)
            return TRUE;
        if (CIsoList* children = e->GetChildren()) {
            const int length = path.GetLength();
            path += "\\";
            path += e->GetLongName();
            if (BuildEntryPath(path, entry, children))
                return TRUE;
            path = path.Left(length);
        }
    }
    return FALSE;
}

void CIsoDoc::RemoveEntry(CIsoListEntry* entry, CIsoList* list, int index) {
    if (entry == m_pRoot) {
        CIsoList* root = GetRootList();
        while (root->GetSize() > 0)
            RemoveEntry(root->GetEntry(root->GetSize() - 1), root, root->GetSize() - 1);
        SetModifiedFlag();
        return;
    }
    if (index < 0)
        index = list ? list->IndexOfEntry(entry) : -1;
    if (index < 0 || !list || index >= list->GetSize() || list->GetEntry(index) != entry) {
        SetModifiedFlag();
        return;
    }
    UndoRecord record;
    record.entry = entry;
    record.list = list;
    record.index = index;
    record.kind = 1;
    m_undo.push_back(std::move(record));
    list->RemoveAt(index);
    RememberRemovedSources(entry);
    SetModifiedFlag();
}

void CIsoDoc::RememberRemovedSources(CIsoListEntry* entry) {
    // Only a source that is still there was a choice: a file that vanished and comes back later
    // is a new file again.
    auto remember = [this](CIsoListEntry* e) {
        if (e->GetSourceFolder() && e->HasLocalSource())
            m_removedSources.insert(e->GetSourcePath().Str());
    };
    remember(entry);
    CFunctionVisitor below(remember);
    entry->Walk(below);
}

void CIsoDoc::ForgetRemovedSources(const std::string& path) {
    // The path itself and everything below it.
    const std::string below = path + "/";
    std::erase_if(m_removedSources, [&](const std::string& removed) {
        return removed == path || removed.compare(0, below.size(), below) == 0;
    });
}

void CIsoDoc::RecordAdded(CIsoListEntry* entry, CIsoList* list) {
    UndoRecord record;
    record.entry = entry;
    record.list = list;
    record.kind = 0;
    m_undo.push_back(std::move(record));
}

void CIsoDoc::RecordChanged(CIsoListEntry* entry) {
    UndoRecord record;
    record.entry = entry;
    record.saved = std::make_unique<CIsoListEntry>(this);
    record.saved->CopyFrom(*entry);
    record.kind = 3;
    m_undo.push_back(std::move(record));
}

void CIsoDoc::Undo() {
    // Removals went in order; putting them back in reverse restores every index.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
        UndoRecord& r = *it;
        switch (r.kind) {
        case 0: {
            const int at = r.list ? r.list->IndexOfEntry(r.entry) : -1;
            if (at < 0)
                break;
            UpdateAllViews(nullptr, kHintEntryGoing, r.entry);
            r.list->RemoveAt(at);
            // The views are told after the entry left the list but before it is freed, and
            // with no object: nothing may reach the entry once it is gone.
            UpdateAllViews(nullptr, kHintEntriesRemoved, nullptr);
            DeleteEntryTree(r.entry);
            break;
        }
        case 1: {
            r.list->InsertAt(std::min(std::max(r.index, 0), r.list->GetSize()), r.entry);
            CFunctionVisitor back([this](CIsoListEntry* e) {
                if (e->GetSourceFolder())
                    m_removedSources.erase(e->GetSourcePath().Str());
            });
            if (r.entry->GetSourceFolder())
                m_removedSources.erase(r.entry->GetSourcePath().Str());
            r.entry->Walk(back);
            UpdateAllViews(nullptr, kHintEntryBack, r.entry);
            r.entry = nullptr; // back in the tree
            break;
        }
        case 3:
            if (r.saved)
                r.entry->CopyFrom(*r.saved);
            UpdateAllViews(nullptr, kHintRepaint, r.entry);
            break;
        default:
            break;
        }
    }
    m_undo.clear();
    SetModifiedFlag();
}

void CIsoDoc::ClearUndo() {
    for (UndoRecord& r : m_undo)
        if (r.kind == 1 && r.entry && r.entry != m_pRoot)
            DeleteEntryTree(r.entry);
    m_undo.clear();
}

int CIsoDoc::HasMissingEntries(CIsoList* list) {
    if (!list)
        list = GetRootList();
    for (int i = 0; i < list->GetSize(); ++i) {
        CIsoListEntry* e = list->GetEntry(i);
        if (e->GetStatus() == kStatusMissing)
            return 1;
        if (e->GetChildren() && HasMissingEntries(e->GetChildren()))
            return 1;
    }
    return 0;
}

void CIsoDoc::GetEntryStatistics(CIsoListEntry* entry, std::uint64_t* bytes,
                                 std::uint64_t* blockBytes, int* files, int* folders) {
    *bytes = *blockBytes = 0;
    *files = *folders = 0;
    if (!entry->IsFolder()) {
        *bytes = entry->GetSize64();
        *blockBytes = RoundToBlock(entry->GetSize64());
        *files = 1;
        return;
    }
    CFunctionVisitor sum([&](CIsoListEntry* e) {
        if (e->IsFolder()) {
            ++*folders;
        } else {
            *bytes += e->GetSize64();
            *blockBytes += RoundToBlock(e->GetSize64());
            ++*files;
        }
    });
    entry->Walk(sum);
}

std::uint64_t CIsoDoc::SumNewSizes(CIsoList* list, std::uint64_t* blockBytes) {
    std::uint64_t sum = 0;
    for (int i = 0; i < list->GetSize(); ++i) {
        CIsoListEntry* e = list->GetEntry(i);
        if (e->GetChildren()) {
            sum += SumNewSizes(e->GetChildren(), blockBytes);
        } else if (e->GetStatus() == kStatusNormal || e->GetStatus() == kStatusRefreshed) {
            sum += e->GetSize64();
            *blockBytes += RoundToBlock(e->GetSize64());
        }
    }
    return sum;
}

std::uint64_t CIsoDoc::SumOldSizes(CIsoList* list, std::uint64_t* blockBytes) {
    std::uint64_t sum = 0;
    for (int i = 0; i < list->GetSize(); ++i) {
        CIsoListEntry* e = list->GetEntry(i);
        if (e->GetChildren()) {
            sum += SumOldSizes(e->GetChildren(), blockBytes);
        } else if (e->GetStatus() == kStatusChanged || e->GetStatus() == kStatusMissing) {
            sum += e->GetSize64();
            *blockBytes += RoundToBlock(e->GetSize64());
        }
    }
    return sum;
}

int CIsoDoc::FindNextEntry(CIsoFindCriteria& criteria, std::vector<CIsoList*>& pending) {
    // The list of the last hit is searched on from the index the caller moved on; folders met
    // on the way put their lists on top, so the last folder met is searched next.
    CIsoList* list = criteria.list ? criteria.list : GetRootList();
    int start = criteria.list ? criteria.index : 0;
    CString upperText = criteria.text;
    upperText.MakeUpper();
    for (;;) {
        for (int i = std::max(0, start); i < list->GetSize(); ++i) {
            CIsoListEntry* e = list->GetEntry(i);
            const CString& name = e->GetLongName();
            CString upperName = name;
            upperName.MakeUpper();
            const int status = e->GetStatus();
            bool hit = false;
            switch (criteria.kind) {
            case 0:
                hit = name.Find(criteria.text) >= 0;
                break;
            case 1:
                hit = name == criteria.text;
                break;
            case 2:
                hit = upperName.Find(upperText) >= 0;
                break;
            case 3:
                hit = upperName == upperText;
                break;
            case 4:
                hit = status == kStatusChanged || status == kStatusMissing;
                break;
            case 5:
                hit = status == kStatusNormal || status == kStatusRefreshed;
                break;
            case 6:
                hit = e->GetSize64() <= criteria.size;
                break;
            case 7:
                hit = e->GetSize64() >= criteria.size;
                break;
            default:
                break;
            }
            if (e->GetChildren())
                pending.push_back(e->GetChildren());
            if (hit) {
                criteria.entry = e;
                criteria.list = list;
                criteria.index = i;
                return 1;
            }
        }
        if (pending.empty())
            return 0;
        list = pending.back();
        pending.pop_back();
        start = 0;
    }
}

// ---- the hand-off to writing

void CIsoDoc::FreeRunFiles() {
    delete m_pBootFile;
    m_pBootFile = nullptr;
    delete m_pHybridFile;
    m_pHybridFile = nullptr;
}

const char* CIsoDoc::GetGeneratorName() {
    FreeRunFiles();
    RemoveInfoFile();
    m_settings.m_writeDate = NowSeconds();
    // A file that cannot be opened records its own failure; the document's record says it
    // in the compilation's terms instead.
    CKeloError* mark = CKeloError::GetLast();
    if (m_settings.m_bBoot) {
        // From a drive the whole device is the image: a partition, a disk or a loop device.
        if (!m_settings.m_nBootFromDrive)
            m_pBootFile = new WinPFile(m_settings.m_strBootImage, kPFileRead);
        else
            m_pBootFile = new CPartitionReadFile(m_settings.m_nBootDrive, FALSE);
        if (!m_pBootFile || m_pBootFile->GetError() != 0) {
            CKeloError::RollbackTo(mark);
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kBootRead,
                             m_settings.m_nBootFromDrive ? "boot drive"
                                                         : m_settings.m_strBootImage.Str());
            FreeRunFiles();
            return nullptr;
        }
    } else if (m_settings.m_bHybrid) {
        m_pHybridFile = Opener() ? Opener()(*this) : nullptr;
        if (!m_pHybridFile || m_pHybridFile->GetError() != 0) {
            CKeloError::RollbackTo(mark);
            // The record names the partition's file when there is one.
            char name[MAX_PATH] = {};
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kHybridRead,
                             m_pHybridFile && m_pHybridFile->GetName(name) ? name : "");
            FreeRunFiles();
            return nullptr;
        }
        const std::string fault = HybridVolumeFault(*m_pHybridFile);
        if (!fault.empty()) {
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kHybridNotWhole, fault);
            FreeRunFiles();
            return nullptr;
        }
    }
    if (m_settings.m_bMultiSession) {
        // A file with a disc block was written by an earlier session: its data stays there.
        CFunctionVisitor mark([](CIsoListEntry* e) {
            e->SetDiscState(!e->IsFolder() && e->GetDiscBlock() != 0 ? 2 : 0);
        });
        m_pRoot->Walk(mark);
    }
    auto cancelled = [&] { return m_pStatusDlg && m_pStatusDlg->GetCancel(); };
    if (!cancelled())
        GenerateIsoNames(nullptr);
    if (m_settings.m_bMultiSession && !InsertInfoFile()) {
        FreeRunFiles();
        return nullptr;
    }
    if (!cancelled())
        SortByPriority();
    const BOOL jolietOk = m_settings.m_bJoliet ? CheckJolietNames() : TRUE;
    if (cancelled() || !jolietOk) {
        FreeRunFiles();
        RemoveInfoFile();
        return nullptr;
    }
    return m_settings.m_bHybrid && !m_settings.m_bBoot ? "HYBRIDSOURCE.DLL" : "ISOSOURCE.DLL";
}

BOOL CIsoDoc::InsertInfoFile() {
    std::unique_ptr<CIsoInfoFileEntry> entry;
    try {
        entry = std::make_unique<CIsoInfoFileEntry>(this);
    } catch (CMultiSessionInfoFile::Exception) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kInfoFileWrite);
        return FALSE;
    }
    int answer = kAnswerAsk;
    CIsoInfoFileEntry* raw = entry.get();
    // The name must collide with no ISO name of the root, so it is chosen before the entry
    // goes in; the list then takes it at the end, where no same-named element can sit.
    try {
        CUniqueFileNameInDir name(m_pRoot);
        raw->SetFileName(
            std::string(name.GetText(), static_cast<size_t>(name.GetLength())).c_str());
    } catch (CUniqueFileNameInDir::Exception) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kInfoFileInsert);
        return FALSE;
    }
    if (!GetRootList()->Add(-1, entry.release(), kSortNone, &answer, TRUE)) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kInfoFileInsert);
        return FALSE;
    }
    m_pInfoEntry = raw;
    try {
        m_pInfoEntry->Update(false);
    } catch (CMultiSessionInfoFile::Exception) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kInfoFileWrite);
        RemoveInfoFile();
        return FALSE;
    }
    return TRUE;
}

void CIsoDoc::RemoveInfoFile() {
    if (!m_pInfoEntry)
        return;
    CIsoList* root = GetRootList();
    const int at = root->IndexOfEntry(m_pInfoEntry);
    if (at >= 0)
        root->RemoveAt(at);
    if (m_pFirstWrite == m_pInfoEntry)
        m_pFirstWrite = m_pInfoEntry->GetChainLink();
    delete m_pInfoEntry;
    m_pInfoEntry = nullptr;
}

int CIsoDoc::UpdateMultiSessionInfo() {
    if (!m_pInfoEntry)
        return 1;
    // The disc must not get an information file that does not describe it: any failure stops
    // the run. The entry stays until the run ends, as the generator still holds it.
    try {
        m_pInfoEntry->Update(true);
        return 1;
    } catch (CMultiSessionInfoFile::Exception) {
    } catch (...) {
    }
    new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kInfoFileWrite);
    return 0;
}

void CIsoDoc::ResetNewFileLocations() {
    CFunctionVisitor reset([](CIsoListEntry* e) {
        if (!e->IsFolder() && !e->TestFlags(kEntryOnDisc)) {
            e->SetLocation(0);
            e->SetDiscBlock(0);
        }
    });
    m_pRoot->Walk(reset);
}

void CIsoDoc::OnBurnFinished(int written) {
    if (written)
        StampWrite();
    FreeRunFiles();
    ClearIsoNames(nullptr);
    if (m_settings.m_bJoliet)
        ClearJolietNames();
    if (!m_settings.m_bMultiSession) {
        RemoveInfoFile();
        ResetNewFileLocations();
        return;
    }
    RemoveInfoFile();
    // The write order points into the tree; nothing follows it after the run.
    m_pFirstWrite = nullptr;
    if (!written) {
        ResetNewFileLocations();
        return;
    }
    CFunctionVisitor clear([](CIsoListEntry* e) {
        if (!e->IsFolder() && HasLocalSource(e))
            ArchiveClearer()(e->GetSourcePath());
    });
    m_pRoot->Walk(clear);

    m_pPreviousStamp.reset();
    CBurnProgress* progress = m_pStatusDlg ? m_pStatusDlg->GetProgress() : nullptr;
    if (progress)
        progress->EndPhase(progress->BeginPhase(45));
    CRecorder* recorder = GetCurrentRecorder();
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    try {
        if (!driver)
            throw EX_CDSTAMP_NO_DISC_INFO;
        auto stamp = std::make_unique<CCDStamp>(driver);
        // The disc was just written: a stamp without tracks is of no disc at all (it was taken
        // out, or the drive answers nothing) and would match the wrong disc later.
        if (stamp->GetTrackCount() == 0)
            throw EX_CDSTAMP_NO_DISC_INFO;
        m_pPreviousStamp = std::move(stamp);
        // The session just written is the one the next run must find at the disc's end.
        KeepSessionIdentity(driver, m_nStartAddress);
    } catch (EX_CDSTAMP) {
        new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kStamp);
        AfxMessageBox(kMessageNoStamp, MB_OK | MB_ICONSTOP);
        m_bMustClose = 1;
    }
    if (progress)
        progress->EndPhase(progress->BeginPhase(46));
    m_settings.m_nMultiSessionType = kMultiSessionContinue;
    m_settings.m_bMultiSession = 1;
    RefreshEntryStatus();
    UpdateAllViews(nullptr);
}

void CIsoDoc::StampWrite() {
    // The file keeps the stamps with a 16-bit count and the entries refer to them by 16 bits.
    if (m_pStamps->GetSize() >= 0xFFFF)
        return;
    const FILETIME now = NowFileTime();
    const int index = m_pStamps->AddStamp(BURNSTAMP{{now.dwLowDateTime, now.dwHighDateTime}});
    m_pRoot->SetLastBurn(static_cast<WORD>(index + 1));
    SetModifiedFlag(TRUE);
}

void CIsoDoc::RefreshEntryStatus() {
    CFunctionVisitor refresh([](CIsoListEntry* e) { e->RefreshStatus(); });
    m_pRoot->Walk(refresh);
}

void CIsoDoc::SortByPriority() {
    m_pFirstWrite = nullptr;
    CIsoListEntry* last = nullptr;
    const CBurnSettings& settings = m_burnSettings;
    for (int priority = 0; priority <= 2; ++priority) {
        CFunctionVisitor append([&](CIsoListEntry* e) {
            if (e->IsFolder() || e->GetPlacement() == 2 || e->GetPlacement() == 3 ||
                e->GetState() != priority)
                return;
            const bool small = settings.m_bCacheSmallFiles &&
                               e->GetSize64() < static_cast<unsigned>(settings.m_nSmallFileLimit);
            const bool network =
                settings.m_bCacheNetFiles && IsNetworkPath(e->GetSourcePath().Str());
            e->SetFlags(small || network ? TRUE : FALSE, kEntryCache);
            e->SetChainLink(nullptr);
            if (last)
                last->SetChainLink(e);
            else
                m_pFirstWrite = e;
            last = e;
        });
        m_pRoot->Walk(append);
        if (m_pStatusDlg && m_pStatusDlg->GetCancel())
            break;
    }
    if (last)
        last->SetChainLink(nullptr);
}
