// The burn settings and burn stamps in a compilation file: the 52 bytes of the settings and the
// counted stamps, byte for byte, and what a new document starts with.
#include "Kelo/compilation/burn/BurnSettings.h"
#include "Kelo/compilation/burn/BurnStampArray.h"
#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "formats/Bytes.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CMemFile.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Serializes one object into memory and returns the bytes. The settings win when both pointers are
// given, so `object` is used, and must not be null, only when `settings` is null.
std::vector<BYTE> Store(CObject* object, CBurnSettings* settings) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        if (settings)
            settings->Serialize(ar);
        else
            object->Serialize(ar);
        // Closing flushes the archive's buffer into the memory file; read earlier, the file could
        // still lack bytes.
        ar.Close();
    }
    const BYTE* data = file.GetBufferPtr();
    // The copy is needed because the file's buffer does not outlive this function.
    return std::vector<BYTE>(data, data + file.GetLength());
}

// The bytes come by value because the memory file works on a writable buffer, which here is this
// function's own copy. An archive exception passes through to the caller, which the tests of
// shortened input rely on.
template <class Load> void LoadFrom(std::vector<BYTE> bytes, Load load) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    load(ar);
}

// Lists the fields in stored order, so index times four is the byte offset: the small-file limit
// is index 8 and lies at byte 32.
std::array<int, 13> Fields(const CBurnSettings& s) {
    return {s.m_nReserved0,      s.m_bDiscAtOnce, s.m_bDetermineSpeed, s.m_bSimulate,
            s.m_bWrite,          s.m_bFinalize,   s.m_bCacheNetFiles,  s.m_bCacheSmallFiles,
            s.m_nSmallFileLimit, s.m_nWriteSpeed, s.m_nReserved10,     s.m_nReserved11,
            s.m_nCopies};
}

// A stored 32-bit field, read through the byte toolkit; a failure when it lies outside.
std::uint32_t Field(const std::vector<BYTE>& b, size_t at) {
    std::uint32_t value = 0;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(ReadLE32(b, at, value)) << at;
    return value;
}

class BurnSettingsTest : public ::testing::Test {
protected:
    // The application object is shared between tests and supplies defaults to new settings, so it
    // is reset on both sides of each test.
    void SetUp() override { TestBurnApp().Reset(); }
    void TearDown() override { TestBurnApp().Reset(); }
};

TEST_F(BurnSettingsTest, ANewDocumentTakesTheApplicationsCacheDefaults) {
    TestBurnApp().m_bCacheUse = TRUE;
    TestBurnApp().m_bCacheAll = FALSE;
    TestBurnApp().m_nSmallFileLimit = 64 * 1024;
    CBurnSettings settings;
    // Indexes 6 to 8 follow the three values set above, 64 * 1024 being 65536; the write speed
    // starts at the largest int and the copies at 1.
    const std::array<int, 13> expected = {0, 0, 1, 1, 1, 0, 1, 0, 65536, 2147483647, 0, 0, 1};
    EXPECT_EQ(Fields(settings), expected);
}

