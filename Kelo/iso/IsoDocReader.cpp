// The default reader road of a continued disc: a session without an information file is read
// through the ISO file-system reader library, loaded for this one import and unloaded after it.
// Its descriptor texts and its directory tree become the document's; the files exist only on the
// disc, so every entry keeps the disc block and size the directory record gives.
#include "Kelo/iso/IsoDoc.h"

#include "Kelo/devices/TrackFile.h"
#include "Kelo/iso/IsoList.h"
#include "Kelo/iso/IsoListEntry.h"
#include "Kelo/iso/IsoText.h"
#include "interfaces/IsoFileSystem.h"
#include "loader/PluginLibrary.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kReaderError = 90;
constexpr int kUnknownFormat = 91;
constexpr int kReaderMissing = 92;
constexpr int kReadError = 76;
constexpr int kNoMemory = 75;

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

// The name an item of the disc shows: the Joliet or ISO name with its version and, for a file
// without an extension, its lone dot taken off.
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
        const size_t semicolon = text.rfind(';');
        if (semicolon != std::string::npos)
            text.erase(semicolon);
        if (!text.empty() && text.back() == '.')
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

// Imports the children of the disc's root into the root list, folder by folder (no recursion:
// the depth of a tree is the disc's to choose). A child item lives only while its parent's walk
// stands on it, so a folder waits for its turn as a clone of its own.
void ImportTree(CIsoDoc& doc, CIsoItem* root, bool joliet) {
    std::vector<std::pair<std::unique_ptr<CIsoItem>, CIsoList*>> pending;
    pending.emplace_back(root->Clone(), doc.GetRootList());
    int imported = 0;
    while (!pending.empty()) {
        std::unique_ptr<CIsoItem> owned = std::move(pending.back().first);
        CIsoList* list = pending.back().second;
        pending.pop_back();
        CIsoItem* folder = owned.get();
        if (!folder)
            throw kNoMemory;
        for (CIsoItem* child = folder->GetFirstChild(); child;
             child = folder->GetNextChild(child)) {
            if (++imported > kMaxImportedEntries)
                throw kUnknownFormat;
            CIsoFileItem* file = child->GetFileItem();
            const std::string name = ItemName(*child, joliet, file == nullptr);
            if (name.empty())
                continue;
            auto* entry = new CIsoListEntry(&doc);
            entry->SetLongName(CString(name.c_str()));
            TakeDate(*child, *entry);
            entry->SetDiscBlock(child->GetDiscBlock());
            if (file) {
                entry->SetSize64(static_cast<std::uint32_t>(file->GetSize()));
            } else {
                entry->MakeChildList();
            }
            int answer = kAnswerAsk;
            // A name the list refuses (a duplicate of the disc's own) is dropped with its entry.
            if (list->Add(-1, entry, kSortNone, &answer, TRUE) != 1)
                continue;
            if (!file) {
                std::unique_ptr<CIsoItem> clone(child->Clone());
                if (!clone)
                    throw kNoMemory;
                pending.emplace_back(std::move(clone), entry->GetChildren());
            }
        }
    }
}

} // namespace

int ReadSessionThroughIsoReader(CIsoDoc& doc, CDRDriver* driver, int start) {
    CReaderSession session;
    session.Open(driver, start);
    try {
        CFileSystemTree* tree = ChooseTree(*session.FileSystem(), doc.m_bJoliet != 0);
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
        for (const Field& f : kFields)
            doc.m_texts[f.text] = DescriptorText(sector.data(), f.offset, f.width, joliet);
        doc.GetRoot()->SetLongName(volume);
        doc.GetRoot()->SetOverride(volume);

        ImportTree(doc, tree->GetRoot(), joliet);
    } catch (CFileSystem::Exception) {
        throw kReaderError;
    }
    return 1;
}
