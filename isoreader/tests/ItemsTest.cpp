// The reader over small crafted discs, through IsoReader.so loaded by name: the descriptor set,
// the walk across padding and sector ends, the record checks, names, dates and the Apple field,
// and the damaged and hostile trees it must refuse with an exception instead of reading past a
// sector or walking for ever.
#include "isoreader/SectorCache.h"
#include "isoreader/tests/IsoReaderTestSupport.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using namespace isotest;

namespace {

constexpr std::uint32_t kRoot = 20;

// A disc with a primary descriptor at 16, the terminator at 17 and the root at 20 holding "."
// and ".."; answers where the root's next record goes.
std::size_t PrimaryDisc(DiscBuilder& disc, std::uint32_t rootSize = kSector) {
    disc.Descriptor(16, 1, kRoot, rootSize);
    disc.Descriptor(17, 255, 0);
    return disc.Directory(kRoot, rootSize, kRoot, rootSize);
}

class ItemsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(library.Loaded()); }

    // Opens the disc and answers the root of its first tree.
    CIsoItem* Open(const DiscBuilder& disc, std::uint32_t session = 0) {
        drive = std::make_unique<MemoryDrive>(disc.bytes);
        opened = std::make_unique<OpenedFileSystem>(library, drive.get(), session);
        if (!opened->fs || opened->fs->GetTreeCount() == 0)
            return nullptr;
        return opened->fs->GetTree(0)->GetRoot();
    }
    // The names of the children of dir in disc order, without the fillers.
    static std::vector<std::string> Names(CIsoItem* dir) {
        std::vector<std::string> names;
        for (CIsoItem* c = dir->GetFirstChild(); c; c = dir->GetNextChild(c))
            if (NameOf(c, false) != "F")
                names.push_back(NameOf(c, false));
        return names;
    }
    // The exception of a walk of dir that enters every child directory; -1 when none came.
    static int WalkFailure(CIsoItem* dir) {
        try {
            Listing listing;
            ListDirectory(dir, "/", false, listing);
        } catch (CFileSystem::Exception e) {
            return e;
        }
        return -1;
    }

    ReaderLibrary library;
    std::unique_ptr<MemoryDrive> drive;
    std::unique_ptr<OpenedFileSystem> opened;
};

// A boot record (type 0) or a descriptor of another version is part of the set and is passed
// over: it ended the scan, so the Joliet tree of a bootable disc, which its writers put behind
// the boot record, was never found and a continued disc took the primary tree's short names.
TEST_F(ItemsTest, TreesFollowTheDescriptorSetUpToItsTerminator) {
    struct Case {
        const char* what;
        std::vector<int> types; // from sector 16 of the session on; 255 the terminator
        std::vector<int> joliet;
        std::vector<std::uint32_t> at; // the trees' descriptors, from sector 16 on
    };
    const Case cases[] = {
        {"primary, supplementary", {1, 2, 255}, {0, 1}, {0, 1}},
        {"primary only", {1, 255}, {0}, {0}},
        {"a boot record is passed over", {1, 0, 2, 255}, {0, 1}, {0, 2}},
        {"a partition descriptor is passed over", {1, 3, 2, 255}, {0, 1}, {0, 2}},
        {"the terminator ends the set", {1, 255, 2}, {0}, {0}},
        {"no descriptor at 16", {}, {}, {}},
    };
    for (std::uint32_t session : {0u, 100u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", session at " + std::to_string(session));
            DiscBuilder disc(session + 40);
            for (std::size_t n = 0; n < c.types.size(); ++n)
                disc.Descriptor(session + 16 + n, c.types[n], session + kRoot);
            disc.Directory(session + kRoot, kSector, session + kRoot);
            Open(disc, session);
            ASSERT_NE(opened->fs, nullptr);
            ASSERT_EQ(opened->fs->GetTreeCount(), int(c.joliet.size()));
            for (std::size_t n = 0; n < c.joliet.size(); ++n) {
                CFileSystemTree* tree = opened->fs->GetTree(int(n));
                EXPECT_EQ(tree->IsJoliet(), c.joliet[n]);
                EXPECT_EQ(tree->GetDescriptorSector(), session + 16 + c.at[n]);
                EXPECT_NE(tree->GetRoot(), nullptr);
            }
            EXPECT_EQ(opened->fs->GetTree(int(c.joliet.size())), nullptr);
            opened.reset();
        }
    }
}

