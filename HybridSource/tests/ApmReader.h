// The tests' reading of an Apple partition map: the driver descriptor and an entry of one
// 512-byte block each, every field taken through the byte toolkit.
#pragma once

#include "HybridSource/AppleFormat.h"
#include "formats/Bytes.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace apmtest {

struct Descriptor {
    std::uint16_t signature = 0, blockSize = 0;
    std::uint32_t blockCount = 0;
};

struct Entry {
    std::uint16_t signature = 0, signaturePad = 0;
    std::uint32_t mapBlocks = 0, start = 0, blocks = 0, dataStart = 0, dataBlocks = 0, status = 0;
    std::string name, type;
};

// The block at p; the tests hand in blocks they hold whole.
inline std::span<const unsigned char> Block(const unsigned char* p) {
    return {p, static_cast<std::size_t>(apm::kBlockBytes)};
}

[[nodiscard]] inline bool ReadDescriptor(std::span<const unsigned char> block, Descriptor& d) {
    return ReadBE16(block, apm::kDdSignature, d.signature) &&
           ReadBE16(block, apm::kDdBlockSize, d.blockSize) &&
           ReadBE32(block, apm::kDdBlockCount, d.blockCount);
}

[[nodiscard]] inline bool ReadEntry(std::span<const unsigned char> block, Entry& e) {
    if (block.size() < static_cast<std::size_t>(apm::kBlockBytes))
        return false;
    auto text = [&](int at) {
        const char* p = reinterpret_cast<const char*>(block.data() + at);
        return std::string(p, strnlen(p, apm::kNameBytes));
    };
    e.name = text(apm::kPmName);
    e.type = text(apm::kPmType);
    return ReadBE16(block, apm::kPmSignature, e.signature) &&
           ReadBE16(block, apm::kPmSignaturePad, e.signaturePad) &&
           ReadBE32(block, apm::kPmMapBlocks, e.mapBlocks) &&
           ReadBE32(block, apm::kPmStart, e.start) && ReadBE32(block, apm::kPmBlocks, e.blocks) &&
           ReadBE32(block, apm::kPmDataStart, e.dataStart) &&
           ReadBE32(block, apm::kPmDataBlocks, e.dataBlocks) &&
           ReadBE32(block, apm::kPmStatus, e.status);
}

} // namespace apmtest
