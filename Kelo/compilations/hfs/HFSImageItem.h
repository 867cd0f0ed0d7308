// The one track of an HFS compilation: a 2048-byte head holding an Apple partition map (the
// map, the HFS volume from block 4, a three-block filler) followed by the partition's blocks,
// read straight from the SCSI hard disk. A Macintosh reads the written CD as a partitioned disk.
#pragma once

#include "interfaces/ImageTrack.h"
#include "interfaces/TrackRecords.h"

#include <cstdint>
#include <memory>

class CHardDiskSCSI;

class CHFSImageItem : public CImageTrack {
public:
    enum EX_HFS_IMAGE_ITEM {
        kExNoMemory = 0,
        kExBadArgument = 1,
        kExDiskFailed = 2,
    };
    static constexpr unsigned kHeadBytes = 2048;

    // Opens the disk (LUN 0) and builds the head; records a CHFSImageItemError and throws
    // EX_HFS_IMAGE_ITEM when the partition cannot be prepared.
    CHFSImageItem(CImageCompilationBase* compilation, int adapter, int target, unsigned startBlock,
                  unsigned blockCount);
    ~CHFSImageItem() override;

    const char* GetName() override { return "HFS"; }
    int Open() override;
    int Read(void* buffer, unsigned bytes, unsigned* got) override;
    int Close() override { return 0; }
    int GetTrackInfo(TRACKINFO* info) override;
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override { return nullptr; }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 0; }
    int QueryFlagA() override { return 0; }
    int QueryCode() override { return -1; }
    int SetRelocationStart(int) override { return 1; }
    int GetRelocationStart(int*) override { return 0; }
    int QueryFlagB() override { return 1; }
    int QueryFlagC() override { return 0; }
    CImageCompilationBase* GetCompilation() override { return m_compilation; }
    int NeedsRelocation(int) override { return 0; }
    int Relocate(int) override { return 1; }
    int Seek(int position) override;
    int CheckSource(int* reason) override;
    int IsMode1Data() override { return 1; }
    int IsMode2Data() override { return 0; }
    // 24, 25
    virtual int QueryReserved24() { return 0; }
    virtual void SetWriteMode(int mode) { m_info.writeMode = mode; }

    const unsigned char* Head() const { return m_head.get(); }
    std::uint64_t SizeInBlocks() const;

private:
    bool ReadDisk(unsigned char* out, std::uint64_t lba, unsigned count);

    CImageCompilationBase* m_compilation;
    std::unique_ptr<CHardDiskSCSI> m_disk;
    std::unique_ptr<unsigned char[]> m_head;
    int m_adapter;
    int m_target;
    unsigned m_diskBlock = 512;
    unsigned m_startBlock;
    unsigned m_blockCount;
    std::uint64_t m_position = 0;
    TRACKINFO m_info;
};
