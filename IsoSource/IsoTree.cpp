#include "IsoSource/IsoTree.h"

#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/VolumeDescriptors.h"
#include "formats/Bytes.h"
#include "formats/IsoFormat.h"
#include "interfaces/IsoItems.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <span>

using namespace iso;

namespace {

constexpr std::string_view kDotName("\0", 1);
constexpr std::string_view kDotDotName("\1", 1);

// Bytes compared by their values, the shorter padded with spaces: the order of file names, of
// extensions and of directory identifiers in ISO 9660 (ECMA-119 9.3 and 6.9.1). Readers
// binary-search directories in this order, so "AAB" must come before "A_B" ("A" is 0x41, "_"
// 0x5F): any other order hides entries from them.
int ComparePadded(std::string_view a, std::string_view b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// ISO names: the file name before the last dot, then the extension, each padded; so a name
// without an extension comes before the same name with one.
int CompareIso(std::string_view a, std::string_view b) {
    const size_t da = std::min(a.rfind('.'), a.size());
    const size_t db = std::min(b.rfind('.'), b.size());
    if (int r = ComparePadded(a.substr(0, da), b.substr(0, db)))
        return r;
    return ComparePadded(a.substr(std::min(da + 1, a.size())),
                         b.substr(std::min(db + 1, b.size())));
}

unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Readers show ISO names in one case, so names that differ only in the case of A-Z are one
// name to them.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Fold(static_cast<unsigned char>(x)) == Fold(static_cast<unsigned char>(y));
           });
}

bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Fold(static_cast<unsigned char>(x)) < Fold(static_cast<unsigned char>(y));
    });
}

// Joliet names: unsigned bytes over the shorter length; a prefix comes first.
int CompareJoliet(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (r != 0)
        return r < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// An item's name of one kind, held from construction to destruction.
class CHeldName {
public:
    CHeldName(CIsoItem* item, int kind) : m_item(item), m_kind(kind) {
        m_name = item->GetName(kind);
        if (m_name && m_name->GetText() && m_name->GetLength() > 0)
            m_text = std::string_view(m_name->GetText(), static_cast<size_t>(m_name->GetLength()));
    }
    ~CHeldName() {
        if (m_name)
            m_item->ReleaseName(m_kind);
    }
    CHeldName(const CHeldName&) = delete;
    CHeldName& operator=(const CHeldName&) = delete;
    std::string_view Text() const { return m_text; }

private:
    CIsoItem* m_item;
    int m_kind;
    CIsoName* m_name = nullptr;
    std::string_view m_text;
};

// A written directory record, as long as its length byte says.
std::span<unsigned char> Record(unsigned char* rec) {
    return {rec, rec[kDrLength]};
}

[[nodiscard]] bool SetExtent(unsigned char* rec, std::uint32_t extent) {
    return Put733(Record(rec), kDrExtent, extent);
}

[[nodiscard]] bool SetLength(unsigned char* rec, std::uint32_t length) {
    return Put733(Record(rec), kDrDataLength, length);
}

// A record whose numbers do not fit it: the tree is broken.
int RecordFieldError(int line) {
    new CIsoGenNoMemoryError(kIsoSourceName, line);
    return kIsoGenNoMemory;
}

} // namespace

CIsoTree::CIsoTree(int kind, const IsoTreeContext& context) : m_kind(kind), m_context(context) {}

void CIsoTree::Build(CIsoItem* root, CIsoItem** first, CIsoItem** second) {
    m_root = std::make_unique<DirNode>();
    m_root->item = root;
    if (root)
        BuildNode(root, *m_root, first, second);
}

ISOTM CIsoTree::DateOf(CIsoItem* item) const {
    ISOTM date{};
    date.tm_mon = -1;
    if (item)
        item->GetDate(&date);
    return date.tm_mon >= 0 && date.tm_mday != 0 ? date : m_context.volumeDate;
}

