// The fuzz entry point of the Video-CD compilation file: whatever a file holds, opening it gives
// a new, empty compilation and reads nothing; saving gives an empty file again.
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CMemFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CVCDDoc doc;
    {
        CArchive ar(&file, CArchive::load);
        doc.Serialize(ar);
    }
    if (file.GetPosition() != 0 || doc.GetMPEGPart()->GetTrackCount() != 0)
        std::abort();
    CMemFile saved;
    {
        CArchive ar(&saved, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    if (saved.GetLength() != 0)
        std::abort();
    return 0;
}
