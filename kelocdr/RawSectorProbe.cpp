#include "codec/SectorCodec.h"
#include "kelocdr/DiscInfo.h"
#include "platform/win32/WinTypes.h"

#include <cstring>
#include <utility>

namespace {

constexpr int kRawBytes = 2352;

int Bcd(BYTE value, bool* valid) {
    if ((value >> 4) > 9 || (value & 0x0F) > 9)
        *valid = false;
    return (value >> 4) * 10 + (value & 0x0F);
}

bool HeaderMatches(const BYTE* sector, int expectedLba) {
    bool valid = true;
    int address = Bcd(sector[12], &valid) * 4500 + Bcd(sector[13], &valid) * 75 +
                  Bcd(sector[14], &valid) - 150;
    return valid && address == expectedLba;
}

void SwapBytePairs(BYTE* data) {
    for (int i = 0; i + 1 < kRawBytes; i += 2)
        std::swap(data[i], data[i + 1]);
}

void SwapWordHalves(BYTE* data) {
    for (int i = 0; i + 3 < kRawBytes; i += 4) {
        std::swap(data[i], data[i + 2]);
        std::swap(data[i + 1], data[i + 3]);
    }
}

} // namespace

int ProbeRawSector(unsigned char* sector, int expectedLba) {
    if (!sector)
        return 0;
    BYTE work[kRawBytes];
    for (int scrambled = 0; scrambled < 2; ++scrambled) {
        memcpy(work, sector, kRawBytes);
        if (scrambled)
            ScrambleSector(work);
        for (int order = 0; order < 3; ++order) {
            if (order == 1)
                SwapBytePairs(work);
            else if (order == 2)
                SwapWordHalves(work);
            if (HeaderMatches(work, expectedLba)) {
                memcpy(sector, work, kRawBytes);
                return 1;
            }
        }
    }
    return 0;
}
