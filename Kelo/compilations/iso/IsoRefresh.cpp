#include "Kelo/compilations/iso/IsoRefresh.h"

#include "Kelo/compilations/iso/IsoAdd.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/TrackFile.h"
#include "base/WinPFile.h"
#include "interfaces/DiscCopyEngine.h"
#include "platform/win32/ArchiveBit.h"
#include "platform/win32/Volume.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The previous session lies on the disc in the current recorder: its blocks are read as a
// track file of the recorder's driver, without retries, so an unreadable block counts as a
// difference at once.
bool ReadFromCurrentRecorder(int block, int count, BYTE* out) {
    CRecorder* recorder = GetCurrentRecorder();
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    if (!driver || block < 0 || count <= 0 || count > 8)
        return false;
    CTrackFile track(driver, static_cast<DWORD>(block),
                     static_cast<DWORD>(block) + static_cast<DWORD>(count) - 1, 2048, 0, 0);
    if (track.GetError() != 0)
        return false;
    const unsigned want = static_cast<unsigned>(count) * 2048;
    unsigned read = 0;
    return track.Read(out, want, &read) == 0 && read == want;
}

DiscBlockReader& TheDiscReader() {
    static DiscBlockReader reader = ReadFromCurrentRecorder;
    return reader;
}

MissingQuestion& TheMissingQuestion() {
    static MissingQuestion question;
    return question;
}

