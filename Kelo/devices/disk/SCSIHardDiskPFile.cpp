#include "Kelo/devices/disk/SCSIHardDiskPFile.h"

#include "Kelo/devices/disk/HardDiskSCSI.h"
#include "Kelo/devices/disk/HfsErrors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr unsigned kBounceBytes = 16384;

} // namespace

CSCSIHardDiskPFile::CSCSIHardDiskPFile(int adapter, int target, unsigned firstBlock,
                                       unsigned lastBlock, unsigned unitBytes)
    : m_first(firstBlock), m_last(lastBlock), m_unit(unitBytes), m_adapter(adapter),
      m_target(target) {
    if (lastBlock < firstBlock) {
        Fail(CHardDiskPFileError::kInternal, __LINE__);
        return;
    }
    try {
        m_disk = std::make_unique<CHardDiskSCSI>(adapter, target, 0);
    } catch (CHardDiskSCSI::HDEX_EXCEPTION) {
        Fail(CHardDiskPFileError::kRead, __LINE__);
        return;
    } catch (const std::bad_alloc&) {
        Fail(CHardDiskPFileError::kNoMemory, __LINE__);
        return;
    }
    m_blockSize = m_disk->BlockSize();
    const unsigned unit = m_unit != 0 ? m_unit : m_blockSize;
    // Blocks of another size must divide the disk's: a disk is read in its own blocks.
    if (m_blockSize == 0 || m_blockSize > kBounceBytes || unit == 0 || m_blockSize % unit != 0) {
        m_disk.reset();
        Fail(CHardDiskPFileError::kRead, __LINE__);
        return;
    }
    m_startByte = std::uint64_t{m_first} * unit;
    m_bytes = (std::uint64_t{m_last} - m_first + 1) * unit;
}

CSCSIHardDiskPFile::~CSCSIHardDiskPFile() = default;

void CSCSIHardDiskPFile::Fail(int code, int line) {
    m_error = -1;
    new CHardDiskPFileError(__FILE__, line, code,
                            "Adapter " + std::to_string(m_adapter) + ", target " +
                                std::to_string(m_target) + ", blocks " + std::to_string(m_first) +
                                " to " + std::to_string(m_last));
}

long long CSCSIHardDiskPFile::Size() const {
    return m_bytes > INT_MAX ? -1 : static_cast<long long>(m_bytes);
}

PFile* CSCSIHardDiskPFile::Clone() {
    return new (std::nothrow) CSCSIHardDiskPFile(m_adapter, m_target, m_first, m_last, m_unit);
}

int CSCSIHardDiskPFile::Write(const void*, unsigned, unsigned* written) {
    if (written)
        *written = 0;
    Fail(CHardDiskPFileError::kInternal, __LINE__);
    return -1;
}

int CSCSIHardDiskPFile::Read(void* buf, unsigned len, unsigned* read) {
    if (!buf || !read) {
        Fail(CHardDiskPFileError::kInternal, __LINE__);
        return -1;
    }
    *read = 0;
    if (!m_disk) {
        Fail(CHardDiskPFileError::kRead, __LINE__);
        return -1;
    }
    std::unique_ptr<unsigned char[]> bounce(new (std::nothrow) unsigned char[kBounceBytes]);
    if (!bounce) {
        Fail(CHardDiskPFileError::kNoMemory, __LINE__);
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buf);
    unsigned remaining = len;
    while (remaining > 0) {
        const std::uint64_t offset = static_cast<unsigned>(m_position);
        if (offset >= m_bytes)
            break;
        const std::uint64_t at = m_startByte + offset;
        const std::uint64_t block = at / m_blockSize;
        const unsigned inBlock = static_cast<unsigned>(at % m_blockSize);
        const std::uint64_t left = m_bytes - offset;
        // A position inside a block reads that block alone; then whole pieces follow.
        const std::uint64_t count =
            inBlock != 0 ? 1
                         : std::min<std::uint64_t>({kBounceBytes / m_blockSize,
                                                    (left + m_blockSize - 1) / m_blockSize,
                                                    std::max(1u, remaining / m_blockSize)});
        if (block > 0xFFFFFFFFu ||
            !m_disk->Read(bounce.get(), static_cast<unsigned>(block), static_cast<int>(count))) {
            Fail(CHardDiskPFileError::kRead, __LINE__);
            return -1;
        }
        const unsigned take = static_cast<unsigned>(std::min<std::uint64_t>(
            {count * m_blockSize - inBlock, std::uint64_t{remaining}, left}));
        std::memcpy(out, bounce.get() + inBlock, take);
        out += take;
        remaining -= take;
        *read += take;
        m_position += static_cast<int>(take);
    }
    // What lies behind the last block reads as zeros, which the count leaves out.
    std::memset(out, 0, remaining);
    return 0;
}

int CSCSIHardDiskPFile::GetPosition(int* pos) {
    if (!pos) {
        Fail(CHardDiskPFileError::kInternal, __LINE__);
        return -1;
    }
    *pos = m_position;
    return 0;
}

int CSCSIHardDiskPFile::Seek(int origin, int offset) {
    const long long size = Size();
    if (size < 0) {
        Fail(CHardDiskPFileError::kInternal, __LINE__);
        return -1;
    }
    long long target = 0;
    switch (origin) {
    case kPFileNoMove:
        return 0;
    case kPFileBegin:
        target = offset;
        break;
    case kPFileEnd:
        target = size - offset;
        break;
    case kPFileCurrent:
        target = static_cast<long long>(m_position) + offset;
        break;
    default:
        Fail(CHardDiskPFileError::kInternal, __LINE__);
        return -1;
    }
    // From either end the offset must lie inside the file; from the position, the result.
    const bool inside =
        origin == kPFileCurrent ? target >= 0 && target < size : offset >= 0 && offset < size;
    if (!inside) {
        Fail(CHardDiskPFileError::kSeek, __LINE__);
        return -1;
    }
    m_position = static_cast<int>(target);
    return 0;
}

char* CSCSIHardDiskPFile::GetName(char* buf) {
    if (buf)
        std::strcpy(buf, "SCSI HardDisk");
    return buf;
}

int CSCSIHardDiskPFile::GetSize(int* size) {
    const long long bytes = Size();
    if (!size || bytes < 0) {
        Fail(CHardDiskPFileError::kInternal, __LINE__);
        return -1;
    }
    *size = static_cast<int>(bytes);
    return 0;
}
