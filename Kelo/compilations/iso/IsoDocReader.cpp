// The default reader road of a continued disc: a session without an information file is read
// through the ISO file-system reader library, loaded for this one import and unloaded after it.
// Its descriptor texts and its directory tree become the document's; the files exist only on the
// disc, so every entry keeps the disc block and size the directory record gives.
#include "Kelo/compilations/iso/IsoDoc.h"

#include "Kelo/compilations/iso/IsoDocError.h"

#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/IsoNameChars.h"
#include "Kelo/compilations/iso/IsoText.h"
#include "Kelo/devices/TrackFile.h"
#include "interfaces/DiscCopyEngine.h"
#include "interfaces/IsoFileSystem.h"
#include "loader/PluginLibrary.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int kReaderError = 90;
constexpr int kUnknownFormat = 91;
constexpr int kReaderMissing = 92;
constexpr int kReadError = 76;
constexpr int kNoMemory = 75;
// The import ends with what a compilation cannot hold; the last record names it.
constexpr int kFileTooLargeToContinue = kImportFileTooLarge;
constexpr int kFolderTooLargeToContinue = kImportFolderTooLarge;
constexpr int kTreeTooLargeToContinue = kImportTreeTooLarge;

// A disc tree is data from the disc: an import stops at this many entries rather than filling
// memory with a crafted directory web.
constexpr int kMaxImportedEntries = 1 << 20;

// The library and its file system; both go with the object, whatever way the import ends.
class CReaderSession {
public:
    CReaderSession() = default;
    CReaderSession(const CReaderSession&) = delete;
    CReaderSession& operator=(const CReaderSession&) = delete;
    ~CReaderSession() { Close(); }
    void Open(CDRDriver* driver, int start) {
        // The message of code 92 names the library; which entry point failed adds nothing for
        // the user.
        if (!m_library.Load("ISOREADER.DLL", Entry("OpenFileSystem", m_open),
                            Entry("CloseFileSystem", m_close)))
            throw kReaderMissing;
        try {
            m_fs = m_open(driver, static_cast<std::uint32_t>(start));
        } catch (ISO9660FS::Exception) {
            throw kReaderError;
        }
        if (!m_fs)
            throw kReaderError;
    }
    CFileSystem* FileSystem() const { return m_fs; }
    void Close() {
        if (m_fs && m_close)
            m_close(m_fs);
        m_fs = nullptr;
    }

private:
    CPluginLibrary m_library; // first member: it goes last, after Close
    PFN_OpenFileSystem m_open = nullptr;
    PFN_CloseFileSystem m_close = nullptr;
    CFileSystem* m_fs = nullptr;
};

// The Joliet tree when the document writes Joliet names and the disc has one; otherwise the
// primary tree. A disc with no tree at all is not one this program can continue.
CFileSystemTree* ChooseTree(CFileSystem& fs, bool wantJoliet) {
    const int count = fs.GetTreeCount();
    CFileSystemTree* primary = nullptr;
    CFileSystemTree* joliet = nullptr;
    for (int i = 0; i < count; ++i) {
        CFileSystemTree* tree = fs.GetTree(i);
        if (!tree || !tree->GetRoot())
            continue;
        if (tree->IsJoliet()) {
            if (!joliet)
                joliet = tree;
        } else if (!primary) {
            primary = tree;
        }
    }
    CFileSystemTree* chosen = (wantJoliet && joliet) ? joliet : (primary ? primary : joliet);
    if (!chosen)
        throw kUnknownFormat;
    return chosen;
}