void CIsoTree::BuildNode(CIsoItem* dir, DirNode& node, CIsoItem** first, CIsoItem** second) {
    int count = dir->GetChildCount();
    if (count > 0)
        node.children.reserve(static_cast<size_t>(count));
    CIsoItem* child = dir->GetFirstChild();
    for (int i = 0; child && i < count; ++i) {
        Slot slot;
        slot.item = child;
        slot.file = child->GetFileItem();
        node.children.push_back(std::move(slot));
        child = dir->GetNextChild(child);
    }
    for (Slot& slot : node.children) {
        if (slot.file)
            continue;
        slot.node = std::make_unique<DirNode>();
        slot.node->item = slot.item;
        if (m_context.directoriesTotal)
            ++*m_context.directoriesTotal;
        if (m_context.progress)
            if (CItemKind* kind = ItemKindOf(slot.item))
                m_context.progress->StartItem(kind);
        BuildNode(slot.item, *slot.node, first, second);
    }
    Sort(node, first, second);
}

void CIsoTree::Sort(DirNode& node, CIsoItem** first, CIsoItem** second) {
    auto compare = m_kind == kIsoNameIso ? CompareIso : CompareJoliet;
    const size_t count = node.children.size();
    // Every child holds its name while the directory is sorted.
    std::deque<CHeldName> names;
    std::vector<std::string_view> text(count);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) {
        text[i] = names.emplace_back(node.children[i].item, m_kind).Text();
        order[i] = i;
    }
    // A folder listed in order (as most are) stays as it is: only a strict order leaves no
    // choice to the sort among equal names.
    bool strictlyOrdered = true;
    for (size_t i = 1; strictlyOrdered && i < count; ++i)
        strictlyOrdered = compare(text[i - 1], text[i]) < 0;
    if (!strictlyOrdered)
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return compare(text[a], text[b]) < 0; });
    // Equal names end up side by side in an order that makes them equal: the sorted order for
    // Joliet names, an order without case for ISO names.
    const bool isoNames = m_kind == kIsoNameIso;
    std::vector<size_t> byName = order;
    auto lessByName = [&](size_t a, size_t b) { return LessIgnoringCase(text[a], text[b]); };
    if (isoNames && !std::is_sorted(byName.begin(), byName.end(), lessByName))
        std::stable_sort(byName.begin(), byName.end(), lessByName);
    auto same = [&](size_t a, size_t b) {
        return isoNames ? SameIgnoringCase(text[a], text[b]) : compare(text[a], text[b]) == 0;
    };
    for (size_t i = 1; i < count; ++i) {
        if (!same(byName[i - 1], byName[i]))
            continue;
        if (!*first && !*second) {
            *first = node.children[byName[i - 1]].item;
            *second = node.children[byName[i]].item;
        }
    }
    std::vector<Slot> sorted;
    sorted.reserve(count);
    for (size_t i : order)
        sorted.push_back(std::move(node.children[i]));
    node.children.swap(sorted);
}

