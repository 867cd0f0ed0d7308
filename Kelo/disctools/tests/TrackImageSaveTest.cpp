// The image save from the drive to the chosen file, on driver doubles: how it ends when it
// cannot save, and what the user is then told. A failed save is never reported as a saved
// track, and the file of the chosen name is left as it was.
#include "Kelo/disctools/TrackImageSave.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/TrackSaver.h"
#include "kelocdr/DiscInfo.h"
#include "testing/NullDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

namespace {

// One Mode 1 data track at block 0 of the length given.
class COneTrack : public CTrackInfo {
public:
    explicit COneTrack(int length) : m_length(length) {}
    int TrackCount() override { return 1; }
    int FirstTrack() override { return 1; }
    int LastTrack() override { return 1; }
    int Start(int) override { return 0; }
    int Length(int) override { return m_length; }
    int TrackNumber(int) override { return 1; }
    int TrackMode(int) override { return TRM_DATA_MODE1; }
    int Control(int) override { return 4; }
    int IsAudio(int) override { return 0; }
    int IsData(int) override { return 1; }
    int TrackKind(int) override { return kTrackKindData; }
    int IdentifyModes(CDRDriver*) override { return 0; }
    int ReadTrackMode(CDRDriver*, int) override { return 0; }

private:
    int m_length;
};

// A drive that has no memory left for the buffer of a read.
class COutOfMemoryDriver : public kelotest::NullDriver {
public:
    CBuffer* AllocBuffer(unsigned long) override { throw std::bad_alloc(); }
};

// A save that does not work ends with a code that is not 0 (the code of a saved track) and has a
// message of its own; the older file of the chosen name stays, and nothing is left beside it.
// Running out of memory had the code 0, and the user was told that the track had been saved; a
// track of the table of contents too short to save was a "Program error".
TEST(TrackImageSaveTest, ASaveThatCannotBeDoneIsAFailureWithItsMessage) {
    struct Case {
        const char* name;
        int trackLength;
        int code;
        UINT message;
    } cases[] = {
        {"out of memory", 400, TRK_SAVE_NO_MEMORY, IDS_TRK_NO_MEMORY},
        {"one block", 1, TRK_SAVE_BAD_ARGUMENTS, IDS_TRK_NO_EXTENT},
        {"ends before it starts", -20, TRK_SAVE_BAD_ARGUMENTS, IDS_TRK_NO_EXTENT},
    };
    kelotest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path target = dir / "saved.kdg";
        kelotest::WriteFileText(target, "an older file of that name\n");
        COutOfMemoryDriver driver;
        COneTrack track(c.trackLength);
        const int code = SaveTrackImageTo(&driver, &track, 0, target.string().c_str(), 0, 0,
                                          [] { return true; });
        EXPECT_NE(code, 0) << "reported as saved";
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(TrackSaveMessage(code), c.message);
        EXPECT_EQ(kelotest::ReadFileText(target), "an older file of that name\n");
        EXPECT_FALSE(std::filesystem::exists(PartialImageName(target.string().c_str()).Str()));
    }
}

} // namespace