TEST_F(ItemsTest, OneFileSystemAtATimeAndClosingTwiceDoesNothing) {
    DiscBuilder disc;
    PrimaryDisc(disc);
    MemoryDrive first(disc.bytes), second(disc.bytes);
    CFileSystem* fs = library.open(&first, 0);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(library.open(&second, 0), nullptr) << "a second file system while one is open";
    library.close(fs);
    library.close(fs);
    fs = library.open(&second, 0);
    EXPECT_NE(fs, nullptr);
    library.close(fs);
}

TEST_F(ItemsTest, AnUnreadableDescriptorThrowsAcrossTheLibraryAndLeavesNothingOpen) {
    DiscBuilder disc;
    PrimaryDisc(disc);
    MemoryDrive drive16(disc.bytes);
    drive16.unreadable = {16};
    try {
        library.open(&drive16, 0);
        FAIL() << "an unreadable sector 16 opened";
    } catch (ISO9660FS::Exception e) {
        EXPECT_EQ(e, ISO9660FS::kReadFailed);
    }
    // An unreadable root directory fails the same way.
    MemoryDrive driveRoot(disc.bytes);
    driveRoot.unreadable = {kRoot};
    try {
        library.open(&driveRoot, 0);
        FAIL() << "an unreadable root opened";
    } catch (ISO9660FS::Exception e) {
        EXPECT_EQ(e, ISO9660FS::kReadFailed);
    }
    MemoryDrive good(disc.bytes);
    CFileSystem* fs = library.open(&good, 0);
    EXPECT_NE(fs, nullptr) << "a failed open left a file system open";
    library.close(fs);
}