int CIsoTree::FormatRecord(unsigned char* rec, std::uint32_t extent, std::uint32_t length,
                           CIsoItem* item, std::string_view name, int flags, int unit, int gap,
                           bool directory, char version, const ISOTM* ownDate) const {
    // The identifier: the name, and for anything but a directory ";" and the version.
    char suffix[4];
    size_t suffixLength = 0;
    if (!directory) {
        if (m_kind == kIsoNameJoliet) {
            const char joliet[4] = {'\0', ';', '\0', version};
            std::memcpy(suffix, joliet, 4);
            suffixLength = 4;
        } else {
            suffix[0] = ';';
            suffix[1] = version;
            suffixLength = 2;
        }
    }
    const size_t idLength = name.size() + suffixLength;
    int len = kDrFixedBytes + static_cast<int>(std::min<size_t>(idLength, 255));
    len += len & 1;
    if (m_context.xa)
        len += kXaFieldBytes;
    std::uint32_t fileType = item ? item->GetFileType() : 0;
    if (fileType)
        len += kAppleFieldBytes;
    if (len > kDrMaxBytes || idLength > 255)
        return 0;

    std::memset(rec, 0, static_cast<size_t>(len));
    rec[kDrLength] = static_cast<unsigned char>(len);
    const std::span<unsigned char> record(rec, static_cast<size_t>(len));
    if (!Put733(record, kDrExtent, extent) || !Put733(record, kDrDataLength, length) ||
        !Put723(record, kDrSequence, 1))
        return 0;
    ISOTM date{};
    date.tm_mon = -1;
    if (ownDate)
        date = *ownDate;
    else if (item)
        item->GetDate(&date);
    if (date.tm_mon >= 0)
        PutRecordDate(rec + kDrDate, date);
    int itemFlags = 0;
    if (item) {
        itemFlags = item->GetFlags() & 0xFFFF;
        if (itemFlags & kIsoItemHidden)
            flags |= kDrFlagHidden;
    }
    rec[kDrFlags] = static_cast<unsigned char>(flags);
    rec[kDrUnitSize] = static_cast<unsigned char>(unit / kSectorBytes);
    rec[kDrGapSize] = static_cast<unsigned char>(gap / kSectorBytes);
    rec[kDrNameLength] = static_cast<unsigned char>(idLength);
    std::memcpy(rec + kDrName, name.data(), name.size());
    std::memcpy(rec + kDrName + name.size(), suffix, suffixLength);
    int pos = kDrFixedBytes + static_cast<int>(idLength);
    pos += pos & 1;
    if (m_context.xa) {
        const IsoStreamFile* stream = directory ? nullptr : StreamOf(item);
        const int attributes = directory ? kXaDirAttributes
                               : stream  ? kXaForm2FileAttributes
                                         : kXaFileAttributes;
        if (!PutBE16(record, static_cast<size_t>(pos + kXaAttributes),
                     static_cast<std::uint32_t>(attributes)))
            return 0;
        rec[pos + kXaSignature] = 'X';
        rec[pos + kXaSignature + 1] = 'A';
        if (stream)
            rec[pos + kXaFileNumber] = static_cast<unsigned char>(stream->fileNumber);
        pos += kXaFieldBytes;
    }
    if (fileType) {
        std::uint32_t creator = item->GetCreator();
        rec[pos + 0] = 'A';
        rec[pos + 1] = 'A';
        rec[pos + 2] = 14;
        rec[pos + 3] = 2;
        const size_t at = static_cast<size_t>(pos);
        if (!PutLE32(record, at + 4, fileType) || !PutLE32(record, at + 8, creator) ||
            !PutBE16(record, at + 12, static_cast<std::uint32_t>(itemFlags)))
            return 0;
    }
    return len;
}

const IsoStreamFile* CIsoTree::StreamOf(const CIsoItem* item) const {
    if (!m_context.xa || !m_context.streamFiles || !item)
        return nullptr;
    auto found = m_context.streamFiles->find(item);
    return found == m_context.streamFiles->end() ? nullptr : &found->second;
}

int CIsoTree::WriteRecords(CSectorList& list) {
    CDirRcdPtr cursor(list);
    // The root is its own parent: its ".." carries its own date.
    m_root->date = DateOf(m_root->item);
    int result = LayoutDirectory(*m_root, 0, m_root->date, cursor);
    if (result == 0 &&
        !SetLength(cursor.At(m_root->dotdot), static_cast<std::uint32_t>(m_root->dotLength)))
        return RecordFieldError(__LINE__);
    return result;
}

