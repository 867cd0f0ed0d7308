// The Apple partition map of a disk made of 512-byte blocks, built in memory: block 0 holds the
// driver descriptor, blocks 1 to n one partition map entry each, the first of which describes the
// map itself. The blocks lie one after another, so the whole map is GetBlockCount() x 512
// contiguous bytes from GetData().
//
// The hybrid generator puts a map of three entries into sector 0 of a PC/Mac hybrid disc; the HFS
// compilation puts one in front of an HFS volume, and the partition scan rebuilds the map of a
// hard disk from the blocks it reads.
#pragma once

#include "formats/AppleFormat.h"
#include "formats/Bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

class PartitionMap {
public:
    // Thrown when the blocks cannot be created or grown; the map keeps its previous blocks.
    enum Exception { kNoMemory = 0 };

    // The descriptor and the map's own entry ("drowning by numbers", "Apple_partition_map"):
    // two blocks, the descriptor's block count 2.
    PartitionMap();
    // A copy of a driver descriptor read from a disk (512 bytes) and no entries.
    explicit PartitionMap(const void* block0);
    ~PartitionMap();
    PartitionMap(const PartitionMap&) = delete;
    PartitionMap& operator=(const PartitionMap&) = delete;

    // Appends an entry for blockCount blocks from start. The map grows by one block, so the map's
    // own entry gains a block and every partition that lies behind the map moves up by one.
    // A partition placed at block 0 (the whole disk) never moves. Returns the new entry.
    unsigned char* AddPartitionAt(const char* name, const char* type, unsigned blockCount,
                                  unsigned start);
    // Appends a partition directly behind the last one.
    unsigned char* AddPartition(const char* name, const char* type, unsigned blockCount);
    // Appends a raw 512-byte block (an entry read from a disk) and changes nothing else.
    unsigned char* AppendBlock(const void* block);

    // True when at least two blocks are held and as many entries as the first entry announces.
    bool IsComplete() const;
    int GetBlockCount() const { return static_cast<int>(m_blocks.size() / kBlock); }
    unsigned char* GetData() { return m_blocks.data(); }
    const unsigned char* GetData() const { return m_blocks.data(); }
    // Entry index (from 0), that is block index + 1; null beyond the last.
    unsigned char* GetEntry(int index);
    const unsigned char* GetEntry(int index) const;

private:
    static constexpr std::size_t kBlock = 512;

    unsigned char* Block(std::size_t index) { return m_blocks.data() + index * kBlock; }
    // Makes room for one more block before anything changes.
    void Reserve();
    void UpdateDescriptorCount();

    std::vector<unsigned char> m_blocks;
};

namespace partitionmapdetail {

using namespace apm;

inline std::span<unsigned char> BlockBytes(unsigned char* block) {
    return {block, static_cast<std::size_t>(kBlockBytes)};
}
inline std::span<const unsigned char> BlockBytes(const unsigned char* block) {
    return {block, static_cast<std::size_t>(kBlockBytes)};
}

inline void PutText(unsigned char* field, const char* text) {
    if (!text)
        return;
    std::memcpy(field, text, strnlen(text, kNameBytes));
}

// False, the field left alone, when it does not lie in the block or would pass 32 bits.
[[nodiscard]] inline bool CanAddToField(const unsigned char* block, std::size_t at,
                                        std::uint32_t delta) {
    std::uint32_t value = 0;
    return ReadBE32(BlockBytes(block), at, value) && value <= 0xFFFFFFFFu - delta;
}
[[nodiscard]] inline bool AddToField(unsigned char* block, std::size_t at, std::uint32_t delta) {
    std::uint32_t value = 0;
    return CanAddToField(block, at, delta) && ReadBE32(BlockBytes(block), at, value) &&
           PutBE32(BlockBytes(block), at, value + delta);
}

// A 32-bit field of a block; 0 when it does not lie in the block.
inline std::uint32_t Field32(const unsigned char* block, std::size_t at) {
    std::uint32_t value = 0;
    return ReadBE32(BlockBytes(block), at, value) ? value : 0;
}

} // namespace partitionmapdetail

inline PartitionMap::PartitionMap() {
    try {
        m_blocks.assign(kBlock, 0);
    } catch (const std::bad_alloc&) {
        throw kNoMemory;
    }
    const std::span<unsigned char> descriptor = partitionmapdetail::BlockBytes(Block(0));
    if (!PutBE16(descriptor, apm::kDdSignature, apm::kDdSignatureValue) ||
        !PutBE16(descriptor, apm::kDdBlockSize, apm::kBlockBytes) ||
        !PutBE32(descriptor, apm::kDdBlockCount, 1))
        return;
    AddPartitionAt("drowning by numbers", "Apple_partition_map", 1, 1);
}

inline PartitionMap::PartitionMap(const void* block0) {
    try {
        m_blocks.assign(kBlock, 0);
    } catch (const std::bad_alloc&) {
        throw kNoMemory;
    }
    if (block0)
        std::memcpy(Block(0), block0, kBlock);
}

inline PartitionMap::~PartitionMap() = default;

