/*
 * Works out the page rules from its arguments alone and keeps no state between calls.
 * CutDescriptorTexts asks DescriptorLimit for each field's length, taken from the plain or the
 * Joliet table, and lets CutText shorten the text.
 */
#include "Kelo/iso/pages/PageRules.h"

#include <string>

namespace isopages {

namespace {

// clang-format off
constexpr int kPlainLimits[kDescriptorFields]  = {32, 32, 128, 128, 128, 128, 37, 37, 37};
// Each Joliet limit is half the plain one, rounded down: 37 becomes 18.
constexpr int kJolietLimits[kDescriptorFields] = {16, 16, 64,  64,  64,  64,  18, 18, 18};
// clang-format on

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int DescriptorLimit(int field, bool joliet) {
    if (field < 0 || field >= kDescriptorFields)
        return 0;
    return joliet ? kJolietLimits[field] : kPlainLimits[field];
}

// The limit counts characters while end counts bytes. With limit 2, the bytes 41 C3 A9 42 are cut
// at end = 3, which keeps both bytes of the second character.
CString CutText(const CString& text, int limit) {
    const std::string bytes = text.Str();
    size_t end = 0;
    for (int count = 0; end < bytes.size() && count < limit; ++count) {
        // A lead byte and its continuation bytes make one character.
        ++end;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
    }
    return CString(bytes.substr(0, end).c_str());
}

void CutDescriptorTexts(CString texts[kDescriptorFields], bool joliet) {
    for (int i = 0; i < kDescriptorFields; ++i)
        texts[i] = CutText(texts[i], DescriptorLimit(i, joliet));
}

bool ParseLoadSegment(const CString& text, std::uint16_t* segment) {
    const std::string digits = text.Str();
    // Exactly four digits also bound the value at FFFF, so the cast to 16 bits loses nothing.
    if (digits.size() != 4)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        const int v = HexValue(c);
        // Leaving here keeps *segment untouched on a bad digit.
        if (v < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(v);
    }
    *segment = static_cast<std::uint16_t>(value);
    return true;
}

bool PartitionFits(std::int64_t lengthBlocks, std::int64_t blockSize) {
    if (lengthBlocks < 0 || blockSize <= 0)
        return false;
    // Both factors come from a disk's answers: the product is formed where it cannot wrap.
    const auto length = static_cast<std::uint64_t>(lengthBlocks);
    const auto size = static_cast<std::uint64_t>(blockSize);
    // Dividing the maximum first keeps the product below from wrapping. With blocks of 2048 bytes
    // the quotient is 327679, so 327680 blocks are refused.
    if (length > kMaxHybridPartitionBytes / size)
        return false;
    return length * size <= kMaxHybridPartitionBytes;
}

CString SizingText(std::uint64_t bytes, const CString& kb, const CString& mb) {
    // Adding 1023 rounds up: 1025 bytes give 2 KB and 1 MB, while 0 bytes give 0 of both.
    const std::uint64_t k = (bytes + 1023) / 1024;
    const std::uint64_t m = (k + 1023) / 1024;
    CString text;
    text.Format("%llu %s (%llu %s)", static_cast<unsigned long long>(k), static_cast<LPCSTR>(kb),
                static_cast<unsigned long long>(m), static_cast<LPCSTR>(mb));
    return text;
}

} // namespace isopages
