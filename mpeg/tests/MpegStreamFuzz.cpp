// The fuzz entry point of the MPEG pack reader. The first input byte picks the size of the reads
// the stream double hands out (1 to 256 bytes, so that packets straddle reads at every seam); the
// rest is the stream, read with the Video-CD pack limit. Every pack the reader gives must be a
// piece of the input at its offset, start with a pack start, keep to the limit and follow the one
// before with only zero stuffing between them; a walk ends at the end or at a fault, and the walk
// must not take more packs than the input could hold; a walk to the end has taken every byte.
#include "mpeg/MpegPackReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const unsigned step = 1u + data[0];
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    std::size_t position = 0;
    CMpegPackReader reader(
        [&](void* buf, unsigned len, unsigned* got) {
            const std::size_t n = std::min<std::size_t>({len, step, length - position});
            std::memcpy(buf, stream + position, n);
            position += n;
            *got = static_cast<unsigned>(n);
            return 0;
        },
        kVcdPackBytes);
    long long nextOffset = 0;
    int result = 0;
    MpegPack pack;
    int packs = 0;
    while ((result = reader.Next(pack)) == 1) {
        ++packs;
        Require(packs <= static_cast<int>(length / kMpegPackHeaderBytes));
        Require(pack.bytes.size() >= kMpegPackHeaderBytes && pack.bytes.size() <= kVcdPackBytes);
        Require(pack.offset >= nextOffset);
        for (long long i = nextOffset; i < pack.offset; ++i)
            Require(stream[i] == 0); // only stuffing lies between packs
        Require(static_cast<std::size_t>(pack.offset) + pack.bytes.size() <= length);
        Require(std::memcmp(pack.bytes.data(), stream + pack.offset, pack.bytes.size()) == 0);
        Require(pack.bytes[3] == kMpegPackStart);
        nextOffset = pack.offset + static_cast<long long>(pack.bytes.size());
    }
    Require(reader.PackCount() == packs);
    if (result == -1) {
        Require(reader.Fault() != MpegFault::kNone && reader.Fault() != MpegFault::kReadFailed);
        Require(reader.FaultOffset() >= 0 &&
                reader.FaultOffset() <= static_cast<long long>(length));
    } else {
        Require(result == 0 && reader.Fault() == MpegFault::kNone && packs > 0);
        // At the end every byte was taken: the zeros behind the last pack count.
        Require(reader.Position() == static_cast<long long>(length));
    }
    // The answer stays.
    Require(reader.Next(pack) == result);
    return 0;
}
