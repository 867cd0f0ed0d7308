#include "kelocdr/FirmwareQuirks.h"

#include <cstring>

namespace {

// clang-format off
constexpr FIRMWAREQUIRKROW kFirmwareQuirks[] = {
    {"CD-R   CDU928", "1.0", 0,   kQuirkEvenTocLength | kQuirkMinimumPause},
    {"CD-R   CDU928", "1.1", 'e', kQuirkMinimumPause},
};
// clang-format on

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

} // namespace

unsigned FirmwareQuirksOf(const char* product, const char* revision) {
    if (!product || !revision)
        return kQuirkNone;
    unsigned quirks = kQuirkNone;
    for (const FIRMWAREQUIRKROW& row : kFirmwareQuirks) {
        if (!StartsWith(product, row.product) || !StartsWith(revision, row.revision))
            continue;
        // The character after the prefix; the end of a short revision counts as below every
        // letter.
        char suffix = revision[strlen(row.revision)];
        if (row.lastSuffix == 0 || suffix <= row.lastSuffix)
            quirks |= row.quirks;
    }
    return quirks;
}
