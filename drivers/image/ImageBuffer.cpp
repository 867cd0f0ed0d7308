#include "drivers/image/ImageBuffer.h"

#include <new>

CImageBuffer::~CImageBuffer() {
    delete[] m_pData;
}

CImageBuffer* CImageBuffer::Create(unsigned long bytes) {
    if (bytes == 0)
        return nullptr;
    BYTE* data = new (std::nothrow) BYTE[bytes];
    if (!data)
        return nullptr;
    CImageBuffer* buffer = new (std::nothrow) CImageBuffer(data, bytes);
    if (!buffer)
        delete[] data;
    return buffer;
}
