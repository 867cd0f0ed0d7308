// A read-only file over the blocks first to last of a SCSI hard disk (LUN 0), read through
// CHardDiskSCSI in pieces of at most 16 KB. Positions count bytes from the first block. The blocks
// are the disk's own unless unitBytes names another size: an Apple partition map counts 512-byte
// blocks on a disk of any block size, so a partition may start inside a block of the disk.
#pragma once

#include "base/PFile.h"

#include <cstdint>
#include <memory>

class CHardDiskSCSI;

class CSCSIHardDiskPFile : public PFile {
public:
    CSCSIHardDiskPFile(int adapter, int target, unsigned firstBlock, unsigned lastBlock,
                       unsigned unitBytes = 0);
    ~CSCSIHardDiskPFile() override;

    PFile* Clone() override;
    int Write(const void* buf, unsigned len, unsigned* written) override;
    int Read(void* buf, unsigned len, unsigned* read) override;
    int GetError() override { return m_error; }
    int GetPosition(int* pos) override;
    int Seek(int origin, int offset) override;
    int Close() override { return 0; }
    char* GetName(char* buf) override;
    int GetSize(int* size) override;
    int SetEndOfFile() override { return -1; }
    int Delete() override { return -1; }

private:
    // The size in bytes; -1 when it does not fit a file position.
    long long Size() const;
    void Fail(int code, int line);

    unsigned m_first;
    unsigned m_last;
    unsigned m_unit;
    unsigned m_blockSize = 0;
    // The range on the disk in bytes, once the disk's block size is known.
    std::uint64_t m_startByte = 0;
    std::uint64_t m_bytes = 0;
    int m_position = 0;
    int m_adapter;
    int m_target;
    std::unique_ptr<CHardDiskSCSI> m_disk;
    int m_error = 0;
};
