// What the ISO document prepares for a run without writing it: the write order by priority with
// the caching flags, and the test of folder depth and path lengths before the burn routine.
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "platform/win32/Volume.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

CIsoListEntry* FindEntry(CIsoList* list, const char* name) {
    const int at = list->IndexOfName(name);
    return at < 0 ? nullptr : list->GetEntry(at);
}

Strings WriteOrder(CIsoDoc& doc) {
    Strings names;
    for (CIsoListEntry* e = doc.GetFirstWrite(); e; e = e->GetChainLink())
        names.push_back(e->GetLongName().Str());
    return names;
}

class IsoWriteOrderTest : public ::testing::Test {
protected:
    void TearDown() override { SetVolumeTableForTesting({}); }
    kelotest::TempDir m_dir;
};

TEST_F(IsoWriteOrderTest, FilesFollowTheirPriorityThenTheTreeOrder) {
    fs::create_directories(m_dir / "tree" / "sub");
    const std::vector<unsigned char> small(20000, 'a'), large(40000, 'b'), tiny(100, 'c');
    kelotest::WriteFileBytes(m_dir / "tree" / "a.bin", small.data(), small.size());
    kelotest::WriteFileBytes(m_dir / "tree" / "b.bin", large.data(), large.size());
    kelotest::WriteFileBytes(m_dir / "tree" / "c.bin", large.data(), large.size());
    kelotest::WriteFileBytes(m_dir / "tree" / "e.bin", large.data(), large.size());
    kelotest::WriteFileBytes(m_dir / "tree" / "sub" / "d.bin", tiny.data(), tiny.size());
    CIsoDoc doc;
    ASSERT_EQ(doc.AddFolderContentsOf((m_dir / "tree").c_str()), 1);
    CIsoList* root = doc.GetRootList();
    FindEntry(root, "a.bin")->SetState(2);
    FindEntry(FindEntry(root, "sub")->GetChildren(), "d.bin")->SetState(1);
    // A file whose data lies on an earlier session is not written again.
    FindEntry(root, "e.bin")->SetDiscState(2);
    doc.GetBurnSettings().m_bCacheSmallFiles = 1;
    doc.GetBurnSettings().m_bCacheNetFiles = 0;
    doc.GetBurnSettings().m_nSmallFileLimit = 32768;
    doc.SortByPriority();
    EXPECT_EQ(WriteOrder(doc), (Strings{"b.bin", "c.bin", "d.bin", "a.bin"}));
    // Files below the small-file limit go through the cache.
    Strings cached;
    for (CIsoListEntry* e = doc.GetFirstWrite(); e; e = e->GetChainLink())
        if (e->NeedsCaching())
            cached.push_back(e->GetLongName().Str());
    EXPECT_EQ(cached, (Strings{"d.bin", "a.bin"}));
}

// A file of a floppy or a network volume is cached when network files are; a 40000-byte file
// of a fixed disk never is with the default limit.
TEST_F(IsoWriteOrderTest, FilesOfFloppiesAndNetworkVolumesAreCachedWhenAsked) {
    const std::vector<unsigned char> bytes(40000, 'n');
    struct Volume {
        const char* folder;
        char letter;
        UINT type;
    };
    const Volume volumes[] = {{"floppy", 'A', DRIVE_REMOVABLE},
                              {"network", 'N', DRIVE_REMOTE},
                              {"zip", 'Z', DRIVE_REMOVABLE},
                              {"local", 'D', DRIVE_FIXED}};
    std::vector<VolumeEntry> table(1);
    table[0].letter = 'C';
    table[0].mountPoint = "/";
    for (const Volume& v : volumes) {
        fs::create_directories(m_dir / v.folder);
        kelotest::WriteFileBytes(m_dir / v.folder / (std::string(v.folder) + ".bin"), bytes.data(),
                                 bytes.size());
        VolumeEntry entry;
        entry.letter = v.letter;
        entry.mountPoint = (m_dir / v.folder).string();
        entry.driveType = v.type;
        table.push_back(entry);
    }
    SetVolumeTableForTesting(table);
    for (int cacheNet = 0; cacheNet <= 1; ++cacheNet) {
        SCOPED_TRACE(cacheNet);
        CIsoDoc doc;
        for (const Volume& v : volumes)
            ASSERT_EQ(
                doc.AddLocalPath((m_dir / v.folder / (std::string(v.folder) + ".bin")).c_str()), 1);
        doc.GetBurnSettings().m_bCacheSmallFiles = 1;
        doc.GetBurnSettings().m_nSmallFileLimit = 32768;
        doc.GetBurnSettings().m_bCacheNetFiles = cacheNet;
        doc.SortByPriority();
        Strings cached;
        for (CIsoListEntry* e = doc.GetFirstWrite(); e; e = e->GetChainLink())
            if (e->NeedsCaching())
                cached.push_back(e->GetLongName().Str());
        EXPECT_EQ(cached, cacheNet ? (Strings{"floppy.bin", "network.bin"}) : Strings{});
    }
}

