// The entry tree and the document around it: the child walk, sizes of 4 GB and more, full
// folders, undo, statistics and search, and what the compilation interface hands the
// generator (the volume and Joliet records and the boot catalog).
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoDocError.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/CView.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty document and a temporary folder. The entries made by Add have no source
// on disk, so the tests of the tree alone need no files.
class IsoEntryTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override {
        CKeloError::ClearErrors();
        // The question set by a test refers to its locals and is static, so it has to go before
        // the next test runs.
        CIsoList::SetReplaceQuestion(nullptr);
    }
    // Makes an entry of the document and puts it at the end of the list, unsorted, so the order of
    // the calls is the order in the list. Answers null when the list refuses the entry; the caller
    // then has no pointer to use.
    CIsoListEntry* Add(CIsoList* list, const char* name, bool folder = false,
                       std::uint64_t size = 0) {
        auto* e = new CIsoListEntry(&m_doc);
        e->SetLongName(name);
        e->SetSize64(size);
        if (folder)
            e->MakeChildList();
        // A same-named entry is replaced without a question. The answer is a variable because the
        // list may write another answer back into it.
        int answer = kAnswerReplaceAll;
        return list->Add(-1, e, kSortNone, &answer, TRUE) ? e : nullptr;
    }
    // Walks the children through the item interface, as the generator does, and not through the
    // list. The next child is found from the previous one, so no position is kept between the
    // calls.
    std::vector<std::string> Names(CIsoItem* folder) {
        std::vector<std::string> names;
        for (CIsoItem* c = folder->GetFirstChild(); c; c = folder->GetNextChild(c))
            names.push_back(ItemKindOf(c)->GetName());
        return names;
    }

    kelotest::TempDir m_dir;
    CIsoDoc m_doc;
};

TEST_F(IsoEntryTest, WalksOfFoldersInterleaveAndAStrangerEndsAWalk) {
    CIsoList* root = m_doc.GetRootList();
    CIsoListEntry* a = Add(root, "a", true);
    Add(root, "b");
    Add(a->GetChildren(), "a1");
    Add(a->GetChildren(), "a2");
    CIsoItem* rootItem = m_doc.GetInterface()->GetRootItem();
    // The generator walks a folder while it walks the folder's parent.
    std::vector<std::string> seen;
    // For a the inner walk over a1 and a2 runs to its end before the outer loop asks for the child
    // after a. If the walks shared a position, b would be lost or a would come up again.
    for (CIsoItem* c = rootItem->GetFirstChild(); c; c = rootItem->GetNextChild(c)) {
        seen.push_back(ItemKindOf(c)->GetName());
        // An item without a file item is a folder.
        if (c->GetFileItem() == nullptr)
            for (const std::string& n : Names(c))
                seen.push_back(n);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a1", "a2", "b"}));
    // An item that is not a child answers null, never the first child again.
    CIsoItem* second = a->GetChildren()->GetEntry(1);
    EXPECT_EQ(rootItem->GetNextChild(second), nullptr);
    EXPECT_EQ(rootItem->GetNextChild(nullptr), nullptr);
    // The item interfaces of an entry.
    EXPECT_EQ(a->GetName(2), nullptr);
    EXPECT_EQ(a->GetFileItem(), nullptr);
    CIsoListEntry* hidden = Add(root, "hidden");
    hidden->SetAttributes(FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(hidden->GetFlags(), kIsoItemHidden);
    EXPECT_EQ(ItemKindOf(hidden)->IsKind(5), 1);
    // State 2 places the entry in the previous session, and going back to 0 clears the placement
    // again.
    EXPECT_EQ(hidden->SetDiscState(2), 2);
    EXPECT_EQ(hidden->GetPlacement(), kPlacePreviousSession);
    hidden->SetDiscState(0);
    EXPECT_EQ(hidden->GetPlacement(), 0);
}

TEST_F(IsoEntryTest, SortingPutsFoldersFirstInEveryKind) {
    // The name is chosen to come after Alpha.txt and beta.txt, so by name alone the folder would
    // be last.
    CIsoListEntry* folder = Add(m_doc.GetRootList(), "zeta", true);
    CIsoListEntry* file = Add(m_doc.GetRootList(), "Alpha.txt", false, 10);
    CIsoListEntry* same = Add(m_doc.GetRootList(), "beta.txt", false, 10);
    // Relies on the sort kinds being consecutive numbers. Both directions are compared, since a
    // sort needs opposite answers when its arguments are swapped.
    for (int kind = kSortName; kind <= kSortSize; ++kind) {
        EXPECT_LT(folder->Compare(file, kind), 0) << kind;
        EXPECT_GT(file->Compare(folder, kind), 0) << kind;
    }
    // The two names now differ in case alone and must compare as equal.
    same->SetLongName("ALPHA.TXT");
    EXPECT_EQ(file->Compare(same, kSortName), 0);
    EXPECT_EQ(file->Compare(same, kSortNone), 0);
}

TEST_F(IsoEntryTest, AScannedFolderListsFoldersFirstThenNamesWithoutCase) {
    const fs::path src = m_dir / "src";
    for (const char* folder : {"Zeta", "alpha"})
        fs::create_directories(src / folder);
    // The escaped name is a small a with two dots in UTF-8. A.txt and a.txt can both exist just on
    // a file system that tells case apart.
    for (const char* file : {"b2.txt", "\xC3\xA4.txt", "B.txt", "_x.txt", "a.txt", "A.txt"})
        kelotest::WriteFileText(src / file, "x");
    // Set before the folder is added, because the entries are put in order as they are inserted.
    isotest::Edit(m_doc)->m_nInsertSort = kSortName;
    ASSERT_EQ(m_doc.AddFolderContentsOf(src.c_str()), 1);
    std::vector<std::string> names;
    for (int i = 0; i < m_doc.GetRootList()->GetSize(); ++i)
        names.push_back(m_doc.GetRootList()->GetEntry(i)->GetLongName().Str());
    // Equal names without case keep the order the folder's search gave them.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Zeta", "_x.txt", "A.txt", "a.txt", "B.txt",
                                               "b2.txt", "\xC3\xA4.txt"}));
    // The order Compare by name gives the list.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(m_doc.GetRootList()
                      ->GetEntry(int(i - 1))
                      ->Compare(m_doc.GetRootList()->GetEntry(int(i)), kSortName),
                  0)
            << names[i - 1] << " before " << names[i];
}

