#include "HybridSource/PartitionMap.h"

#include "HybridSource/AppleFormat.h"
#include "formats/Bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>

using namespace apm;

namespace {

std::span<unsigned char> BlockBytes(unsigned char* block) {
    return {block, static_cast<std::size_t>(kBlockBytes)};
}
std::span<const unsigned char> BlockBytes(const unsigned char* block) {
    return {block, static_cast<std::size_t>(kBlockBytes)};
}

void PutText(unsigned char* field, const char* text) {
    if (!text)
        return;
    std::memcpy(field, text, strnlen(text, kNameBytes));
}

// False, the field left alone, when it does not lie in the block.
[[nodiscard]] bool AddToField(unsigned char* block, std::size_t at, std::uint32_t delta) {
    std::uint32_t value = 0;
    return ReadBE32(BlockBytes(block), at, value) && PutBE32(BlockBytes(block), at, value + delta);
}

// A 32-bit field of a block; 0 when it does not lie in the block.
std::uint32_t Field32(const unsigned char* block, std::size_t at) {
    std::uint32_t value = 0;
    return ReadBE32(BlockBytes(block), at, value) ? value : 0;
}

} // namespace

PartitionMap::PartitionMap() {
    try {
        m_blocks.assign(kBlock, 0);
    } catch (const std::bad_alloc&) {
        throw kNoMemory;
    }
    const std::span<unsigned char> descriptor = BlockBytes(Block(0));
    if (!PutBE16(descriptor, kDdSignature, kDdSignatureValue) ||
        !PutBE16(descriptor, kDdBlockSize, kBlockBytes) || !PutBE32(descriptor, kDdBlockCount, 1))
        return;
    AddPartitionAt("drowning by numbers", "Apple_partition_map", 1, 1);
}

PartitionMap::PartitionMap(const void* block0) {
    try {
        m_blocks.assign(kBlock, 0);
    } catch (const std::bad_alloc&) {
        throw kNoMemory;
    }
    if (block0)
        std::memcpy(Block(0), block0, kBlock);
}

PartitionMap::~PartitionMap() = default;

void PartitionMap::Reserve() {
    try {
        m_blocks.reserve(m_blocks.size() + kBlock);
    } catch (const std::bad_alloc&) {
        throw kNoMemory;
    } catch (const std::length_error&) {
        throw kNoMemory;
    }
}

unsigned char* PartitionMap::AddPartitionAt(const char* name, const char* type, unsigned blockCount,
                                            unsigned start) {
    Reserve();
    const size_t held = m_blocks.size() / kBlock;

    unsigned char entry[kBlock] = {};
    const std::span<unsigned char> fields(entry);
    // Descriptor included, the blocks held now are the entries once this one is in.
    if (!PutBE16(fields, kPmSignature, kPmSignatureValue) ||
        !PutBE32(fields, kPmMapBlocks, static_cast<std::uint32_t>(held)) ||
        !PutBE32(fields, kPmStart, start) || !PutBE32(fields, kPmBlocks, blockCount) ||
        !PutBE32(fields, kPmDataBlocks, blockCount) || !PutBE32(fields, kPmStatus, kPmStatusValue))
        return nullptr;
    PutText(entry + kPmName, name);
    PutText(entry + kPmType, type);

    // Every field lies inside its block; should one not, the map stops growing here.
    if (held > 1 &&
        (!AddToField(Block(1), kPmDataBlocks, 1) || !AddToField(Block(1), kPmBlocks, 1)))
        return nullptr;
    for (size_t i = 1; i < held; ++i) {
        unsigned char* existing = Block(i);
        if (Field32(existing, kPmMapBlocks) < Field32(existing, kPmStart) &&
            !AddToField(existing, kPmStart, 1))
            return nullptr;
        if (!AddToField(existing, kPmMapBlocks, 1))
            return nullptr;
    }

    m_blocks.insert(m_blocks.end(), entry, entry + kBlock); // capacity reserved above
    UpdateDescriptorCount();
    return Block(held);
}

unsigned char* PartitionMap::AddPartition(const char* name, const char* type, unsigned blockCount) {
    const std::uint32_t firstFree = Field32(Block(0), kDdBlockCount);
    return AddPartitionAt(name, type, blockCount, firstFree + 1);
}

unsigned char* PartitionMap::AppendBlock(const void* block) {
    Reserve();
    const size_t held = m_blocks.size() / kBlock;
    m_blocks.resize(m_blocks.size() + kBlock, 0);
    if (block)
        std::memcpy(Block(held), block, kBlock);
    return Block(held);
}

bool PartitionMap::IsComplete() const {
    const size_t held = m_blocks.size() / kBlock;
    if (held < 2)
        return false;
    return held == static_cast<size_t>(Field32(GetEntry(0), kPmMapBlocks)) + 1;
}

unsigned char* PartitionMap::GetEntry(int index) {
    if (index < 0 || static_cast<size_t>(index) + 1 >= m_blocks.size() / kBlock)
        return nullptr;
    return Block(static_cast<size_t>(index) + 1);
}

const unsigned char* PartitionMap::GetEntry(int index) const {
    return const_cast<PartitionMap*>(this)->GetEntry(index);
}

void PartitionMap::UpdateDescriptorCount() {
    std::uint64_t end = 1;
    const size_t held = m_blocks.size() / kBlock;
    for (size_t i = 1; i < held; ++i) {
        const unsigned char* entry = Block(i);
        end = std::max<std::uint64_t>(end, std::uint64_t{Field32(entry, kPmStart)} +
                                               Field32(entry, kPmBlocks));
    }
    // A disk of more than 2^32 blocks cannot be described; keep the field at its largest.
    if (!PutBE32(BlockBytes(Block(0)), kDdBlockCount,
                 static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFFu))))
        return;
}
