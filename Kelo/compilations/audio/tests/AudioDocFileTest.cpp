// The audio compilation file: saved, loaded and saved again it is the same file; a reader written
// here from the file's layout finds every field where it belongs; a file of another kind does not
// load; and the corpus of damaged files loads safely through the fuzz entry point.
#include "Kelo/compilations/audio/tests/AudioDocFile.h"
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "platform/afx/wnd/CWinApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

// Builds a compilation with known values, turns it into bytes with SaveDoc and checks those bytes
// from two sides: loaded back through CAudioDoc, and read field by field with Reader, which shares
// no code with the document. Corpus files and damaged copies of them go through the fuzz entry
// point declared here. The remaining tests add real sound files from a temporary folder and drive
// the check for missing files, answering its questions through a callback or a message box hook.
// The fixture collects message texts in m_messages, so a test that counts them has to clear the
// list between steps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace audiodoc;

namespace {

// A little-endian reader of the file's layout, independent of the archive.
class Reader {
public:
    // Only a reference is kept, so the bytes must outlive the reader.
    explicit Reader(const Bytes& bytes) : m_bytes(bytes) {}
    unsigned Byte() { return Take(1)[0]; }
    unsigned Word() {
        const unsigned char* p = Take(2);
        return p[0] | (p[1] << 8);
    }
    // The top byte is widened before its shift, because shifted as an int it could reach the sign
    // bit.
    unsigned long Dword() {
        const unsigned char* p = Take(4);
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
    }
    // A text has its length in front, in the shortest of three forms: one byte, or 0xFF and a
    // word, or 0xFF, 0xFFFF and a dword. The 300 characters of the comments therefore start with
    // FF 2C 01.
    std::string Text() {
        unsigned long length = Byte();
        if (length == 0xFF) {
            length = Word();
            if (length == 0xFFFF)
                length = Dword();
        }
        const unsigned char* p = Take(length);
        return std::string(reinterpret_cast<const char*>(p), length);
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    // Reads pass through here, and a short file throws instead of reading past the end. The test
    // compares n with the bytes left, because m_at + n could wrap for a huge length taken from the
    // file.
    const unsigned char* Take(std::size_t n) {
        if (n > m_bytes.size() - m_at)
            throw std::out_of_range("file ends early");
        const unsigned char* p = m_bytes.data() + m_at;
        m_at += n;
        return p;
    }
    const Bytes& m_bytes;
    // Never goes beyond m_bytes.size(), which keeps the subtraction in Take from wrapping.
    std::size_t m_at = 0;
};

class AudioDocFileTest : public ::testing::Test {
protected:
    // The hook notes the text and answers OK, so a test can go on and look at the message
    // afterwards. It captures this, which is why TearDown has to take it away before the fixture
    // is gone.
    void SetUp() override {
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
            m_messages.push_back(static_cast<LPCSTR>(box.text));
            return IDOK;
        });
    }
    void TearDown() override { AfxSetMessageBoxHook(nullptr); }

    // A compilation with every field set: texts, offsets, markers, stamps, two folders, three
    // tracks with marks, ISRC, pauses and flags.
    void Fill(CAudioDoc& doc) {
        doc.m_strTitle = "Winter Songs";
        doc.m_strArtist = "The Kelo Quartet";
        doc.m_strCopyright = "(c) 2026";
        doc.m_strProducer = "Producer";
        doc.m_strCatalog = "4006381333931";
        doc.m_strDate = "2026-12-14";
        doc.m_strComments = std::string(300, 'c').c_str(); // the 16-bit length form
        // Neighbouring fields get different values, here 3, 4, 5 and below 1, 2, 3, so that two
        // fields swapped in the file show up.
        doc.m_wStartOffset = 3;
        doc.m_wStopOffset = 4;
        doc.m_wTrack1Start = 5;
        doc.m_bTextMarker = 1;
        doc.m_bNumericalMarker = 2;
        doc.m_bSpare = 3;
        doc.m_burnStamps.AddStamp(BURNSTAMP{{0x11223344, 0x55667788}});
        // The second argument matches the number of tracks that use the folder: two for music, one
        // for live.
        CPathTreeNode* music = doc.GetFolders().AddPath("\\home\\kelo\\music\\", 2);
        CPathTreeNode* live = doc.GetFolders().AddPath("\\home\\kelo\\live\\", 1);
        CAudioListEntry* a = AddEntry(doc, 1000, 150, {200 * 2352, 400 * 2352});
        a->m_pFolder = music;
        a->m_strFileName = "one.wav";
        a->m_strTitle = "First";
        a->m_strISRC = "DEA129912345";
        CAudioListEntry* b = AddEntry(doc, 500, 0, {}, true);
        b->m_pFolder = live;
        b->m_strFileName = "two.flac";
        b->m_strTitle = "Second";
        b->m_bPreemphasis = 1;
        CAudioListEntry* c = AddEntry(doc, 300, 225);
        c->m_pFolder = music;
        c->m_strFileName = "three.ogg";
        c->m_strTitle = "Third";
        // Start and end are saved with each track, so they are worked out once all pauses and
        // lengths are set: 150 to 1150, then 1150 to 1650 without a pause, then 1650 + 225 = 1875
        // to 2175.
        doc.GetTracks().UpdatePositions(&doc.GetBurnSettings());
        doc.GetBurnSettings().m_bDiscAtOnce = 1;
        doc.GetBurnSettings().m_nCopies = 2;
    }

