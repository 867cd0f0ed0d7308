// Test support for the ISO file-system reader: a drive double over disc bytes in memory that
// counts its reads, a builder of small crafted discs (volume descriptors and directory records
// placed byte by byte), the reader library loaded by name as the program loads it, and a walk
// that lists a tree the way isoinfo lists one.
#pragma once

#include "formats/Bytes.h"
#include "formats/IsoFormat.h"
#include "interfaces/IsoFileSystem.h"
#include "loader/PluginLibrary.h"
#include "testing/NullDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace isotest {

constexpr std::size_t kSector = 2048;

// A transfer buffer of the double's own.
class HeapBuffer : public CBuffer {
public:
    explicit HeapBuffer(unsigned long size) : m_bytes(size) {}
    BYTE* Lock() override { return m_bytes.data(); }
    void Unlock() override {}
    CBufferSource* GetSource() override { return nullptr; }
    CBuffer* Merge(CBuffer*) override { return nullptr; }
    CBuffer* Split(unsigned long) override { return nullptr; }
    unsigned long GetSize() override { return m_bytes.size(); }
    int Reserved(int) override { return 0; }

private:
    std::vector<BYTE> m_bytes;
};

// A drive whose disc is a byte vector from sector 0 on. Sectors past its end read as zeros, as
// on a disc with room left; the sectors in unreadable fail every read that covers them.
class MemoryDrive : public kelotest::NullDriver {
public:
    explicit MemoryDrive(std::vector<unsigned char> disc) : bytes(std::move(disc)) {}

    CBuffer* AllocBuffer(unsigned long size) override {
        if (noBuffer)
            return nullptr;
        return new HeapBuffer(size);
    }
    int Read(CBuffer* buffer, int lba, int count) override {
        reads.push_back({lba, count});
        for (int n = 0; n < count; ++n)
            if (unreadable.count(lba + n))
                return -1128;
        if (!buffer || buffer->GetSize() < std::size_t(count) * kSector)
            return -1012;
        BYTE* out = buffer->Lock();
        std::memset(out, 0, std::size_t(count) * kSector);
        for (std::size_t at = 0; at < std::size_t(count) * kSector; ++at) {
            std::size_t from = std::size_t(lba) * kSector + at;
            if (from < bytes.size())
                out[at] = bytes[from];
        }
        return 0;
    }

    std::vector<unsigned char> bytes;
    std::vector<std::pair<int, int>> reads; // first block and count of every read
    std::set<int> unreadable;
    bool noBuffer = false;
};

// One directory record as a test places it.
struct Record {
    std::uint32_t extent = 0;
    std::uint32_t size = 0;
    int flags = 0;
    std::string name; // raw identifier bytes; "\0" for "." and "\1" for ".."
    std::vector<unsigned char> date = {97, 6, 15, 13, 30, 0, 0};
    std::vector<unsigned char> systemUse; // after the identifier and its padding byte
};

inline Record Rec(std::uint32_t extent, std::uint32_t size, int flags, std::string name) {
    Record r;
    r.extent = extent;
    r.size = size;
    r.flags = flags;
    r.name = std::move(name);
    return r;
}

// A small disc built sector by sector.
class DiscBuilder {
public:
    explicit DiscBuilder(std::size_t sectors = 40) : bytes(sectors * kSector) {}

    unsigned char* Sector(std::size_t sector) {
        if ((sector + 1) * kSector > bytes.size())
            bytes.resize((sector + 1) * kSector);
        return bytes.data() + sector * kSector;
    }

    // Writes rec at sector:offset and answers the offset after it.
    std::size_t Put(std::size_t sector, std::size_t offset, const Record& rec) {
        std::size_t nameLength = rec.name.size();
        std::size_t useAt = iso::kDrFixedBytes + nameLength + (nameLength % 2 == 0 ? 1 : 0);
        std::size_t length = useAt + rec.systemUse.size();
        EXPECT_LE(offset + length, kSector) << "a test record past its sector";
        std::span<unsigned char> r(Sector(sector) + offset, length);
        r[0] = static_cast<unsigned char>(length);
        EXPECT_TRUE(Put733(r, iso::kDrExtent, rec.extent));
        EXPECT_TRUE(Put733(r, iso::kDrDataLength, rec.size));
        std::copy(rec.date.begin(), rec.date.end(), r.begin() + iso::kDrDate);
        r[iso::kDrFlags] = static_cast<unsigned char>(rec.flags);
        EXPECT_TRUE(Put723(r, iso::kDrSequence, 1));
        r[iso::kDrNameLength] = static_cast<unsigned char>(nameLength);
        std::memcpy(r.data() + iso::kDrName, rec.name.data(), nameLength);
        std::copy(rec.systemUse.begin(), rec.systemUse.end(), r.begin() + std::ptrdiff_t(useAt));
        return offset + length;
    }