// A tree of many folders: their searches are made ahead of the scan on other threads, and every
// folder still gets its own entries, the source folders the order of the scan.
TEST_F(IsoEntryTest, AWideTreeScansEveryFolderIntoItsOwnList) {
    // The file names repeat the names of both folders above them, as in f100/g0/f100g0.txt, so a
    // file that lands in the wrong list is seen at once.
    const fs::path src = m_dir / "wide";
    std::vector<std::string> expected;
    for (int f = 0; f < 24; ++f) {
        const std::string folder = "f" + std::to_string(100 + f);
        for (int g = 0; g < 3; ++g) {
            const std::string sub = "g" + std::to_string(g);
            fs::create_directories(src / folder / sub);
            kelotest::WriteFileText(src / folder / sub / (folder + sub + ".txt"), folder);
            expected.push_back(folder + "/" + sub + "/" + folder + sub + ".txt");
        }
        // A folder without children is listed with a slash at its end; otherwise the comparison
        // could not tell that it was found.
        fs::create_directories(src / folder / "empty");
        expected.push_back(folder + "/empty/");
    }
    // Both lists are sorted before they are compared, so this test checks where each entry belongs
    // and not the order.
    std::sort(expected.begin(), expected.end());
    // The timing of the threads can differ from run to run, so the scan is repeated with a new
    // document each time.
    for (int round = 0; round < 3; ++round) {
        CIsoDoc doc;
        ASSERT_EQ(doc.AddFolderContentsOf(src.c_str()), 1);
        std::vector<std::string> found;
        // A std::function, because the lambda calls itself through the captured variable.
        std::function<void(CIsoList*, const std::string&)> walk = [&](CIsoList* list,
                                                                      const std::string& at) {
            for (int i = 0; i < list->GetSize(); ++i) {
                CIsoListEntry* e = list->GetEntry(i);
                const std::string path = at + e->GetLongName().Str();
                if (e->IsFolder() && e->GetChildren()->GetSize() > 0) {
                    walk(e->GetChildren(), path + "/");
                } else {
                    found.push_back(path + (e->IsFolder() ? "/" : ""));
                    if (!e->IsFolder()) {
                        // The place in the tree and the source path must agree; a right name with
                        // the source of another folder would fail here.
                        EXPECT_EQ(e->GetSourcePath().Str(), (src / path).string());
                    }
                }
            }
        };
        walk(doc.GetRootList(), "");
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << "round " << round;
        // For each of the 24 folders: itself, four subfolders with the empty one, and three files.
        // That makes 192.
        EXPECT_EQ(doc.CountEntries(), 24 * (1 + 4 + 3));
    }
}

