// Raw, read-only access to a Linux block device: a partition, a whole disk or a loop device, or
// a regular file that stands for one. Reads go through O_DIRECT when the buffer, the offset and
// the length are aligned to the device's logical sector size (and the file system allows it);
// every other read goes through the page cache.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CBlockDevice {
public:
    CBlockDevice() = default;
    ~CBlockDevice();
    CBlockDevice(const CBlockDevice&) = delete;
    CBlockDevice& operator=(const CBlockDevice&) = delete;

    // Opens path read-only. With lock a block device is opened for this process alone (the
    // kernel refuses that while the device is mounted or held elsewhere): when it cannot be had,
    // the device is opened shared and *lockError holds why. False, with the Win32 code of the
    // failure in *error (5 when the user may not read the device), when it cannot be opened.
    bool Open(const std::string& path, bool lock, DWORD* error, DWORD* lockError);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Whether this process holds the device alone.
    bool Locked() const { return m_locked; }
    // Whether the path is a block device (and not a file standing for one).
    bool IsBlockDevice() const { return m_block; }

    // The logical sector size (512 for a regular file) and the size in bytes.
    unsigned SectorSize() const { return m_sectorSize; }
    std::uint64_t Size() const { return m_size; }

    // Reads up to length bytes at offset; the bytes read (fewer at the end of the device), or
    // -1 with the Win32 code in *error.
    long long ReadAt(std::uint64_t offset, void* buffer, std::size_t length, DWORD* error);

private:
    int m_fd = -1;
    int m_directFd = -1;
    bool m_locked = false;
    bool m_block = false;
    unsigned m_sectorSize = 512;
    std::uint64_t m_size = 0;
};