// A descriptor text: bytes [offset, offset + width), from UCS-2 in a Joliet descriptor,
// trailing spaces (and padding zeros) removed.
CString DescriptorText(const unsigned char* sector, int offset, int width, bool joliet) {
    std::string raw(reinterpret_cast<const char*>(sector) + offset, width);
    std::string text;
    if (joliet) {
        if (raw.size() % 2)
            raw.pop_back();
        text = JolietToUtf8(raw);
    } else {
        text = AnsiToUtf8(raw);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return CString(text.c_str());
}

// The name an item of the disc shows: the Joliet or ISO name without a file's version and, for
// an ISO 9660 name without an extension, without its lone dot.
std::string ItemName(CIsoItem& item, bool joliet, bool folder) {
    const int kind = joliet ? kIsoNameJoliet : kIsoNameIso;
    CIsoName* name = item.GetName(kind);
    std::string text;
    if (name && name->GetText() && name->GetLength() > 0) {
        const std::string raw(name->GetText(), static_cast<size_t>(name->GetLength()));
        text = name->GetType() == kIsoNameJoliet ? JolietToUtf8(raw) : AnsiToUtf8(raw);
    }
    item.ReleaseName(kind);
    if (!folder) {
        // A file's version is a ";" and digits at the end; anything before it is the name.
        size_t end = text.size();
        while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9')
            --end;
        if (end > 0 && text[end - 1] == ';')
            text.erase(end - 1);
        // "NAME.;1": an ISO 9660 name without an extension keeps its separator. A Joliet name
        // ending in a dot ("notes.") is the name as its writer gave it.
        if (!joliet && !text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void TakeDate(CIsoItem& item, CIsoListEntry& entry) {
    ISOTM tm{};
    tm.tm_mon = -1;
    item.GetDate(&tm);
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31)
        return;
    const std::int64_t seconds =
        DaysFromCivil(1900 + tm.tm_year, static_cast<unsigned>(tm.tm_mon + 1),
                      static_cast<unsigned>(tm.tm_mday)) *
            86400 +
        tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    entry.m_ftWrite = FileTimeOfSeconds(seconds);
    entry.m_ftCreation = entry.m_ftWrite;
}

// A name from the disc as the compilation can hold it: every character a Joliet name cannot
// carry (controls, * / : ; ? \\ and the non-characters U+FFFE and U+FFFF) becomes '_', and a
// name that is empty or only "." or ".." becomes "_". Nothing else changes.
std::string HoldableName(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80 && (IsJolietForbidden(c) || c == 0x7F)) {
            out += '_';
        } else if (c == 0xEF && i + 2 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
            out += '_';
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.empty() || out == "." || out == "..")
        out = "_";
    return out;
}

// The n-th other name of a colliding one, numbered as colliding ISO names are: the number goes
// before the extension of a file.
std::string NumberedName(const std::string& name, int n, bool folder) {
    const size_t dot = folder ? std::string::npos : name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name + std::to_string(n);
    return name.substr(0, dot) + std::to_string(n) + name.substr(dot);
}

// What the import could not take as it stands: every renamed or refused entry is named, up to
// a number of records; past it one record counts the rest.
class CImportReport {
public:
    void Renamed(const std::string& folder, const std::string& from, const std::string& to) {
        Add(CIsoDocError::kDiscNameChanged, folder + "\\" + from + " -> " + to);
    }
    ~CImportReport() {
        if (m_more > 0)
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kMoreImportRecords,
                             std::to_string(m_more));
    }

private:
    static constexpr int kMaxRecords = 100;
    void Add(int code, std::string detail) {
        if (m_records < kMaxRecords) {
            ++m_records;
            new CIsoDocError(__FILE__, __LINE__, code, std::move(detail));
        } else {
            ++m_more;
        }
    }
    int m_records = 0;
    long m_more = 0;
};

// One folder of the disc waiting for its turn: a clone of its own (a child item lives only
// while its parent's walk stands on it), the list it fills, its path and depth.
struct PendingFolder {
    std::unique_ptr<CIsoItem> item;
    CIsoList* list;
    std::string path;
    int depth;
};

// What the reader's failure says of the folder whose walk it ended, for the import's record.
const char* ReaderFailureText(CFileSystem::Exception failure) {
    switch (failure) {
    case CFileSystem::kReadFailed:
        return "a sector of it or of a folder it lists cannot be read";
    case CFileSystem::kInvalidDirectory:
        return "it lists a folder whose records are not those of a folder";
    case CFileSystem::kDamagedRecord:
        return "a directory record runs past its sector, is shorter than its name, or names "
               "blocks beyond the disc";
    case CFileSystem::kDirectoryLoop:
        return "it lists a folder above it, a folder twice, or a folder that another folder "
               "lists too (a loop)";
    case CFileSystem::kNoMemory:
        return "the reader ran out of memory";
    case CFileSystem::kNotCurrentChild:
    case CFileSystem::kCacheFailed:
        break;
    }
    return "the reader failed";
}

// The children of one folder of the disc into its list; the folders among them join pending.
void ImportFolder(CIsoDoc& doc, PendingFolder& folder, bool joliet, CImportReport& report,
                  int& imported, std::vector<PendingFolder>& pending) {
    std::unordered_set<std::string> taken;
    for (int i = 0; i < folder.list->GetSize(); ++i)
        taken.insert(folder.list->GetEntry(i)->GetLongName().Str());
    // The name of the associated file (a Mac resource fork) handed out last, if the walk stands
    // on one: its item already describes the data of the file's own record, which follows it
    // with the same name and is the same file again, not a second one.
    std::string associatedName;
    for (CIsoItem* child = folder.item->GetFirstChild(); child;
         child = folder.item->GetNextChild(child)) {
        if (++imported > kMaxImportedEntries) {
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kTreeTooLarge, folder.path + "\\");
            throw kTreeTooLargeToContinue;
        }
        CIsoFileItem* file = child->GetFileItem();
        const std::string shown = ItemName(*child, joliet, file == nullptr);
        const bool forkedFile = file && !associatedName.empty() && shown == associatedName;
        associatedName.clear();
        if (forkedFile)
            continue;
        if (file && (file->GetAssociatedSize() > 0 || child->GetLocation() != 0))
            associatedName = shown;
        std::string name = HoldableName(shown);
        for (int n = 1; taken.count(name); ++n)
            name = NumberedName(HoldableName(shown), n, file == nullptr);
        const std::string path = folder.path + "\\" + name;
        // A folder of more entries than a compilation file holds in one folder cannot be
        // continued whole: rather than a session without some of its files, which the next
        // write would then fail on, the import ends, naming the folder and its count.
        if (folder.list->GetSize() >= kMaxFolderEntries) {
            long entries = folder.list->GetSize();
            for (CIsoItem* rest = child; rest; rest = folder.item->GetNextChild(rest))
                ++entries;
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFolderFull,
                             (folder.path.empty() ? "\\" : folder.path) + " (" +
                                 std::to_string(entries) + " entries)");
            throw kFolderTooLargeToContinue;
        }
        if (name != shown)
            report.Renamed(folder.path, shown, name);
        const auto size = file ? static_cast<std::uint32_t>(file->GetSize()) : 0u;
        if (file && size > kMaxIsoFileSize) {
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kFileTooLarge, path);
            throw kFileTooLargeToContinue;
        }
        if (!file && folder.depth + 1 > kMaxFolderNesting) {
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kTreeTooLarge, path);
            throw kTreeTooLargeToContinue;
        }
        auto* entry = new CIsoListEntry(&doc);
        entry->SetLongName(CString(name.c_str()));
        TakeDate(*child, *entry);
        entry->SetDiscBlock(child->GetDiscBlock());
        if (file)
            entry->SetSize64(size);
        else
            entry->MakeChildList();
        folder.list->CObArray::Add(entry);
        taken.insert(name);
        if (!file) {
            std::unique_ptr<CIsoItem> clone(child->Clone());
            if (!clone)
                throw kNoMemory;
            pending.push_back({std::move(clone), entry->GetChildren(), path, folder.depth + 1});
        }
    }
}