TEST_F(ItemsTest, RootsThatFailTheirCheckAreNull) {
    struct Case {
        const char* what;
        std::uint32_t rootSize;
        std::uint32_t dotExtent;
    };
    const Case cases[] = {
        {"\".\" names another extent", kSector, kRoot + 1},
        {"a size beyond the addressable sectors", 0xFFFFFFFFu, kRoot},
        {"no size", 0, kRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscBuilder disc;
        disc.Descriptor(16, 1, kRoot, c.rootSize);
        disc.Descriptor(17, 255, 0);
        std::size_t at = disc.Put(kRoot, 0, Rec(c.dotExtent, kSector, 2, std::string(1, '\0')));
        disc.Put(kRoot, at, Rec(kRoot, kSector, 2, std::string(1, '\1')));
        Open(disc);
        ASSERT_NE(opened->fs, nullptr);
        ASSERT_EQ(opened->fs->GetTreeCount(), 1);
        EXPECT_EQ(opened->fs->GetTree(0)->GetRoot(), nullptr);
        opened.reset();
    }
}

TEST_F(ItemsTest, TheWalkCrossesPaddingAndSectorEndsWithinTheDirectorySize) {
    // Root of three sectors at 20..22; its data length decides how many are walked.
    struct Case {
        const char* what;
        std::uint32_t size;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"one sector", kSector, {"A;1", "FILL;1"}},
        {"two sectors: zero padding, then the next sector",
         2 * kSector,
         {"A;1", "FILL;1", "B;1", "C;1"}},
        {"a size that ends inside the second sector walks all of it",
         kSector + 100,
         {"A;1", "FILL;1", "B;1", "C;1"}},
        {"three sectors: a record ending exactly at the sector end",
         3 * kSector,
         {"A;1", "FILL;1", "B;1", "C;1", "D;1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscBuilder disc;
        std::size_t at = PrimaryDisc(disc, c.size);
        at = disc.Put(kRoot, at, Rec(30, 5, 0, "A;1"));
        // Sector 20 ends in 100 bytes of zero padding.
        at = disc.FillTo(kRoot, at, kSector - 100 - 40);
        EXPECT_EQ(disc.Put(kRoot, at, Rec(31, 6, 0, "FILL;1")), kSector - 100);
        at = disc.Put(kRoot + 1, 0, Rec(32, 7, 0, "B;1"));
        // Sector 21 ends exactly with C's record, so D is read at the start of sector 22.
        at = disc.FillTo(kRoot + 1, at, kSector - 36);
        EXPECT_EQ(disc.Put(kRoot + 1, at, Rec(33, 8, 0, "C;1")), kSector);
        disc.Put(kRoot + 2, 0, Rec(34, 9, 0, "D;1"));
        const int fillersIn20 = 8; // (2048 - 100 - 40 - 102) bytes of fillers
        CIsoItem* root = Open(disc);
        ASSERT_NE(root, nullptr);
        const int fillers = c.size > kSector ? disc.fillers : fillersIn20;
        EXPECT_EQ(root->GetChildCount(), int(c.names.size()) + fillers);
        EXPECT_EQ(Names(root), c.names);
        opened.reset();
    }
}

TEST_F(ItemsTest, ADirectoryOfOnlyDotAndDotDotHasNoChildren) {
    DiscBuilder disc;
    PrimaryDisc(disc);
    CIsoItem* root = Open(disc);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    EXPECT_EQ(root->GetNextChild(nullptr), nullptr);
}

TEST_F(ItemsTest, ChildDirectoriesAreCheckedAsTheyAreHandedOut) {
    struct Case {
        const char* what;
        std::uint32_t dotExtent; // "." of the child at 21
        int date;                // of the child's own record: 1 real, 0 none, 0xA5 in every byte
        bool bigEndianAgrees;    // of the child's own record
        int expected;            // -1: the walk succeeds
    };
    const Case cases[] = {
        {"a sound child", 21, 1, true, -1},
        {"\".\" names another extent", 22, 1, true, CFileSystem::kInvalidDirectory},
        {"no date and fields that disagree, long enough for its name", 21, 0, false, -1},
        {"a real date and fields that disagree", 21, 1, false, CFileSystem::kInvalidDirectory},
        {"a date that cannot be a date and sound fields", 21, 0xA5, true, -1},
        {"a date that cannot be a date and fields that disagree", 21, 0xA5, false,
         CFileSystem::kInvalidDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscBuilder disc;
        std::size_t at = PrimaryDisc(disc);
        Record child = Rec(21, kSector, 2, "SUB");
        if (c.date != 1)
            child.date.assign(7, static_cast<unsigned char>(c.date));
        at = disc.Put(kRoot, at, child);
        if (!c.bigEndianAgrees)
            disc.Sector(kRoot)[at - (33 + 3 + 0) + 6] ^= 0x01; // big-endian half of the extent
        std::size_t sub = disc.Put(21, 0, Rec(c.dotExtent, kSector, 2, std::string(1, '\0')));
        disc.Put(21, sub, Rec(kRoot, kSector, 2, std::string(1, '\1')));
        CIsoItem* root = Open(disc);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(WalkFailure(root), c.expected);
        opened.reset();
    }
}

TEST_F(ItemsTest, GetNextChildTakesOnlyTheChildLastHandedOut) {
    DiscBuilder disc;
    std::size_t at = PrimaryDisc(disc);
    at = disc.Put(kRoot, at, Rec(30, 1, 0, "A;1"));
    disc.Put(kRoot, at, Rec(31, 1, 0, "B;1"));
    CIsoItem* root = Open(disc);
    ASSERT_NE(root, nullptr);
    CIsoItem* first = root->GetFirstChild();
    ASSERT_NE(first, nullptr);
    CIsoItem* copy = first->Clone();
    try {
        root->GetNextChild(copy);
        ADD_FAILURE() << "a stranger was taken for the current child";
    } catch (CFileSystem::Exception e) {
        EXPECT_EQ(e, CFileSystem::kNotCurrentChild);
    }
    delete copy;
    // The walk goes on from where it was.
    CIsoItem* second = root->GetNextChild(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(NameOf(second, false), "B;1");
}

// The type of a name comes from its tree where the descriptor fixes the character set: a Joliet
// name of CJK characters has no zero byte and no byte with bit 7 set, and a primary name may
// have bit 7 set. Only a supplementary tree of another character set goes by the bytes.
TEST_F(ItemsTest, NamesAreHandedOverRawWithTheTypeOfTheirTree) {
    const std::string names[] = {"README.TXT;1", std::string("\0a\0b", 4), "\xE9T\xE9;1",
                                 "\x4E\x2D\x5C\x71"};
    struct Tree {
        const char* what;
        int descriptorType;
        bool jolietEscapes;
        int types[4];
    };
    const Tree trees[] = {
        {"primary", 1, false, {kIsoNameIso, kIsoNameIso, kIsoNameIso, kIsoNameIso}},
        {"Joliet", 2, true, {kIsoNameJoliet, kIsoNameJoliet, kIsoNameJoliet, kIsoNameJoliet}},
        {"supplementary of another set",
         2,
         false,
         {kIsoNameIso, kIsoNameJoliet, kIsoNameJoliet, kIsoNameIso}},
    };
    DiscBuilder disc;
    for (std::uint32_t t = 0; t < 3; ++t) {
        disc.jolietEscapes = trees[t].jolietEscapes;
        disc.Descriptor(16 + t, trees[t].descriptorType, kRoot + t);
        std::size_t at = disc.Directory(kRoot + t, kSector, kRoot + t);
        for (std::uint32_t n = 0; n < 4; ++n)
            at = disc.Put(kRoot + t, at, Rec(30 + n, 1, 0, names[n]));
    }
    disc.Descriptor(19, 255, 0);
    Open(disc);
    ASSERT_NE(opened->fs, nullptr);
    ASSERT_EQ(opened->fs->GetTreeCount(), 3);
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(trees[t].what);
        CIsoItem* root = opened->fs->GetTree(t)->GetRoot();
        ASSERT_NE(root, nullptr);
        std::size_t n = 0;
        for (CIsoItem* c = root->GetFirstChild(); c; c = root->GetNextChild(c), ++n) {
            ASSERT_LT(n, std::size(names));
            CIsoName* name = c->GetName(kIsoNameIso);
            EXPECT_EQ(std::string(name->GetText(), std::size_t(name->GetLength())), names[n]);
            EXPECT_EQ(name->GetType(), trees[t].types[n]) << n;
            c->ReleaseName(kIsoNameIso);
            c->ReleaseName(kIsoNameIso); // one release too many takes no other pin
            auto* kind = ItemKindOf(c);
            ASSERT_NE(kind, nullptr);
            EXPECT_TRUE(kind->IsKind(0));
            EXPECT_FALSE(kind->IsKind(kItemCompFolder));
            EXPECT_STREQ(kind->GetName(), "ISO9660FileSystemItem");
        }
        EXPECT_EQ(n, std::size(names));
    }
    // Only the walks' cursors are still pinned, all in the block of sectors 16 to 23.
    EXPECT_EQ(opened->fs->GetCache()->PinnedBlocks(), 1u);
    EXPECT_EQ(opened->fs->GetCache()->Pins(SectorPosition(0, kRoot)), 3);
}

TEST_F(ItemsTest, DatesKeepTheRecordedFieldsInEveryTimeZone) {
    DiscBuilder disc;
    std::size_t at = PrimaryDisc(disc);
    at = disc.Put(kRoot, at, Rec(30, 1, 0, "SUMMER;1")); // 15 June 1997 13:30:00
    Record none = Rec(31, 1, 0, "NODATE;1");
    none.date.assign(7, 0);
    at = disc.Put(kRoot, at, none);
    Record overflow = Rec(32, 1, 0, "JUNE31;1");
    overflow.date = {120, 6, 31, 23, 59, 59, 0};
    at = disc.Put(kRoot, at, overflow);
    Record impossible = Rec(33, 1, 0, "MONTH13;1");
    impossible.date = {97, 13, 1, 24, 0, 0, 0};
    disc.Put(kRoot, at, impossible);
    CIsoItem* root = Open(disc);
    ASSERT_NE(root, nullptr);

    // A zone with daylight saving in June: a local-time normalisation would move the hour.
    kelotest::ScopedEnvironment zone("TZ", "Europe/Berlin");
    CIsoItem* c = root->GetFirstChild();
    ISOTM tm{};
    ASSERT_EQ(c->GetDate(&tm), 0);
    EXPECT_EQ(tm.tm_year, 97);
    EXPECT_EQ(tm.tm_mon, 5);
    EXPECT_EQ(tm.tm_mday, 15);
    EXPECT_EQ(tm.tm_hour, 13);
    EXPECT_EQ(tm.tm_min, 30);
    EXPECT_EQ(tm.tm_sec, 0);
    EXPECT_EQ(tm.tm_wday, 0); // a Sunday
    EXPECT_EQ(tm.tm_yday, 165);
    EXPECT_EQ(tm.tm_isdst, 0);

    c = root->GetNextChild(c);
    ASSERT_EQ(c->GetDate(&tm), 0);
    EXPECT_EQ(tm.tm_mon, -1) << "no date";

    c = root->GetNextChild(c);
    ASSERT_EQ(c->GetDate(&tm), 0);
    EXPECT_EQ(tm.tm_year, 120);
    EXPECT_EQ(tm.tm_mon, 6); // 31 June is 1 July
    EXPECT_EQ(tm.tm_mday, 1);
    EXPECT_EQ(tm.tm_hour, 23);
    EXPECT_EQ(tm.tm_wday, 3);

    c = root->GetNextChild(c);
    ASSERT_EQ(c->GetDate(&tm), 0);
    EXPECT_EQ(tm.tm_mon, -1) << "month 13 at hour 24 is no date";
    EXPECT_EQ(tm.tm_year, 0);
}

TEST_F(ItemsTest, TheAppleFieldFollowsTheIdentifierAndItsPadding) {
    // "AA", 14, 2, type "TEXT", creator "ttxt", Finder flags 0x4100 (invisible).
    const std::vector<unsigned char> aa = {'A', 'A', 14,  2,   'T', 'E',  'X',
                                           'T', 't', 't', 'x', 't', 0x41, 0x00};
    DiscBuilder disc;
    std::size_t at = PrimaryDisc(disc);
    Record odd = Rec(30, 1, 1, "ABC;1"); // identifier length 5: the field at byte 38
    odd.systemUse = aa;
    at = disc.Put(kRoot, at, odd);
    Record even = Rec(31, 1, 0, "ABCD;1"); // length 6: a padding byte, the field at 40
    even.systemUse = aa;
    at = disc.Put(kRoot, at, even);
    Record longer = Rec(32, 1, 0, "ABC;1"); // the field does not end the record: not found
    longer.systemUse = aa;
    longer.systemUse.push_back(0);
    disc.Put(kRoot, at, longer);
    EXPECT_EQ(disc.Sector(kRoot)[68 + 38], 'A');

    CIsoItem* root = Open(disc);
    ASSERT_NE(root, nullptr);
    std::uint32_t text = 0, creator = 0;
    std::memcpy(&text, "TEXT", 4);
    std::memcpy(&creator, "ttxt", 4);
    struct Expected {
        std::uint32_t type, creator;
        int flags;
    };
    const Expected expected[] = {{text, creator, 0x4101}, {text, creator, 0x4100}, {0, 0, 0}};
    std::size_t n = 0;
    for (CIsoItem* c = root->GetFirstChild(); c; c = root->GetNextChild(c), ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(c->GetFileType(), expected[n].type);
        EXPECT_EQ(c->GetCreator(), expected[n].creator);
        EXPECT_EQ(c->GetFlags(), expected[n].flags);
    }
    EXPECT_EQ(n, 3u);
}

TEST_F(ItemsTest, AnAssociatedFileDescribesTheDataOfTheRecordAfterIt) {
    DiscBuilder disc(60);
    std::size_t at = PrimaryDisc(disc, 2 * kSector);
    at = disc.Put(kRoot, at, Rec(40, 100, 4, "F;1")); // followed in its sector
    at = disc.Put(kRoot, at, Rec(41, 200, 0, "F;1"));
    at = disc.FillTo(kRoot, at, kSector - 36);
    EXPECT_EQ(disc.Put(kRoot, at, Rec(42, 300, 4, "G;1")), kSector); // last of its sector
    at = disc.Put(kRoot + 1, 0, Rec(43, 400, 0, "G;1"));
    disc.Put(kRoot + 1, at, Rec(44, 500, 4, "H;1")); // last of its directory

    CIsoItem* root = Open(disc);
    ASSERT_NE(root, nullptr);
    struct Expected {
        int location, block, size, associatedSize;
    };
    const Expected expected[] = {
        {40, 41, 200, 100}, {0, 41, 200, 0}, {42, 43, 400, 300}, {0, 43, 400, 0}, {44, 0, 0, 500}};
    std::size_t n = 0;
    for (CIsoItem* c = root->GetFirstChild(); c; c = root->GetNextChild(c)) {
        if (NameOf(c, false) == "F")
            continue;
        SCOPED_TRACE(n);
        ASSERT_LT(n, std::size(expected));
        CIsoFileItem* file = c->GetFileItem();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(c->GetLocation(), expected[n].location);
        EXPECT_EQ(c->GetDiscBlock(), expected[n].block);
        EXPECT_EQ(file->GetSize(), expected[n].size);
        EXPECT_EQ(file->GetAssociatedSize(), expected[n].associatedSize);
        EXPECT_EQ(file->OpenData(), nullptr);
        EXPECT_EQ(IsoItemOf(file), c);
        ++n;
    }
    EXPECT_EQ(n, std::size(expected));
}

// Damaged records: each would have the walk read outside the record's sector or cached block.
TEST_F(ItemsTest, ADamagedRecordThrowsInsteadOfReadingPastItsSector) {
    struct Case {
        const char* what;
        std::size_t offset; // where the bad record starts in the root's sector
        unsigned char length, nameLength;
    };
    const Case cases[] = {
        {"shorter than the fixed part", 68, 20, 0},
        {"running past the sector end", 2030, 40, 1},
        {"an identifier longer than the record", 68, 40, 30},
        {"the last sector of a block, running past the block", 2040, 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root in sector 23, the last of its cached block.
        DiscBuilder disc;
        disc.Descriptor(16, 1, 23);
        disc.Descriptor(17, 255, 0);
        std::size_t at = disc.Directory(23, kSector, 23);
        disc.FillTo(23, at, c.offset);
        unsigned char* bad = disc.Sector(23) + c.offset;
        bad[0] = c.length;
        if (c.offset + iso::kDrNameLength < kSector)
            bad[iso::kDrNameLength] = c.nameLength;
        CIsoItem* root = Open(disc);
        ASSERT_NE(root, nullptr);
        try {
            root->GetChildCount();
            ADD_FAILURE() << "counted past a damaged record";
        } catch (CFileSystem::Exception e) {
            EXPECT_EQ(e, CFileSystem::kDamagedRecord);
        }
        EXPECT_EQ(WalkFailure(root), CFileSystem::kDamagedRecord);
        opened.reset();
    }
}

// Hostile trees: each one, walked as listed, would never end or would grow exponentially.
TEST_F(ItemsTest, LoopsAndSharedDirectoriesEndTheWalk) {
    enum class Shape { kSelf, kRoot, kGrandparent, kTwinSiblings, kOverlappingParents };
    struct Case {
        const char* what;
        Shape shape;
    };
    const Case cases[] = {
        {"a directory lists itself", Shape::kSelf},
        {"a directory lists the root", Shape::kRoot},
        {"a grandchild lists its grandparent", Shape::kGrandparent},
        {"two records of one directory name the same directory", Shape::kTwinSiblings},
        {"two directories whose extents overlap list the same directory",
         Shape::kOverlappingParents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscBuilder disc;
        std::size_t at = PrimaryDisc(disc);
        std::size_t a = 0, b = 0;
        switch (c.shape) {
        case Shape::kSelf:
            at = disc.Put(kRoot, at, Rec(21, kSector, 2, "A"));
            a = disc.Directory(21, kSector, kRoot);
            disc.Put(21, a, Rec(21, kSector, 2, "SELF"));
            break;
        case Shape::kRoot:
            at = disc.Put(kRoot, at, Rec(21, kSector, 2, "A"));
            a = disc.Directory(21, kSector, kRoot);
            disc.Put(21, a, Rec(kRoot, kSector, 2, "UP"));
            break;
        case Shape::kGrandparent:
            at = disc.Put(kRoot, at, Rec(21, kSector, 2, "A"));
            a = disc.Directory(21, kSector, kRoot);
            disc.Put(21, a, Rec(22, kSector, 2, "B"));
            b = disc.Directory(22, kSector, 21);
            disc.Put(22, b, Rec(21, kSector, 2, "UP"));
            break;
        case Shape::kTwinSiblings:
            at = disc.Put(kRoot, at, Rec(21, kSector, 2, "A"));
            disc.Put(kRoot, at, Rec(21, kSector, 2, "B"));
            disc.Directory(21, kSector, 21); // ".." names itself, as some writers do
            break;
        case Shape::kOverlappingParents:
            // A at 22; B at 21 over two sectors, so B lists A's records too, and X through them.
            at = disc.Put(kRoot, at, Rec(22, kSector, 2, "A"));
            disc.Put(kRoot, at, Rec(21, 2 * kSector, 2, "B"));
            disc.Directory(21, 2 * kSector, kRoot);
            a = disc.Directory(22, kSector, kRoot);
            disc.Put(22, a, Rec(25, kSector, 2, "X"));
            disc.Directory(25, kSector, 25);
            break;
        }
        CIsoItem* root = Open(disc);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(WalkFailure(root), CFileSystem::kDirectoryLoop);
        // The tree stays usable: a second walk comes to the same end.
        EXPECT_EQ(WalkFailure(root), CFileSystem::kDirectoryLoop);
        opened.reset();
    }
}

// Each open walk pins its block; a chain of folders, one a block, deeper than the cache holds
// ends with kNoMemory instead of evicting a block under a walk, and the tree stays usable.
TEST_F(ItemsTest, ATreeDeeperThanTheCacheEndsWithNoMemory) {
    DiscBuilder disc;
    std::size_t at = PrimaryDisc(disc);
    const std::uint32_t levels = 80;
    auto extentOf = [](std::uint32_t level) { return 24 + 8 * level; };
    disc.Put(kRoot, at, Rec(extentOf(0), kSector, 2, "L"));
    for (std::uint32_t level = 0; level < levels; ++level) {
        at = disc.Directory(extentOf(level), kSector, level ? extentOf(level - 1) : kRoot);
        if (level + 1 < levels)
            disc.Put(extentOf(level), at, Rec(extentOf(level + 1), kSector, 2, "L"));
    }
    CIsoItem* root = Open(disc);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(WalkFailure(root), CFileSystem::kNoMemory);
    EXPECT_EQ(opened->fs->GetCache()->CachedBlocks(), 64u);
    // The walks that failed are abandoned by a new walk from the root; their pins go with them.
    EXPECT_EQ(Names(root), std::vector<std::string>{"L"});
    EXPECT_LE(opened->fs->GetCache()->PinnedBlocks(), 2u);
}

} // namespace
