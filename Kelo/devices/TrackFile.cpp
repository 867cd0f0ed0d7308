#include "Kelo/devices/TrackFile.h"

#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

CTrackFile::CTrackFile(CDRDriver* driver, DWORD firstBlock, DWORD lastBlock, DWORD blockSize,
                       int retries, int zeroFill)
    : m_pDriver(driver), m_nFirst(firstBlock), m_nLast(lastBlock), m_nBlockSize(blockSize),
      m_nRetries(retries), m_nZeroFill(zeroFill) {
    if (driver == nullptr || firstBlock > lastBlock || blockSize == 0 ||
        blockSize > kTrackFileBuffer) {
        m_nError = -1;
        return;
    }
    // Positions are 32-bit: a range that does not fit (a damaged table of contents) is refused
    // rather than read with wrapped offsets.
    std::uint64_t size = (std::uint64_t(lastBlock) - firstBlock + 1) * blockSize;
    if (size > std::uint64_t(INT_MAX)) {
        m_nError = -1;
        return;
    }
    m_nSize = int(size);
    if (driver->SetBlockSize(int(blockSize), 14) != 0 || driver->SetMaxReadSpeed() != 0)
        m_nError = -1;
}

CTrackFile::~CTrackFile() = default;

PFile* CTrackFile::Clone() {
    return new CTrackFile(m_pDriver, m_nFirst, m_nLast, m_nBlockSize, 0, 0);
}

int CTrackFile::Write(const void*, unsigned, unsigned* written) {
    if (written != nullptr)
        *written = 0;
    return -1;
}

int CTrackFile::Read(void* buf, unsigned len, unsigned* read) {
    CKeloError* mark = CKeloError::GetLast();
    unsigned done = 0;
    if (read != nullptr)
        *read = 0;
    if (len == 0)
        return 0;
    if (m_pDriver == nullptr || m_nBlockSize == 0 || m_nBlockSize > kTrackFileBuffer ||
        buf == nullptr || m_nSize == 0)
        return -1;

    CBuffer* buffer = m_pDriver->AllocBuffer(kTrackFileBuffer);
    if (buffer == nullptr)
        return -1;
    BYTE* data = m_pDriver->LockBuffer(buffer);
    if (data == nullptr) {
        m_pDriver->DiscardBuffer(buffer);
        CKeloError::RollbackTo(mark);
        return -1;
    }

    BYTE* out = static_cast<BYTE*>(buf);
    std::uint64_t n = len;
    const std::uint64_t blockSize = m_nBlockSize;
    std::uint64_t block = std::uint64_t(m_nFirst) + std::uint64_t(m_nPosition) / blockSize;
    auto advance = [&](std::uint64_t bytes) {
        out += bytes;
        m_nPosition += int(bytes);
        done += unsigned(bytes);
        n -= bytes;
        if (read != nullptr)
            *read = done;
    };
    auto fail = [&](int code) {
        m_pDriver->DiscardBuffer(buffer);
        CKeloError::RollbackTo(mark);
        return code;
    };

    std::uint64_t offset = std::uint64_t(m_nPosition) % blockSize;
    if (block <= m_nLast && offset > 0) {
        int result =
            m_pDriver->ReadSectors(data, int(block), 1, int(blockSize), m_nRetries, m_nZeroFill);
        if (result != 0)
            return fail(result);
        std::uint64_t count = std::min(blockSize - offset, n);
        std::memcpy(out, data + offset, std::size_t(count));
        advance(count);
        ++block;
    }
    while (n >= blockSize && block <= m_nLast) {
        std::uint64_t k =
            std::min({kTrackFileBuffer / blockSize, m_nLast - block + 1, n / blockSize});
        int result = m_pDriver->ReadSectors(data, int(block), int(k), int(blockSize), m_nRetries,
                                            m_nZeroFill);
        if (result != 0)
            return fail(result);
        std::memcpy(out, data, std::size_t(k * blockSize));
        advance(k * blockSize);
        block += k;
    }
    if (n > 0 && block <= m_nLast) {
        int result =
            m_pDriver->ReadSectors(data, int(block), 1, int(blockSize), m_nRetries, m_nZeroFill);
        if (result != 0)
            return fail(result);
        std::memcpy(out, data, std::size_t(n));
        advance(n);
    }
    m_pDriver->DiscardBuffer(buffer);
    // What lies beyond the last block reads as zeros and is not counted.
    if (n > 0)
        std::memset(out, 0, std::size_t(n));
    CKeloError::RollbackTo(mark);
    return 0;
}

int CTrackFile::GetPosition(int* pos) {
    if (pos != nullptr)
        *pos = m_nPosition;
    return 0;
}

int CTrackFile::Seek(int origin, int offset) {
    std::int64_t position;
    switch (origin) {
    case kPFileNoMove:
        return 0;
    case kPFileBegin:
        position = offset;
        break;
    case kPFileEnd:
        if (offset < 0 || offset >= m_nSize)
            return -1;
        position = std::int64_t(m_nSize) - offset;
        break;
    case kPFileCurrent:
        position = std::int64_t(m_nPosition) + offset;
        break;
    default:
        return -1;
    }
    if (origin != kPFileEnd && (position < 0 || position >= m_nSize))
        return -1;
    m_nPosition = int(position);
    return 0;
}

char* CTrackFile::GetName(char* buf) {
    if (buf != nullptr)
        std::strcpy(buf, "Volume");
    return buf;
}

int CTrackFile::GetSize(int* size) {
    if (size != nullptr)
        *size = m_nSize;
    return 0;
}

void CTrackFile::SetReadOptions(int retries, int zeroFill) {
    m_nRetries = retries;
    m_nZeroFill = zeroFill;
}
