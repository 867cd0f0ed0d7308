#include "IsoSource/mkiso/MkIsoCompilation.h"

#include "IsoSource/IsoNameRef.h"
#include "IsoSource/NullFile.h"
#include "Kelo/foundation/MemPFile.h"
#include "Kelo/foundation/WinPFile.h"
#include "formats/Bytes.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"

#include <cstring>
#include <fcntl.h>
#include <set>
#include <span>
#include <unistd.h>

namespace mkiso {

PFile* CFileItem::OpenData() {
    std::string path = m_folder.GetSourceFolder() + "/" + GetItemName();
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

void CopyField(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Reads the directory tree of one session of a disc image file (sector n at byte n x 2048):
// the Joliet tree when there is one, else the ISO 9660 tree.
class CSessionReader {
public:
    explicit CSessionReader(int fd) : m_fd(fd) {}

    bool Read(int sessionStart, CFolderItem* root, std::string* error) {
        unsigned char vd[2048];
        unsigned char primary[2048];
        bool havePrimary = false, haveJoliet = false;
        unsigned char joliet[2048];
        for (int i = 0; i < 64; ++i) {
            if (!ReadBytes(static_cast<std::uint64_t>(sessionStart + 16 + i) * 2048, vd, 2048)) {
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
        const std::span<const unsigned char> descriptor(haveJoliet ? joliet : primary);
        constexpr std::size_t kRootRecord = 156;
        std::uint32_t extent = 0, length = 0;
        if (!Read733(descriptor, kRootRecord + 2, extent) ||
            !Read733(descriptor, kRootRecord + 10, length)) {
            *error = "the previous session's directory tree is damaged";
            return false;
        }
        return ReadDirectory(extent, length, root, 0, error);
    }

private:
    bool ReadBytes(std::uint64_t offset, unsigned char* buf, size_t bytes) {
        ssize_t n = ::pread(m_fd, buf, bytes, static_cast<off_t>(offset));
        return n == static_cast<ssize_t>(bytes);
    }

    static FILETIME TimeOf(const unsigned char* d) {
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

    bool ReadDirectory(std::uint32_t extent, std::uint32_t length, CFolderItem* folder, int depth,
                       std::string* error) {
        if (depth > 64 || length > (64u << 20) || !m_visited.insert(extent).second) {
            *error = "the previous session's directory tree is damaged";
            return false;
        }
        std::vector<unsigned char> data(length);
        if (length && !ReadBytes(static_cast<std::uint64_t>(extent) * 2048, data.data(), length)) {
            *error = "cannot read a directory of the previous session";
            return false;
        }
        size_t pos = 0;
        while (pos < length) {
            unsigned len = data[pos];
            if (len == 0) {
                pos = (pos / 2048 + 1) * 2048;
                continue;
            }
            if (len < 34 || pos + len > length || 33u + data[pos + 32] > len) {
                *error = "a directory record of the previous session is damaged";
                return false;
            }
            const unsigned char* r = data.data() + pos;
            const std::span<const unsigned char> record(r, len);
            pos += len;
            int nameLength = r[32];
            std::string id(reinterpret_cast<const char*>(r + 33), static_cast<size_t>(nameLength));
            if (nameLength == 1 && (id[0] == 0 || id[0] == 1))
                continue;
            if (r[25] & 0x04) // associated files are not taken over
                continue;
            std::string name;
            if (m_joliet) {
                std::string ucs = id;
                for (size_t i = 0; i + 1 < ucs.size(); i += 2)
                    if (ucs[i] == 0 && ucs[i + 1] == ';') {
                        ucs.resize(i);
                        break;
                    }
                name = FromJolietName(ucs);
            } else {
                name = id.substr(0, id.find(';'));
                if (!name.empty() && name.back() == '.')
                    name.pop_back();
            }
            std::uint32_t childExtent = 0, size = 0;
            if (!Read733(record, 2, childExtent) || !Read733(record, 10, size)) {
                *error = "a directory record of the previous session is damaged";
                return false;
            }
            if (r[25] & 0x02) {
                auto* child = new CFolderItem(name);
                child->SetTime(TimeOf(r + 18));
                folder->AddChild(child);
                if (!ReadDirectory(childExtent, size, child, depth + 1, error))
                    return false;
            } else {
                if (size > 0x7FFFFFFFu) {
                    *error = "a file of the previous session is too large";
                    return false;
                }
                auto* child = new CPreviousFileItem(name, static_cast<int>(childExtent),
                                                    static_cast<int>(size));
                child->SetTime(TimeOf(r + 18));
                folder->AddChild(child);
            }
        }
        return true;
    }

    int m_fd;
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
    if (!m_options.previousImage.empty() && !ImportSession(error))
        return false;
    if (!m_options.source.empty() && !ScanFolder(m_options.source, m_root.get(), error))
        return false;
    if (!AssignNames(m_root.get(), error))
        return false;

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
        m_infoFile->SetNames(name, ToJolietName(name));
        m_root->AddChild(m_infoFile);
    }

    if (!m_options.bootImage.empty()) {
        m_bootFile = new WinPFile(m_options.bootImage.c_str(), kPFileRead);
        if (m_bootFile->GetError() != 0) {
            *error = "cannot open the boot image " + m_options.bootImage;
            return false;
        }
    }
    LinkWriteList();
    return true;
}

bool CMkIsoCompilation::ImportSession(std::string* error) {
    int fd = ::open(m_options.previousImage.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open the previous session's image " + m_options.previousImage;
        return false;
    }
    CSessionReader reader(fd);
    bool ok = reader.Read(m_options.previousStart, m_root.get(), error);
    ::close(fd);
    return ok;
}

bool CMkIsoCompilation::ScanFolder(const std::string& path, CFolderItem* folder,
                                   std::string* error) {
    folder->SetSourceFolder(path);
    WIN32_FIND_DATA data;
    std::string pattern = path + "/*";
    HANDLE search = FindFirstFile(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return true; // an empty folder
        *error = "cannot list " + path;
        return false;
    }
    bool ok = true;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string full = path + "/" + name;
        // A new entry replaces one of the same name taken over from the previous session;
        // folders of both are joined.
        CCompDirItem* existing = nullptr;
        int existingIndex = -1;
        for (int i = 0; i < folder->CCompItemList::GetSize(); ++i)
            if (folder->GetAt(i)->GetItemName() == name) {
                existing = folder->GetAt(i);
                existingIndex = i;
                break;
            }
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (existing && !(isFolder && IsFolder(existing))) {
            folder->RemoveAt(existingIndex);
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
            ok = ScanFolder(full, child, error);
            continue;
        }
        if (data.nFileSizeHigh != 0 || data.nFileSizeLow > 0x7FFFFFFFu) {
            *error = full + " is 2 GB or larger";
            ok = false;
            continue;
        }
        m_neededBlocks += data.nFileSizeLow / 2048 + 1;
        auto* child = new CFileItem(*folder, data, name);
        child->SetTime(data.ftLastWriteTime);
        folder->AddChild(child);
        ++m_files;
    } while (ok && FindNextFile(search, &data));
    FindClose(search);
    return ok;
}

bool CMkIsoCompilation::AssignNames(CCompDirItem* folder, std::string* error) {
    const int count = folder->CCompItemList::GetSize();
    std::vector<NameRequest> requests;
    for (int i = 0; i < count; ++i) {
        CCompDirItem* child = folder->GetAt(i);
        requests.push_back({child->GetItemName(), IsFolder(child)});
    }
    std::vector<std::string> isoNames = MakeFolderIsoNames(requests, m_options.level);
    std::set<std::string> joliet;
    for (int i = 0; i < count; ++i) {
        CCompDirItem* child = folder->GetAt(i);
        CNames* names = NamesOf(child);
        std::string jolietName = ToJolietName(child->GetItemName());
        if (m_options.joliet && !joliet.insert(jolietName).second) {
            *error = "Joliet names collide after cutting to 64 characters: " + child->GetItemName();
            return false;
        }
        names->SetNames(isoNames[static_cast<size_t>(i)], jolietName);
        if (IsFolder(child) && !AssignNames(child, error))
            return false;
    }
    return true;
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
