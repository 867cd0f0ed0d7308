// A read-only file that shows a source file with some byte ranges replaced by data held in
// memory. The source is not owned.
#pragma once

#include "base/ItemArray.h"
#include "base/PFile.h"

class CPatch : public virtual PFile {
public:
    enum EX_PATCH { kNoMemory = 1 };

    explicit CPatch(PFile* source) : m_source(source) {}
    ~CPatch() override;
    CPatch(const CPatch&) = delete;
    CPatch& operator=(const CPatch&) = delete;

    // Copies length bytes to show at offset of the source; a later patch wins where patches
    // overlap. 1 added, 0 when there is no memory.
    int AddPatch(int offset, const void* data, int length);
    int GetPatchCount() const { return m_patches.GetSize(); }

    // A patch over a clone of the source with copies of all patches; null on any failure.
    PFile* Clone() override;
    // Read-only: nothing is written, -1.
    int Write(const void* buf, unsigned len, unsigned* written) override;
    int Read(void* buf, unsigned len, unsigned* read) override;
    int GetError() override { return m_source->GetError(); }
    int GetPosition(int* pos) override { return m_source->GetPosition(pos); }
    int Seek(int origin, int offset) override { return m_source->Seek(origin, offset); }
    int Close() override { return m_source->Close(); }
    char* GetName(char* buf) override { return m_source->GetName(buf); }
    int GetSize(int* size) override { return m_source->GetSize(size); }
    int SetEndOfFile() override { return m_source->SetEndOfFile(); }
    int Delete() override { return -1; }

private:
    struct PatchRec {
        unsigned char* data; // owned copy
        int length;
        int offset;
    };

    void Append(int offset, const void* data, int length); // throws EX_PATCH

    PFile* m_source;
    PFile* m_ownedSource = nullptr; // the clone a cloned patch reads through
    CItemArray<PatchRec> m_patches;
};
