#include "IsoSource/mkiso/MkIsoCompilation.h"

#include "IsoSource/BootImageItem.h"
#include "IsoSource/IsoNameRef.h"
#include "IsoSource/NullFile.h"
#include "base/FolderLister.h"
#include "base/MemPFile.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <unistd.h>
#include <utility>

namespace mkiso {

PFile* CFileItem::OpenData() {
    // The path as the folder listed it: a backslash in a name stays part of the name.
    std::string path = LiteralPath(GetSourcePath());
    return new (std::nothrow) WinPFile(path.c_str(), kPFileRead);
}

PFile* CMemoryFileItem::OpenData() {
    // A memory file holds at least one byte; an empty one reads as a file of no zeros.
    if (m_contents.empty())
        return new (std::nothrow) CNullFile(0);
    return new (std::nothrow) MemPFile(m_contents.data(), static_cast<unsigned>(m_contents.size()));
}

namespace {

CNames* NamesOf(CCompDirItem* item) {
    return dynamic_cast<CNames*>(item);
}

bool IsFolder(CCompDirItem* item) {
    return item->GetFileItem() == nullptr;
}

ISOTM CalendarOf(std::time_t t) {
    std::tm broken{};
    gmtime_r(&t, &broken);
    ISOTM date{};
    date.tm_sec = broken.tm_sec;
    date.tm_min = broken.tm_min;
    date.tm_hour = broken.tm_hour;
    date.tm_mday = broken.tm_mday;
    date.tm_mon = broken.tm_mon;
    date.tm_year = broken.tm_year;
    date.tm_wday = broken.tm_wday;
    date.tm_yday = broken.tm_yday;
    return date;
}

// Entries a folder's listing has room for before it grows.
constexpr size_t kListingRoom = 128;

// ISO 9660 allows eight levels of folders, the root being the first.
constexpr int kIsoMaxLevels = 8;

// The level of the deepest folder in a tree whose top is at level.
int DeepestLevel(CCompDirItem* folder, int level) {
    int deepest = level;
    for (int i = 0; i < folder->CCompItemList::GetSize(); ++i)
        if (CCompDirItem* child = folder->GetAt(i); child->GetFileItem() == nullptr)
            deepest = std::max(deepest, DeepestLevel(child, level + 1));
    return deepest;
}

std::string JoinDiscPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Opens a folder for its identity; false when it cannot be opened.
bool IdentifyFolder(const std::string& path, unsigned long* volume, unsigned long* high,
                    unsigned long* low, FILETIME* written) {
    HANDLE handle = CreateFile(LiteralPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!ok)
        return false;
    *volume = info.dwVolumeSerialNumber;
    *high = info.nFileIndexHigh;
    *low = info.nFileIndexLow;
    if (written)
        *written = info.ftLastWriteTime;
    return true;
}

void CopyField(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// The name of a directory record's file identifier without its version: a file's identifier
// ends in ";" and the version digits (ISO 9660 7.5.1), a folder's has none. Only that ending is
// taken off: a ";" inside the name is part of the name, and the recorded length is the name's.
// unit is 1 for ISO 9660 names, 2 for Joliet's UCS-2.
std::string WithoutVersion(const std::string& id, bool folder, size_t unit) {
    if (folder)
        return id;
    auto isChar = [&](size_t at, char c) {
        return (unit == 1 || id[at] == 0) && id[at + unit - 1] == c;
    };
    auto isDigit = [&](size_t at) {
        char c = id[at + unit - 1];
        return (unit == 1 || id[at] == 0) && c >= '0' && c <= '9';
    };
    size_t end = id.size() - id.size() % unit;
    size_t at = end;
    while (at >= unit && isDigit(at - unit))
        at -= unit;
    if (at == end || at < unit || !isChar(at - unit, ';'))
        return id;
    std::string name = id.substr(0, at - unit);
    // "NAME.;1": an ISO 9660 name without an extension still carries its dot.
    if (unit == 1 && !name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

// Reads the directory tree of one session of a disc image file (sector n at byte n x 2048):
// the Joliet tree when there is one, else the ISO 9660 tree. Long names come from the Joliet
// tree whole, as recorded.
class CSessionReader {
public:
    // imageBytes: the image's length, which the directories read in all may not pass; the
    // names the session holds that no folder can (see HoldableName) are reported in warnings.
    CSessionReader(int fd, std::uint64_t imageBytes, std::vector<std::string>* warnings)
        : m_fd(fd), m_bytesLeft(imageBytes), m_warnings(warnings) {}

    bool Read(int sessionStart, CFolderItem* root, std::string* error) {
        std::uint8_t vd[2048];
        std::uint8_t primary[2048];
        bool havePrimary = false, haveJoliet = false;
        std::uint8_t joliet[2048];
        if (sessionStart < 0) {
            *error = "the previous session starts before the disc";
            return false;
        }
        for (int i = 0; i < 64; ++i) {
            // In 64 bits: a start near the largest int would overflow with the 16 sectors.
            const std::uint64_t sector = std::uint64_t(sessionStart) + 16 + std::uint64_t(i);
            if (!ReadBytes(sector * 2048, vd, 2048)) {
                *error = "cannot read the volume descriptors of the previous session";
                return false;
            }
            if (std::memcmp(vd + 1, "CD001", 5) != 0)
                break;
            if (vd[0] == 255)
                break;
            if (vd[0] == 1 && !havePrimary) {
                std::memcpy(primary, vd, 2048);
                havePrimary = true;
            }
            if (vd[0] == 2 && vd[88] == 0x25 && vd[89] == 0x2F &&
                (vd[90] == 0x40 || vd[90] == 0x43 || vd[90] == 0x45)) {
                std::memcpy(joliet, vd, 2048);
                haveJoliet = true;
            }
        }
        if (!havePrimary) {
            *error = "the previous session has no primary volume descriptor";
            return false;
        }
        m_joliet = haveJoliet;
        std::span<const std::uint8_t> descriptor(haveJoliet ? joliet : primary, 2048);
        std::uint32_t extent = 0, length = 0;
        if (!Read733(descriptor, kRootRecord + 2, extent) ||
            !Read733(descriptor, kRootRecord + 10, length)) {
            *error = "the previous session's root record is damaged";
            return false;
        }
        return ReadDirectory(extent, length, root, 0, "", error);
    }

    // Whether the names came from the Joliet tree (else from the ISO 9660 tree).
    bool ReadJoliet() const { return m_joliet; }

private:
    static constexpr std::size_t kRootRecord = 156;
    // As deep as the program's compilations nest folders: a tree this tool wrote with
    // --deep-paths is continued, and the walk's recursion stays bounded.
    static constexpr int kMaxLevels = 1023;

    // A name as a folder can hold it: an empty name, "." and ".." (which the special records
    // of every directory already are) become "_"; the folder's naming numbers a second one.
    std::string HoldableName(std::string name, const std::string& folderPath) {
        if (!name.empty() && name != "." && name != "..")
            return name;
        if (m_warnings)
            m_warnings->push_back("the previous session's entry \"" + name + "\" in " +
                                  (folderPath.empty() ? "/" : folderPath) +
                                  " cannot be a name; it is taken over as _");
        return "_";
    }

    bool ReadBytes(std::uint64_t offset, std::uint8_t* buf, size_t bytes) {
        ssize_t n = ::pread(m_fd, buf, bytes, static_cast<off_t>(offset));
        return n == static_cast<ssize_t>(bytes);
    }

    static FILETIME TimeOf(const std::uint8_t* d) {
        std::tm t{};
        t.tm_year = d[0];
        t.tm_mon = d[1] > 0 ? d[1] - 1 : 0;
        t.tm_mday = d[2] > 0 ? d[2] : 1;
        t.tm_hour = d[3];
        t.tm_min = d[4];
        t.tm_sec = d[5];
        std::time_t seconds = timegm(&t) - static_cast<signed char>(d[6]) * 15 * 60;
        return FileTimeFromUnixTime(seconds);
    }

    // path: the folder's path on the disc ("" for the root), for the messages.
    bool ReadDirectory(std::uint32_t extent, std::uint32_t length, CFolderItem* folder, int depth,
                       const std::string& path, std::string* error) {
        const std::string shown = path.empty() ? "/" : path;
        if (depth > kMaxLevels) {
            *error = "the previous session's folder " + shown + " lies deeper than " +
                     std::to_string(kMaxLevels) + " levels";
            return false;
        }
        if (length > (64u << 20) || !m_visited.insert(extent).second) {
            *error = "the previous session's directory tree is damaged: the folder " + shown +
                     " is listed twice, lists a folder above it, or claims more than 64 MB";
            return false;
        }
        // Directories of a sound image do not overlap: all of them together fit in the image.
        // Folders whose extents overlap one large area would each list it again.
        if (length > m_bytesLeft) {
            *error = "the previous session's directories claim more than its image holds";
            return false;
        }
        m_bytesLeft -= length;
        // Read a sector at a time: a length the image does not hold may not cost its memory.
        std::vector<std::uint8_t> data;
        for (std::uint32_t done = 0; done < length;) {
            const std::uint32_t piece = std::min<std::uint32_t>(2048, length - done);
            data.resize(done + piece);
            if (!ReadBytes(std::uint64_t(extent) * 2048 + done, data.data() + done, piece)) {
                *error = "cannot read the previous session's folder " + shown + " at sector " +
                         std::to_string(std::uint64_t(extent) + done / 2048);
                return false;
            }
            done += piece;
        }
        size_t pos = 0;
        while (pos < length) {
            unsigned len = data[pos];
            if (len == 0) {
                pos = (pos / 2048 + 1) * 2048;
                continue;
            }
            if (len < 34 || pos + len > length || 33u + data[pos + 32] > len) {
                *error =
                    "a directory record of the previous session's folder " + shown + " is damaged";
                return false;
            }
            std::span<const std::uint8_t> r(data.data() + pos, len);
            pos += len;
            const size_t nameLength = r[32];
            std::string id(reinterpret_cast<const char*>(r.data() + 33), nameLength);
            if (nameLength == 1 && (id[0] == 0 || id[0] == 1))
                continue;
            if (++m_entries > kMaxEntries) {
                *error = "the previous session holds more than 1048576 files and folders";
                return false;
            }
            if (r[25] & 0x04) // associated files are not taken over
                continue;
            const bool isFolder = (r[25] & 0x02) != 0;
            std::string name =
                HoldableName(m_joliet ? FromJolietName(WithoutVersion(id, isFolder, 2))
                                      : WithoutVersion(id, isFolder, 1),
                             path);
            std::uint32_t childExtent = 0, size = 0;
            if (!Read733(r, 2, childExtent) || !Read733(r, 10, size)) {
                *error =
                    "a directory record of the previous session's folder " + shown + " is damaged";
                return false;
            }
            if (isFolder) {
                auto* child = new CFolderItem(name);
                child->SetTime(TimeOf(r.data() + 18));
                folder->AddChild(child);
                if (!ReadDirectory(childExtent, size, child, depth + 1, JoinDiscPath(path, name),
                                   error))
                    return false;
            } else {
                if (size > 0x7FFFFFFFu) {
                    *error = "a file of the previous session is too large";
                    return false;
                }
                auto* child = new CPreviousFileItem(name, static_cast<int>(childExtent),
                                                    static_cast<int>(size));
                child->SetTime(TimeOf(r.data() + 18));
                folder->AddChild(child);
            }
        }
        return true;
    }

    static constexpr long kMaxEntries = 1L << 20;

    int m_fd;
    std::uint64_t m_bytesLeft;
    std::vector<std::string>* m_warnings;
    long m_entries = 0;
    bool m_joliet = false;
    std::set<std::uint32_t> m_visited;
};

} // namespace

CMkIsoCompilation::CMkIsoCompilation(MkIsoOptions options) : m_options(std::move(options)) {}

CMkIsoCompilation::~CMkIsoCompilation() {
    delete m_bootFile;
}

bool CMkIsoCompilation::Build(std::string* error) {
    m_root = std::make_unique<CFolderItem>(m_options.volumeId);
    m_warnings.clear();
    // The root carries the volume's date, or its source folder's like every other folder.
    const std::time_t volumeDate = m_options.date >= 0 ? m_options.date : std::time(nullptr);
    m_root->SetTime(FileTimeFromUnixTime(volumeDate));
    if (!m_options.previousImage.empty() && !ImportSession(error))
        return false;
    if (!m_options.source.empty()) {
        FolderId id;
        FILETIME written{};
        if (!IdentifyFolder(m_options.source, &id.volume, &id.high, &id.low, &written)) {
            *error = "cannot open the folder " + m_options.source;
            return false;
        }
        m_root->SetTime(written);
        std::vector<FolderId> above{id};
        CFolderLister lister;
        m_lister = &lister;
        const bool scanned = ScanFolder(m_options.source, m_root.get(), above, error);
        m_lister = nullptr;
        if (!scanned)
            return false;
    }
    if (!AssignNames(m_root.get(), "", error))
        return false;
    if (!m_options.deepPaths)
        WarnAboutDepth(m_root.get(), "", 1);

    if (m_options.multiSessionInfo) {
        // The name collides with no ISO name of the root: "_MSI" and four hexadecimal digits,
        // lowest nibble first.
        std::set<std::string> names;
        for (int i = 0; i < m_root->GetChildCount(); ++i)
            names.insert(NamesOf(m_root->GetAt(i))->IsoName());
        unsigned n = m_options.multiSessionNumber >= 0
                         ? static_cast<unsigned>(m_options.multiSessionNumber)
                         : static_cast<unsigned>(std::time(nullptr));
        n &= 0xFFFF;
        const unsigned start = n;
        std::string name;
        for (;;) {
            char text[16];
            std::snprintf(text, sizeof text, "_MSI%X%X%X%X.KDI", n & 0xF, (n >> 4) & 0xF,
                          (n >> 8) & 0xF, n >> 12);
            n = (n + 1) & 0xFFFF;
            if (!names.count(text)) {
                name = text;
                break;
            }
            if (n == start) {
                *error = "no free name for the multisession information file";
                return false;
            }
        }
        std::string contents = "KeloMkIso session at sector " +
                               std::to_string(m_options.sessionStart) + "\n" + "source " +
                               m_options.source + "\n";
        m_infoFile = new CMemoryFileItem(name, contents);
        m_infoFile->SetNames(name, MakeJolietName(name, false));
        m_root->AddChild(m_infoFile);
    }

    if (!m_options.bootImage.empty()) {
        m_bootFile = new WinPFile(LiteralPath(m_options.bootImage).c_str(), kPFileRead);
        if (m_bootFile->GetError() != 0) {
            *error = "cannot open the boot image " + m_options.bootImage;
            return false;
        }
        // The generator refuses both as well; here the message can name the option and file.
        const int media = m_options.bootMedia;
        if (media < kBootMediaNone || media > kBootMediaHardDisk) {
            *error = "--boot-media " + std::to_string(media) +
                     " is no El Torito media type (0 no emulation, 1, 2 and 3 the floppies of "
                     "1.2, 1.44 and 2.88 MB, 4 hard disk)";
            return false;
        }
        if (!BootFieldsFit(m_options, error))
            return false;
        int bytes = 0;
        const int floppyBytes = CBootImageItem::FloppyBytes(media);
        if (floppyBytes == 0 && m_bootFile->GetSize(&bytes) == 0 && bytes == 0) {
            *error = "the boot image " + m_options.bootImage + " is empty";
            return false;
        }
        if (floppyBytes != 0 && (m_bootFile->GetSize(&bytes) != 0 || bytes != floppyBytes)) {
            *error = "the boot image " + m_options.bootImage + " holds " + std::to_string(bytes) +
                     " bytes; the floppy emulation of --boot-media " + std::to_string(media) +
                     " needs exactly " + std::to_string(floppyBytes);
            return false;
        }
    }
    LinkWriteList();
    return true;
}

bool BootFieldsFit(const MkIsoOptions& options, std::string* error) {
    // Both are 16-bit fields of the catalog's entry: a larger value would lose its high bits
    // there, a load segment of 0x10000 becoming 0 and a count of 70000 one of 4464.
    const std::pair<const char*, int> fields[] = {{"--load-segment", options.loadSegment},
                                                  {"--sector-count", options.sectorCount}};
    for (const auto& [option, value] : fields)
        if (value < 0 || value > 0xFFFF) {
            *error = std::string(option) + " " + std::to_string(value) +
                     " does not fit the boot catalog's 16-bit field (0 to 65535)";
            return false;
        }
    return true;
}

std::vector<std::string> RecordedWarnings() {
    std::vector<std::string> warnings;
    std::set<std::string> said;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        if (e->Fatal() == 0 && e->GetErrorIcon() == kIconWarning &&
            said.insert(e->Describe()).second)
            warnings.push_back(e->Describe());
    return warnings;
}

bool CMkIsoCompilation::ImportSession(std::string* error) {
    // An image file or a disc's block device; opening a FIFO would wait for a writer for ever.
    std::error_code noStatus;
    const std::filesystem::file_type type =
        std::filesystem::status(m_options.previousImage, noStatus).type();
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::block &&
        type != std::filesystem::file_type::not_found) {
        *error =
            "the previous session's image " + m_options.previousImage + " is not a file or a disc";
        return false;
    }
    int fd = ::open(m_options.previousImage.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open the previous session's image " + m_options.previousImage;
        return false;
    }
    std::error_code failed;
    const std::uintmax_t bytes = std::filesystem::file_size(m_options.previousImage, failed);
    CSessionReader reader(fd, failed ? 0 : bytes, &m_warnings);
    bool ok = reader.Read(m_options.previousStart, m_root.get(), error);
    ::close(fd);
    m_previousJoliet = reader.ReadJoliet();
    return ok;
}

std::string CMkIsoCompilation::PreviousSessionName(const std::string& name, bool folder) const {
    return m_previousJoliet ? FromJolietName(MakeJolietName(name, folder))
                            : MakeIsoName(name, 1, m_options.level, folder);
}

bool CMkIsoCompilation::ScanFolder(const std::string& path, CFolderItem* folder,
                                   std::vector<FolderId>& above, std::string* error) {
    folder->SetSourceFolder(path);
    CFolderLister::Listing listing = m_lister->Take(path);
    if (listing.search == INVALID_HANDLE_VALUE) {
        if (listing.error == ERROR_FILE_NOT_FOUND)
            return true; // an empty folder
        *error = "cannot list " + path;
        return false;
    }
    // The whole listing first, so that the subfolders are listed ahead while this folder's
    // entries are taken.
    std::vector<WIN32_FIND_DATA> entries;
    entries.reserve(kListingRoom);
    entries.push_back(listing.first);
    for (WIN32_FIND_DATA next; FindNextFile(listing.search, &next);)
        entries.push_back(next);
    FindClose(listing.search);
    for (const WIN32_FIND_DATA& entry : entries)
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) &&
            std::strcmp(entry.cFileName, ".") && std::strcmp(entry.cFileName, ".."))
            m_lister->Ask(path + "/" + entry.cFileName);
    bool ok = true;
    // The entries taken over from the previous session come first; only they can share a name
    // with an entry of the folder on disk.
    int inherited = folder->CCompItemList::GetSize();
    for (const WIN32_FIND_DATA& data : entries) {
        if (!ok)
            break;
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        // The path on disk, made only where it is needed: for most files it is not.
        auto full = [&] { return path + "/" + name; };
        // FIFOs, sockets, devices and links to nothing hold no file to copy; opening a FIFO
        // would wait for a writer for ever.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
            m_warnings.push_back(full() + " is not a file or folder (a FIFO, socket, device or a "
                                          "link to nothing): skipped");
            continue;
        }
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        FolderId id;
        if (isFolder) {
            if (!IdentifyFolder(full(), &id.volume, &id.high, &id.low, nullptr)) {
                *error = "cannot open the folder " + full();
                ok = false;
                continue;
            }
            // A link to a folder above it would copy that folder into itself again and again.
            if (std::find(above.begin(), above.end(), id) != above.end()) {
                m_warnings.push_back(full() + " leads back to a folder above it (a link loop): "
                                              "skipped");
                continue;
            }
        }
        // A new entry replaces one of the same name taken over from the previous session;
        // folders of both are joined. The session holds the names as its tree shows them: a
        // name that its Joliet name cut or changed (or an ISO 9660 name, where the session has
        // no Joliet tree) is found in that form, or the old file would stay under the name and
        // the new one be numbered beside it.
        CCompDirItem* existing = nullptr;
        int existingIndex = -1;
        for (int i = 0; i < inherited; ++i)
            if (folder->GetAt(i)->GetItemName() == name) {
                existing = folder->GetAt(i);
                existingIndex = i;
                break;
            }
        if (!existing && inherited > 0) {
            const std::string shown = PreviousSessionName(name, isFolder);
            for (int i = 0; i < inherited; ++i)
                if (folder->GetAt(i)->GetItemName() == shown) {
                    existing = folder->GetAt(i);
                    existingIndex = i;
                    break;
                }
        }
        if (existing && !(isFolder && IsFolder(existing))) {
            folder->RemoveAt(existingIndex);
            --inherited;
            delete static_cast<CIsoItem*>(existing);
            existing = nullptr;
        }
        if (isFolder) {
            auto* child = existing ? static_cast<CFolderItem*>(dynamic_cast<CFolderItem*>(existing))
                                   : new CFolderItem(name);
            child->SetTime(data.ftLastWriteTime);
            if (!existing) {
                folder->AddChild(child);
                ++m_folders;
            }
            above.push_back(id);
            ok = ScanFolder(full(), child, above, error);
            above.pop_back();
            continue;
        }
        if (data.nFileSizeHigh != 0 || data.nFileSizeLow > 0x7FFFFFFFu) {
            *error = full() + " is 2 GB or larger";
            ok = false;
            continue;
        }
        m_neededBlocks += data.nFileSizeLow / 2048 + 1;
        auto* child = new CFileItem(*folder, data, name);
        child->SetTime(data.ftLastWriteTime);
        folder->AddChild(child);
        ++m_files;
    }
    return ok;
}

