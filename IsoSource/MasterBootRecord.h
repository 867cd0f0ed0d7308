// The master boot record of an emulated El Torito hard disk: a small boot program that loads the
// first partition's boot sector and starts it, its messages, a title, and a partition table
// that the boot image item fills.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mbr {

// clang-format off
constexpr int kBytes            = 512;
constexpr int kErrorLoading     = 64;   // "Error loading operating system"
constexpr int kMissing          = 95;   // "Missing operating system"
constexpr int kTitle            = 232;  // "Kelo Boot-Loader V3.0", CR, LF, LF, 0
constexpr int kTitleBytes       = 25;
constexpr int kSignature        = 257;  // six characters
constexpr int kTextSelector     = 263;  // 0xAA: the title; anything else: the boot text
constexpr int kBootText         = 264;
constexpr int kBootTextRoom     = 182;
constexpr int kPartitionTable   = 446;
constexpr int kMagic            = 510;  // 0x55, 0xAA
// clang-format on

// Fills record with the default master boot record: selector 0xAA, no boot text, an empty
// partition table.
void BuildDefault(unsigned char* record);

// The boot text in code page 437, at most maxCharacters of it. The text is UTF-8; a byte that
// begins no UTF-8 character is taken as one of the Windows character set, as in boot texts
// stored before. A character code page 437 lacks becomes '?'.
std::string ToCodePage437(std::string_view text, std::size_t maxCharacters);

} // namespace mbr
