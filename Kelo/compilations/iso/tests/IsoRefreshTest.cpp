// Refreshing entries against their source files (by archive bit, date and size, the disc copy),
// the refresh of a tree with its counts, monitored folders, questions and progress, and the
// import of a foreign tree. File times are set by the tests, never read from the clock.
#include "Kelo/compilations/iso/IsoRefresh.h"
#include "Kelo/compilations/iso/IsoAdd.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "errlist/KeloError.h"
#include "interfaces/DiscCopyEngine.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

// Taken once when the program starts. It lies 400 days back, so a shift of an hour or two either
// way still gives a time in the past, and a file written with the default time keeps exactly this
// date.
const fs::file_time_type kBase = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

// Walks depth first: a folder's line ends in "/" and its children's lines follow at once, while a
// file's line ends in its size. Lines keep the order of the lists, so comparing the result checks
// sorting as well as content. A folder src holding p.txt of one byte gives "\src/" and then
// "\src\p.txt 1".
std::vector<std::string> DescribeTree(CIsoList* list, const std::string& prefix = "") {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetSize(); ++i) {
        CIsoListEntry* e = list->GetEntry(i);
        const std::string path = prefix + "\\" + e->GetLongName().Str();
        out.push_back(path + (e->IsFolder() ? "/" : " " + std::to_string(e->GetSize64())));
        if (e->IsFolder())
            for (const std::string& line : DescribeTree(e->GetChildren(), path))
                out.push_back(line);
    }
    return out;
}

class IsoRefreshTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    // The question and the block reader are set through free functions and outlive a test, while
    // the lambdas given to them refer to the test's local variables. Left in place, they would be
    // called in a later test with dangling references.
    void TearDown() override {
        SetMissingQuestion(nullptr);
        SetDiscBlockReader(nullptr);
        CKeloError::ClearErrors();
    }
    // Creates the parent folders, so a test can name a nested path straight away. The time is set
    // last because writing the text stamps the file with the current time.
    void Write(const fs::path& path, const std::string& text, fs::file_time_type time = kBase) {
        fs::create_directories(path.parent_path());
        kelotest::WriteFileText(path, text);
        fs::last_write_time(path, time);
    }
    kelotest::TempDir m_dir;
    isotest::FixedClock m_clock;
};

