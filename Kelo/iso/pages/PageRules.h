// The rules of the ISO compilation's pages that need no window: the lengths of the volume
// descriptor texts, the load segment of a boot image, whether an HFS partition fits beside
// the ISO data, and the sizing texts.
#pragma once

#include "platform/afx/CString.h"

#include <cstdint>

namespace isopages {

// The nine texts of the "Volume Descriptor" page in page order: the label, then the eight
// descriptor texts (system, volume set, publisher, preparer, application, copyright,
// abstract, bibliographic).
constexpr int kDescriptorFields = 9;
// The longest text of each field: Joliet descriptors hold UCS-2, half as many characters.
int DescriptorLimit(int field, bool joliet);
// The text cut to at most limit characters, keeping its beginning (UTF-8 aware: a character
// is never split).
CString CutText(const CString& text, int limit);
// Cuts each of the nine texts to its limit.
void CutDescriptorTexts(CString texts[kDescriptorFields], bool joliet);

// A load segment is exactly four hexadecimal digits (either case); TRUE and *segment when it is.
bool ParseLoadSegment(const CString& text, std::uint16_t* segment);

// The largest HFS partition a hybrid disc takes: 640 MB less one byte.
constexpr std::uint64_t kMaxHybridPartitionBytes = 0x27FFFFFF;
// Whether a partition of length blocks of blockSize bytes fits; negative values never fit.
bool PartitionFits(std::int64_t lengthBlocks, std::int64_t blockSize);

// "K KB (M MB)", K = bytes / 1024 and M = K / 1024, each rounded up; kb and mb are the unit
// texts.
CString SizingText(std::uint64_t bytes, const CString& kb, const CString& mb);

} // namespace isopages
