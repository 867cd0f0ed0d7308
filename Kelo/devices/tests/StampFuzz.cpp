// Fuzz entry point of the stored fingerprint: any bytes must give a stamp that lies inside them
// and writes back to the same bytes' meaning, or EX_CDSTAMP. Built with -fsanitize=fuzzer it
// runs under libFuzzer; the tests replay tests/data/stamps.
#include "Kelo/devices/CDStamp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const BYTE* p = data;
        CCDStamp stamp(p, size);
        if (p < data || std::size_t(p - data) != stamp.GetSize() || stamp.GetSize() > size)
            __builtin_trap();
        std::vector<BYTE> written(stamp.GetSize());
        BYTE* out = written.data();
        if (!stamp.Write(out))
            __builtin_trap();
        const BYTE* in = written.data();
        CCDStamp again(in, written.size());
        if (!again.IsEqual(stamp))
            __builtin_trap();
    } catch (EX_CDSTAMP) {
    }
    return 0;
}