// Each case adds a file of four bytes to a document of its own, gives the entry a status and a
// place on a disc, changes the source, and refreshes the entry once.
TEST_F(IsoRefreshTest, AnEntryIsRefreshedByItsStatusAndTheReplaceKind) {
    using Change = std::function<void(const fs::path&)>;
    const Change none = [](const fs::path&) {};
    const Change remove = [](const fs::path& p) { fs::remove(p); };
    // Text and shift are captured by value, as the returned function runs long after the arguments
    // are gone. It goes through Write, so the date is exactly kBase plus the shift and not the
    // moment of the rewrite.
    const auto rewrite = [this](std::string text, std::chrono::hours shift) {
        return Change([this, text, shift](const fs::path& p) { Write(p, text, kBase + shift); });
    };
    const std::chrono::hours later(1), earlier(-1), same(0);
    struct Case {
        const char* what;
        int status;
        int kind;
        BOOL replace;
        Change change;
        bool clearArchiveFirst;
        int statusAfter;
        unsigned changed;
        std::uint64_t sizeAfter;
    };
    // A size of 4 afterwards means the entry still describes "abcd". By date or size, "abcdef"
    // dated an hour earlier is taken for its size, while "wxyz" with the same earlier date is not:
    // the date is not newer and the size is equal. The archive bit case with shift "same" leaves
    // the date at kBase, so the date gives no hint of the write.
    const Case cases[] = {
        {"status 0 only checks that the source is there", kStatusNormal, kReplaceAlways, TRUE,
         rewrite("grown file", later), false, kStatusNormal, 0, 4},
        {"a vanished source gives status 2", kStatusNormal, kReplaceAlways, TRUE, remove, false,
         kStatusMissing, 0, 4},
        {"newer date, same size", kStatusChanged, kReplaceByDateOrSize, TRUE,
         rewrite("abcd", later), false, kStatusRefreshed, 1, 4},
        {"older date, other size", kStatusChanged, kReplaceByDateOrSize, TRUE,
         rewrite("abcdef", earlier), false, kStatusRefreshed, 1, 6},
        {"older date, same size", kStatusChanged, kReplaceByDateOrSize, TRUE,
         rewrite("wxyz", earlier), false, kStatusChanged, 0, 4},
        {"unchanged by date and size", kStatusRefreshed, kReplaceByDateOrSize, TRUE, none, false,
         kStatusRefreshed, 0, 4},
        {"archive bit never cleared", kStatusChanged, kReplaceByArchiveBit, TRUE, none, false,
         kStatusRefreshed, 1, 4},
        {"archive bit cleared and not written since", kStatusChanged, kReplaceByArchiveBit, TRUE,
         none, true, kStatusChanged, 0, 4},
        {"archive bit cleared, then written", kStatusChanged, kReplaceByArchiveBit, TRUE,
         rewrite("abcdefgh", same), true, kStatusRefreshed, 1, 8},
        {"replace switched off", kStatusChanged, kReplaceAlways, FALSE, rewrite("abcdefgh", later),
         false, kStatusChanged, 0, 4},
        {"an unknown replace kind never replaces", kStatusChanged, 9, TRUE,
         rewrite("abcdefgh", later), false, kStatusChanged, 0, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A numbered folder for each case keeps the file that one case removed or rewrote away
        // from the next.
        const fs::path file = m_dir / std::to_string(n++) / "f.txt";
        Write(file, "abcd");
        CIsoDoc doc;
        ASSERT_EQ(AddSourcePaths(doc, {file.string()}, "\\", -1, nullptr), 1);
        CIsoListEntry* e = doc.GetRootList()->GetEntry(0);
        e->SetStatus(c.status);
        // Makes the entry look as if it were already on a disc, so that the checks below can tell
        // a kept place (400) from a lost one (0).
        e->SetDiscBlock(400);
        e->SetLocation(9);
        e->SetFlags(TRUE, kEntryOnDisc);
        // Must come before the change: a case that then writes the file gets the bit set again by
        // the file system, and a case without a change leaves it cleared.
        if (c.clearArchiveFirst) {
            ASSERT_EQ(ClearEntryArchiveBit(e), 1) << c.what;
        }
        // The change follows the adding, so the entry still holds the old size and date when it is
        // refreshed.
        c.change(file);
        int added = 0;
        unsigned changed = 0;
        const CIsoRefreshOptions options{c.replace, c.kind, TRUE};
        // The answer is 1 even when the source is gone or nothing was replaced; what happened
        // shows in the status and in the count of changed entries.
        EXPECT_EQ(RefreshEntry(e, options, &added, nullptr, &changed), 1) << c.what;
        EXPECT_EQ(e->GetStatus(), c.statusAfter) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(e->GetSize64(), c.sizeAfter) << c.what;
        // A changed file loses its place on the disc, so the next write writes it again.
        EXPECT_EQ(e->GetDiscBlock(), c.changed ? 0 : 400) << c.what;
        EXPECT_EQ(e->TestFlags(kEntryOnDisc), c.changed ? 0 : 1) << c.what;
    }
    // The entry belongs to no document and the counters are null, so the refresh has to answer 1
    // without writing to them.
    CIsoListEntry strange;
    strange.SetStatus(7);
    EXPECT_EQ(RefreshEntry(&strange, {}, nullptr, nullptr, nullptr), 1); // no source folder
}

TEST_F(IsoRefreshTest, TheDiscCopyComparisonReadsTheBlocksOfTheEntry) {
    std::string data(5000, '\0');
    // 251 does not divide 2048, so the blocks differ: they begin with the values 0, 40 and 80. A
    // block read from the wrong place would not compare equal.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251);
    Write(m_dir / "d.bin", data);
    CIsoDoc doc;
    ASSERT_EQ(AddSourcePaths(doc, {(m_dir / "d.bin").string()}, "\\", -1, nullptr), 1);
    CIsoListEntry* e = doc.GetRootList()->GetEntry(0);
    e->SetDiscBlock(100);
    std::string disc = data;
    std::vector<std::pair<int, int>> read;
    // Plays a disc on which the file starts at block 100. Both vectors are captured by reference,
    // so each request is recorded and a later change to the disc data is seen without setting the
    // reader again.
    SetDiscBlockReader([&](int block, int count, BYTE* out) {
        read.emplace_back(block, count);
        const size_t at = static_cast<size_t>(block - 100) * 2048;
        if (count < 1 || at >= disc.size())
            return false;
        // Whole blocks are delivered, but the data ends inside the last one: three blocks are 6144
        // bytes, of which 5000 are copied and the other 1144 stay zero.
        const size_t want = static_cast<size_t>(count) * 2048;
        std::memset(out, 0, want);
        std::memcpy(out, disc.data() + at, std::min(want, disc.size() - at));
        return true;
    });
    // 0 stands for equal. The list of requests is checked before the next comparison, which would
    // add to it.
    EXPECT_EQ(IsSameAsDiscCopy(e), 0);
    // The three blocks the file takes, in one request.
    EXPECT_EQ(read, (std::vector<std::pair<int, int>>{{100, 3}}));
    // Byte 4999 is at offset 903 of the third block, so the difference is found only if the
    // comparison goes on to the very end of the data.
    disc[4999] ^= 1; // the last byte of the last piece
    EXPECT_EQ(IsSameAsDiscCopy(e), 1);
    // A disc that cannot be read counts as different, not as equal.
    SetDiscBlockReader([](int, int, BYTE*) { return false; });
    EXPECT_EQ(IsSameAsDiscCopy(e), 1);
    e->SetSize64(4999);
    EXPECT_EQ(IsSameAsDiscCopy(e), 1);
}

// Records texts and percentages for the tests and can play a user who presses Cancel part of the
// way through.
class RecordingProgress : public CProgressCallback {
public:
    void SetText(const char* text) override { texts.push_back(text); }
    int Progress(int, int) override { return 0; }
    void SetPercent(int p) override {
        percents.push_back(p);
        // Cancelling happens from inside the progress report, and the refresh learns of it when it
        // next asks IsCancelled. The flag is not reset here, so a cancelled object stays
        // cancelled.
        if (cancelAt >= 0 && p >= cancelAt)
            cancelled = 1;
    }
    int IsCancelled() override { return cancelled; }
    int AskReadError(int, int) override { return 0; }
    std::vector<std::string> texts;
    std::vector<int> percents;
    // A negative value means that the object does not cancel by itself.
    int cancelAt = -1;
    int cancelled = 0;
};

// The tree of a refresh: src/{keep.txt, gone.txt, grow.txt, Plain/{p.txt}, Watched/{w.txt,
// Sub/{s.txt}}, Files/{f.txt, Sub/{t.txt}}}.
class IsoTreeRefreshTest : public IsoRefreshTest {
protected:
    // The sources must be on disk before AddSourcePaths reads them, and the entries must exist
    // before their flags can be set. Watched is monitored with its sub-folders, Files without
    // them, and Plain not at all.
    void SetUp() override {
        IsoRefreshTest::SetUp();
        m_src = m_dir / "src";
        for (const char* name : {"keep.txt", "gone.txt", "grow.txt", "Plain/p.txt", "Watched/w.txt",
                                 "Watched/Sub/s.txt", "Files/f.txt", "Files/Sub/t.txt"})
            Write(m_src / name, "x");
        ASSERT_EQ(AddSourcePaths(m_doc, {m_src.string()}, "\\", -1, nullptr), 1);
        CIsoList* src = Folder("src");
        src->GetEntry(src->IndexOfName("Watched"))
            ->SetFlags(TRUE, kEntryMonitor | kEntrySubFolders);
        src->GetEntry(src->IndexOfName("Files"))->SetFlags(TRUE, kEntryMonitor);
    }
    // Looks in the root list when no list is given. The name has to be that of a folder in the
    // list, as the index found is used unchecked.
    CIsoList* Folder(const char* name, CIsoList* in = nullptr) {
        in = in ? in : m_doc.GetRootList();
        return in->GetEntry(in->IndexOfName(name))->GetChildren();
    }
    fs::path m_src;
    CIsoDoc m_doc;
};

TEST_F(IsoTreeRefreshTest, CountsFollowDeletedGrownAndNewSourcesAndMonitoredFolders) {
    fs::remove(m_src / "gone.txt");
    Write(m_src / "grow.txt", "grown longer", kBase + std::chrono::hours(2));
    Write(m_src / "Plain" / "new-plain.txt", "n"); // not monitored: not picked up
    Write(m_src / "Watched" / "new-w.txt", "nn");  // monitored with sub-folders
    Write(m_src / "Watched" / "Sub" / "new-s.txt", "nnn");
    Write(m_src / "Watched" / "NewSub" / "deep.txt", "d");
    Write(m_src / "Files" / "new-f.txt", "f"); // monitored, files only
    Write(m_src / "Files" / "Sub" / "new-t.txt", "t");
    std::vector<CString> asked;
    // Answering 1 lets the entry of the missing file be removed.
    SetMissingQuestion([&](const CString& path) {
        asked.push_back(path);
        return 1;
    });
    RecordingProgress progress;
    CIsoRefreshCounts counts;
    ASSERT_EQ(RefreshFolder(m_doc, nullptr, counts, &progress), 1);
    EXPECT_EQ(asked, std::vector<CString>{CString((m_src / "gone.txt").string())});
    EXPECT_EQ(counts.removed, 1);
    // Watched is read again whole (w.txt, Sub, s.txt, new-w.txt, new-s.txt, NewSub, deep.txt:
    // 7 for 3) and Files gains its new file.
    EXPECT_EQ(counts.added, 4 + 1);
    // The 14 entries of the start lose gone.txt and gain five, which makes 18 lines. new-plain.txt
    // is absent because Plain is not monitored, and new-t.txt because the monitoring of Files does
    // not reach into its Sub.
    EXPECT_EQ(DescribeTree(m_doc.GetRootList()),
              (std::vector<std::string>{
                  "\\src/", "\\src\\Files/", "\\src\\Files\\Sub/", "\\src\\Files\\Sub\\t.txt 1",
                  "\\src\\Files\\f.txt 1", "\\src\\Files\\new-f.txt 1", "\\src\\Plain/",
                  "\\src\\Plain\\p.txt 1", "\\src\\Watched/", "\\src\\Watched\\NewSub/",
                  "\\src\\Watched\\NewSub\\deep.txt 1", "\\src\\Watched\\Sub/",
                  "\\src\\Watched\\Sub\\new-s.txt 3", "\\src\\Watched\\Sub\\s.txt 1",
                  "\\src\\Watched\\new-w.txt 2", "\\src\\Watched\\w.txt 1", "\\src\\grow.txt 12",
                  "\\src\\keep.txt 1"}));
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(progress.percents.front(), 0);
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    // Watched and Files are not announced, nor is anything below them.
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"src", "Plain"}));
}

