// The document's commands without a display: Refresh Compilation with its counts and message,
// the refresh that follows every open, the refresh of a continued compilation against its
// previous session, removing missing entries and marking changed folders, the settings
// accessors and the copy of another compilation's settings. File times are set by the tests.
#include "Kelo/compilations/iso/IsoAdd.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoEntryVisitor.h"
#include "Kelo/compilations/iso/IsoRefresh.h"
#include "Kelo/compilations/iso/IsoText.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/CWinApp.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lets a test hand a lambda to an entry walk. The first argument of Visit is dropped, so the
// function sees just the entry itself, and Visit answers 1 whatever the function did.
class CFunctionVisitorForTest : public CIsoEntryVisitor {
public:
    explicit CFunctionVisitorForTest(std::function<void(CIsoListEntry*)> f) : m_f(std::move(f)) {}
    int Visit(CIsoListEntry*, CIsoListEntry* entry) override {
        m_f(entry);
        return 1;
    }

private:
    std::function<void(CIsoListEntry*)> m_f;
};

// Taken once when the program starts and then shared, so two files written at different moments
// carry the same time and an untouched source compares as unchanged. At 400 days back, a file
// stamped two hours later is still in the past, yet plainly newer.
const fs::file_time_type kBaseTime =
    fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

class IsoDocCommandsTest : public ::testing::Test {
protected:
    // The error list and the message box log outlive a test, so both are emptied first. The hook
    // answers IDOK in place of a user; a box raised during a test is then logged and does not
    // wait. The tree written last has six files in src, Plain and Watched.
    void SetUp() override {
        CKeloError::ClearErrors();
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        m_src = m_dir.Path() / "src";
        for (const char* name : {"keep.txt", "gone.txt", "grow.txt", "Plain/p.txt",
                                 "Plain/gone-too.txt", "Watched/w.txt"})
            Write(m_src / name, "x");
    }
    // The hooks are static, and the lambdas set by the tests may hold references to locals of a
    // finished test. They are taken off here, also after an assertion has ended a test early.
    void TearDown() override {
        SetMissingQuestion(nullptr);
        SetDiscBlockReader(nullptr);
        CIsoDoc::SetReplaceOptionsQuestion(nullptr);
        AfxSetMessageBoxHook(nullptr);
        CKeloError::ClearErrors();
    }
    // Writes a source with a chosen time. The parent folders are made first, which lets a test
    // name a file in a folder that was just deleted. The time is set last, because writing the
    // text would stamp the file with the present.
    static void Write(const fs::path& path, const std::string& text,
                      fs::file_time_type time = kBaseTime) {
        fs::create_directories(path.parent_path());
        kelotest::WriteFileText(path, text);
        fs::last_write_time(path, time);
    }
    // A document of the source tree with the folder Watched monitored.
    void Fill(CIsoDoc& doc) {
        // The documents here live on the stack. With auto-delete on, the framework would call
        // delete on such an object when the document closes.
        doc.m_bAutoDelete = FALSE;
        // A failed ASSERT in this helper leaves Fill alone; the calling test goes on. The folder
        // src becomes the one entry at the top, which is why the tests reach the files through
        // GetEntry(0).
        ASSERT_EQ(AddSourcePaths(doc, {m_src.string()}, "\\", -1, nullptr), 1);
        CIsoList* src = doc.GetRootList()->GetEntry(0)->GetChildren();
        // Plain stays unmonitored on purpose: the tests compare new files in both folders.
        src->GetEntry(src->IndexOfName("Watched"))->SetFlags(TRUE, kEntryMonitor);
        // Filling the document has itself left something to undo and may have marked it modified.
        // Both are reset so that later checks of CanUndo and IsModified speak of the tested
        // command alone.
        doc.ClearUndo();
        doc.SetModifiedFlag(FALSE);
    }
    // Copies the logged texts in the order the boxes came up. Comparing the whole vector checks
    // the number of boxes as well as their wording.
    static std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
            texts.push_back(box.text.Str());
        return texts;
    }
    // The counts, then the files added, each named by its path in the compilation. One file is
    // one file: "1 File has been", else "n Files have been".
    static std::string RefreshMessage(long removed, long added, const char* named = "") {
        // For RefreshMessage(2, 0) this gives "2 Files have been" and then "0 Files have been", so
        // zero takes the plural like two.
        const auto count = [](long n) {
            return std::to_string(n) + (n == 1 ? " File has been" : " Files have been");
        };
        return "Refresh Complete !\n\n" + count(removed) + " removed\nand " + count(added) +
               " added." + named;
    }

    kelotest::TempDir m_dir;
    fs::path m_src;
    isotest::FixedClock m_clock;
};

