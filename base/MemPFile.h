// A PFile over a block of memory that the object owns. Every failure is -1; nothing is
// recorded in the error list. Writing is not supported: the data is set as a whole.
#pragma once

#include "base/PFile.h"

class MemPFile : public virtual PFile {
public:
    MemPFile();
    // Copies len bytes; error -1 when the copy cannot be allocated. Nothing is copied for null
    // data or len 0.
    MemPFile(const void* data, unsigned len);
    ~MemPFile() override;
    MemPFile(const MemPFile&) = delete;
    MemPFile& operator=(const MemPFile&) = delete;

    PFile* Clone() override;
    int Write(const void* buf, unsigned len, unsigned* written) override;
    // Fills buf with len bytes, zeros past the end; the position advances by len.
    int Read(void* buf, unsigned len, unsigned* read) override;
    int GetError() override { return m_nError; }
    int GetPosition(int* pos) override;
    int Seek(int origin, int offset) override;
    int Close() override { return 0; }
    char* GetName(char* buf) override;
    int GetSize(int* size) override;
    int SetEndOfFile() override { return -1; }
    int Delete() override { return 0; }
    // Replaces the contents with len bytes, keeping the position.
    virtual int SetData(const void* data, unsigned len); // slot 12

private:
    int m_nError = 0;
    unsigned char* m_pData = nullptr;
    unsigned m_nSize = 0;
    int m_nPosition = 0;
    unsigned m_nAllocated = 0; // bytes in m_pData
};
