// The name of the multisession information file: "_MSI" and four hexadecimal digits plus ".KDI",
// chosen so that it collides with no ISO name in a folder. The digits are the nibbles of a 16-bit
// number, lowest first (0x1234 gives "_MSI4321.KDI"); the number starts at the clock's seconds and
// counts up until the name is free.
#pragma once

#include "interfaces/IsoItems.h"

#include <cstdint>

class CUniqueFileNameInDir : public CIsoName {
public:
    enum Exception { kNoFreeName = 1 };

    static constexpr int kLength = 12;

    // Looks at the ISO names of the folder's children; throws kNoFreeName when the 65535 names it
    // tries are taken.
    explicit CUniqueFileNameInDir(CIsoItem* folder);
    // The same, starting at a given number instead of the clock.
    CUniqueFileNameInDir(CIsoItem* folder, std::uint16_t start);

    const char* GetText() override { return m_szName; }
    int GetLength() override { return kLength; }
    int GetType() override { return kIsoNameIso; }

    // The name formed from a number.
    static void FormName(std::uint16_t number, char* name);

private:
    void Choose(CIsoItem* folder, std::uint16_t start);

    char m_szName[kLength + 1] = {};
};