std::uint64_t FoundFileSize(const WIN32_FIND_DATA& found) {
    return (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

// The source as the file system finds it now; false when it is not there.
bool FindSource(const CString& path, WIN32_FIND_DATA& found) {
    if (path.IsEmpty())
        return false;
    HANDLE search = FindFirstFile(LiteralPath(path.Str()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

void TakeTimesAndSize(CIsoListEntry* entry, const WIN32_FIND_DATA& found) {
    FileTimeToLocalFileTime(&found.ftCreationTime, &entry->m_ftCreation);
    FileTimeToLocalFileTime(&found.ftLastWriteTime, &entry->m_ftWrite);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        entry->SetSize64(FoundFileSize(found));
}

bool IsChanged(CIsoListEntry* entry, const CIsoRefreshOptions& options,
               const WIN32_FIND_DATA& found) {
    switch (options.replaceKind) {
    case kReplaceByArchiveBit:
        return IsArchiveBitSet(entry->GetSourcePath().Str().c_str()) != FALSE;
    case kReplaceByDateOrSize: {
        FILETIME local{};
        FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
        if (CompareFileTime(&local, &entry->m_ftWrite) > 0)
            return true;
        return FoundFileSize(found) != entry->GetSize64();
    }
    case kReplaceByDiscCopy:
        return IsSameAsDiscCopy(entry) != 0;
    case kReplaceAlways:
        return true;
    default:
        return false;
    }
}

// Seconds since 1970 of the calendar fields (no zone applied).
std::int64_t SecondsOfCalendar(const ISOTM& tm) {
    std::int64_t year = tm.tm_year + 1900;
    const int month = tm.tm_mon + 1;
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + tm.tm_mday - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// A big-endian UCS-2 name as UTF-8; a half of a surrogate pair becomes "_".
std::string Utf8OfUcs2(const char* text, int length) {
    std::string out;
    for (int i = 0; i + 1 < length; i += 2) {
        const unsigned c =
            (static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]);
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDFFF) {
            out += '_';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Cuts a version suffix: when every character after the last ";" is a digit (none included).
std::string WithoutVersion(std::string name) {
    const size_t semicolon = name.rfind(';');
    if (semicolon == std::string::npos)
        return name;
    for (size_t i = semicolon + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    name.resize(semicolon);
    return name;
}

class RefreshWalk {
public:
    RefreshWalk(CIsoDoc& doc, CIsoRefreshCounts& counts, CProgressCallback* progress)
        : m_doc(doc), m_counts(counts), m_progress(progress),
          m_total(std::max(1, doc.CountEntries(nullptr))) {}

    bool Folder(CIsoList* list) {
        for (int i = 0; i < list->GetSize();) {
            if (Stopped())
                return false;
            ShowPercent();
            CIsoListEntry* e = list->GetEntry(i);
            WIN32_FIND_DATA found{};
            const bool hasSource = e->GetSourceFolder() != nullptr;
            const bool present = hasSource && FindSource(e->GetSourcePath(), found);
            if (hasSource && !present) {
                int reply = m_removeAll ? 1 : Ask(e->GetSourcePath());
                if (reply == kRemoveAllMissing) {
                    m_removeAll = true;
                    reply = 1;
                }
                if (reply == 2) {
                    m_cancelled = true;
                    return false;
                }
                if (reply == 1) {
                    m_doc.RemoveEntry(e, list, i);
                    ++m_counts.removed;
                    ++m_done;
                    continue; // the next entry moved into its place
                }
            }
            if (present)
                TakeTimesAndSize(e, found);
            const bool folder =
                present ? (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 : e->IsFolder();
            if (folder && e->IsFolder() && !Monitored(e) && !Folder(e->GetChildren()))
                return false;
            ++m_done;
            ++i;
        }
        return true;
    }

    bool Cancelled() const { return m_cancelled; }

private:
    // A monitored folder is read again from its source; true when it was.
    bool Monitored(CIsoListEntry* e) {
        const bool monitor = e->TestFlags(kEntryMonitor) != 0;
        const bool subfolders = e->TestFlags(kEntrySubFolders) != 0;
        if (!monitor) {
            if (m_progress)
                m_progress->SetText(e->GetLongName());
            return false;
        }
        const int before = m_doc.CountEntries(nullptr);
        if (subfolders) {
            m_doc.DeleteEntryList(e->GetChildren(), FALSE);
            AddFolderTree(m_doc, e->GetSourcePath(), e->GetChildren(), e, TRUE);
        } else {
            AddFolderTree(m_doc, e->GetSourcePath(), e->GetChildren(), e, FALSE);
        }
        m_counts.added += std::max(0, m_doc.CountEntries(nullptr) - before);
        return true;
    }

    int Ask(const CString& path) { return TheMissingQuestion() ? TheMissingQuestion()(path) : 7; }

    bool Stopped() {
        if (m_progress && m_progress->IsCancelled())
            m_cancelled = true;
        return m_cancelled;
    }

    void ShowPercent() {
        const int percent = static_cast<int>(static_cast<std::int64_t>(m_done) * 100 / m_total);
        if (percent == m_lastPercent)
            return;
        m_lastPercent = percent;
        if (m_progress)
            m_progress->SetPercent(std::min(percent, 100));
    }

    CIsoDoc& m_doc;
    CIsoRefreshCounts& m_counts;
    CProgressCallback* m_progress;
    int m_total;
    int m_done = 0;
    int m_lastPercent = -1;
    bool m_removeAll = false;
    bool m_cancelled = false;
};

} // namespace

int RefreshEntry(CIsoListEntry* entry, const CIsoRefreshOptions& options, int* added, int*,
                 unsigned* changed) {
    if (!entry->GetSourceFolder())
        return 1;
    bool checkChanges = false;
    switch (entry->GetStatus()) {
    case kStatusNormal:
        break;
    case kStatusChanged:
    case kStatusRefreshed:
        checkChanges = true;
        break;
    case kStatusMissing:
        if (entry->GetSourcePath().IsEmpty())
            return 1;
        break;
    default:
        return 0;
    }
    WIN32_FIND_DATA found{};
    if (!FindSource(entry->GetSourcePath(), found)) {
        entry->SetStatus(kStatusMissing);
        return 1;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!options.addNew || !entry->IsFolder())
            return 1;
        CIsoDoc* doc = entry->GetDocument();
        const int before = doc ? doc->CountEntries(nullptr) : 0;
        const int result = entry->AddFolderContents();
        if (doc && added)
            *added += std::max(0, doc->CountEntries(nullptr) - before);
        return result;
    }
    if (!checkChanges || !options.replace || !IsChanged(entry, options, found))
        return 1;
    TakeTimesAndSize(entry, found);
    entry->SetAttributes(found.dwFileAttributes);
    entry->m_ftAdded = NowFileTime();
    entry->SetFlags(FALSE, kEntryOnDisc);
    entry->SetLocation(0);
    entry->SetDiscBlock(0);
    entry->SetStatus(kStatusRefreshed);
    if (changed)
        ++*changed;
    return 1;
}

void SetDiscBlockReader(DiscBlockReader reader) {
    TheDiscReader() = reader ? std::move(reader) : DiscBlockReader(ReadFromCurrentRecorder);
}

int IsSameAsDiscCopy(CIsoListEntry* entry) {
    WIN32_FIND_DATA found{};
    if (!FindSource(entry->GetSourcePath(), found) || FoundFileSize(found) != entry->GetSize64())
        return 1;
    if (!TheDiscReader())
        return 1;
    std::unique_ptr<PFile> file(entry->OpenData());
    if (!file || file->GetError() != 0)
        return 1;
    // Eight blocks a read: one driver request of 16 KB.
    constexpr std::uint32_t kPiece = 8 * 2048;
    std::vector<BYTE> disc(kPiece), local(kPiece);
    std::uint64_t left = entry->GetSize64();
    for (int block = entry->GetDiscBlock(); left > 0; block += 8) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kPiece));
        if (!TheDiscReader()(block, static_cast<int>((piece + 2047) / 2048), disc.data()))
            return 1;
        unsigned read = 0;
        if (file->Read(local.data(), piece, &read) != 0 || read != piece)
            return 1;
        if (std::memcmp(disc.data(), local.data(), piece) != 0)
            return 1;
        left -= piece;
    }
    return 0;
}

int ClearEntryArchiveBit(CIsoListEntry* entry) {
    const std::string path = entry->GetSourcePath().Str();
    WIN32_FIND_DATA found{};
    if (!FindSource(entry->GetSourcePath(), found))
        return 1;
    return ClearArchiveBit(path.c_str()) ? 1 : 0;
}

void SetMissingQuestion(MissingQuestion question) {
    TheMissingQuestion() = std::move(question);
}

int RefreshFolder(CIsoDoc& doc, CIsoList* list, CIsoRefreshCounts& counts,
                  CProgressCallback* progress) {
    RefreshWalk walk(doc, counts, progress);
    walk.Folder(list ? list : doc.GetRootList());
    return walk.Cancelled() ? 0 : 1;
}

CIsoListEntry* MakeImportedEntry(CIsoDoc* doc, CIsoItem* item) {
    auto* entry = new CIsoListEntry(doc);
    ISOTM date{};
    if (item->GetDate(&date) == 0 && date.tm_mon >= 0) {
        const FILETIME time = FileTimeOfSeconds(SecondsOfCalendar(date));
        entry->m_ftCreation = entry->m_ftWrite = entry->m_ftAdded = time;
    }
    std::string name;
    if (CIsoName* isoName = item->GetName(kIsoNameIso)) {
        const char* text = isoName->GetText();
        const int length = std::max(0, isoName->GetLength());
        name = isoName->GetType() == kIsoNameJoliet ? Utf8OfUcs2(text, length)
                                                    : std::string(text, strnlen(text, length));
    }
    item->ReleaseName(kIsoNameIso);
    entry->SetLongName(CString(WithoutVersion(name)));
    entry->SetDiscBlock(item->GetDiscBlock());
    entry->SetLocation(item->GetLocation());
    DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL;
    if (item->GetFlags() & kIsoItemHidden)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (CIsoFileItem* file = item->GetFileItem()) {
        entry->SetAttributes(attributes);
        entry->SetDiscState(file->GetPlacement());
        entry->SetSize64(static_cast<std::uint64_t>(std::max(0, file->GetSize())));
    } else {
        entry->MakeChildList();
        entry->SetAttributes(attributes | FILE_ATTRIBUTE_DIRECTORY);
        entry->SetDiscState(0);
    }
    entry->SetStatus(kStatusNormal);
    return entry;
}

int ImportItem(CIsoListEntry* into, CIsoItem* item) {
    CIsoList* list = into->MakeChildList();
    CIsoListEntry* entry = MakeImportedEntry(into->GetDocument(), item);
    int answer = kAnswerReplaceAll;
    if (!list->Add(-1, entry, kSortNone, &answer, TRUE))
        return 0;
    if (item->GetFileItem())
        return 1;
    return ImportChildren(entry, item);
}

int ImportChildren(CIsoListEntry* into, CIsoItem* folder) {
    if (folder->GetFileItem())
        return 0;
    std::vector<CIsoItem*> folders, files;
    for (CIsoItem* child = folder->GetFirstChild(); child; child = folder->GetNextChild(child))
        (child->GetFileItem() ? files : folders).push_back(child);
    for (CIsoItem* child : folders)
        if (!ImportItem(into, child))
            return 0;
    for (CIsoItem* child : files)
        if (!ImportItem(into, child))
            return 0;
    return 1;
}
