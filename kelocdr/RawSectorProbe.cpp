#include "codec/SectorCodec.h"
#include "formats/Bytes.h"
#include "kelocdr/DiscInfo.h"
#include "platform/win32/WinTypes.h"

#include <cstring>
#include <utility>

namespace {

constexpr int kRawBytes = int(kRawBlockBytes);
// The address in the sector header: minute, second and frame in BCD after the sync.
constexpr int kHeaderAddress = 12;

bool HeaderMatches(const BYTE* sector, int expectedLba) {
    const BYTE* address = sector + kHeaderAddress;
    if (!IsBcd(address[0]) || !IsBcd(address[1]) || !IsBcd(address[2]))
        return false;
    Msf msf{BYTE(FromBcd(address[0])), BYTE(FromBcd(address[1])), BYTE(FromBcd(address[2]))};
    return MsfToLba(msf) == expectedLba;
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