inline void PartitionMap::Reserve() {
    try {
        m_blocks.reserve(m_blocks.size() + kBlock);
    } catch (const std::bad_alloc&) {
        throw kNoMemory;
    } catch (const std::length_error&) {
        throw kNoMemory;
    }
}

inline unsigned char* PartitionMap::AddPartitionAt(const char* name, const char* type,
                                                   unsigned blockCount, unsigned start) {
    Reserve();
    const size_t held = m_blocks.size() / kBlock;

    unsigned char entry[kBlock] = {};
    const std::span<unsigned char> fields(entry);
    // Descriptor included, the blocks held now are the entries once this one is in.
    if (!PutBE16(fields, apm::kPmSignature, apm::kPmSignatureValue) ||
        !PutBE32(fields, apm::kPmMapBlocks, static_cast<std::uint32_t>(held)) ||
        !PutBE32(fields, apm::kPmStart, start) || !PutBE32(fields, apm::kPmBlocks, blockCount) ||
        !PutBE32(fields, apm::kPmDataBlocks, blockCount) ||
        !PutBE32(fields, apm::kPmStatus, apm::kPmStatusValue))
        return nullptr;
    partitionmapdetail::PutText(entry + apm::kPmName, name);
    partitionmapdetail::PutText(entry + apm::kPmType, type);

    // A map read from a disk may hold counts at the top of their range: a field that cannot
    // grow by one refuses the entry before anything changes, rather than wrap to block 0.
    if (held > 1 && (!partitionmapdetail::CanAddToField(Block(1), apm::kPmDataBlocks, 1) ||
                     !partitionmapdetail::CanAddToField(Block(1), apm::kPmBlocks, 1)))
        return nullptr;
    for (size_t i = 1; i < held; ++i) {
        const unsigned char* existing = Block(i);
        const bool moves = partitionmapdetail::Field32(existing, apm::kPmMapBlocks) <
                           partitionmapdetail::Field32(existing, apm::kPmStart);
        if ((moves && !partitionmapdetail::CanAddToField(existing, apm::kPmStart, 1)) ||
            !partitionmapdetail::CanAddToField(existing, apm::kPmMapBlocks, 1))
            return nullptr;
    }
    // Every field lies inside its block; should one not, the map stops growing here.
    if (held > 1 && (!partitionmapdetail::AddToField(Block(1), apm::kPmDataBlocks, 1) ||
                     !partitionmapdetail::AddToField(Block(1), apm::kPmBlocks, 1)))
        return nullptr;
    for (size_t i = 1; i < held; ++i) {
        unsigned char* existing = Block(i);
        if (partitionmapdetail::Field32(existing, apm::kPmMapBlocks) <
                partitionmapdetail::Field32(existing, apm::kPmStart) &&
            !partitionmapdetail::AddToField(existing, apm::kPmStart, 1))
            return nullptr;
        if (!partitionmapdetail::AddToField(existing, apm::kPmMapBlocks, 1))
            return nullptr;
    }

    m_blocks.insert(m_blocks.end(), entry, entry + kBlock); // capacity reserved above
    UpdateDescriptorCount();
    return Block(held);
}

inline unsigned char* PartitionMap::AddPartition(const char* name, const char* type,
                                                 unsigned blockCount) {
    const std::uint32_t firstFree = partitionmapdetail::Field32(Block(0), apm::kDdBlockCount);
    // A descriptor read from a disk that says the disk is full leaves no block behind it.
    if (firstFree == 0xFFFFFFFFu)
        return nullptr;
    return AddPartitionAt(name, type, blockCount, firstFree + 1);
}

inline unsigned char* PartitionMap::AppendBlock(const void* block) {
    Reserve();
    const size_t held = m_blocks.size() / kBlock;
    m_blocks.resize(m_blocks.size() + kBlock, 0);
    if (block)
        std::memcpy(Block(held), block, kBlock);
    return Block(held);
}

inline bool PartitionMap::IsComplete() const {
    const size_t held = m_blocks.size() / kBlock;
    if (held < 2)
        return false;
    return held ==
           static_cast<size_t>(partitionmapdetail::Field32(GetEntry(0), apm::kPmMapBlocks)) + 1;
}

inline unsigned char* PartitionMap::GetEntry(int index) {
    if (index < 0 || static_cast<size_t>(index) + 1 >= m_blocks.size() / kBlock)
        return nullptr;
    return Block(static_cast<size_t>(index) + 1);
}

inline const unsigned char* PartitionMap::GetEntry(int index) const {
    return const_cast<PartitionMap*>(this)->GetEntry(index);
}

inline void PartitionMap::UpdateDescriptorCount() {
    std::uint64_t end = 1;
    const size_t held = m_blocks.size() / kBlock;
    for (size_t i = 1; i < held; ++i) {
        const unsigned char* entry = Block(i);
        end = std::max<std::uint64_t>(
            end, std::uint64_t{partitionmapdetail::Field32(entry, apm::kPmStart)} +
                     partitionmapdetail::Field32(entry, apm::kPmBlocks));
    }
    // A disk of more than 2^32 blocks cannot be described; keep the field at its largest.
    if (!PutBE32(partitionmapdetail::BlockBytes(Block(0)), apm::kDdBlockCount,
                 static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFFu))))
        return;
}
