// Loading and saving a mixed-mode compilation file in memory, as the document does through its
// archive; shared by the file tests and the fuzz entry point.
#pragma once

#include "Kelo/compilations/mixed/MixModeDoc.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CMemFile.h"

#include <vector>

namespace mixdoc {

using Bytes = std::vector<unsigned char>;

template <class Doc> Bytes SaveDoc(Doc& doc) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    const BYTE* data = file.GetBufferPtr();
    return Bytes(data, data + file.GetLength());
}

// false when the archive refused the bytes.
inline bool LoadDoc(CMixModeDoc& doc, const unsigned char* data, std::size_t size) {
    Bytes copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    try {
        doc.Serialize(ar);
        return true;
    } catch (CException* e) {
        e->Delete();
        ar.Abort();
        return false;
    }
}

} // namespace mixdoc