TEST_F(BurnSettingsTest, TheThirteenFieldsAreFiftyTwoLittleEndianBytesAndComeBack) {
    CBurnSettings settings;
    settings.m_nReserved0 = -7;
    // The ten arguments fill fields 1 to 9 and then 12, so 99 lands in the copies at byte 48.
    settings.Set(1, 0, 1, 0, 1, 1, 1, 4096, 1200, 99);
    settings.m_nReserved10 = 0x01020304;
    settings.m_nReserved11 = -1;
    std::vector<BYTE> bytes = Store(nullptr, &settings);
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(Field(bytes, 0), 0xFFFFFFF9u);  // field 0 first, no header
    EXPECT_EQ(Field(bytes, 32), 4096u);       // small-file limit
    EXPECT_EQ(Field(bytes, 36), 1200u);       // write speed
    EXPECT_EQ(Field(bytes, 40), 0x01020304u); // reserved 10
    EXPECT_EQ(Field(bytes, 48), 99u);         // copies last

    CBurnSettings loaded;
    LoadFrom(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(Fields(loaded), Fields(settings));

    // A new document's settings survive the trip unchanged too.
    CBurnSettings fresh;
    CBurnSettings again;
    // Differs from the default of 1, so the comparison fails if loading leaves the field alone.
    again.m_nCopies = 5;
    LoadFrom(Store(nullptr, &fresh), [&](CArchive& ar) { again.Serialize(ar); });
    EXPECT_EQ(Fields(again), Fields(fresh));
}

TEST_F(BurnSettingsTest, AFileThatEndsEarlyIsAnArchiveError) {
    CBurnSettings settings;
    std::vector<BYTE> bytes = Store(nullptr, &settings);
    // Leaves 51 bytes: twelve whole fields and three bytes of the copies.
    bytes.pop_back();
    bool thrown = false;
    try {
        LoadFrom(bytes, [&](CArchive& ar) { CBurnSettings().Serialize(ar); });
    } catch (CArchiveException* e) {
        thrown = e->m_cause == CArchiveException::endOfFile;
        // MFC exceptions are thrown by pointer and freed by the catcher, so the cause is read
        // first.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST_F(BurnSettingsTest, SetAnswersWhetherAnythingChanged) {
    CBurnSettings settings;
    settings.m_nReserved0 = 5;
    // These arguments repeat the defaults, so nothing changes, although field 0 was altered
    // directly.
    const int same =
        settings.Set(0, 1, 1, 1, 0, settings.m_bCacheNetFiles, settings.m_bCacheSmallFiles,
                     settings.m_nSmallFileLimit, 2147483647, 1);
    EXPECT_EQ(same, 0);
    EXPECT_EQ(settings.Set(0, 1, 1, 1, 0, settings.m_bCacheNetFiles, settings.m_bCacheSmallFiles,
                           settings.m_nSmallFileLimit, 2147483647, 2),
              1);
    EXPECT_EQ(settings.m_nCopies, 2);
    // Passes 2 copies again, so the first flag is the only difference.
    EXPECT_EQ(settings.Set(1, 1, 1, 1, 0, settings.m_bCacheNetFiles, settings.m_bCacheSmallFiles,
                           settings.m_nSmallFileLimit, 2147483647, 2),
              1);
    EXPECT_EQ(settings.m_nReserved0, 5); // fields 0, 10 and 11 are not touched
}

TEST_F(BurnSettingsTest, StampsAreACountAndEightBytesEach) {
    CBurnStampArray empty;
    EXPECT_EQ(Store(&empty, nullptr), (std::vector<BYTE>{0, 0}));
    CBurnStampArray loadedEmpty;
    loadedEmpty.AddStamp({{1, 2}}); // loading replaces what was there
    LoadFrom({0, 0}, [&](CArchive& ar) { loadedEmpty.Serialize(ar); });
    EXPECT_EQ(loadedEmpty.GetSize(), 0);

    CBurnStampArray stamps;
    stamps.AddStamp({{0x11223344, 0xAABBCCDD}});
    stamps.AddStamp({{0, 0xFFFFFFFF}});
    std::vector<BYTE> bytes = Store(&stamps, nullptr);
    // A two-byte count, then two 32-bit values per stamp, low byte first: 2 + 2 * 8 = 18 bytes.
    const std::vector<BYTE> expected = {2,    0, 0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB,
                                        0xAA, 0, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
    CBurnStampArray loaded;
    LoadFrom(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetSize(), 2);
    EXPECT_EQ(loaded.GetStamp(0)->value[0], 0x11223344u);
    EXPECT_EQ(loaded.GetStamp(1)->value[1], 0xFFFFFFFFu);
}

// A count larger than the stamps that follow once left empty places that a later save
// dereferenced: the stamps read so far stay and nothing else.
TEST_F(BurnSettingsTest, AStampListThatEndsEarlyKeepsOnlyWholeStamps) {
    // The count promises three stamps, but one whole stamp {1, 2} and two stray bytes follow.
    const std::vector<BYTE> bytes = {3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 9};
    CBurnStampArray loaded;
    bool thrown = false;
    try {
        LoadFrom(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    } catch (CArchiveException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    // Fatal, because the next line dereferences stamp 0.
    ASSERT_EQ(loaded.GetSize(), 1);
    EXPECT_EQ(loaded.GetStamp(0)->value[1], 2u);
    // Two bytes of count and one stamp of eight: saving writes the stamps held, not the three once
    // announced.
    EXPECT_EQ(Store(&loaded, nullptr).size(), 10u);
}

} // namespace
