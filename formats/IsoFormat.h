// Byte layouts of the ISO 9660 family as this generator writes them: volume descriptors, the
// directory record with its CD-ROM XA and Apple extensions, the path table record, the El Torito
// boot record. Their numbers go through the byte toolkit (formats/Bytes.h).
#pragma once

#include <cstdint>

namespace iso {

constexpr int kSectorBytes = 2048;
constexpr int kSystemAreaSectors = 16;

// clang-format off
// Volume descriptors (offsets in the 2048-byte sector).
constexpr int kVdType            = 0;    // 1 primary, 2 supplementary, 0 boot record, 255 end
constexpr int kVdStandard        = 1;    // "CD001", 5 bytes
constexpr int kVdVersion         = 6;    // 1
constexpr int kVdSystemId        = 8;    // 32
constexpr int kVdVolumeId        = 40;   // 32
constexpr int kVdSpaceSize       = 80;   // both-endian 32
constexpr int kVdEscapes         = 88;   // 32, supplementary only
constexpr int kVdSetSize         = 120;  // both-endian 16
constexpr int kVdSequence        = 124;  // both-endian 16
constexpr int kVdBlockSize       = 128;  // both-endian 16
constexpr int kVdPathTableSize   = 132;  // both-endian 32
constexpr int kVdPathTableL      = 140;  // little-endian 32
constexpr int kVdPathTableLOpt   = 144;
constexpr int kVdPathTableM      = 148;  // big-endian 32
constexpr int kVdPathTableMOpt   = 152;
constexpr int kVdRootRecord      = 156;  // 34
constexpr int kVdVolumeSet       = 190;  // 128
constexpr int kVdPublisher       = 318;  // 128
constexpr int kVdPreparer        = 446;  // 128
constexpr int kVdApplication     = 574;  // 128
constexpr int kVdCopyright       = 702;  // 37
constexpr int kVdAbstract        = 739;  // 37
constexpr int kVdBibliographic   = 776;  // 37
constexpr int kVdCreation        = 813;  // 17
constexpr int kVdModification    = 830;  // 17
constexpr int kVdExpiration      = 847;  // 17
constexpr int kVdEffective       = 864;  // 17
constexpr int kVdFileStructure   = 881;  // 1
constexpr int kVdApplicationUse  = 1024; // "CD-XA001" with XA
constexpr int kVdDateBytes       = 17;

// El Torito boot record descriptor.
constexpr int kBootSystemId      = 7;    // "EL TORITO SPECIFICATION", 32 bytes zero-padded
constexpr int kBootCatalogPtr    = 71;   // little-endian 32

// Directory record (offsets in the record).
constexpr int kDrLength          = 0;
constexpr int kDrExtAttrLength   = 1;
constexpr int kDrExtent          = 2;    // both-endian 32
constexpr int kDrDataLength      = 10;   // both-endian 32
constexpr int kDrDate            = 18;   // 7 bytes
constexpr int kDrFlags           = 25;
constexpr int kDrUnitSize        = 26;
constexpr int kDrGapSize         = 27;
constexpr int kDrSequence        = 28;   // both-endian 16
constexpr int kDrNameLength      = 32;
constexpr int kDrName            = 33;
constexpr int kDrFixedBytes      = 33;
constexpr int kDrMaxBytes        = 255;

constexpr int kDrFlagHidden      = 0x01;
constexpr int kDrFlagDirectory   = 0x02;
constexpr int kDrFlagAssociated  = 0x04;

constexpr int kXaFieldBytes      = 14;
constexpr int kXaAttributes      = 4;    // big-endian 16
constexpr int kXaSignature       = 6;    // "XA"
constexpr int kXaDirAttributes   = 0x8D55;
constexpr int kXaFileAttributes  = 0x0911;
// A file of Mode 2 Form 2 sectors (bit 12), readable as the others.
constexpr int kXaForm2FileAttributes = 0x1111;
constexpr int kXaFileNumber      = 8;
constexpr int kAppleFieldBytes   = 14;

// Path table record.
constexpr int kPtNameLength      = 0;
constexpr int kPtExtent          = 2;    // 4, little-endian in type L, big-endian in type M
constexpr int kPtParent          = 6;    // 2, same orders
constexpr int kPtName            = 8;
// clang-format on

} // namespace iso
