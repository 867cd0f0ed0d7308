#include "Kelo/devices/disk/HfsPartitionScan.h"

#include "Kelo/devices/ScsiScan.h"
#include "Kelo/devices/disk/HardDiskSCSI.h"
#include "Kelo/devices/disk/HfsErrors.h"
#include "formats/AppleFormat.h"
#include "formats/Bytes.h"
#include "formats/PartitionMap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

namespace {

constexpr std::uint64_t kMapBlock = apm::kBlockBytes;
// No map that a disk tool writes holds more entries than this; a larger count is damage.
constexpr std::uint32_t kMaxEntries = 4096;
// The most of a volume name that is shown (see hfs::kMdbName for the master directory block).
constexpr std::size_t kMdbNameMax = 31;

// MacRoman 0x80 to 0xFF in Unicode.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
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

std::uint32_t Field32(std::span<const unsigned char> block, std::size_t at) {
    std::uint32_t value = 0;
    return ReadBE32(block, at, value) ? value : 0;
}

std::string FieldText(const unsigned char* field) {
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), apm::kNameBytes));
}

// Reads the bytes at a byte offset of the disk, across its blocks.
bool ReadBytes(CHfsDiskBlocks& disk, std::uint64_t offset, unsigned char* out, std::size_t length,
               std::vector<unsigned char>& block) {
    const unsigned size = disk.BlockSize();
    while (length > 0) {
        const std::uint64_t lba = offset / size;
        const std::size_t in = static_cast<std::size_t>(offset % size);
        if (lba >= disk.Blocks() || !disk.ReadBlock(lba, block.data()))
            return false;
        const std::size_t take = std::min<std::size_t>(length, size - in);
        std::memcpy(out, block.data() + in, take);
        out += take;
        offset += take;
        length -= take;
    }
    return true;
}

} // namespace

std::string MacRomanToAnsi(const unsigned char* text, std::size_t length) {
    std::string out;
    if (!text)
        return out;
    for (std::size_t i = 0; i < length && text[i] != 0; ++i) {
        const unsigned char c = text[i];
        // Control characters have no place in a name on screen.
        if (c < 0x20 || c == 0x7F)
            out += '?';
        else if (c < 0x80)
            out += static_cast<char>(c);
        else
            AppendUtf8(out, kMacRomanHigh[c - 0x80]);
    }
    return out;
}

std::string MacRomanToAnsi(const char* text) {
    return text ? MacRomanToAnsi(reinterpret_cast<const unsigned char*>(text), std::strlen(text))
                : std::string();
}

std::uint64_t PartitionMegabytes(std::uint64_t blockCount) {
    const std::uint64_t kb = (blockCount * 512 + 1023) / 1024;
    return (kb + 1023) / 1024;
}