// Imports the children of the disc's root into the root list, folder by folder (no recursion:
// the depth of a tree is the disc's to choose). Each folder is read in one pass with a set of
// its names, so a folder of a million files costs a million steps. Names that differ are kept
// as they are (README and readme both), names the rules make equal are numbered, and nothing is
// left out without a record. A tree deeper than a compilation file holds, or a file larger than
// a compilation takes, ends the import: the compilation could be neither written nor read
// again. The progress shows the folder being read; 0 when the user cancelled.
int ImportTree(CIsoDoc& doc, CIsoItem* root, bool joliet, CProgressCallback* progress) {
    CImportReport report;
    std::vector<PendingFolder> pending;
    pending.push_back({std::unique_ptr<CIsoItem>(root->Clone()), doc.GetRootList(), "", 0});
    int imported = 0;
    while (!pending.empty()) {
        PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        if (!folder.item)
            throw kNoMemory;
        if (progress) {
            progress->SetText((folder.path.empty() ? "\\" : folder.path.c_str()));
            progress->SetPercent(0);
            if (progress->IsCancelled())
                return 0;
        }
        // A folder the reader refuses ends the import, named in a record: continued without
        // what it holds, the next session would drop those files from the disc's tree.
        try {
            ImportFolder(doc, folder, joliet, report, imported, pending);
        } catch (CFileSystem::Exception failure) {
            new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kDiscFolderDamaged,
                             (folder.path.empty() ? "\\" : folder.path) + ": " +
                                 ReaderFailureText(failure));
            throw;
        }
    }
    return 1;
}

} // namespace

int ReadSessionThroughIsoReader(CIsoDoc& doc, CDRDriver* driver, int start) {
    CReaderSession session;
    session.Open(driver, start);
    try {
        CFileSystemTree* tree = ChooseTree(*session.FileSystem(), doc.GetSettings().m_bJoliet != 0);
        const bool joliet = tree->IsJoliet() != 0;

        const std::uint32_t block = tree->GetDescriptorSector();
        std::vector<unsigned char> sector(2048);
        {
            CTrackFile descriptor(driver, block, block, 2048, 0, 0);
            unsigned got = 0;
            if (descriptor.Read(sector.data(), 2048, &got) != 0 || got != 2048)
                throw kReadError;
        }
        const CString volume = DescriptorText(sector.data(), 40, 32, joliet);
        struct Field {
            int text, offset, width;
        };
        static constexpr Field kFields[] = {
            {kTextSystem, 8, 32},      {kTextVolumeSet, 190, 128},    {kTextPublisher, 318, 128},
            {kTextPreparer, 446, 128}, {kTextApplication, 574, 128},  {kTextCopyright, 702, 37},
            {kTextAbstract, 739, 37},  {kTextBibliographic, 776, 37},
        };
        CIsoSettings settings = doc.GetSettings();
        for (const Field& f : kFields)
            settings.m_texts[f.text] = DescriptorText(sector.data(), f.offset, f.width, joliet);
        doc.SetSettings(settings);
        doc.GetRoot()->SetLongName(volume);
        doc.GetRoot()->SetOverride(volume);

        std::shared_ptr<CProgressCallback> progress = CIsoDoc::MakeRefreshProgress();
        return ImportTree(doc, tree->GetRoot(), joliet, progress.get());
    } catch (CFileSystem::Exception) {
        throw kReaderError;
    }
}
