// The transfer's operations that write memory or a file item by themselves and end a track with
// its fixation in one call, and the slots that are not implemented.
#include "DataPump/TransferError.h"
#include "base/MemPFile.h"
#include "errlist/KeloError.h"
#include "interfaces/IsoItems.h"
#include "interfaces/Transfer.h"
#include "testing/TransferDoubles.h"

#include <gtest/gtest.h>

using namespace pumptest;

namespace {

// A file item whose data is a memory file (or nothing at all).
class MemoryItem : public CIsoFileItem {
public:
    // With opens set to false the item still reports its full size but yields no file, which
    // imitates a source that has vanished since it was listed.
    explicit MemoryItem(Bytes data, bool opens = true) : m_data(std::move(data)), m_opens(opens) {}
    // Null ends the chain, so each item stands for a list of one file.
    CIsoFileItem* GetNextItem() override { return nullptr; }
    int GetAssociatedSize() override { return 0; }
    int GetSize() override { return int(m_data.size()); }
    char GetVersion() override { return 0; }
    int GetPlacement() override { return 0; }
    int GetAssociatedPlacement() override { return 0; }
    int NeedsCaching() override { return 0; }
    int GetInterleaveUnit() override { return 0; }
    int GetInterleaveGap() override { return 0; }
    // Every call creates a new file over the item's bytes and keeps no pointer to it, so releasing
    // it falls to the caller.
    PFile* OpenData() override {
        return m_opens ? new MemPFile(m_data.data(), unsigned(m_data.size())) : nullptr;
    }
    PFile* OpenAssociated() override { return nullptr; }
    int SetNextItem(CIsoFileItem*) override { return 0; }

private:
    Bytes m_data;
    bool m_opens;
};

class TransferSourceTest : public ::testing::Test {
protected:
    // Every test starts inside an open session. The driver gets its mode of 2048-byte blocks
    // first, and the disc is started before the session. If an assertion fails here, the test body
    // is skipped but TearDown still runs, possibly with a null transfer.
    void SetUp() override {
        ERRClearErrors();
        driver.SetMode(TRM_DATA_MODE1, 2048, 0, 0, 0, 0);
        transfer = OpenTransfer(&driver, kTransferInterfaceVersion);
        ASSERT_NE(transfer, nullptr);
        ASSERT_EQ(transfer->StartDisk(&progress), 0);
        ASSERT_EQ(transfer->StartSessionTAO(&progress, 0, 0, 0), 0);
    }
    void TearDown() override {
        CloseTransfer(transfer);
        ERRClearErrors();
    }
    // Joins the data of all writes in order, so content can be compared without regard to how it
    // was split.
    Bytes Written() const {
        Bytes all;
        for (const DriverWrite& w : driver.writes)
            all.insert(all.end(), w.data.begin(), w.data.end());
        return all;
    }

    // TearDown closes the transfer before the members are destroyed, so the driver it uses is
    // still there.
    RecordingDriver driver;
    RecordingProgress progress;
    CTransfer* transfer = nullptr;
};

TEST_F(TransferSourceTest, MemoryAndFileDataGoOutInWholeBlocksOfAtMostAChunk) {
    struct Case {
        const char* name;
        size_t bytes;
        bool fromFile;
        std::vector<unsigned> blocksPerWrite;
    };
    // Sizes are rounded up to whole blocks and sent at most 30 blocks at a time. 98 * 2048 - 5
    // bytes still need 98 blocks, which go out as 30 + 30 + 30 + 8; 3000 bytes need two blocks,
    // the last 1096 bytes being padding.
    const Case cases[] = {
        {"memory, one short block", 100, false, {1}},
        {"memory, several chunks", 98 * 2048 - 5, false, {30, 30, 30, 8}},
        {"file, two blocks", 3000, true, {2}},
        {"file, several chunks", 61 * 2048, true, {30, 30, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver is shared by all rows, so earlier writes would otherwise be counted again.
        driver.writes.clear();
        Bytes data = Pattern(c.bytes, 3);
        MemoryItem item(data);
        int result = c.fromFile ? transfer->CopySource(&progress, &item, 1, c.bytes)
                                : transfer->WriteMemory(&progress, data.data(), c.bytes);
        ASSERT_EQ(result, 0);
        std::vector<unsigned> blocks;
        for (const DriverWrite& w : driver.writes)
            blocks.push_back(w.blocks);
        EXPECT_EQ(blocks, c.blocksPerWrite);
        Bytes written = Written();
        ASSERT_EQ(written.size() % 2048, 0u);
        ASSERT_GE(written.size(), c.bytes);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), written.begin()));
        // What follows the data must be zero. For a size that is a whole number of blocks the
        // range is empty and the check holds by itself.
        EXPECT_TRUE(std::all_of(written.begin() + long(c.bytes), written.end(),
                                [](unsigned char b) { return b == 0; }));
    }
    EXPECT_EQ(driver.alive, 0);
}

TEST_F(TransferSourceTest, AFileThatDoesNotOpenIsRecordedAndWrittenAsZeros) {
    MemoryItem item(Pattern(4096, 1), false);
    // The call succeeds although the file cannot be opened: the announced 4096 bytes are written
    // as zeros, which keeps the track at its planned length. Only the error record tells that the
    // content is missing.
    ASSERT_EQ(transfer->CopySource(&progress, &item, 1, 4096), 0);
    Bytes written = Written();
    ASSERT_EQ(written.size(), 4096u);
    EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](unsigned char b) { return !b; }));
    ASSERT_NE(CKeloError::GetLast(), nullptr);
    EXPECT_EQ(CKeloError::GetLast()->GetError(), TRF_OPEN_FILE);
}

TEST_F(TransferSourceTest, FinishEndsTheTrackAndFixatesUnlessFixationIsOff) {
    for (int fixate : {1, 0}) {
        SCOPED_TRACE(fixate);
        driver.fixations.clear();
        // Finalizing turns fixation on; turning fixation off clears finalizing.
        ASSERT_EQ(transfer->SetOption(TRFOPT_FINALIZE, 1), 0);
        ASSERT_EQ(transfer->SetOption(TRFOPT_FIXATE, unsigned(fixate)), 0);
        EXPECT_EQ(transfer->Finish(&progress, 0), 0);
        // Has to stop the test on a mismatch, because the entry at index 0 is read below.
        ASSERT_EQ(driver.fixations.size(), fixate ? 1u : 0u);
        if (fixate) {
            EXPECT_EQ(driver.fixations[0].discType, 2);
            EXPECT_EQ(driver.fixations[0].nextSession, 0);
        }
    }
}

// The slots answer with an error code and not with 0, so a caller cannot mistake the call for work
// done.
TEST_F(TransferSourceTest, TheReservedSlotsAnswerNotImplemented) {
    EXPECT_EQ(transfer->Reserved22(), TRF_NOT_IMPLEMENTED);
    EXPECT_EQ(transfer->Reserved23(), TRF_NOT_IMPLEMENTED);
    EXPECT_EQ(transfer->Reserved24(), TRF_NOT_IMPLEMENTED);
    EXPECT_EQ(transfer->Reserved28(), TRF_NOT_IMPLEMENTED);
}

} // namespace