bool CMkIsoCompilation::AssignNames(CCompDirItem* folder, const std::string& discPath,
                                    std::string* error) {
    const int count = folder->CCompItemList::GetSize();
    std::vector<NameRequest> requests;
    requests.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CCompDirItem* child = folder->GetAt(i);
        requests.push_back({child->GetItemName(), IsFolder(child)});
    }
    std::vector<std::string> isoNames = MakeFolderIsoNames(requests, m_options.level);
    // The Joliet names, each marked where it is not the long name as it stands (cut, a character
    // Joliet forbids, bytes that are no UTF-8): only such a name can meet another of the folder.
    std::vector<std::string> jolietNames(static_cast<size_t>(count));
    std::vector<char> cut(static_cast<size_t>(count)), changed(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i);
        const std::string& longName = folder->GetAt(i)->GetItemName();
        bool wasCut = false;
        jolietNames[at] = MakeJolietName(longName, IsFolder(folder->GetAt(i)), &wasCut);
        cut[at] = wasCut;
        changed[at] = wasCut || FromJolietName(jolietNames[at]) != longName;
    }
    if (m_options.joliet) {
        // The names as they stand keep them; a changed name that meets one taken already is
        // numbered, as its ISO name is, so that every file of the folder can be found.
        CNameTable joliet(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            if (!changed[static_cast<size_t>(i)] &&
                !joliet.Insert(jolietNames[static_cast<size_t>(i)], i))
                changed[static_cast<size_t>(i)] = true;
        std::vector<std::string> numbered(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const size_t at = static_cast<size_t>(i);
            if (!changed[at])
                continue;
            CCompDirItem* child = folder->GetAt(i);
            const std::string path = JoinDiscPath(discPath, child->GetItemName());
            if (cut[at])
                m_warnings.push_back("the Joliet name of " + path + " is cut to " +
                                     std::to_string(kJolietMaxCharacters) +
                                     " characters: " + FromJolietName(jolietNames[at]));
            if (joliet.Find(jolietNames[at])) {
                std::string name;
                for (int number = 1;; ++number) {
                    name = NumberJolietName(jolietNames[at], number, IsFolder(child));
                    if (!joliet.Find(name))
                        break;
                }
                m_warnings.push_back("the Joliet name of " + path +
                                     " is numbered to keep it apart from another name of its "
                                     "folder: " +
                                     FromJolietName(name));
                jolietNames[at] = std::move(name);
            }
            // The table holds views: a numbered name stays where the table sees it.
            numbered[at] = jolietNames[at];
            joliet.Insert(numbered[at], i);
        }
    }
    for (int i = 0; i < count; ++i) {
        CCompDirItem* child = folder->GetAt(i);
        NamesOf(child)->SetNames(std::move(isoNames[static_cast<size_t>(i)]),
                                 std::move(jolietNames[static_cast<size_t>(i)]));
        if (IsFolder(child) &&
            !AssignNames(child, JoinDiscPath(discPath, child->GetItemName()), error))
            return false;
    }
    return true;
}