int CIsoTree::LayoutDirectory(DirNode& node, int parentSector, const ISOTM& parentDate,
                              CDirRcdPtr& cursor) {
    unsigned char rec[256];
    const int mySector = cursor.GetSector();
    node.location = mySector;
    int len = FormatRecord(rec, static_cast<std::uint32_t>(mySector), kSectorBytes, nullptr,
                           kDotName, kDrFlagDirectory, 0, 0, true, 0, &node.date);
    node.dot = cursor.Write(rec, len);
    len = FormatRecord(rec, static_cast<std::uint32_t>(parentSector), kSectorBytes, nullptr,
                       kDotDotName, kDrFlagDirectory, 0, 0, true, 0, &parentDate);
    node.dotdot = cursor.Write(rec, len);

    for (Slot& slot : node.children) {
        if (!slot.file) {
            if (m_context.progress && m_context.directoriesDone) {
                ++*m_context.directoriesDone;
                m_context.progress->Progress(*m_context.directoriesDone,
                                             m_context.directoriesTotal
                                                 ? *m_context.directoriesTotal
                                                 : *m_context.directoriesDone);
                if (CItemKind* kind = ItemKindOf(slot.item))
                    m_context.progress->StartItem(kind);
            }
            CHeldName name(slot.item, m_kind);
            const ISOTM date = DateOf(slot.item);
            len = FormatRecord(rec, 0xFFFFFFFFu, kSectorBytes, slot.item, name.Text(),
                               kDrFlagDirectory, 0, 0, true, 0, &date);
            if (len == 0) {
                new CIsoGenPlaceError(kIsoSourceName, __LINE__, slot.item);
                return kIsoGenBadPlace;
            }
            slot.record = cursor.Write(rec, len);
            continue;
        }
        CHeldName name(slot.item, m_kind);
        char version = slot.file->GetVersion();
        if (version == 0)
            version = m_context.defaultVersion;
        int assoc = slot.file->GetAssociatedSize();
        if (assoc > 0) {
            len = FormatRecord(rec, static_cast<std::uint32_t>(slot.item->GetLocation()),
                               static_cast<std::uint32_t>(assoc), slot.item, name.Text(),
                               kDrFlagAssociated, 0, 0, false, version);
            if (len == 0) {
                new CIsoGenPlaceError(kIsoSourceName, __LINE__, slot.item);
                return kIsoGenBadPlace;
            }
            slot.assocRecord = cursor.Write(rec, len);
        }
        int size = slot.file->GetSize();
        if (size >= 0) {
            const IsoStreamFile* stream = StreamOf(slot.item);
            const std::uint32_t length =
                stream ? stream->sectors * kSectorBytes : static_cast<std::uint32_t>(size);
            len = FormatRecord(rec, static_cast<std::uint32_t>(slot.item->GetDiscBlock()), length,
                               slot.item, name.Text(), 0, slot.file->GetInterleaveUnit(),
                               slot.file->GetInterleaveGap(), false, version);
            if (len == 0) {
                new CIsoGenPlaceError(kIsoSourceName, __LINE__, slot.item);
                return kIsoGenBadPlace;
            }
            slot.record = cursor.Write(rec, len);
        }
    }

    // The sector the cursor stands in belongs to this directory, even when it is still empty.
    node.dotLength = (cursor.GetSector() - mySector + 1) * kSectorBytes;
    if (!SetLength(cursor.At(node.dot), static_cast<std::uint32_t>(node.dotLength)))
        return RecordFieldError(__LINE__);

    for (Slot& slot : node.children) {
        if (!slot.node)
            continue;
        cursor.NextSector();
        slot.node->date = DateOf(slot.item);
        int result = LayoutDirectory(*slot.node, mySector, node.date, cursor);
        if (result != 0)
            return result;
        unsigned char* r = cursor.At(slot.record);
        if (!SetExtent(r, static_cast<std::uint32_t>(slot.node->location)) ||
            !SetLength(r, static_cast<std::uint32_t>(slot.node->dotLength)) ||
            !SetLength(cursor.At(slot.node->dotdot), static_cast<std::uint32_t>(node.dotLength)))
            return RecordFieldError(__LINE__);
        if (m_kind == kIsoNameIso)
            *slot.item->GetDiscBlockWord() = slot.node->location;
    }
    return 0;
}