    std::vector<std::string> m_messages;
    kelotest::TempDir m_dir;
};

// Equal bytes alone would not reveal a field that saving leaves out, since it would be absent from
// both files. The checks on single fields after the comparison cover part of that.
TEST_F(AudioDocFileTest, SavedLoadedAndSavedAgainIsTheSameFile) {
    CAudioDoc doc;
    Fill(doc);
    const Bytes first = SaveDoc(doc);
    CAudioDoc loaded;
    ASSERT_TRUE(LoadDoc(loaded, first.data(), first.size()));
    EXPECT_EQ(SaveDoc(loaded), first);

    ASSERT_EQ(loaded.GetTracks().GetSize(), 3);
    const CAudioListEntry* a = loaded.GetTracks().GetEntry(0);
    EXPECT_STREQ(a->m_strTitle, "First");
    EXPECT_STREQ(a->m_strISRC, "DEA129912345");
    EXPECT_EQ(a->m_indexPositions, (std::vector<DWORD>{200 * 2352, 400 * 2352}));
    EXPECT_STREQ(loaded.GetTracks().GetEntry(1)->GetPath(nullptr), "/home/kelo/live/two.flac");
    // The file holds the pause less 150, so 0 is stored wrapped as 65386 and has to wrap back to 0
    // here.
    EXPECT_EQ(loaded.GetTracks().GetEntry(1)->m_wPause, 0);
    EXPECT_EQ(loaded.GetTracks().GetEntry(2)->m_wPause, 225);
    // The link between neighbours must be in place again after loading.
    EXPECT_EQ(loaded.GetTracks().GetEntry(0)->GetNext(), loaded.GetTracks().GetEntry(1));
    EXPECT_EQ(loaded.GetBurnSettings().m_nCopies, 2);
    EXPECT_STREQ(loaded.m_strComments, std::string(300, 'c').c_str());
}

