/*
 * Keeps a private copy of the bytes and serves reads from a position that may lie past their end.
 * Reads and seeks do their sums in 64 bits and store a position from 0 to INT_MAX. The block only
 * grows: SetData reuses it for shorter contents, so the size and the allocated bytes can differ.
 */
#include "base/MemPFile.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

MemPFile::MemPFile() = default;

MemPFile::MemPFile(const void* data, unsigned len) {
    if (!data || len == 0)
        return;
    m_pData = static_cast<unsigned char*>(malloc(len));
    if (!m_pData) {
        m_nError = -1;
        return;
    }
    memcpy(m_pData, data, len);
    m_nSize = m_nAllocated = len;
}

MemPFile::~MemPFile() {
    free(m_pData);
}

PFile* MemPFile::Clone() {
    // The copy starts at position 0, whatever this one's position. An empty object gives an empty
    // copy; null means that memory ran out.
    auto* copy = new (std::nothrow) MemPFile(m_pData, m_nSize);
    if (copy && m_pData && copy->m_nError != 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

int MemPFile::Write(const void* /*buf*/, unsigned /*len*/, unsigned* written) {
    if (written)
        *written = 0;
    return -1;
}

int MemPFile::Read(void* buf, unsigned len, unsigned* read) {
    if (!m_pData || !buf || !read)
        return -1;
    memset(buf, 0, len);
    unsigned n = 0;
    // With 10 bytes and position 8, a read of 4 copies 2, leaves 2 zeros, reports 2 and moves to
    // 12. The next read still returns 0, with a count of 0.
    if (m_nPosition >= 0 && static_cast<unsigned>(m_nPosition) < m_nSize)
        n = m_nSize - static_cast<unsigned>(m_nPosition);
    if (n > len)
        n = len;
    if (n > 0)
        memcpy(buf, m_pData + m_nPosition, n);
    // The position moves by the requested length, past the end too; it stops at the largest
    // position an int holds instead of wrapping round to a negative one.
    std::int64_t position = static_cast<std::int64_t>(m_nPosition) + len;
    m_nPosition = position > INT_MAX ? INT_MAX : static_cast<int>(position);
    *read = n;
    return 0;
}

int MemPFile::GetPosition(int* pos) {
    if (!pos)
        return -1;
    *pos = m_nPosition;
    return 0;
}

int MemPFile::Seek(int origin, int offset) {
    const std::int64_t size = m_nSize;
    const std::int64_t position = m_nPosition;
    std::int64_t target;
    switch (origin) {
    case kPFileNoMove:
        return 0;
    case kPFileBegin:
        // The end itself is refused here, so an empty object refuses even offset 0; kPFileEnd with
        // offset 0 does reach it.
        if (offset < 0 || offset >= size)
            return -1;
        target = offset;
        break;
    case kPFileEnd:
        if (offset > 0 || -static_cast<std::int64_t>(offset) > size)
            return -1;
        target = size + offset;
        break;
    case kPFileCurrent:
        if (offset < 0 && -static_cast<std::int64_t>(offset) > position)
            return -1;
        // Only forward moves are held below the size: of 10 bytes, position 4 may move by 5 but
        // not by 6. A position already past the end can still move back.
        if (offset > 0 && position + offset >= size)
            return -1;
        target = position + offset;
        break;
    default:
        return -1;
    }
    if (target > INT_MAX)
        return -1;
    m_nPosition = static_cast<int>(target);
    return 0;
}

char* MemPFile::GetName(char* buf) {
    if (!buf)
        return nullptr;
    strcpy(buf, "MemPFile");
    return buf;
}

int MemPFile::GetSize(int* size) {
    if (!size)
        return -1;
    *size = m_nSize > INT_MAX ? INT_MAX : static_cast<int>(m_nSize);
    return 0;
}

int MemPFile::SetData(const void* data, unsigned len) {
    if (!data || len == 0)
        return m_nError;
    if (!m_pData || len > m_nAllocated) {
        // The result goes to a local first: when realloc fails, the old block stays valid and the
        // contents are unchanged.
        auto* grown = static_cast<unsigned char*>(realloc(m_pData, len));
        if (!grown) {
            m_nError = -1;
            return -1;
        }
        m_pData = grown;
        m_nAllocated = len;
    }
    // memmove, as data may point into this object's own block.
    memmove(m_pData, data, len);
    m_nSize = len;
    return m_nError;
}