void CMkIsoCompilation::WarnAboutDepth(CCompDirItem* folder, const std::string& discPath,
                                       int level) {
    for (int i = 0; i < folder->CCompItemList::GetSize(); ++i) {
        CCompDirItem* child = folder->GetAt(i);
        if (!IsFolder(child))
            continue;
        const std::string path = JoinDiscPath(discPath, child->GetItemName());
        if (level + 1 > kIsoMaxLevels) {
            // One message for the topmost folder of each branch that goes too deep.
            m_warnings.push_back(
                path + " is at folder level " + std::to_string(level + 1) + " (down to level " +
                std::to_string(DeepestLevel(child, level + 1)) + " below it); ISO 9660 allows " +
                std::to_string(kIsoMaxLevels) +
                " levels, the root being the first, and some readers do not show deeper "
                "folders (--deep-paths allows them without this warning)");
            continue;
        }
        WarnAboutDepth(child, path, level + 1);
    }
}

void CMkIsoCompilation::LinkWriteList() {
    CIsoFileItem* last = nullptr;
    m_firstWrite = nullptr;
    // Depth first in list order, each folder's entries before the entries below them.
    std::vector<std::pair<CCompDirItem*, int>> stack{{m_root.get(), 0}};
    while (!stack.empty()) {
        auto& [folder, index] = stack.back();
        if (index >= folder->CCompItemList::GetSize()) {
            stack.pop_back();
            continue;
        }
        CCompDirItem* child = folder->GetAt(index++);
        if (IsFolder(child)) {
            stack.push_back({child, 0});
            continue;
        }
        CIsoFileItem* file = child->GetFileItem();
        if (file->GetPlacement() == kPlacePreviousSession)
            continue;
        file->SetNextItem(nullptr);
        if (last)
            last->SetNextItem(file);
        else
            m_firstWrite = file;
        last = file;
    }
}