TEST_F(AudioDocFileTest, AnIndependentReaderFindsEveryField) {
    CAudioDoc doc;
    Fill(doc);
    const Bytes bytes = SaveDoc(doc);
    Reader r(bytes);
    EXPECT_EQ(r.Text(), "KeloCDAV1.0.0");
    for (const char* text : {"Winter Songs", "The Kelo Quartet", "(c) 2026", "Producer",
                             "4006381333931", "2026-12-14"})
        EXPECT_EQ(r.Text(), text);
    EXPECT_EQ(r.Text(), std::string(300, 'c'));
    EXPECT_EQ(r.Word(), 3u);
    EXPECT_EQ(r.Word(), 4u);
    EXPECT_EQ(r.Word(), 5u);
    EXPECT_EQ(r.Byte(), 1u);
    EXPECT_EQ(r.Byte(), 2u);
    EXPECT_EQ(r.Byte(), 3u);
    // A wrong count would put the reads after it out of step, so the counts are asserted and end
    // the test.
    ASSERT_EQ(r.Word(), 1u); // one burn stamp
    EXPECT_EQ(r.Dword(), 0x11223344u);
    EXPECT_EQ(r.Dword(), 0x55667788u);

    // The folder tree: a marker, then nodes list by list; the n-th node has id n.
    ASSERT_EQ(r.Byte(), 0u);
    std::vector<std::string> nodes;
    // Counts the lists still open. Flag 1 says the node has children and opens a list; flag 2 says
    // a sibling follows, and without it the current list ends. Here "", home and kelo each open
    // one and close one, music leaves the count at 1, and live brings it to 0.
    for (int lists = 1; lists > 0;) {
        // Node names have a plain dword length, not the form that Text reads.
        const unsigned long length = r.Dword();
        std::string name;
        for (unsigned long i = 0; i < length; ++i)
            name += static_cast<char>(r.Byte());
        r.Dword(); // uses
        const unsigned flags = r.Byte();
        nodes.push_back(name);
        if (flags & 1)
            ++lists;
        if (!(flags & 2))
            --lists;
    }
    ASSERT_EQ(nodes.size(), 5u); // "", home, kelo, music, live

    // The members stand in the order of the file, except that the file holds the folder as a node
    // id and not as a name.
    struct Track {
        std::string file, title, isrc;
        unsigned long start, end, length;
        std::vector<unsigned long> marks;
        unsigned pauseLess150;
        unsigned long copy, preemphasis;
        std::string folder;
    };
    // The pause column is a 16-bit difference: 150 gives 0, 0 gives 65536 - 150, and 225 gives 75.
    const Track tracks[] = {
        {"one.wav",
         "First",
         "DEA129912345",
         150,
         1150,
         1000,
         {200 * 2352, 400 * 2352},
         0,
         0,
         0,
         "music"},
        {"two.flac", "Second", "", 1150, 1650, 500, {}, 65536 - 150, 1, 1, "live"},
        {"three.ogg", "Third", "", 1875, 2175, 300, {}, 75, 0, 0, "music"},
    };
    ASSERT_EQ(r.Word(), 3u);
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.file);
        EXPECT_EQ(r.Text(), t.file);
        EXPECT_EQ(r.Text(), t.title);
        EXPECT_EQ(r.Text(), t.isrc);
        EXPECT_EQ(r.Dword(), t.start);
        EXPECT_EQ(r.Dword(), t.end);
        EXPECT_EQ(r.Dword(), t.length);
        ASSERT_EQ(r.Dword(), t.marks.size());
        for (unsigned long mark : t.marks)
            EXPECT_EQ(r.Dword(), mark);
        EXPECT_EQ(r.Word(), t.pauseLess150);
        EXPECT_EQ(r.Dword(), t.copy);
        EXPECT_EQ(r.Dword(), t.preemphasis);
        const unsigned long id = r.Dword();
        // Ids start at 1, so both bounds are asserted before id - 1 is used as an index.
        ASSERT_GE(id, 1u);
        ASSERT_LE(id, nodes.size());
        EXPECT_EQ(nodes[id - 1], t.folder);
    }
    // The burn settings close the file: thirteen ints, disc-at-once the second.
    r.Dword();
    EXPECT_EQ(r.Dword(), 1u);
    // Skips ten ints, the third to the twelfth, so the read after the loop is the thirteenth, the
    // number of copies.
    for (int i = 2; i < 12; ++i)
        r.Dword();
    EXPECT_EQ(r.Dword(), 2u);
    // Nothing may follow the settings; a field added to the file without a read here fails at this
    // point.
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(AudioDocFileTest, LoadingSortsMarksAndRefusesOtherFiles) {
    CAudioDoc doc;
    Fill(doc);
    // The marks go in as 9, 3, 5 blocks of 2352 bytes and must come out as 3, 5, 9.
    doc.GetTracks().GetEntry(0)->m_indexPositions = {9 * 2352, 3 * 2352, 5 * 2352};
    Bytes bytes = SaveDoc(doc);
    CAudioDoc loaded;
    ASSERT_TRUE(LoadDoc(loaded, bytes.data(), bytes.size()));
    EXPECT_EQ(loaded.GetTracks().GetEntry(0)->m_indexPositions,
              (std::vector<DWORD>{3 * 2352, 5 * 2352, 9 * 2352}));

    // Byte 0 is the length of the signature, 13, so this changes its first letter and leaves the
    // rest of the file readable.
    bytes[1] = 'X'; // "XeloCDAV1.0.0"
    CAudioDoc other;
    EXPECT_FALSE(LoadDoc(other, bytes.data(), bytes.size()));
}