TEST_F(IsoTreeRefreshTest, AnswersToMissingSourcesAndCancel) {
    // One of the three lies in a sub-folder, so an answer for all missing files has to hold beyond
    // the folder in which it was given.
    const fs::path missing[] = {m_src / "gone.txt", m_src / "keep.txt", m_src / "Plain" / "p.txt"};
    struct Case {
        int answer;
        int result;
        int removed;
        int questions;
    };
    // Remove All asks once; No keeps all three; Cancel ends at the first.
    const Case cases[] = {{1, 1, 3, 3}, {kRemoveAllMissing, 1, 3, 1}, {7, 1, 0, 3}, {2, 0, 0, 1}};
    // The case before deleted the sources and may have removed entries, so files and document are
    // both made anew. The files are deleted only after they were added, or there would be no
    // entries to ask about.
    for (const Case& c : cases) {
        for (const fs::path& p : missing)
            Write(p, "x");
        CIsoDoc doc;
        ASSERT_EQ(AddSourcePaths(doc, {m_src.string()}, "\\", -1, nullptr), 1);
        for (const fs::path& p : missing)
            fs::remove(p);
        int questions = 0;
        SetMissingQuestion([&](const CString&) { return ++questions, c.answer; });
        CIsoRefreshCounts counts;
        EXPECT_EQ(RefreshFolder(doc, nullptr, counts, nullptr), c.result) << c.answer;
        EXPECT_EQ(counts.removed, c.removed) << c.answer;
        EXPECT_EQ(questions, c.questions) << c.answer;
        // The 14 are eight files and six folders, src among them; three removals leave 11.
        EXPECT_EQ(doc.CountEntries(nullptr), 14 - c.removed) << c.answer;
    }
    // The progress dialog's Cancel ends the refresh as well.
    RecordingProgress progress;
    // The report of 0 percent does not reach this mark, so the cancel comes with a later one. The
    // question is answered with 7, which by itself lets a refresh finish with 1, so the 0 is due
    // to the progress object.
    progress.cancelAt = 1;
    CIsoRefreshCounts counts;
    SetMissingQuestion([](const CString&) { return 7; });
    EXPECT_EQ(RefreshFolder(m_doc, nullptr, counts, &progress), 0);
    EXPECT_EQ(progress.cancelled, 1);
}

