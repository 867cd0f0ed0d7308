// Faults of particular firmware revisions that the framework and the device classes work
// around, found by the product and revision of the INQUIRY answer. What a whole model family
// does differently belongs to its driver's model data; this table holds what changes with the
// revision within a family.
#pragma once

enum FirmwareQuirk : unsigned {
    kQuirkNone = 0,
    // The TOC can only be read in an even number of bytes: an odd allocation length fails.
    kQuirkEvenTocLength = 0x01,
    // The drive cannot write an audio pause shorter than kQuirkMinimumPauseBlocks.
    kQuirkMinimumPause = 0x02,
};

constexpr int kQuirkMinimumPauseBlocks = 8;

struct FIRMWAREQUIRKROW {
    const char* product;  // prefix of the INQUIRY product field
    const char* revision; // prefix of the revision field
    char lastSuffix;      // the highest character after the prefix, or 0 for any
    unsigned quirks;      // FirmwareQuirk bits
};

// The quirks of every row that product and revision (INQUIRY texts, zero-ended) match.
unsigned FirmwareQuirksOf(const char* product, const char* revision);