// Each case builds its own tree and document, changes the disk behind the document's back and then
// runs the command. What is compared is the message, the number of entries, the modified flag and
// the size of one file.
TEST_F(IsoDocCommandsTest, RefreshCompilationReportsWhatChangedOnDisk) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        long removed;
        long added;
        // The size expected for grow.txt after the refresh: 1 for the text "x", 12 for "grown
        // longer".
        std::uint64_t growSize;
        const char* named = "";
    };
    const Case cases[] = {
        {"unchanged", [](const fs::path&) {}, 0, 0, 1},
        {"two sources gone",
         [](const fs::path& src) {
             // One file lies in src and one in the unmonitored Plain. Both are expected in the
             // count of 2, so missing sources are noticed without the monitor flag.
             fs::remove(src / "gone.txt");
             fs::remove(src / "Plain" / "gone-too.txt");
         },
         2, 0, 1},
        {"grown, and new files in a monitored and a plain folder",
         [](const fs::path& src) {
             // Size and time both change, but the file counts neither as removed nor as added; it
             // shows up in its new size alone.
             Write(src / "grow.txt", "grown longer", kBaseTime + std::chrono::hours(2));
             Write(src / "Watched" / "new.txt", "n");
             Write(src / "Watched" / "new2.txt", "n");
             // This file must stay out of the count and the list of names: 2 are added, not 3,
             // because new files are picked up just in the monitored folder.
             Write(src / "Plain" / "not-watched.txt", "n");
         },
         0, 2, 12, "\n\nAdded:\n\\src\\Watched\\new.txt\n\\src\\Watched\\new2.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left. Otherwise a file such as new.txt could already be
        // there when the document is filled, and would not count as new.
        fs::remove_all(m_src);
        for (const char* name : {"keep.txt", "gone.txt", "grow.txt", "Plain/p.txt",
                                 "Plain/gone-too.txt", "Watched/w.txt"})
            Write(m_src / name, "x");
        CIsoDoc doc;
        Fill(doc);
        // Nine entries: src, Plain and Watched, and six files. The cases end with 9, 7 and 11.
        const int before = doc.CountEntries();
        c.change(m_src);
        // Answers the question about a missing source with 1, upon which the two entries of the
        // second case are removed.
        SetMissingQuestion([](const CString&) { return 1; });
        AfxClearMessageBoxLog();
        doc.OnRefreshCompilation();
        EXPECT_EQ(Messages(),
                  std::vector<std::string>{RefreshMessage(c.removed, c.added, c.named)});
        // A fatal check, since the next line reads element 0 of the log.
        ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
        // The mask leaves the icon bits, so the buttons of the box do not matter here.
        EXPECT_EQ(AfxGetMessageBoxLog()[0].type & MB_ICONMASK,
                  static_cast<UINT>(MB_ICONINFORMATION));
        EXPECT_EQ(doc.CountEntries(), before - c.removed + c.added);
        // With nothing removed or added the refresh must leave the document unmodified; otherwise
        // a mere look at the disk would ask for saving.
        EXPECT_EQ(doc.IsModified(), c.removed || c.added ? TRUE : FALSE);
        CIsoList* src = doc.GetRootList()->GetEntry(0)->GetChildren();
        EXPECT_EQ(src->GetEntry(src->IndexOfName("grow.txt"))->GetSize64(), c.growSize);
    }
}