// A foreign tree as the ISO reader gives it.
class FakeName : public CIsoName {
public:
    FakeName(std::string text, int type) : m_text(std::move(text)), m_type(type) {}
    // The text may hold zero bytes, as Joliet names do, so it has to be read together with
    // GetLength and not up to the first zero.
    const char* GetText() override { return m_text.data(); }
    int GetLength() override { return static_cast<int>(m_text.size()); }
    int GetType() override { return m_type; }

private:
    std::string m_text;
    int m_type;
};

// Serves as item and file item in one: GetFileItem gives the object itself for a file and null for
// a folder. Children are plain pointers that are not owned, so they have to live as long as their
// parent is in use.
class FakeItem : public CIsoItem, public CIsoFileItem {
public:
    FakeItem(std::string name, bool folder, int type = kIsoNameIso)
        : m_name(std::move(name), type), m_folder(folder) {}
    CIsoItem* Clone() override { return nullptr; }
    int GetChildCount() override { return static_cast<int>(children.size()); }
    CIsoItem* GetFirstChild() override { return children.empty() ? nullptr : children[0]; }
    // Searches for the given child and returns the one after it, or null for the last child and
    // for one that is not in the list. Writing i + 1 < size keeps the loop from wrapping around
    // when there are no children.
    CIsoItem* GetNextChild(CIsoItem* child) override {
        for (size_t i = 0; i + 1 < children.size(); ++i)
            if (children[i] == child)
                return children[i + 1];
        return nullptr;
    }
    CIsoName* GetName(int) override { return &m_name; }
    void ReleaseName(int) override {}
    int GetDate(ISOTM* date) override {
        *date = CalendarOfSeconds(isotest::FixedClock::kSeconds);
        return 0;
    }
    int GetLocation() override { return 0; }
    int* GetLocationWord() override { return nullptr; }
    // This block, the size 77, the placement and the date are fixed values that the import test
    // finds again in the entries.
    int GetDiscBlock() override { return 321; }
    int* GetDiscBlockWord() override { return nullptr; }
    std::uint32_t GetFileType() override { return 0; }
    std::uint32_t GetCreator() override { return 0; }
    int GetFlags() override { return hidden ? kIsoItemHidden : 0; }
    CIsoFileItem* GetFileItem() override { return m_folder ? nullptr : this; }
    CIsoFileItem* GetNextItem() override { return nullptr; }
    int GetAssociatedSize() override { return 0; }
    int GetSize() override { return 77; }
    char GetVersion() override { return 1; }
    int GetPlacement() override { return kPlacePreviousSession; }
    int GetAssociatedPlacement() override { return 0; }
    int NeedsCaching() override { return 0; }
    int GetInterleaveUnit() override { return 0; }
    int GetInterleaveGap() override { return 0; }
    PFile* OpenData() override { return nullptr; }
    PFile* OpenAssociated() override { return nullptr; }
    int SetNextItem(CIsoFileItem*) override { return 0; }
    std::vector<CIsoItem*> children;
    bool hidden = false;

private:
    FakeName m_name;
    bool m_folder;
};