// The return value is 0 by the convention of the fuzz entry point; what the test really looks for
// is a crash or a hang while loading.
TEST_F(AudioDocFileTest, CorpusAndDamagedVariantsLoadSafely) {
    std::vector<Bytes> seeds;
    for (const auto& path : kelotest::FolderEntries(std::string(KELO_TEST_DATA) + "/corpus")) {
        Bytes bytes = kelotest::ReadFileBytes(path);
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << path;
        seeds.push_back(std::move(bytes));
    }
    // Also keeps the modulo by seeds.size() below from dividing by zero.
    ASSERT_GE(seeds.size(), 5u);
    // A fixed seed gives the same damage in each run, so a failure can be repeated.
    std::mt19937 random(1214);
    for (int run = 0; run < 600; ++run) {
        Bytes bytes = seeds[random() % seeds.size()];
        // Below, size - 4 must be greater than zero, as it is the divisor for the position.
        if (bytes.size() < 8)
            continue;
        // Even runs overwrite four bytes, in turn with FF FF FF FF and FF FF 00 00, which turns
        // counts and lengths into extreme values. Odd runs cut the file short, possibly down to
        // nothing.
        if (run % 2 == 0) {
            const std::size_t at = random() % (bytes.size() - 4);
            const std::uint32_t value = run % 4 == 0 ? 0xFFFFFFFFu : 0x0000FFFFu;
            for (int k = 0; k < 4; ++k)
                bytes[at + k] = static_cast<unsigned char>(value >> (8 * k));
        } else {
            bytes.resize(random() % bytes.size());
        }
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}

TEST_F(AudioDocFileTest, AddedFilesAndTheirRefusals) {
    KELO_REQUIRE_TOOL("sox");
    const std::string a = MakeWav(m_dir, "a.wav", 588 * 400, 1);
    // Ten full blocks of 588 samples and three samples more, so the length must be rounded up to
    // 11.
    const std::string b = MakeWav(m_dir, "b.wav", 588 * 10 + 3, 2);
    const std::string c = MakeWav(m_dir, "c.wav", 588 * 20, 3);
    // Differs from the required format in rate, channels and resolution at once, so each of these
    // lines in the message shows a wrong value.
    const std::string rate = MakeWav(m_dir, "rate.wav", 4800, 4, "-r 48000 -c 1 -b 8");
    kelotest::WriteFileText(m_dir / "notes.txt", "no samples here\n");
    ASSERT_FALSE(a.empty() || b.empty() || c.empty() || rate.empty());

    CAudioDoc doc;
    AddEntry(doc, 1000, 150)->m_strFileName = "first";
    AddEntry(doc, 1000, 150)->m_strFileName = "last";
    // Dropped at index 1, the files must land between the two entries in the order given, so the
    // position has to move on with each file added.
    doc.DropFiles({a.c_str(), b.c_str(), c.c_str(), (m_dir / "gone.wav").string().c_str()}, 1);
    ASSERT_EQ(doc.GetTracks().GetSize(), 5);
    const char* order[] = {"first", "a.wav", "b.wav", "c.wav", "last"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(doc.GetTracks().GetEntry(i)->GetName(), order[i]) << i;
    EXPECT_EQ(doc.GetTracks().GetEntry(1)->m_dwLength, 400u);
    EXPECT_EQ(doc.GetTracks().GetEntry(2)->m_dwLength, 11u); // a partial block counts
    EXPECT_STREQ(doc.GetTracks().GetEntry(2)->m_strTitle, "b.wav");
    EXPECT_STREQ(doc.GetTracks().GetEntry(2)->GetPath(nullptr), b.c_str());
    EXPECT_TRUE(m_messages.empty()); // a missing file is passed over without a word

    // A refused file still gives a true result, so only the messages and the unchanged size of 5
    // show that nothing was added.
    EXPECT_TRUE(doc.AddFile(-1, rate.c_str()));
    EXPECT_TRUE(doc.AddFile(-1, (m_dir / "notes.txt").string().c_str()));
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0], "Wrong audio data format of file 'rate.wav'\n\n\t\t\t-required-\n "
                             "Format:\t\tPCM\tPCM\n Samplerate:\t48.000\t44.100\tkHz\n "
                             "Resolution:\t8\t16\tBit\n Channels:\t1\t2");
    EXPECT_EQ(m_messages[1], "The file 'notes.txt' is not a WAVE file.");
    EXPECT_EQ(doc.GetTracks().GetSize(), 5);

    // The entries read the files through the audio-file library.
    int reason = -1;
    CAudioListEntry* second = doc.GetTracks().GetEntry(2);
    EXPECT_EQ(second->CheckFile(&reason), 1);
    EXPECT_EQ(reason, 0);
    unsigned blocks = 0;
    EXPECT_EQ(second->GetFileLength(&blocks), 1);
    EXPECT_EQ(blocks, 11u);
    // Entry 0 has a name but no file behind it, which must come back as 0 with the reason set.
    EXPECT_EQ(doc.GetTracks().GetEntry(0)->CheckFile(&reason), 0);
    EXPECT_EQ(reason, kAudioFileMissing);

    // A full compilation takes no more files and stops a drop there.
    while (doc.GetTracks().GetSize() < kMaxAudioTracks)
        AddEntry(doc, 300, 150);
    m_messages.clear();
    // Two files are dropped but one message is expected: the first refusal ends the drop, and the
    // second file is not tried.
    doc.DropFiles({a.c_str(), c.c_str()}, -1);
    EXPECT_EQ(doc.GetTracks().GetSize(), kMaxAudioTracks);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "The maximum number of entries in the audio compilation is 99!");
}