void CMkIsoCompilation::FillISOInfoRec(ISOInfoRec* r) {
    r->nSessionStart = m_options.sessionStart;
    r->cVersion = '1';
    std::time_t now = m_options.date >= 0 ? m_options.date : std::time(nullptr);
    r->creation = CalendarOf(now);
    r->modification = CalendarOf(now);
    r->expiration = ISOTM{};
    r->expiration.tm_mon = -1;
    r->effective = r->expiration;
    std::memcpy(r->szStandard, "CD001", 5);
    CopyField(r->szVolumeId, 33, m_options.volumeId.substr(0, 32));
    CopyField(r->szSystemId, sizeof r->szSystemId, m_options.systemId);
    CopyField(r->szVolumeSet, sizeof r->szVolumeSet, m_options.volumeSet);
    CopyField(r->szPublisher, sizeof r->szPublisher, m_options.publisher);
    CopyField(r->szPreparer, sizeof r->szPreparer, m_options.preparer);
    CopyField(r->szApplication, sizeof r->szApplication, m_options.application);
    CopyField(r->szCopyright, sizeof r->szCopyright, m_options.copyright);
    CopyField(r->szAbstract, sizeof r->szAbstract, m_options.abstract);
    CopyField(r->szBibliographic, sizeof r->szBibliographic, m_options.bibliographic);
}