TEST_F(IsoRefreshTest, AnImportedTreeTakesFoldersFirstAndLosesVersionSuffixes) {
    FakeItem root("", true);
    // A semicolon is cut off when only digits or nothing follow it, so ";1", ";12" and the bare
    // ";" go. "A;B" stays whole because a letter follows.
    FakeItem a("README.TXT;1", false), b("A;B", false), c("C;", false);
    FakeItem folder("DIR", true), inner("INNER.DAT;12", false);
    // "Ä.txt" as big-endian UCS-2, and a lone surrogate half.
    FakeItem joliet(std::string("\x00\xC4\x00.\x00t\x00x\x00t\xD8\x00", 12), false, kIsoNameJoliet);
    a.hidden = true;
    folder.children = {&inner};
    root.children = {&a, &b, &folder, &c, &joliet};
    CIsoDoc doc;
    ASSERT_EQ(ImportChildren(doc.GetRoot(), &root), 1);
    // DIR is third among the children but comes first in the list; the files after it keep the
    // order in which they were given.
    EXPECT_EQ(DescribeTree(doc.GetRootList()),
              (std::vector<std::string>{"\\DIR/", "\\DIR\\INNER.DAT 77", "\\README.TXT 77",
                                        "\\A;B 77", "\\C 77", "\\Ä.txt_ 77"}));
    // Index 1, because the folder has moved to index 0.
    CIsoListEntry* readme = doc.GetRootList()->GetEntry(1);
    EXPECT_EQ(readme->GetAttributes(),
              DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(readme->GetDiscBlock(), 321);
    EXPECT_EQ(readme->GetPlacement(), kPlacePreviousSession);
    EXPECT_EQ(readme->GetSourceFolder(), nullptr);
    EXPECT_EQ(FileTimeSeconds(readme->m_ftWrite), isotest::FixedClock::kSeconds);
    EXPECT_EQ(ImportChildren(doc.GetRoot(), &a), 0); // a file has no children
}

} // namespace