// Only a count of exactly one is put in the singular; 11, 21 and 0 keep the plural.
TEST(RefreshCountText, OneFileIsOneFile) {
    // "11 Files" and "21 files" end in the same characters as a count of one, so the whole number
    // has to be looked at and not its last digit. Both spellings, Files and files, are covered,
    // and the German text shows that other words pass through unchanged.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"1 Files have been removed\nand 11 Files have been added.",
         "1 File has been removed\nand 11 Files have been added."},
        {"\n\n21 files have been removed,\n1 files have been added\nand 0 files have been",
         "\n\n21 files have been removed,\n1 file has been added\nand 0 files have been"},
        {"1 Dateien wurden entfernt", "1 Dateien wurden entfernt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingularFileCounts(c.message), CString(c.shown)) << c.message;
}

TEST_F(IsoDocCommandsTest, AnOpenedCompilationIsRefreshedWithoutAMessage) {
    CIsoDoc doc;
    Fill(doc);
    const fs::path file = m_dir.Path() / "c.kdi";
    // Saved before the disk changes, so the file holds the old size of grow.txt and knows nothing
    // of new.txt. The differences found below can then come from the refresh on opening.
    ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    Write(m_src / "grow.txt", "grown longer", kBaseTime + std::chrono::hours(2));
    Write(m_src / "Watched" / "new.txt", "n");
    AfxClearMessageBoxLog();
    CIsoDoc opened;
    opened.m_bAutoDelete = FALSE;
    ASSERT_TRUE(opened.OnOpenDocument(file.c_str()));
    EXPECT_TRUE(Messages().empty());
    // The extra entry is new.txt in Watched. It is found just because the monitor flag was saved
    // and read back with the folder.
    EXPECT_EQ(opened.CountEntries(), doc.CountEntries() + 1);
    // The document now differs from the file it was read from, so it counts as modified although
    // the user has done nothing.
    EXPECT_TRUE(opened.IsModified());
    CIsoList* src = opened.GetRootList()->GetEntry(0)->GetChildren();
    EXPECT_EQ(src->GetEntry(src->IndexOfName("grow.txt"))->GetSize64(), 12u);
}

