// A bit per block of the disc: the copy engine keeps one for blocks whose EDC/ECC check failed
// and one for blocks that could not be read at all.
#pragma once

#include <cstdint>
#include <vector>

class CBlockMap {
public:
    CBlockMap() = default;
    explicit CBlockMap(long blocks)
        : m_blocks(blocks > 0 ? blocks : 0), m_bits((std::size_t(m_blocks) + 7) / 8, 0) {}

    long Size() const { return m_blocks; }
    // 0 when the block lies outside the map.
    int Set(long block, bool flag) {
        if (block < 0 || block >= m_blocks)
            return 0;
        std::uint8_t bit = std::uint8_t(1u << (block & 7));
        if (flag)
            m_bits[std::size_t(block >> 3)] |= bit;
        else
            m_bits[std::size_t(block >> 3)] &= std::uint8_t(~bit);
        return 1;
    }
    bool Test(long block) const {
        return block >= 0 && block < m_blocks &&
               (m_bits[std::size_t(block >> 3)] >> (block & 7)) & 1;
    }
    // Moves block to the first set bit at or after it; 0 when there is none.
    int FindNext(long& block) const {
        for (long b = block < 0 ? 0 : block; b < m_blocks; ++b) {
            if (!m_bits[std::size_t(b >> 3)]) {
                b |= 7;
                continue;
            }
            if (Test(b)) {
                block = b;
                return 1;
            }
        }
        return 0;
    }

private:
    long m_blocks = 0;
    std::vector<std::uint8_t> m_bits;
};