// The name of a refused file goes into its message as it is. Put into the text first and then
// searched for the next placeholder, a name that held "%s" was put in again inside itself:
// "50%s.wav" was shown as "5050%s.wav.wav", a file the user does not have.
TEST_F(AudioDocFileTest, ARefusedFileIsNamedAsItIsWhateverItsNameHolds) {
    CAudioDoc doc;
    // The second name holds two forms of placeholder at once.
    for (const char* name : {"50%s.wav", "take %1 %s.wav"}) {
        SCOPED_TRACE(name);
        kelotest::WriteFileText(m_dir / name, "no samples here\n");
        m_messages.clear();
        EXPECT_TRUE(doc.AddFile(-1, (m_dir / name).string().c_str()));
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], std::string("The file '") + name + "' is not a WAVE file.");
    }
    EXPECT_EQ(doc.GetTracks().GetSize(), 0);
}

TEST_F(AudioDocFileTest, TheRefreshCheckAsksAboutMissingFiles) {
    KELO_REQUIRE_TOOL("sox");
    const std::string here = MakeWav(m_dir, "here.wav", 588 * 10, 1);
    ASSERT_FALSE(here.empty());
    // The first entry is a real file, and the missing ones borrow its folder, so their paths point
    // into the temporary folder where no such files exist. An assertion that fails in here leaves
    // only the lambda, not the test.
    auto build = [&](CAudioDoc& doc) {
        ASSERT_TRUE(doc.AddFile(-1, here.c_str()));
        for (const char* name : {"gone1.wav", "gone2.wav", "gone3.wav"}) {
            CAudioListEntry* entry = AddEntry(doc, 300, 150);
            entry->m_pFolder = doc.GetTracks().GetEntry(0)->m_pFolder;
            entry->m_strFileName = name;
        }
    };

    // Keep the first missing file, remove all from the second on: the third goes unasked.
    CAudioDoc doc;
    build(doc);
    std::vector<std::string> asked;
    int added = -1, removed = -1;
    doc.CheckFiles(
        [&](const char* path) {
            // The path is noted before the size is tested, so the first question sees size 1 and
            // is answered with keep, the second with remove all.
            asked.push_back(path);
            return asked.size() == 1 ? kMissingKeep : kMissingRemoveAll;
        },
        &added, &removed);
    EXPECT_EQ(asked, (std::vector<std::string>{(m_dir / "gone1.wav").string(),
                                               (m_dir / "gone2.wav").string()}));
    // gone2.wav, which was asked about, and gone3.wav, which was not.
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(added, 0);
    ASSERT_EQ(doc.GetTracks().GetSize(), 2);
    EXPECT_STREQ(doc.GetTracks().GetEntry(1)->GetName(), "gone1.wav");
    // Each removal starts a fresh undo list: only the last one can be put back.
    ASSERT_EQ(doc.GetUndoList()->GetSize(), 1);
    EXPECT_EQ(doc.GetUndoState(), kUndoRemoved);

    // Cancelling at the first question removes nothing.
    CAudioDoc other;
    build(other);
    // removed still holds 2 from the check above, so the 0 expected next also shows that a
    // cancelled check sets its results.
    other.CheckFiles([](const char*) { return kMissingCancel; }, &added, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(other.GetTracks().GetSize(), 4);

    // Opening a file runs the check; what was removed is reported.
    const Bytes bytes = SaveDoc(other);
    kelotest::WriteFileBytes(m_dir / "saved.kda", bytes.data(), bytes.size());
    // Replaces the fixture's hook: questions are answered with Yes, so missing files are removed,
    // while a plain OK box has none of these type bits and gets OK. The questions land in
    // m_messages too, which is why the report is looked for at the back.
    AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
        m_messages.push_back(static_cast<LPCSTR>(box.text));
        return box.type & MB_YESNOCANCEL ? IDYES : IDOK;
    });
    CAudioDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument((m_dir / "saved.kda").string().c_str()));
    EXPECT_EQ(opened.GetTracks().GetSize(), 1);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(),
              "Refresh Complete !\n\n3 Files have been removed\nand 0 Files have been added.");
    // The removals make the document differ from the file it was just opened from.
    EXPECT_TRUE(opened.IsModified());
}

} // namespace