HfsDiskAnswer FindHfsVolumes(CHfsDiskBlocks& disk, std::vector<CHfsVolume>& volumes) {
    volumes.clear();
    const unsigned size = disk.BlockSize();
    if (size == 0 || size % kMapBlock != 0 || disk.Blocks() == 0)
        return HfsDiskAnswer::NoMap;
    // The disk's length in the map's 512-byte blocks: what every entry must stay within.
    const std::uint64_t diskMapBlocks = disk.Blocks() * (size / kMapBlock);
    std::vector<unsigned char> block(size);
    if (!disk.ReadBlock(0, block.data()))
        return HfsDiskAnswer::Unreadable;
    const std::span<const unsigned char> descriptor(block.data(), kMapBlock);
    std::uint16_t signature = 0, blockSize = 0;
    if (!ReadBE16(descriptor, apm::kDdSignature, signature) ||
        signature != apm::kDdSignatureValue ||
        !ReadBE16(descriptor, apm::kDdBlockSize, blockSize) || blockSize != kMapBlock ||
        Field32(descriptor, apm::kDdBlockCount) == 0)
        return HfsDiskAnswer::NoMap;

    // The first entry, wherever it lies, tells how many the map holds; no more are read.
    PartitionMap map(block.data());
    unsigned char first[kMapBlock];
    if (!ReadBytes(disk, kMapBlock, first, kMapBlock, block))
        return HfsDiskAnswer::Unreadable;
    std::uint16_t entrySignature = 0;
    if (!ReadBE16(first, apm::kPmSignature, entrySignature) ||
        entrySignature != apm::kPmSignatureValue)
        return HfsDiskAnswer::NoMap;
    const std::uint32_t entries = Field32(first, apm::kPmMapBlocks);
    if (entries == 0 || entries > kMaxEntries || entries + 1 > diskMapBlocks) {
        new CHfsPartitionMapError(__FILE__, __LINE__, CHfsPartitionMapError::kMapTooLong,
                                  std::to_string(entries) + " entries");
        return HfsDiskAnswer::Refused;
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        unsigned char entry[kMapBlock];
        if (!ReadBytes(disk, (std::uint64_t{i} + 1) * kMapBlock, entry, kMapBlock, block))
            return HfsDiskAnswer::Unreadable;
        map.AppendBlock(entry);
    }
    if (!map.IsComplete())
        return HfsDiskAnswer::NoMap; // the entries disagree on the map's length

    // Every partition lies on the disk, and no two share a block.
    struct Extent {
        std::uint64_t start, end;
        int index;
    };
    std::vector<Extent> extents;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::span<const unsigned char> entry(map.GetEntry(static_cast<int>(i)), kMapBlock);
        if (Field32(entry, apm::kPmSignature) >> 16 != apm::kPmSignatureValue)
            continue;
        const std::uint64_t start = Field32(entry, apm::kPmStart);
        const std::uint64_t count = Field32(entry, apm::kPmBlocks);
        if (start + count > diskMapBlocks) {
            new CHfsPartitionMapError(__FILE__, __LINE__, CHfsPartitionMapError::kEntryBeyondDisk,
                                      "Entry " + std::to_string(i + 1) + ": blocks " +
                                          std::to_string(start) + " + " + std::to_string(count) +
                                          " of " + std::to_string(diskMapBlocks));
            return HfsDiskAnswer::Refused;
        }
        if (count > 0)
            extents.push_back({start, start + count, static_cast<int>(i)});
    }
    std::sort(extents.begin(), extents.end(),
              [](const Extent& a, const Extent& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < extents.size(); ++i)
        if (extents[i].start < extents[i - 1].end) {
            new CHfsPartitionMapError(__FILE__, __LINE__, CHfsPartitionMapError::kOverlap,
                                      "Entries " + std::to_string(extents[i - 1].index + 1) +
                                          " and " + std::to_string(extents[i].index + 1));
            return HfsDiskAnswer::Refused;
        }

    for (std::uint32_t i = 0; i < entries; ++i) {
        const unsigned char* raw = map.GetEntry(static_cast<int>(i));
        const std::span<const unsigned char> entry(raw, kMapBlock);
        if (Field32(entry, apm::kPmSignature) >> 16 != apm::kPmSignatureValue ||
            FieldText(raw + apm::kPmType) != "Apple_HFS")
            continue;
        const std::uint32_t start = Field32(entry, apm::kPmStart);
        const std::uint32_t count = Field32(entry, apm::kPmBlocks);
        if (std::uint64_t{count} * kMapBlock < hfs::kHeaderOffset + kMapBlock)
            continue;
        unsigned char mdb[kMapBlock];
        if (!ReadBytes(disk, std::uint64_t{start} * kMapBlock + hfs::kHeaderOffset, mdb, sizeof mdb,
                       block))
            continue;
        std::uint16_t mdbSignature = 0, allocBlocks = 0, allocStart = 0;
        std::uint32_t allocSize = 0;
        if (!ReadBE16(mdb, hfs::kMdbSignature, mdbSignature) ||
            mdbSignature != hfs::kMdbSignatureValue ||
            !ReadBE32(mdb, hfs::kMdbAllocSize, allocSize) || allocSize == 0 ||
            allocSize % kMapBlock != 0 || !ReadBE16(mdb, hfs::kMdbAllocBlocks, allocBlocks) ||
            !ReadBE16(mdb, hfs::kMdbAllocStart, allocStart))
            continue;
        const std::string name = MacRomanToAnsi(
            mdb + hfs::kMdbName + 1, std::min<std::size_t>(mdb[hfs::kMdbName], kMdbNameMax));
        // The volume's allocation blocks must lie inside the partition.
        if (std::uint64_t{allocStart} * kMapBlock + std::uint64_t{allocBlocks} * allocSize >
            std::uint64_t{count} * kMapBlock) {
            new CHfsPartitionMapError(__FILE__, __LINE__,
                                      CHfsPartitionMapError::kVolumeBeyondPartition, name);
            continue;
        }
        volumes.push_back({start, count, name, PartitionMegabytes(count)});
    }
    return HfsDiskAnswer::Listed;
}

namespace {

class CScsiDiskBlocks : public CHfsDiskBlocks {
public:
    explicit CScsiDiskBlocks(CHardDiskSCSI& disk) : m_disk(disk) {}
    unsigned BlockSize() const override { return m_disk.BlockSize(); }
    std::uint64_t Blocks() const override { return m_disk.Blocks(); }
    bool ReadBlock(std::uint64_t lba, unsigned char* out) override {
        return lba <= 0xFFFFFFFFu && m_disk.Read(out, static_cast<unsigned>(lba), 1);
    }

private:
    CHardDiskSCSI& m_disk;
};

} // namespace

int ScanHfsPartitions(std::vector<CHfsPartitionLine>& lines) {
    lines.clear();
    const int types[] = {0}; // direct-access devices
    const int devices = ScanScsiDevices(types, 1);
    for (int i = 0; i < devices; ++i) {
        int adapter = 0, target = 0;
        char name[256] = {}, adapterText[256] = {}, manager[256] = {};
        GetScsiDevice(i, &adapter, &target, 255, name, 255, adapterText, 255, manager);
        TrimTrailingBlanks(name);
        TrimTrailingBlanks(adapterText);
        try {
            CHardDiskSCSI disk(adapter, target, 0);
            if (disk.BlockSize() == 0 || disk.BlockSize() % kMapBlock != 0)
                continue;
            CScsiDiskBlocks blocks(disk);
            std::vector<CHfsVolume> volumes;
            if (FindHfsVolumes(blocks, volumes) != HfsDiskAnswer::Listed)
                continue;
            for (CHfsVolume& volume : volumes)
                lines.push_back({adapter, target, adapterText, name, std::move(volume)});
        } catch (CHardDiskSCSI::HDEX_EXCEPTION e) {
            if (e == CHardDiskSCSI::HDEX_NOMEMORY) {
                FreeScsiDevices();
                return 0;
            }
        } catch (PartitionMap::Exception) {
            FreeScsiDevices();
            return 0;
        } catch (const std::bad_alloc&) {
            FreeScsiDevices();
            return 0;
        }
    }
    FreeScsiDevices();
    return 1;
}