// The folder tree NEW/NEW/... depth folders deep, each folder named name (renamed to it: the
// long name stays NEW).
void MakeDepth(CIsoDoc& doc, int depth, const char* name = nullptr, bool renamed = false) {
    CIsoList* list = doc.GetRootList();
    for (int i = 0; i < depth; ++i) {
        CIsoListEntry* folder = doc.CreateNewFolder(list, 0);
        if (name && renamed)
            folder->SetOverride(name);
        else if (name)
            folder->SetLongName(name);
        list = folder->GetChildren();
    }
}

TEST_F(IsoWriteOrderTest, PathLimitsAskOnlyWhenTheTreeBreaksThem) {
    const std::string longName(50, 'L');
    struct Case {
        const char* what;
        int deep, longPaths, joliet, depth;
        const char* name;
        int answer;
        BOOL result;
        size_t folders; // folders shown; -1 when no question is asked
        int deepAfter;
        bool modified;
        bool renamed;
    };
    const Case cases[] = {
        {"both limits lifted, no Joliet", 1, 1, 0, 12, nullptr, IDCANCEL, TRUE, size_t(-1), 1,
         false, false},
        {"8 levels are allowed", 0, 1, 0, 8, nullptr, IDCANCEL, TRUE, size_t(-1), 0, false, false},
        {"9 levels, the user goes on", 0, 1, 0, 9, nullptr, IDOK, TRUE, 1, 1, true, false},
        {"9 levels, the user stops", 0, 1, 0, 9, nullptr, IDCANCEL, FALSE, 1, 0, false, false},
        {"long Joliet folder names", 1, 1, 1, 3, longName.c_str(), IDOK, TRUE, 1, 1, false, false},
        {"long Joliet names given by renames", 1, 1, 1, 3, longName.c_str(), IDOK, TRUE, 1, 1,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CIsoDoc doc;
        isotest::Edit(doc)->m_bDeepPaths = c.deep;
        isotest::Edit(doc)->m_bLongPaths = c.longPaths;
        isotest::Edit(doc)->m_bJoliet = c.joliet;
        MakeDepth(doc, c.depth, c.name, c.renamed);
        doc.SetModifiedFlag(FALSE);
        size_t shown = size_t(-1);
        CIsoDoc::SetPathLimitQuestion(
            [&](const std::vector<CString>& deep, const std::vector<CString>&) {
                shown = deep.size();
                return c.answer;
            });
        EXPECT_EQ(doc.CheckPathLimits(), c.result);
        CIsoDoc::SetPathLimitQuestion(nullptr);
        EXPECT_EQ(shown, c.folders);
        EXPECT_EQ(doc.GetSettings().m_bDeepPaths, c.deepAfter);
        EXPECT_EQ(doc.IsModified() != FALSE, c.modified);
        // The test leaves no names behind.
        EXPECT_TRUE(doc.GetRootList()->GetEntry(0)->IsoName().IsEmpty());
    }
}

// A tree of 1,000 folders one inside the other, each named with 200 characters, breaks both
// limits at every level; the test keeps the first few paths of each kind and counts the others
// (it once kept every path whole: 1,000 paths of up to 200,000 characters each).
TEST_F(IsoWriteOrderTest, APathTestOfADeepTreeOfLongNamesListsAFewAndCountsTheRest) {
    CIsoDoc doc;
    isotest::Edit(doc)->m_bJoliet = 1;
    isotest::Edit(doc)->m_bDeepPaths = 0;
    isotest::Edit(doc)->m_bLongPaths = 0;
    MakeDepth(doc, 1000, std::string(200, 'N').c_str());
    std::vector<CString> folders, files;
    CIsoDoc::SetPathLimitQuestion(
        [&](const std::vector<CString>& deep, const std::vector<CString>& longPaths) {
            folders = deep;
            files = longPaths;
            return IDCANCEL;
        });
    EXPECT_EQ(doc.CheckPathLimits(), FALSE);
    CIsoDoc::SetPathLimitQuestion(nullptr);
    // 992 folders deeper than 8 levels, listed by their ISO names, and the empty innermost
    // folder's path by Joliet and by ISO names: the first 10 of each kind, the others counted.
    ASSERT_EQ(folders.size(), 13u);
    EXPECT_EQ(folders[0].GetLength(), 9 * 32); // ISO level 2 names: 31 characters
    EXPECT_EQ(folders[10].GetLength(), 1000 * 201);
    EXPECT_EQ(folders[11].GetLength(), 1000 * 32);
    EXPECT_EQ(std::string(folders.back().Str()), "(982 more)");
    EXPECT_TRUE(files.empty());
}

} // namespace
