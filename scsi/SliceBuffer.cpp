#include "scsi/SliceBuffer.h"

#include "scsi/RingBufferSource.h"

#include <new>

CSliceBuffer::CSliceBuffer(BYTE* address, unsigned long size, CRingBufferSource* source)
    : m_nSize(size), m_pAddress(address), m_pSource(source) {}

CSliceBuffer::~CSliceBuffer() {
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
    if (m_pSource) {
        if (m_pSource->m_pOldest == this)
            m_pSource->m_pOldest = m_pNext;
        if (m_pSource->m_pNewest == this)
            m_pSource->m_pNewest = m_pPrev;
    }
}

BYTE* CSliceBuffer::Lock() {
    ++m_nLock;
    return m_pAddress;
}

void CSliceBuffer::Unlock() {
    --m_nLock;
}

CBufferSource* CSliceBuffer::GetSource() {
    return m_pSource;
}

CBuffer* CSliceBuffer::Merge(CBuffer* other) {
    auto* slice = dynamic_cast<CSliceBuffer*>(other);
    if (!slice || slice == this)
        return nullptr;
    if (m_pAddress + m_nSize == slice->m_pAddress) {
        m_nSize += slice->m_nSize;
    } else if (slice->m_pAddress + slice->m_nSize == m_pAddress) {
        m_pAddress = slice->m_pAddress;
        m_nSize += slice->m_nSize;
    } else {
        return nullptr;
    }
    delete slice;
    return this;
}

CBuffer* CSliceBuffer::Split(unsigned long n) {
    if (m_nSize == 0 || m_nSize < n)
        return nullptr;
    auto* tail = new (std::nothrow) CSliceBuffer(m_pAddress + (m_nSize - n), n, m_pSource);
    if (!tail)
        return nullptr;
    tail->m_pPrev = this;
    tail->m_pNext = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = tail;
    m_pNext = tail;
    if (m_pSource && m_pSource->m_pNewest == this)
        m_pSource->m_pNewest = tail;
    m_nSize -= n;
    return tail;
}

CBuffer* GetBuffer(void* address, unsigned long size) {
    return new (std::nothrow) CSliceBuffer(static_cast<BYTE*>(address), size, nullptr);
}
