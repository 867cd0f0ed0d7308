// Class-library archives as a fuzz entry point. The first byte picks what the rest is read as:
//   0  objects, one after another, of whatever serializable class the archive names (the
//      collections of objects, strings and numbers, nested and referring back to each other);
//   1  a run of strings, times, time spans and counts, each preceded by a byte that picks it;
//   2  text lines.
// A damaged archive may only throw CArchiveException. What loads is stored again, and that
// store must load and store back to the same bytes: an archive the program writes must be one it
// reads. ArchiveFuzzerTest replays the corpus in tests/data/archives.
#include "platform/afx/Afx.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CMemFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "archive: %s\n", what);
    std::abort();
}

// A loading archive that frees every object it created when it goes, whether the load ended
// well or not (collections do not own their elements, and a failed load leaves them behind).
class COwningArchive : public CArchive {
public:
    explicit COwningArchive(CFile* file) : CArchive(file, CArchive::load, 64) {}
    ~COwningArchive() {
        for (LoadEntry& entry : m_loadArray)
            delete entry.object;
    }
};

// Loads objects until the archive ends; false when it is damaged.
bool LoadObjects(Bytes& bytes, std::vector<CObject*>& objects, COwningArchive*& archive,
                 CMemFile& file) {
    bytes.push_back(0); // a buffer even for no bytes; not part of the file
    file.Attach(bytes.data(), UINT(bytes.size() - 1));
    archive = new COwningArchive(&file);
    try {
        while (!archive->IsBufferEmpty() && objects.size() < 64)
            objects.push_back(archive->ReadObject(nullptr));
        return true;
    } catch (CArchiveException* e) {
        e->Delete();
        return false;
    }
}

Bytes StoreObjects(const std::vector<CObject*>& objects) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 64);
        for (CObject* object : objects)
            ar.WriteObject(object);
        ar.Close();
    }
    const BYTE* p = file.GetBufferPtr();
    return p ? Bytes(p, p + file.GetLength()) : Bytes();
}

void Objects(const Bytes& input) {
    std::vector<CObject*> objects;
    COwningArchive* archive = nullptr;
    CMemFile file;
    Bytes held = input;
    bool loaded = LoadObjects(held, objects, archive, file);
    Bytes stored;
    if (loaded)
        stored = StoreObjects(objects);
    delete archive;
    if (!loaded)
        return;

    std::vector<CObject*> again;
    CMemFile file2;
    if (!LoadObjects(stored, again, archive, file2))
        Fail("an archive the program stored does not load");
    Bytes storedAgain = StoreObjects(again);
    delete archive;
    stored.pop_back(); // the zero LoadObjects added
    if (storedAgain != stored)
        Fail("an archive stored from a load does not store back the same");
}

void Values(const Bytes& input) {
    Bytes held = input;
    held.push_back(0);
    CMemFile in(held.data(), UINT(input.size()));
    CArchive ar(&in, CArchive::load, 64);
    CMemFile out;
    CArchive store(&out, CArchive::store, 64);
    std::vector<CString> strings;
    try {
        for (int n = 0; n < 256 && !ar.IsBufferEmpty(); ++n) {
            BYTE pick;
            ar >> pick;
            switch (pick % 4) {
            case 0: {
                CString s = ar.ReadCString();
                strings.push_back(s);
                store << s;
                break;
            }
            case 1: {
                CTime time;
                ar >> time;
                time.GetYear();
                break;
            }
            case 2: {
                CTimeSpan span;
                ar >> span;
                break;
            }
            default:
                ar.ReadCount();
                break;
            }
        }
    } catch (CArchiveException* e) {
        e->Delete();
    }
    store.Close();
    // The strings read, stored and read again are the same strings.
    Bytes stored(out.GetBufferPtr(), out.GetBufferPtr() + out.GetLength());
    stored.push_back(0);
    CMemFile back(stored.data(), UINT(stored.size() - 1));
    CArchive reread(&back, CArchive::load, 64);
    for (const CString& s : strings)
        if (reread.ReadCString() != s)
            Fail("a string does not read back as it was stored");
}

void Lines(const Bytes& input) {
    Bytes held = input;
    held.push_back(0);
    CMemFile in(held.data(), UINT(input.size()));
    CArchive ar(&in, CArchive::load, 64);
    CString line;
    char small[9];
    try {
        for (int n = 0; n < 4096; ++n) {
            if (n % 2 ? !ar.ReadString(line) : ar.ReadString(small, sizeof(small)) == nullptr)
                break;
        }
    } catch (CArchiveException* e) {
        e->Delete();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    Bytes input(data + 1, data + size);
    switch (data[0] % 3) {
    case 0:
        Objects(input);
        break;
    case 1:
        Values(input);
        break;
    default:
        Lines(input);
        break;
    }
    return 0;
}
