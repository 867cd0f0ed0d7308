// The ISO file-system reader as a fuzz entry point. The bytes are a disc from sector 16 on
// (sectors before read as zeros, sectors past the input cannot be read); the session starts at
// 0. Every tree is walked as the multisession import walks it, every query of every item is
// asked, and the reader may answer only through its two exception enums: no other exception,
// no read outside a cached block, no endless walk. A walk that ends without an exception must
// have handed out as many children as GetChildCount counted and leave no pin behind but the
// walk's own. IsoReaderFuzzerTest replays the corpus in tests/data/fuzz (make-fuzz-corpus.py).
#include "interfaces/IsoFileSystem.h"
#include "isoreader/SectorCache.h"
#include "testing/NullDriver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "iso reader: %s\n", what);
    std::abort();
}

class Buffer : public CBuffer {
public:
    explicit Buffer(unsigned long size) : m_bytes(size) {}
    BYTE* Lock() override { return m_bytes.data(); }
    void Unlock() override {}
    CBufferSource* GetSource() override { return nullptr; }
    CBuffer* Merge(CBuffer*) override { return nullptr; }
    CBuffer* Split(unsigned long) override { return nullptr; }
    unsigned long GetSize() override { return m_bytes.size(); }
    int Reserved(int) override { return 0; }

private:
    std::vector<BYTE> m_bytes;
};

class InputDrive : public kelotest::NullDriver {
public:
    InputDrive(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    CBuffer* AllocBuffer(unsigned long size) override { return new Buffer(size); }
    int Read(CBuffer* buffer, int lba, int count) override {
        if (lba < 0 || count <= 0 || buffer->GetSize() < std::size_t(count) * 2048)
            Fail("a read the cache never asks for");
        const std::size_t first = std::size_t(lba) * 2048;
        const std::size_t bytes = std::size_t(count) * 2048;
        const std::size_t inputStart = 16 * 2048;
        if (first + bytes > inputStart + m_size)
            return -1036; // end of medium
        BYTE* out = buffer->Lock();
        for (std::size_t at = 0; at < bytes; ++at)
            out[at] = first + at < inputStart ? 0 : m_data[first + at - inputStart];
        return 0;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// Asks every query of an item; the answers only have to come.
void Query(CIsoItem* item) {
    CIsoName* name = item->GetName(kIsoNameIso);
    const int length = name->GetLength();
    const char* text = name->GetText();
    if (length < 0 || length > 255 || !text)
        Fail("a name outside its record");
    volatile char sink = 0;
    for (int n = 0; n < length; ++n)
        sink = char(sink ^ text[n]);
    (void)name->GetType();
    item->ReleaseName(kIsoNameIso);
    ISOTM date{};
    (void)item->GetDate(&date);
    (void)item->GetLocation();
    (void)item->GetDiscBlock();
    (void)item->GetFileType();
    (void)item->GetCreator();
    (void)item->GetFlags();
    if (CIsoFileItem* file = item->GetFileItem()) {
        (void)file->GetSize();
        (void)file->GetAssociatedSize();
    }
    delete item->Clone();
}

// The walk of one directory with its children entered in turn; answers the children walked.
void Walk(CIsoItem* dir, int depth) {
    if (depth > 4096)
        Fail("a tree deeper than any cache of 64 blocks can pin");
    const int count = dir->GetChildCount();
    int walked = 0;
    for (CIsoItem* child = dir->GetFirstChild(); child; child = dir->GetNextChild(child)) {
        ++walked;
        Query(child);
        if (!child->GetFileItem())
            Walk(child, depth + 1);
    }
    if (walked != count)
        Fail("the walk and the count disagree");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputDrive drive(data, size);
    CFileSystem* fs = nullptr;
    try {
        fs = OpenFileSystem(&drive, 0);
    } catch (ISO9660FS::Exception e) {
        if (e < ISO9660FS::kNoMemory || e > ISO9660FS::kCacheFailed)
            Fail("an open failure outside the enum");
        return 0;
    }
    if (!fs)
        Fail("no file system without an exception");
    for (int t = 0; t < fs->GetTreeCount(); ++t) {
        CIsoItem* root = fs->GetTree(t)->GetRoot();
        if (!root)
            continue;
        try {
            Query(root);
            Walk(root, 0);
            // Every walk has ended; only the roots' cursors may still hold a pin.
            if (fs->GetCache()->PinnedBlocks() > unsigned(t + 1))
                Fail("pins left behind by a finished walk");
        } catch (CFileSystem::Exception e) {
            if (e < CFileSystem::kReadFailed || e > CFileSystem::kDirectoryLoop)
                Fail("an item failure outside the enum");
        }
    }
    CloseFileSystem(fs);
    return 0;
}
