// A file of a given size whose contents are zeros. It holds no data: reads fill the buffer with
// zeros and writes are discarded.
#pragma once

#include "base/PFile.h"

class CNullFile : public virtual PFile {
public:
    explicit CNullFile(unsigned size) : m_size(size) {}

    PFile* Clone() override;
    int Write(const void* buf, unsigned len, unsigned* written) override;
    // Zeros; neither the position nor the size is consulted or changed.
    int Read(void* buf, unsigned len, unsigned* read) override;
    int GetError() override { return 0; }
    int GetPosition(int* pos) override;
    int Seek(int origin, int offset) override;
    int Close() override { return 0; }
    char* GetName(char* buf) override;
    int GetSize(int* size) override;
    // The size becomes the position.
    int SetEndOfFile() override;
    int Delete() override { return 0; }

private:
    unsigned m_size;
    int m_position = 0;
};