    // File records named "F" from offset at up to offset to of the sector; answers to.
    std::size_t FillTo(std::size_t sector, std::size_t at, std::size_t to) {
        while (to - at >= 34) {
            std::size_t length = std::min<std::size_t>(to - at, 250);
            if (to - at - length > 0 && to - at - length < 34)
                length = to - at - 34;
            Record f = Rec(60, 1, 0, "F");
            f.systemUse.assign(length - 34, 0);
            at = Put(sector, at, f);
            ++fillers;
        }
        EXPECT_EQ(at, to) << "a gap too small for a record";
        return at;
    }

    // A volume descriptor of that type whose root directory is at rootExtent.
    void Descriptor(std::size_t sector, int type, std::uint32_t rootExtent,
                    std::uint32_t rootSize = kSector) {
        unsigned char* s = Sector(sector);
        s[0] = static_cast<unsigned char>(type);
        std::memcpy(s + 1, "CD001", 5);
        s[6] = 1;
        if (type == 1 || type == 2)
            Put(sector, iso::kVdRootRecord, Rec(rootExtent, rootSize, 2, std::string(1, '\0')));
        if (type == 2 && jolietEscapes)
            std::memcpy(s + iso::kVdEscapes, "%/E", 3); // UCS-2 level 3
    }

    // "." and ".." of a directory at extent; answers where the next record goes.
    std::size_t Directory(std::uint32_t extent, std::uint32_t size, std::uint32_t parent,
                          std::uint32_t parentSize = kSector) {
        std::size_t at = Put(extent, 0, Rec(extent, size, 2, std::string(1, '\0')));
        return Put(extent, at, Rec(parent, parentSize, 2, std::string(1, '\1')));
    }

    std::vector<unsigned char> bytes;
    int fillers = 0;
    bool jolietEscapes = true; // supplementary descriptors name UCS-2
};

// The reader library, loaded from the program folder by its Win32 name.
class ReaderLibrary {
public:
    ReaderLibrary() {
        m_library.Load("ISOREADER.DLL", Entry("OpenFileSystem", open),
                       Entry("CloseFileSystem", close));
    }

    bool Loaded() const { return open != nullptr; }

    PFN_OpenFileSystem open = nullptr;
    PFN_CloseFileSystem close = nullptr;

private:
    CPluginLibrary m_library;
};

// An open file system that closes itself.
class OpenedFileSystem {
public:
    OpenedFileSystem(const ReaderLibrary& library, CDRDriver* drive, std::uint32_t session)
        : m_library(library), fs(library.open(drive, session)) {}
    ~OpenedFileSystem() {
        if (fs)
            m_library.close(fs);
    }
    OpenedFileSystem(const OpenedFileSystem&) = delete;
    OpenedFileSystem& operator=(const OpenedFileSystem&) = delete;

private:
    const ReaderLibrary& m_library;

public:
    CFileSystem* fs;
};

// The name of an item as text: ISO names as they are, Joliet names from UCS-2 to UTF-8.
inline std::string NameOf(CIsoItem* item, bool joliet) {
    CIsoName* name = item->GetName(joliet ? kIsoNameJoliet : kIsoNameIso);
    std::string raw(name->GetText(), std::size_t(name->GetLength()));
    item->ReleaseName(joliet ? kIsoNameJoliet : kIsoNameIso);
    if (!joliet)
        return raw;
    std::string text;
    for (std::size_t at = 0; at + 1 < raw.size(); at += 2) {
        unsigned c = (unsigned char)raw[at] << 8 | (unsigned char)raw[at + 1];
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// A listing: for each directory path ("/", "/DEEP/", ...) its entries in disc order as
// "name extent size" with a trailing "/" on directory names.
using Listing = std::map<std::string, std::vector<std::string>>;

inline std::string Entry(const std::string& name, std::uint32_t extent, std::uint64_t size,
                         bool directory) {
    // A directory's data length is not part of the item interfaces.
    if (directory)
        return name + "/ " + std::to_string(extent);
    return name + " " + std::to_string(extent) + " " + std::to_string(size);
}

// The tree walked as the import walks it: a directory with GetFirstChild and GetNextChild, each
// child directory walked to its end before the parent's walk goes on.
inline void ListDirectory(CIsoItem* dir, const std::string& path, bool joliet, Listing& listing) {
    std::vector<std::string>& entries = listing[path];
    for (CIsoItem* child = dir->GetFirstChild(); child; child = dir->GetNextChild(child)) {
        std::string name = NameOf(child, joliet);
        CIsoFileItem* file = child->GetFileItem();
        entries.push_back(Entry(name, std::uint32_t(child->GetDiscBlock()),
                                file ? std::uint32_t(file->GetSize()) : 0, !file));
        if (!file)
            ListDirectory(child, path + name + "/", joliet, listing);
    }
}

inline Listing ListTree(CIsoItem* root, bool joliet) {
    Listing listing;
    ListDirectory(root, "/", joliet, listing);
    return listing;
}

} // namespace isotest
