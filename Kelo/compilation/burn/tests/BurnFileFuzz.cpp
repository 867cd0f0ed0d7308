// The burn part of a compilation file as a fuzz entry point: the burn settings (the last item of
// every compilation file) and the burn stamps, read through a loading archive. The first byte
// picks what the rest is read as:
//   0  the settings
//   1  the stamps
//   2  a stamp array as an object, with its class named in the archive
//   3  the stamps, then the settings
// A damaged file may only throw CArchiveException and leaves no stamp place empty. What loads is
// stored again and must be the bytes it was read from. BurnFileFuzzerTest replays the corpus in
// tests/data/burn-files.
#include "Kelo/compilation/burn/BurnSettings.h"
#include "Kelo/compilation/burn/BurnStampArray.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CMemFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "burn file: %s\n", what);
    std::abort();
}

void CheckStamps(const CBurnStampArray& stamps) {
    for (int i = 0; i < stamps.GetSize(); ++i)
        if (stamps.GetStamp(i) == nullptr)
            Fail("an empty stamp place");
}

// A loading archive that frees every object it created when it goes, whether the load ended
// well or not.
class COwningArchive : public CArchive {
public:
    explicit COwningArchive(CFile* file) : CArchive(file, CArchive::load) {}
    ~COwningArchive() {
        for (LoadEntry& entry : m_loadArray)
            delete entry.object;
    }
};

template <class Body> Bytes Store(Body body) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        body(ar);
        ar.Close();
    }
    return Bytes(file.GetBufferPtr(), file.GetBufferPtr() + file.GetLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const int what = data[0] % 4;
    Bytes bytes(data + 1, data + size);
    bytes.push_back(0); // a buffer even for no bytes; not part of the file
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size() - 1));
    CBurnSettings settings;
    CBurnStampArray stamps;
    COwningArchive ar(&file);
    CObject* object = nullptr;
    bool loaded = false;
    try {
        if (what == 1 || what == 3)
            stamps.Serialize(ar);
        if (what == 0 || what == 3)
            settings.Serialize(ar);
        if (what == 2)
            object = ar.ReadObject(RUNTIME_CLASS(CBurnStampArray));
        loaded = true;
    } catch (CArchiveException* e) {
        e->Delete();
    }
    CheckStamps(stamps);
    if (auto* array = dynamic_cast<CBurnStampArray*>(object))
        CheckStamps(*array);
    if (!loaded)
        return 0;
    const Bytes again = Store([&](CArchive& out) {
        if (what == 1 || what == 3)
            stamps.Serialize(out);
        if (what == 0 || what == 3)
            settings.Serialize(out);
        if (what == 2)
            out.WriteObject(object);
    });
    // The stamp count has 16 bits and the settings take every value, so whatever loads stores
    // back to the bytes it was read from (an object's class may be named in another form).
    if (what != 2 && (again.size() > bytes.size() - 1 ||
                      std::memcmp(again.data(), bytes.data(), again.size()) != 0))
        Fail("what loaded does not store back to the bytes it was read from");
    return 0;
}