TEST_F(IsoEntryTest, FilesTooLargeForTheDiscAreRefusedWhenAdded) {
    fs::create_directories(m_dir / "src");
    kelotest::WriteFileText(m_dir / "src" / "small.txt", "small");
    // Sparse files: the sizes count, not the blocks.
    for (auto [name, size] :
         {std::pair{"big-2g.bin", 0x80000000ull}, {"huge-5g.bin", 5ull << 30}}) {
        // The file has to exist before resize_file can stretch it.
        std::ofstream(m_dir / "src" / name).close();
        fs::resize_file(m_dir / "src" / name, size);
    }
    // Exactly the largest accepted size, so the limit is tested from both sides.
    fs::resize_file(m_dir / "src" / "small.txt", 0x7FFFFFFF);
    // The answer is 1 although two files are refused: they are reported in the error list and do
    // not stop the rest of the folder.
    ASSERT_EQ(m_doc.AddFolderContentsOf((m_dir / "src").c_str()), 1);
    ASSERT_EQ(m_doc.GetRootList()->GetSize(), 1);
    CIsoListEntry* kept = m_doc.GetRootList()->GetEntry(0);
    EXPECT_EQ(kept->GetSize(), 0x7FFFFFFF);
    std::vector<std::string> refused;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        auto* record = dynamic_cast<CIsoDocError*>(e);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetError(), CIsoDocError::kFileTooLarge);
        refused.push_back(fs::path(record->GetDetail()).filename().string());
    }
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ(refused, (std::vector<std::string>{"big-2g.bin", "huge-5g.bin"}));
    // Added by itself, a refused file leaves nothing to add, and the answer is 0.
    EXPECT_EQ(m_doc.AddLocalPath((m_dir / "src" / "huge-5g.bin").c_str()), 0);

    // Sums are 64-bit: three files near 2 GB make more than 4 GB.
    Add(m_doc.GetRootList(), "second", false, 0x7FFFFFFF);
    Add(m_doc.GetRootList(), "third", false, 0x7FFFFFFF);
    // Each file of 0x7FFFFFFF bytes is rounded up to 0x80000000, so this total is 3 bytes above
    // the plain sum of the sizes. The sums below give both: the plain one as the result and the
    // rounded one in blocks.
    EXPECT_EQ(m_doc.GetTotalBytes(), 3 * 0x80000000ull);
    std::uint64_t bytes = 0, blocks = 0;
    EXPECT_EQ(m_doc.SumNewSizes(m_doc.GetRootList(), &blocks), 3 * 0x7FFFFFFFull);
    EXPECT_EQ(blocks, 3 * 0x80000000ull);
    int files = 0, folders = 0;
    m_doc.GetEntryStatistics(m_doc.GetRoot(), &bytes, &blocks, &files, &folders);
    EXPECT_EQ(bytes, 3 * 0x7FFFFFFFull);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(m_doc.GetRootList()->UpdateFolderSizes(), 3 * 0x7FFFFFFFull);
}

TEST_F(IsoEntryTest, AFolderTakesAtMost65535Entries) {
    CIsoList* root = m_doc.GetRootList();
    for (int i = 0; i < kMaxFolderEntries; ++i) {
        auto* e = new CIsoListEntry(&m_doc);
        e->SetLongName(("f" + std::to_string(i)).c_str());
        // Calls the array's own Add and so goes past the list's Add with its handling of
        // same-named entries, which would otherwise run for each of the many entries.
        root->CObArray::Add(e);
    }
    // The refusal has to leave a null result, one error and an unchanged size.
    EXPECT_EQ(Add(root, "one more"), nullptr);
    ASSERT_EQ(CKeloError::GetErrorCount(), 1u);
    EXPECT_EQ(CKeloError::GetFirst()->GetError(), CIsoDocError::kFolderFull);
    EXPECT_EQ(root->GetSize(), kMaxFolderEntries);
    // Replacing a same-named entry still works in a full folder.
    EXPECT_NE(Add(root, "F7"), nullptr);
}