long CIsoTree::BuildPathTables(CSectorList& typeL, CSectorList& typeM, int* tooManyFolders) {
    *tooManyFolders = 0;
    long size = 0;
    auto append = [&](std::string_view name, std::uint32_t extent, std::uint32_t parent) {
        unsigned char rec[8 + 256] = {};
        int n = static_cast<int>(std::min<size_t>(name.size(), 255));
        int len = 8 + n + (n & 1);
        unsigned char recM[8 + 256] = {};
        rec[kPtNameLength] = recM[kPtNameLength] = static_cast<unsigned char>(n);
        if (!PutLE32(rec, kPtExtent, extent) || !PutLE16(rec, kPtParent, parent) ||
            !PutBE32(recM, kPtExtent, extent) || !PutBE16(recM, kPtParent, parent))
            return false;
        std::memcpy(rec + kPtName, name.data(), static_cast<size_t>(n));
        std::memcpy(recM + kPtName, name.data(), static_cast<size_t>(n));
        for (int i = 0; i < len; ++i) {
            long pos = size + i;
            while (typeL.GetCount() * static_cast<long>(kSectorBytes) <= pos)
                if (!typeL.Add() || !typeM.Add())
                    return false;
            typeL.At(pos) = rec[i];
            typeM.At(pos) = recM[i];
        }
        size += len;
        return true;
    };

    if (!append(kDotName, 0, 1))
        return -1;
    m_root->number = 1;
    int next = 2;
    std::deque<DirNode*> parents{m_root.get()};
    while (!parents.empty()) {
        DirNode* parent = parents.front();
        parents.pop_front();
        for (Slot& slot : parent->children) {
            if (!slot.node)
                continue;
            // A record names its parent by number in 16 bits: a folder numbered above 65535
            // cannot be a parent (the number wrapped, and readers of the path table found its
            // subfolders in another folder).
            if (parent->number > kMaxPathTableParent) {
                *tooManyFolders = parent->number;
                return -1;
            }
            CHeldName name(slot.item, m_kind);
            if (!append(name.Text(), static_cast<std::uint32_t>(slot.node->location),
                        static_cast<std::uint32_t>(parent->number)))
                return -1;
            slot.node->number = next++;
            parents.push_back(slot.node.get());
        }
    }
    return size;
}

bool CIsoTree::RelocatePathTables(CSectorList& typeL, CSectorList& typeM, long size, int dirBase) {
    long pos = 0;
    while (pos + 8 <= size) {
        int n = typeL.At(pos + kPtNameLength);
        // A record may run over the end of a sector: its extent is gathered byte by byte.
        unsigned char b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = typeL.At(pos + kPtExtent + i);
        std::uint32_t extent = 0;
        if (!ReadLE32(b, 0, extent))
            return false;
        extent += static_cast<std::uint32_t>(dirBase);
        if (!PutLE32(b, 0, extent))
            return false;
        for (int i = 0; i < 4; ++i)
            typeL.At(pos + kPtExtent + i) = b[i];
        if (!PutBE32(b, 0, extent))
            return false;
        for (int i = 0; i < 4; ++i)
            typeM.At(pos + kPtExtent + i) = b[i];
        pos += 8 + n + (n & 1);
    }
    return true;
}

int CIsoTree::Relocate(CSectorList& list, const IsoTreePlan& plan, bool relocateItems) {
    return RelocateNode(*m_root, list, plan, relocateItems);
}

