// The shell extension's own drive access: the table of contents it hands to the volume list is
// bounded by what the drive returned and the buffer holds, reads are retried, and ASPI and
// pass-through outcomes become the result codes the page reports. The ASPI manager is a scripted
// double here so that a drive can answer what no well-formed disc would.
#include "Kelo/devices/MountDriver.h"
#include "platform/win32/Errors.h"
#include "shellext/ShxAspi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kDrive = 3; // D:

// The mount driver as far as the drive access asks it: the drive at adapter 0, target 1, and a
// pass-through request that fails with a chosen system error.
class CStubMountDriver : public CMountDriver {
public:
    int FindDrive(int host, int target, int lun) override {
        return (host == 0 && target == 1 && lun == 0) ? kDrive : kNoDrive;
    }
    BOOL PassRequestBlock(int, DWORD) override {
        ++passThroughs;
        SetLastError(passThroughError);
        return FALSE;
    }
    DWORD passThroughError = 0;
    int passThroughs = 0;
};

// The scripted manager: one adapter; each execute request goes to the handler of the test.
std::function<void(SRB_ExecSCSICmd&)> g_handler;
int g_reads = 0;

DWORD SupportInfo() {
    return (DWORD(SS_COMP) << 8) | 1;
}

DWORD Send(void* request) {
    auto& srb = *static_cast<SRB_ExecSCSICmd*>(request);
    if (srb.SRB_Cmd != SC_EXEC_SCSI_CMD) {
        srb.SRB_Status = SS_ERR;
        return SS_ERR;
    }
    srb.SRB_Status = SS_COMP;
    if (srb.CDBByte[0] == 0x28)
        ++g_reads;
    if (srb.CDBByte[0] != 0x12 && g_handler)
        g_handler(srb);
    return srb.SRB_Status;
}

void CheckCondition(SRB_ExecSCSICmd& srb, BYTE key, BYTE asc) {
    srb.SRB_Status = SS_ERR;
    srb.SRB_TargStat = STATUS_CHKCOND;
    srb.SenseArea[0] = 0x70;
    srb.SenseArea[2] = key;
    srb.SenseArea[12] = asc;
}

class ShxDriveAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_handler = nullptr;
        g_reads = 0;
        ShxSetAspiEntriesForTesting(&SupportInfo, &Send);
        ASSERT_EQ(MapASPIDrives(&m_mount), 1);
        ASSERT_TRUE(HasASPIAddress(kDrive));
    }
    void TearDown() override {
        g_handler = nullptr;
        ShxSetAspiEntriesForTesting(nullptr, nullptr);
    }
    CStubMountDriver m_mount;
};

// A TOC answer: the data length field, first and last track, then descriptors 1, 2, ...
std::function<void(SRB_ExecSCSICmd&)> TocAnswer(int lengthField, BYTE first, BYTE last) {
    return [=](SRB_ExecSCSICmd& srb) {
        BYTE* b = srb.SRB_BufPointer;
        std::memset(b, 0, srb.SRB_BufLen);
        b[0] = BYTE(lengthField >> 8);
        b[1] = BYTE(lengthField);
        b[2] = first;
        b[3] = last;
        for (DWORD at = 4, track = first; at + 8 <= srb.SRB_BufLen; at += 8, ++track) {
            b[at + 1] = 0x14;
            b[at + 2] = BYTE(track);
            b[at + 7] = BYTE(track * 10);
        }
    };
}

TEST_F(ShxDriveAccessTest, TheLastTrackNeverClaimsMoreDescriptorsThanWereReturned) {
    struct Case {
        const char* what;
        int lengthField;
        BYTE first, last;
        BYTE expectFirst, expectLast;
    };
    const Case cases[] = {
        {"three descriptors returned, 99 claimed", 2 + 3 * 8, 1, 99, 1, 3},
        {"99 tracks and the lead-out: the lead-out does not fit, 99 stays", 2 + 100 * 8, 1, 99, 1,
         99},
        {"a length beyond the buffer", 0xFFFF, 1, 99, 1, 99},
        {"the header alone", 2, 1, 5, 0, 0},
        {"a last track before the first", 2 + 3 * 8, 7, 2, 0, 0},
        {"a whole disc as it is", 2 + 4 * 8, 1, 3, 1, 3},
    };
    for (const Case& c : cases) {
        g_handler = TocAnswer(c.lengthField, c.first, c.last);
        BYTE toc[kShxTocBytes];
        ASSERT_EQ(ReadTOC(&m_mount, kDrive, toc, sizeof toc), SHX_OK) << c.what;
        EXPECT_EQ(toc[2], c.expectFirst) << c.what;
        EXPECT_EQ(toc[3], c.expectLast) << c.what;
        EXPECT_LE(4 + 8 * (toc[3] - toc[2] + 1), int(sizeof toc)) << c.what;
    }
}