TEST_F(IsoEntryTest, ConflictsAskUnlessTheAnswerIsReplaceAll) {
    CIsoList* root = m_doc.GetRootList();
    CIsoListEntry* first = Add(root, "same.txt");
    int asked = 0;
    int reply = kAnswerCancel;
    // Stands in for the user, counts the questions and checks that the entry already in the list
    // comes as the first argument.
    CIsoList::SetReplaceQuestion([&](CIsoListEntry* existing, CIsoListEntry*) {
        EXPECT_EQ(existing, first);
        ++asked;
        return reply;
    });
    auto* second = new CIsoListEntry(&m_doc);
    second->SetLongName("SAME.TXT");
    int answer = kAnswerAsk;
    EXPECT_EQ(root->Add(-1, second, kSortName, &answer, TRUE), 0);
    // The reply is written back, so a caller that adds several entries can see that the user
    // cancelled.
    EXPECT_EQ(answer, kAnswerCancel);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(root->GetEntry(0), first);

    auto* third = new CIsoListEntry(&m_doc);
    third->SetLongName("Same.txt");
    // With this answer given beforehand the question is skipped: the count stays at 1 and the new
    // entry takes the old one's place. From here on first is no longer in the list.
    answer = kAnswerReplaceAll;
    EXPECT_EQ(root->Add(-1, third, kSortName, &answer, TRUE), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(root->GetSize(), 1);
    EXPECT_EQ(root->GetEntry(0), third);
}

// A view that keeps what the hints named.
class CHintView : public CView {
public:
    void OnDraw(CDC*) override {}
    // The name is copied while the hint is being delivered. The kept pointer must not be followed
    // later, since the entry may be freed by then.
    void OnUpdate(CView*, LPARAM hint, CObject* object) override {
        hints.emplace_back(hint, object);
        // A view reads the entry a hint names.
        if (auto* entry = dynamic_cast<CIsoListEntry*>(object))
            names.push_back(entry->GetLongName().Str());
    }
    std::vector<std::pair<LPARAM, CObject*>> hints;
    std::vector<std::string> names;
};

TEST_F(IsoEntryTest, UndoRestoresRemovalsAndHandsNoViewAFreedEntry) {
    fs::create_directories(m_dir / "add" / "sub");
    kelotest::WriteFileText(m_dir / "add" / "sub" / "x.txt", "x");
    CIsoList* root = m_doc.GetRootList();
    CIsoListEntry* a = Add(root, "a");
    CIsoListEntry* b = Add(root, "b");
    Add(root, "c");
    m_doc.RemoveEntry(b, root, -1);
    m_doc.RemoveEntry(a, root, -1);
    EXPECT_EQ(root->GetSize(), 1);
    // One Undo brings back both removals, each at its old position. The comparison of pointers
    // shows that the same entries return and not copies.
    m_doc.Undo();
    ASSERT_EQ(root->GetSize(), 3);
    EXPECT_EQ(root->GetEntry(0), a);
    EXPECT_EQ(root->GetEntry(1), b);
    EXPECT_FALSE(m_doc.CanUndo());

    // A removal made final.
    m_doc.RemoveEntry(a, root, 0);
    // Gives up the way back: the list stays at two entries, and a is not used after this.
    m_doc.ClearUndo();
    EXPECT_EQ(root->GetSize(), 2);

    // Undoing an addition removes it; the views hear of it before it is freed.
    CHintView view;
    m_doc.m_bAutoDelete = FALSE; // the test owns the document
    m_doc.AddView(&view);
    ASSERT_EQ(m_doc.AddLocalPath((m_dir / "add").c_str()), 1);
    ASSERT_EQ(root->GetSize(), 3);
    m_doc.Undo();
    EXPECT_EQ(root->GetSize(), 2);
    // The view was attached before the addition, yet there are just two hints, both from the undo:
    // first the entry about to go, still readable, then a general one without an object.
    ASSERT_EQ(view.hints.size(), 2u);
    EXPECT_EQ(view.hints[0].first, kHintEntryGoing);
    EXPECT_EQ(view.names, std::vector<std::string>{"add"});
    EXPECT_EQ(view.hints[1], (std::pair<LPARAM, CObject*>{kHintEntriesRemoved, nullptr}));
    // The view is a local and is destroyed before the document of the fixture, so the document has
    // to forget it first.
    m_doc.RemoveView(&view);
}

TEST_F(IsoEntryTest, SearchFindsEveryKindAndEndsWhenTheStackIsEmpty) {
    CIsoList* root = m_doc.GetRootList();
    CIsoListEntry* folder = Add(root, "Folder", true);
    Add(folder->GetChildren(), "Inner.TXT", false, 5);
    Add(root, "outer.txt", false, 0);
    struct Case {
        int kind;
        const char* text;
        std::uint64_t size;
        std::vector<std::string> hits;
    };
    // Kind 0 respects case and so misses outer.txt, which kind 2 finds. Kind 3 finds the folder
    // without regard to case. Kinds 6 and 7 go by size: 0 fits Folder and outer.txt, 5 fits
    // Inner.TXT.
    const Case cases[] = {
        {0, "TXT", 0, {"Inner.TXT"}}, {2, "txt", 0, {"Inner.TXT", "outer.txt"}},
        {3, "FOLDER", 0, {"Folder"}}, {6, "", 0, {"Folder", "outer.txt"}},
        {7, "", 5, {"Inner.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CIsoFindCriteria criteria;
        criteria.kind = c.kind;
        criteria.text = c.text;
        criteria.size = c.size;
        // The lists still to be searched. They are kept here between the calls, so one search
        // needs the same criteria and the same stack throughout.
        std::vector<CIsoList*> pending;
        std::vector<std::string> hits;
        while (m_doc.FindNextEntry(criteria, pending)) {
            hits.push_back(criteria.entry->GetLongName().Str());
            // Steps past the hit; without this the next call would find the same entry again.
            ++criteria.index;
            // Ends the test if the search never runs dry.
            ASSERT_LT(hits.size(), 10u);
        }
        std::sort(hits.begin(), hits.end());
        EXPECT_EQ(hits, c.hits);
    }
}

TEST_F(IsoEntryTest, DatesBeyond2038AndBefore1970) {
    struct Case {
        std::int64_t seconds;
        int year, month, day;
    };
    // Months count from 0. The value 2147483648 is the first beyond a signed 32-bit time, -86400
    // is one day before 1970, and 951782400 is the leap day of 2000.
    const Case cases[] = {
        {0, 1970, 0, 1},        {2147483648LL, 2038, 0, 19}, {4102444800LL, 2100, 0, 1},
        {-86400, 1969, 11, 31}, {951782400, 2000, 1, 29},
    };
    for (const Case& c : cases) {
        const ISOTM tm = CalendarOfSeconds(c.seconds);
        EXPECT_EQ(tm.tm_year + 1900, c.year) << c.seconds;
        EXPECT_EQ(tm.tm_mon, c.month) << c.seconds;
        EXPECT_EQ(tm.tm_mday, c.day) << c.seconds;
    }
    CIsoListEntry* e = Add(m_doc.GetRootList(), "future");
    // 3661 seconds are one hour, one minute and one second. The hour must read 1 on any machine,
    // so no local time offset may enter. The year reads 200, counted from 1900.
    e->m_ftWrite = FileTimeOfSeconds(4102444800LL + 3661);
    ISOTM tm{};
    EXPECT_EQ(e->GetDate(&tm), 0);
    EXPECT_EQ(tm.tm_year, 200);
    EXPECT_EQ(tm.tm_hour, 1);
    EXPECT_EQ(tm.tm_min, 1);
}

TEST_F(IsoEntryTest, TheVolumeRecordsAndTheBootCatalog) {
    // Fills the field to its last byte, leaving no room for a closing zero; that is why the check
    // below reads exactly 32 characters.
    isotest::Edit(m_doc)->m_texts[kTextSystem] = std::string(32, 's').c_str();
    // At 39 characters this is two too long. The first 19 and the last 18 are kept, so "mp" drops
    // out of the middle and the ending with its version survives.
    isotest::Edit(m_doc)->m_texts[kTextCopyright] = "copyright.of.the.compilation.file.txt;1";
    isotest::Edit(m_doc)->m_dates[kDateCreation] = 951782400; // 2000-02-29
    m_doc.SetStartAddress(1234);
    ISOInfoRec record;
    // A pattern other than zero shows which fields are written: the volume set is expected to
    // become empty, while the application use field must keep its 0xEE.
    std::memset(&record, 0xEE, sizeof record);
    m_doc.GetInterface()->FillISOInfoRec(&record);
    EXPECT_EQ(record.nSessionStart, 1234);
    EXPECT_EQ(record.cVersion, '1');
    EXPECT_EQ(std::string(record.szStandard, 5), "CD001");
    EXPECT_STREQ(record.szVolumeId, "NEW");
    EXPECT_EQ(std::string(record.szSystemId, 32), std::string(32, 'S'));
    EXPECT_EQ(static_cast<unsigned char>(record.szVolumeSet[0]), 0u);
    EXPECT_EQ(std::string(record.szApplication), "KELO - CALDRA");
    EXPECT_EQ(std::string(record.szCopyright, 37), "COPYRIGHT.OF.THE.CO"
                                                   "ILATION.FILE.TXT;1");
    EXPECT_EQ(record.creation.tm_year, 100);
    EXPECT_EQ(record.creation.tm_mon, 1);
    // Dates that were not set have to be written as all zeros, not left with the pattern.
    const ISOTM none{};
    EXPECT_EQ(std::memcmp(&record.expiration, &none, sizeof none), 0);
    EXPECT_EQ(std::memcmp(&record.effective, &none, sizeof none), 0);
    EXPECT_EQ(static_cast<unsigned char>(record.szApplicationUse[0]), 0xEEu);

    JolietInfoRec joliet{};
    isotest::Edit(m_doc)->m_bJoliet = 1;
    m_doc.GetInterface()->FillJolietInfoRec(&joliet);
    ASSERT_NE(joliet.pVolumeId, nullptr);
    // Two bytes for each character, the high one first. The length is given because the zero bytes
    // would otherwise end the string at once.
    EXPECT_EQ(std::string(joliet.pVolumeId->GetText(), 6), std::string("\0N\0E\0W", 6));
    EXPECT_EQ(joliet.pVolumeId->GetLength(), 6);
    EXPECT_EQ(joliet.pVolumeId->GetType(), 1);
    isotest::Edit(m_doc)->m_bJoliet = 0;
    JolietInfoRec off{};
    // With Joliet off the pointer already in the record must be left as it is, and just the flag
    // is cleared.
    off.pVolumeId = joliet.pVolumeId;
    m_doc.GetInterface()->FillJolietInfoRec(&off);
    EXPECT_EQ(off.bJoliet, 0);
    EXPECT_EQ(off.pVolumeId, joliet.pVolumeId);

    // No catalog exists until the compilation type makes the disc bootable.
    EXPECT_EQ(m_doc.GetInterface()->GetBootCatalog(), nullptr);
    m_doc.SetCompilationType(4);
    isotest::Edit(m_doc)->m_nBootMedia = 2;
    isotest::Edit(m_doc)->m_wSectorCount = 4;
    const unsigned char* catalog = m_doc.GetInterface()->GetBootCatalog();
    ASSERT_NE(catalog, nullptr);
    const unsigned char head[] = {1, 0, 0, 0, 'V', 'o', 'r', 'q', 's', ' ', 'B', 'o', 'o', 't'};
    EXPECT_EQ(std::memcmp(catalog, head, sizeof head), 0);
    EXPECT_EQ(catalog[30], 0x55);
    EXPECT_EQ(catalog[31], 0xAA);
    // The media type 2 and the sector count 4 set above appear here, the count with its low byte
    // first. The load segment 0x07C0 is stored as C0 07 and comes from the document's own default.
    const unsigned char entry[] = {0x88, 0x02, 0xC0, 0x07, 0, 0, 0x04, 0};
    EXPECT_EQ(std::memcmp(catalog + 32, entry, sizeof entry), 0);
    unsigned sum = 0;
    // Adds the first 32 bytes as 16 words, low byte first. The checksum word in the catalog is
    // chosen so that the sum comes to 0 in 16 bits.
    for (int i = 0; i < 32; i += 2)
        sum += catalog[i] | catalog[i + 1] << 8;
    EXPECT_EQ(sum & 0xFFFF, 0u);
    for (int i = 40; i < 64; ++i)
        EXPECT_EQ(catalog[i], 0) << i;

    int blocks = 0;
    // A new document, because the other one has been given boot settings. Even without entries it
    // reports 300 blocks.
    CIsoDoc empty;
    EXPECT_EQ(empty.GetSizeInBlocks(&blocks), 0);
    EXPECT_EQ(blocks, 300);
}

} // namespace