int CIsoTree::RelocateNode(DirNode& node, CSectorList& list, const IsoTreePlan& plan,
                           bool relocateItems) {
    auto at = [&list](const CDirRcdPtr::Pos& pos) {
        return list.GetSector(pos.sector) + pos.offset;
    };
    auto shift = [&](const CDirRcdPtr::Pos& pos, int by) {
        unsigned char* r = at(pos);
        std::uint32_t extent = 0;
        return Read733(Record(r), kDrExtent, extent) &&
               SetExtent(r, extent + static_cast<std::uint32_t>(by));
    };
    // The relocated value of a word by its placement; false for a place that is not valid.
    auto place = [&](int placement, int* word) {
        switch (placement) {
        case kPlaceAllocate:
            *word += plan.fileBase;
            return true;
        case kPlaceFixed:
            return true;
        case kPlacePreviousSession:
            return *word < plan.sessionStart + kSystemAreaSectors;
        case kPlaceBehindFiles:
            *word += plan.bitmapEnd + plan.fileBase;
            return true;
        default:
            return false;
        }
    };

    if (!shift(node.dot, plan.dirBase) || !shift(node.dotdot, plan.dirBase))
        return RecordFieldError(__LINE__);
    for (Slot& slot : node.children) {
        if (slot.node) {
            if (!shift(slot.record, plan.dirBase))
                return RecordFieldError(__LINE__);
            if (relocateItems)
                *slot.item->GetDiscBlockWord() += plan.dirBase;
            int result = RelocateNode(*slot.node, list, plan, relocateItems);
            if (result != 0)
                return result;
            continue;
        }
        bool hasAssoc = slot.assocRecord.sector >= 0;
        if (relocateItems) {
            bool ok = true;
            if (hasAssoc)
                ok = place(slot.file->GetAssociatedPlacement(), slot.item->GetLocationWord());
            if (ok)
                ok = place(slot.file->GetPlacement(), slot.item->GetDiscBlockWord());
            if (!ok) {
                new CIsoGenPlaceError(kIsoSourceName, __LINE__, slot.item);
                return kIsoGenBadPlace;
            }
        }
        if (hasAssoc &&
            !SetExtent(at(slot.assocRecord), static_cast<std::uint32_t>(slot.item->GetLocation())))
            return RecordFieldError(__LINE__);
        if (slot.record.sector >= 0 &&
            !SetExtent(at(slot.record), static_cast<std::uint32_t>(slot.item->GetDiscBlock())))
            return RecordFieldError(__LINE__);
    }
    return 0;
}

int CIsoTree::Hide(CSectorList& list, CIsoItem* item) {
    if (!item || !m_root)
        return 0;
    auto& children = m_root->children;
    size_t index = 0;
    while (index < children.size() && children[index].item != item)
        ++index;
    if (index == children.size())
        return 0;
    const Slot& slot = children[index];
    // The item's records: the associated one (if any), then the data record.
    CDirRcdPtr::Pos first = slot.assocRecord.sector >= 0 ? slot.assocRecord : slot.record;
    CDirRcdPtr::Pos last = slot.record.sector >= 0 ? slot.record : slot.assocRecord;
    if (first.sector < 0)
        return 0;
    // The record in front of it: the last record of an earlier child, or "..".
    CDirRcdPtr::Pos before = m_root->dotdot;
    for (size_t i = index; i-- > 0;) {
        const Slot& s = children[i];
        if (s.record.sector >= 0 || s.assocRecord.sector >= 0) {
            before = s.record.sector >= 0 ? s.record : s.assocRecord;
            break;
        }
    }
    unsigned char* prev = list.GetSector(before.sector) + before.offset;
    int lastLength = list.GetSector(last.sector)[last.offset];
    int span = last.offset + lastLength - first.offset;
    // Readers step over the absorbed bytes only when they follow the record in the same sector
    // and the joined length still fits the length byte.
    bool joinable = before.sector == first.sector && last.sector == first.sector &&
                    before.offset + prev[kDrLength] == first.offset &&
                    prev[kDrLength] + span <= kDrMaxBytes;
    if (!joinable) {
        new CIsoGenPlaceError(kIsoSourceName, __LINE__, item);
        return kIsoGenBadPlace;
    }
    prev[kDrLength] = static_cast<unsigned char>(prev[kDrLength] + span);
    return 0;
}