void CMkIsoCompilation::FillJolietInfoRec(JolietInfoRec* r) {
    r->bJoliet = m_options.joliet ? 1 : 0;
    if (!r->bJoliet)
        return;
    const std::string* texts[] = {
        &m_options.volumeId,  &m_options.systemId, &m_options.volumeSet,
        &m_options.publisher, &m_options.preparer, &m_options.application,
        &m_options.copyright, &m_options.abstract, &m_options.bibliographic};
    m_jolietTexts.clear();
    m_jolietNames.clear();
    for (const std::string* text : texts)
        m_jolietTexts.push_back(ToJolietName(*text, 256));
    for (const std::string& text : m_jolietTexts)
        m_jolietNames.push_back(std::make_unique<CIsoNameRef>(
            text.data(), static_cast<int>(text.size()), kIsoNameJoliet));
    CIsoName** fields[] = {&r->pVolumeId,  &r->pSystemId, &r->pVolumeSet,
                           &r->pPublisher, &r->pPreparer, &r->pApplication,
                           &r->pCopyright, &r->pAbstract, &r->pBibliographic};
    for (size_t i = 0; i < 9; ++i)
        *fields[i] = m_jolietNames[i].get();
}

unsigned char* CMkIsoCompilation::GetBootCatalog() {
    if (m_options.bootImage.empty())
        return nullptr;
    unsigned char* c = m_catalog;
    std::memset(c, 0, sizeof m_catalog);
    c[0] = 1; // validation entry, 80x86
    std::memcpy(c + 4, "Vorqs Boot Record", 17);
    c[30] = 0x55;
    c[31] = 0xAA;
    // The validation entry's sixteen little-endian words add up to 0.
    const std::span<unsigned char> catalog(m_catalog);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 32; i += 2) {
        std::uint16_t word = 0;
        if (!ReadLE16(catalog, i, word))
            return nullptr;
        sum += word;
    }
    unsigned check = (0x10000 - (sum & 0xFFFF)) & 0xFFFF;
    unsigned char* entry = c + kBootEntryOffset;
    entry[kBootEntryIndicator] = 0x88;
    entry[kBootEntryMedia] = static_cast<unsigned char>(m_options.bootMedia);
    if (!PutLE16(catalog, 28, check) ||
        !PutLE16(catalog, kBootEntryOffset + kBootEntrySegment, m_options.loadSegment) ||
        !PutLE16(catalog, kBootEntryOffset + kBootEntryCount, m_options.sectorCount))
        return nullptr;
    return c;
}

} // namespace mkiso