TEST_F(ShxDriveAccessTest, ReadOfOneBlockIsTriedThreeTimes) {
    int failures = 2;
    g_handler = [&](SRB_ExecSCSICmd& srb) {
        if (failures-- > 0)
            CheckCondition(srb, 3, 0x11);
        else
            srb.SRB_BufPointer[0] = 0xAB;
    };
    BYTE block[kShxBlockBytes] = {};
    EXPECT_EQ(ReadBlock(&m_mount, kDrive, 16, block, sizeof block), SHX_OK);
    EXPECT_EQ(g_reads, 3);
    EXPECT_EQ(block[0], 0xAB);

    g_reads = 0;
    g_handler = [](SRB_ExecSCSICmd& srb) { CheckCondition(srb, 3, 0x11); };
    EXPECT_EQ(ReadBlock(&m_mount, kDrive, 16, block, sizeof block), SHX_SCSI_ERROR);
    EXPECT_EQ(g_reads, 3);
}

TEST_F(ShxDriveAccessTest, ReadBlocksStopsAtTheFirstUnreadableBlock) {
    g_handler = [](SRB_ExecSCSICmd& srb) {
        const DWORD lba = DWORD(srb.CDBByte[4]) << 8 | srb.CDBByte[5];
        if (lba == 105)
            CheckCondition(srb, 3, 0x11);
    };
    std::vector<BYTE> blocks(20 * kShxBlockBytes);
    int count = 20;
    EXPECT_EQ(ReadBlocks(&m_mount, kDrive, 100, &count, blocks.data()), SHX_SCSI_ERROR);
    EXPECT_EQ(count, 5);
}

TEST_F(ShxDriveAccessTest, SenseOfTheAspiPathBecomesTheResultCode) {
    struct Case {
        BYTE key, asc;
        int result;
    };
    const Case cases[] = {{2, 0x3A, SHX_NOT_READY},
                          {2, 0x04, SHX_NOT_READY},
                          {5, 0x24, SHX_SCSI_ERROR},
                          {3, 0x11, SHX_SCSI_ERROR}};
    for (const Case& c : cases) {
        g_handler = [&](SRB_ExecSCSICmd& srb) { CheckCondition(srb, c.key, c.asc); };
        BYTE toc[kShxTocBytes];
        EXPECT_EQ(ReadTOC(&m_mount, kDrive, toc, sizeof toc), c.result) << int(c.asc);
    }
}

TEST_F(ShxDriveAccessTest, ADriveWithoutAnAspiAddressGoesThroughTheMountDriver) {
    struct Case {
        DWORD error;
        int result;
    };
    const Case cases[] = {{10 /* bad environment */, SHX_BAD_ENVIRONMENT},
                          {ERROR_NOT_READY, SHX_NOT_READY},
                          {84 /* out of structures */, SHX_DRIVER_NOT_ACTIVE},
                          {ERROR_INVALID_FUNCTION, SHX_PASSTHROUGH_FAILED}};
    const int unmapped = 4; // E:
    ASSERT_FALSE(HasASPIAddress(unmapped));
    for (const Case& c : cases) {
        m_mount.passThroughError = c.error;
        BYTE toc[kShxTocBytes];
        EXPECT_EQ(ReadTOC(&m_mount, unmapped, toc, sizeof toc), c.result) << c.error;
    }
    EXPECT_EQ(m_mount.passThroughs, 4);
    EXPECT_EQ(SendASPICommand(unmapped, nullptr), SHX_NO_ASPI_ADDRESS);
}

} // namespace