TEST_F(IsoDocCommandsTest, RemoveMissingTakesChildrenFirstAndMarkChangedFoldersMarksTheirParents) {
    CIsoDoc doc;
    Fill(doc);
    CIsoList* src = doc.GetRootList()->GetEntry(0)->GetChildren();
    // The name has to be present: IndexOfName answers -1 for an unknown one, and that is no index
    // for GetEntry.
    auto at = [&](CIsoList* list, const char* name) {
        return list->GetEntry(list->IndexOfName(name));
    };
    // Held across all the cases. This works because the cases change statuses and remove nothing;
    // the removal comes after the last use of these pointers with the statuses.
    CIsoListEntry* plain = at(src, "Plain");
    CIsoListEntry* watched = at(src, "Watched");
    // Everything on the previous disc (1), but for the entries each case changes.
    struct Case {
        const char* what;
        std::function<void()> set;
        bool answer;
        // The expected statuses as plain numbers: 1 is what the visitor sets through
        // kStatusChanged, 2 is kStatusMissing and 3 is the mark a folder gets for a change below
        // it.
        int srcStatus, plainStatus, watchedStatus;
    };
    const Case cases[] = {
        {"nothing new", [] {}, false, 1, 1, 1},
        {"a new file below Plain",
         [&] { at(plain->GetChildren(), "p.txt")->SetStatus(kStatusNormal); }, true, 3, 3, 1},
        {"a changed file in Watched",
         [&] { at(watched->GetChildren(), "w.txt")->SetStatus(kStatusRefreshed); }, true, 3, 1, 3},
        {"a missing folder keeps its status",
         [&] {
             // Plain keeps its 2 although p.txt inside it is new, but the change still counts
             // further up: src becomes 3 and the answer is true.
             plain->SetStatus(kStatusMissing);
             at(plain->GetChildren(), "p.txt")->SetStatus(kStatusNormal);
         },
         true, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts each entry back to 1 before a case. Without this the 3 that src received in one
        // case would still be there in the next.
        CFunctionVisitorForTest onDisc([](CIsoListEntry* e) { e->SetStatus(kStatusChanged); });
        doc.GetRoot()->Walk(onDisc);
        c.set();
        // Takes p.txt as an example: its new status turns Plain into 3, then src into 3, while the
        // sibling Watched stays at 1. The mark climbs to the parents and does not spread sideways.
        EXPECT_EQ(doc.MarkChangedFolders(nullptr) != FALSE, c.answer);
        EXPECT_EQ(doc.GetRootList()->GetEntry(0)->GetStatus(), c.srcStatus);
        EXPECT_EQ(plain->GetStatus(), c.plainStatus);
        EXPECT_EQ(watched->GetStatus(), c.watchedStatus);
    }

    // Missing: a file, and a folder with a missing file inside (counted both).
    CFunctionVisitorForTest onDisc([](CIsoListEntry* e) { e->SetStatus(kStatusChanged); });
    doc.GetRoot()->Walk(onDisc);
    at(src, "keep.txt")->SetStatus(kStatusMissing);
    plain->SetStatus(kStatusMissing);
    at(plain->GetChildren(), "p.txt")->SetStatus(kStatusMissing);
    const int before = doc.CountEntries();
    int removed = 0;
    doc.RemoveMissing(nullptr, &removed);
    // The three counted are keep.txt, Plain and p.txt, each of them marked missing. A folder and
    // the marked file in it count separately.
    EXPECT_EQ(removed, 3);
    // Plain held gone-too.txt, which goes with it.
    EXPECT_EQ(doc.CountEntries(), before - 4);
    EXPECT_EQ(src->IndexOfName("Plain"), -1);
    EXPECT_EQ(src->IndexOfName("keep.txt"), -1);
    // Undo brings them back: the removal is an ordinary one.
    doc.Undo();
    EXPECT_EQ(doc.CountEntries(), before);
}

// Builds a document that looks as if its session had been written, changes three files and
// refreshes with the multisession settings of the case. The outcome is read from the message, the
// entries and their disc blocks.
TEST_F(IsoDocCommandsTest, AContinuedCompilationIsRefreshedAgainstItsPreviousSession) {
    struct Case {
        const char* what;
        int replaceKind;
        int remove;
        int ask;
        int askAnswer;
        int result;
        std::vector<std::string> messages;
        // How many entries the refresh drops, apart from the one it adds.
        int entriesLost;
    };
    // One file is one file.
    const std::string counts101 = "Refresh complete !\n\n0 files have been removed,\n1 file has "
                                  "been added\nand 1 file has been replaced.\n\nAdded:\n"
                                  "\\src\\Plain\\new.txt";
    const std::string counts111 = "Refresh complete !\n\n1 file has been removed,\n1 file has "
                                  "been added\nand 1 file has been replaced.\n\nAdded:\n"
                                  "\\src\\Plain\\new.txt";
    const Case cases[] = {
        {"by date or size", kReplaceByDateOrSize, 0, 0, IDOK, 1, {counts101}, 0},
        {"removing what is gone", kReplaceByDateOrSize, 1, 0, IDOK, 1, {counts111}, 1},
        {"asked first and cancelled", kReplaceByDateOrSize, 1, 1, IDCANCEL, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_src);
        for (const char* name : {"keep.txt", "gone.txt", "grow.txt", "Plain/p.txt",
                                 "Plain/gone-too.txt", "Watched/w.txt"})
            Write(m_src / name, "x");
        CIsoDoc doc;
        Fill(doc);
        // As after a written session: every file on the disc, with its local source.
        int block = 100;
        CFunctionVisitorForTest written([&](CIsoListEntry* e) {
            // Each entry gets its own block, folders included, while the disc state is set for
            // files alone.
            e->SetDiscBlock(block++);
            if (!e->IsFolder())
                e->SetDiscState(1);
        });
        doc.GetRoot()->Walk(written);
        doc.RefreshEntryStatus();
        doc.SetMultisessionOptions(kMultiSessionContinue, 1, c.replaceKind, c.remove, 1, c.ask);
        int asked = 0;
        // Counts the call and then returns the answer of the case. It refers to locals of this
        // round; the next round installs its own question before it refreshes.
        CIsoDoc::SetReplaceOptionsQuestion([&](CIsoDoc&) { return ++asked, c.askAnswer; });
        const int before = doc.CountEntries();

        // One change of each sort: grow.txt is to be replaced, gone.txt is missing, and new.txt is
        // new. Plain is not monitored, yet new.txt is expected, so the refresh of a continued
        // session also looks for new files in plain folders.
        Write(m_src / "grow.txt", "grown longer", kBaseTime + std::chrono::hours(2));
        fs::remove(m_src / "gone.txt");
        Write(m_src / "Plain" / "new.txt", "n");
        AfxClearMessageBoxLog();
        int added = -1, removed = -1;
        EXPECT_EQ(doc.RefreshFolder(nullptr, &added, &removed, TRUE), c.result);
        // The question comes exactly once when asking is switched on, and not at all otherwise.
        EXPECT_EQ(asked, c.ask);
        EXPECT_EQ(Messages(), c.messages);
        // The refresh leaves nothing to undo, whether it ran or was cancelled.
        EXPECT_FALSE(doc.CanUndo());
        if (!c.result) {
            // Cancelling takes effect before anything is changed, so no message appears and
            // gone.txt keeps its entry even though its source has vanished.
            EXPECT_EQ(doc.CountEntries(), before);
            continue;
        }
        // From nine entries the first case comes to 10, as gone.txt stays listed while removing is
        // off. The second comes to 9: one added, one lost.
        EXPECT_EQ(doc.CountEntries(), before + 1 - c.entriesLost);
        CIsoList* src = doc.GetRootList()->GetEntry(0)->GetChildren();
        CIsoListEntry* grow = src->GetEntry(src->IndexOfName("grow.txt"));
        EXPECT_EQ(grow->GetSize64(), 12u);
        EXPECT_EQ(grow->GetDiscBlock(), 0); // written again
        // Folders above the new and the replaced file are marked changed.
        EXPECT_EQ(doc.GetRootList()->GetEntry(0)->GetStatus(), kStatusRefreshed);
        EXPECT_EQ(src->GetEntry(src->IndexOfName("Plain"))->GetStatus(), kStatusRefreshed);
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST_F(IsoDocCommandsTest, SettersStoreWhatDiffersAndTheRadiosMapToStoredValues) {
    CIsoDoc doc;
    // Set apart from the level chosen next, so that the check of kViewLevel1 shows the view
    // following the level.
    isotest::Edit(doc)->m_nNameView = kViewLevel2;
    EXPECT_TRUE(doc.SetFileOptions(0, 1, 0, 0, 0, 0));
    EXPECT_EQ(doc.GetSettings().m_nIsoLevel, kIsoLevel1);
    EXPECT_EQ(doc.GetSettings().m_nNameView, kViewLevel1);
    // The same values again are no change, and the answer tells the caller so.
    EXPECT_FALSE(doc.SetFileOptions(0, 1, 0, 0, 0, 0));
    EXPECT_TRUE(doc.SetFileOptions(1, 1, 0, 0, 0, 0));
    EXPECT_EQ(doc.GetSettings().m_nIsoLevel, kIsoLevel2);
    EXPECT_EQ(doc.GetSettings().m_nNameView, kViewLevel2);
    isotest::Edit(doc)->m_nNameView = kViewLongNames; // long names stay long names
    doc.SetFileOptions(0, 1, 0, 0, 0, 0);
    EXPECT_EQ(doc.GetSettings().m_nNameView, kViewLongNames);
    isotest::Edit(doc)->m_nIsoLevel = 7; // not a level the radios know: the radio is left alone
    // The 5 is a marker: if it is still there after the call, the unknown level has not been
    // translated into some radio.
    int radio = 5, set = 0, joliet = 0, deep = 0, longPaths = 0, xa = 0;
    doc.GetFileOptions(&radio, &set, &joliet, &deep, &longPaths, &xa);
    EXPECT_EQ(radio, 5);

    // The date radios swap the stored modes 1 and 2; the fixed date is no change.
    const int stored[] = {kDateOfFile, kDateOfWrite, kDateFixed};
    for (int r = 0; r < 3; ++r) {
        // Radio 0 answers FALSE because a new document already has that mode. The date 1000 handed
        // over with it is stored all the same, as GetDateMode shows below; a new date alone just
        // does not count as a change.
        EXPECT_EQ(doc.SetDateMode(r, 1000 + r), r != 0 ? TRUE : FALSE) << r;
        EXPECT_EQ(doc.GetSettings().m_nFileDateMode, stored[r]) << r;
        std::int64_t fixed = 0;
        int back = -1;
        doc.GetDateMode(&back, &fixed);
        EXPECT_EQ(back, r);
        EXPECT_EQ(fixed, 1000 + r);
        EXPECT_FALSE(doc.SetDateMode(r, 5));
    }

    // The multisession switch follows the type.
    const int switches[] = {1, 1, 0};
    for (int type = 0; type < 3; ++type) {
        doc.SetMultisessionOptions(type, 1, 2, 0, 1, 0);
        EXPECT_EQ(doc.GetSettings().m_bMultiSession, switches[type]) << type;
    }
    // The loop ended with type 2 and these very values, hence FALSE. The next call differs in its
    // last argument alone, and that is enough for TRUE.
    EXPECT_FALSE(doc.SetMultisessionOptions(2, 1, 2, 0, 1, 0));
    EXPECT_TRUE(doc.SetMultisessionOptions(2, 1, 2, 0, 1, 1));

    CString texts[kTextCount];
    doc.GetDescriptorTexts(texts);
    // Writing back what was just read must not count as a change. The dates below keep the same
    // rule.
    EXPECT_FALSE(doc.SetDescriptorTexts(texts));
    texts[kTextPublisher] = "PUBLISHER";
    EXPECT_TRUE(doc.SetDescriptorTexts(texts));
    EXPECT_EQ(doc.GetSettings().m_texts[kTextPublisher], CString("PUBLISHER"));
    std::int64_t dates[kDateCount];
    doc.GetVolumeDates(dates);
    EXPECT_FALSE(doc.SetVolumeDates(dates));
    dates[kDateExpiration] = 4102444800; // 2100: beyond a 32-bit time
    EXPECT_TRUE(doc.SetVolumeDates(dates));
    EXPECT_EQ(doc.GetSettings().m_dates[kDateExpiration], 4102444800);
}

TEST_F(IsoDocCommandsTest, ANewCompilationTakesTheSettingsOfAnother) {
    CIsoDoc source;
    source.GetRoot()->SetLongName("MY_DISC");
    // Radio 0 stands for level 1; the 2 is the character set, followed by Joliet on, deep folders
    // off, and long paths and XA on.
    source.SetFileOptions(0, 2, 1, 0, 1, 1);
    isotest::Edit(source)->m_texts[kTextPreparer] = "PREPARER";
    isotest::Edit(source)->m_dates[kDateEffective] = 4102444800;
    source.SetDateMode(2, 12345);
    source.SetMultisessionOptions(kMultiSessionStart, 0, 3, 1, 0, 1);
    isotest::Edit(source)->m_bBoot = 1;
    isotest::Edit(source)->m_strBootImage = "/boot/image.img";
    isotest::Edit(source)->m_wLoadSegment = 0x07C0;
    isotest::Edit(source)->m_wSectorCount = 4;
    isotest::Edit(source)->m_nBootMedia = 0;
    isotest::Edit(source)->m_strBootMessage = "hello";
    isotest::Edit(source)->m_nHybridFirst = 64;
    isotest::Edit(source)->m_nHybridLength = 1000;
    source.GetBurnSettings().m_bSimulate = 1;
    CIsoDocDefaults told;
    int tellings = 0;
    // Installed after the source is set up, so its setters cannot add to the count. The lambda
    // writes to locals of this test and is taken off right after the copy.
    SetIsoDocDefaultsListener([&](const CIsoDocDefaults& d) { told = d, ++tellings; });

    CIsoDoc doc;
    // A view other than the expected one, so that the long names checked below must come from the
    // copy.
    isotest::Edit(doc)->m_nNameView = kViewLevel1;
    doc.CopySettingsFrom(&source);
    SetIsoDocDefaultsListener(nullptr);
    EXPECT_EQ(doc.GetRoot()->GetLongName(), CString("MY_DISC"));
    // The source was given just a long name; the copy receives it as its override too.
    EXPECT_EQ(doc.GetRoot()->GetOverride(), CString("MY_DISC"));
    EXPECT_EQ(doc.GetSettings().m_nIsoLevel, kIsoLevel1);
    EXPECT_EQ(doc.GetSettings().m_nCharSet, 2);
    EXPECT_EQ(doc.GetSettings().m_bJoliet, 1);
    EXPECT_EQ(doc.GetSettings().m_nNameView, kViewLongNames); // Joliet shows the long names
    EXPECT_EQ(doc.GetSettings().m_bXA, 1);
    EXPECT_EQ(doc.GetSettings().m_texts[kTextPreparer], CString("PREPARER"));
    EXPECT_EQ(doc.GetSettings().m_dates[kDateEffective], 4102444800);
    EXPECT_EQ(doc.GetSettings().m_nFileDateMode, kDateFixed);
    EXPECT_EQ(doc.GetSettings().m_fixedFileDate, 12345);
    EXPECT_EQ(doc.GetSettings().m_nMultiSessionType, kMultiSessionStart);
    EXPECT_EQ(doc.GetSettings().m_bMultiSession, 1);
    EXPECT_EQ(doc.GetSettings().m_nMultiSessionReplaceKind, 3);
    EXPECT_EQ(doc.GetSettings().m_bMultiSessionAsk, 1);
    EXPECT_EQ(doc.GetSettings().m_bBoot, 1);
    EXPECT_EQ(doc.GetSettings().m_strBootImage, CString("/boot/image.img"));
    EXPECT_EQ(doc.GetSettings().m_wSectorCount, 4);
    EXPECT_EQ(doc.GetSettings().m_nBootMedia, 0);
    EXPECT_EQ(doc.GetSettings().m_strBootMessage, CString("hello"));
    EXPECT_EQ(doc.GetSettings().m_nHybridFirst, 64);
    EXPECT_EQ(doc.GetSettings().m_nHybridLength, 1000);
    EXPECT_EQ(doc.GetBurnSettings().m_bSimulate, 1);
    // Many settings are copied, but the listener hears of them once, with the finished values.
    ASSERT_EQ(tellings, 1);
    EXPECT_EQ(told.joliet, 1);
    EXPECT_EQ(told.multiSessionType, kMultiSessionStart);
    EXPECT_EQ(told.multiSessionReplaceKind, 3);
    EXPECT_EQ(told.multiSessionRemove, 1);
    // The next compilation's type still comes from the recorder's state.
    EXPECT_EQ(GetIsoDocDefaults().multiSessionType, kMultiSessionNone);
    // The defaults belong to the whole process. They are put back so that the copied values do not
    // reach the documents of later tests.
    SetIsoDocDefaults(CIsoDocDefaults());
}

} // namespace
