// An ISO compilation that continues a disc, on the emulated CD-R of the virtual bus through the
// burn routine, StdRec and the ISO generator: the first session leaves the disc open with the
// compilation's information file and its marker; a new compilation reloads itself from that
// file, loses and gains files and writes the second session, which keeps the data of the first
// where it lies. isoinfo and xorriso read the sessions; the marker's check value is computed
// here by a table-driven EDC of its own.
#include "Kelo/compilation/burn/tests/BurnDoubles.h"
#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "Kelo/compilation/burn/tests/WriteTestSupport.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoDocError.h"
#include "Kelo/compilations/iso/IsoInfoFileEntry.h"
#include "Kelo/compilations/iso/IsoRefresh.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "errlist/KeloError.h"
#include "formats/MultiSessionMarker.h"
#include "platform/afx/wnd/CWinApp.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace burntest;
namespace fs = std::filesystem;
using Names = std::set<std::string>;

namespace {

// The CD-ROM EDC (ECMA-130 14.3: x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1, least
// significant bit first, register starting at 0), one table step per byte.
std::uint32_t TableEdc(const unsigned char* data, size_t length) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i;
            for (int k = 0; k < 8; ++k)
                r = (r & 1) ? (r >> 1) ^ 0xD8018001u : r >> 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t edc = 0;
    for (size_t i = 0; i < length; ++i)
        edc = table[(edc ^ data[i]) & 0xFF] ^ (edc >> 8);
    return edc;
}

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The 32-byte marker record checks out: its stated length, and the EDC over the record while the
// check field holds "KELO" (0x4B454C4F, little-endian) equals the stored value.
void ExpectMarkerChecks(const unsigned char* sector) {
    ASSERT_EQ((sector[28] << 24 | sector[29] << 16 | sector[30] << 8 | sector[31]), 32);
    unsigned char record[32];
    std::memcpy(record, sector, 32);
    const unsigned char seed[4] = {0x4F, 0x4C, 0x45, 0x4B};
    std::memcpy(record + 24, seed, 4);
    EXPECT_EQ(TableEdc(record, 32), Le32(sector + 24));
    for (int i = 32; i < 2048; ++i)
        ASSERT_EQ(sector[i], 0) << "byte " << i << " of the marker sector";
}

std::string Tool(const std::string& command) {
    kelotest::ToolResult r = kelotest::RunTool(command + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.output;
    return r.output;
}

// Path and extent of every file and folder an "isoinfo -l" listing shows.
std::map<std::string, long> ListedExtents(const std::string& listing) {
    std::map<std::string, long> found;
    std::istringstream lines(listing);
    std::string folder;
    const std::string head = "Directory listing of ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(head, 0) == 0) {
            folder = line.substr(head.size());
            continue;
        }
        const size_t open = line.find('[');
        const size_t close = line.find("]  ");
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::string name = line.substr(close + 3);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name == "." || name == ".." || name.empty())
            continue;
        found[folder + name] = std::stol(line.substr(open + 1, close - open - 1));
    }
    return found;
}

// A disc of one primary descriptor (sector 16, its root at sector kRoot) and a terminator,
// with room for sectors up to the number given; directory records are written by Record.
constexpr std::uint32_t kRoot = 20;
struct CraftedImage {
    explicit CraftedImage(int sectors) : bytes(size_t(sectors) * 2048, 0) {
        const std::string magic = "CD001";
        for (int s : {16, 17}) {
            bytes[size_t(s) * 2048] = s == 16 ? 1 : 255;
            std::copy(magic.begin(), magic.end(), bytes.begin() + s * 2048 + 1);
            bytes[size_t(s) * 2048 + 6] = 1;
        }
    }
    // The record at byte at; the byte after it.
    size_t Record(size_t at, std::uint32_t extent, std::uint32_t size, std::uint8_t flags,
                  const std::string& id) {
        const size_t length = 33 + id.size() + (id.size() % 2 == 0 ? 1 : 0);
        bytes[at] = static_cast<unsigned char>(length);
        for (int k = 0; k < 4; ++k) {
            bytes[at + 2 + k] = static_cast<unsigned char>(extent >> (8 * k));
            bytes[at + 9 - k] = static_cast<unsigned char>(extent >> (8 * k));
            bytes[at + 10 + k] = static_cast<unsigned char>(size >> (8 * k));
            bytes[at + 17 - k] = static_cast<unsigned char>(size >> (8 * k));
        }
        bytes[at + 18] = 97; // 1997-06-15
        bytes[at + 19] = 6;
        bytes[at + 20] = 15;
        bytes[at + 25] = flags;
        bytes[at + 28] = bytes[at + 31] = 1; // volume sequence number
        bytes[at + 32] = static_cast<unsigned char>(id.size());
        std::copy(id.begin(), id.end(), bytes.begin() + long(at) + 33);
        return at + length;
    }
    std::vector<unsigned char> bytes;
};

class IsoSessionTest : public cdrtest::RecorderBusTest {
protected:
    void SetUp() override {
        KELO_REQUIRE_TOOL("xorriso");
        KELO_REQUIRE_TOOL("isoinfo");
        RecorderBusTest::SetUp();
        m_mmc = AddRecorder(1, "YAMAHA", "CDR400");
        m_mmc->SetRealTime(false);
        TestBurnApp().Reset();
        TestBurnApp().m_strCacheFolder = (m_dir / "cache").string();
        fs::create_directories(m_dir / "cache");
        m_recorder.SetUp("", "StdRec.dll", 0, 1, 0);
        ASSERT_TRUE(m_recorder.Connect());
        TestBurnApp().m_pRecorder = &m_recorder;
        SetStatusDialogFactory(
            [](CCompilationDoc* doc) -> CBurnStatus* { return new CRecordingStatus(doc); });
        CIsoDoc::SetArchiveBitClearer([this](const CString& path) {
            m_cleared.insert(fs::path(path.Str()).lexically_relative(m_dir.Path()).string());
        });
        fs::create_directories(m_dir / "src" / "sub");
        kelotest::WriteFileText(m_dir / "src" / "keep.txt", "kept from the first session\n");
        kelotest::WriteFileText(m_dir / "src" / "gone.txt", "removed in the second session\n");
        kelotest::WriteFileText(m_dir / "src" / "sub" / "deep.txt", "one folder down\n");
        fs::create_directories(m_dir / "later");
        kelotest::WriteFileText(m_dir / "later" / "new.txt", "the second session\n");
    }
    void TearDown() override {
        CIsoDoc::SetArchiveBitClearer(nullptr);
        SetStatusDialogFactory(nullptr);
        AfxSetMessageBoxHook(nullptr);
        m_recorder.Disconnect();
        TestBurnApp().Reset();
        AfxPumpPending();
        RecorderBusTest::TearDown();
    }

    // One write pass onto the disc, which is left open.
    void Burn(CIsoDoc& doc) {
        CPromptScript prompts;
        prompts.onWait = [this](UINT id, CDialog* dialog) {
            m_mmc->InsertDisc(m_mmc->RemoveDisc());
            return PollOnce(id, dialog);
        };
        doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, m_recorder.GetMaxWriteSpeed(), 1);
        CRecordingStatus::finishedFailed = -1;
        m_cleared.clear();
        doc.BurnCD(doc.GetInterface());
        EXPECT_EQ(CRecordingStatus::finishedFailed, 0);
        m_mmc->InsertDisc(m_mmc->RemoveDisc()); // the tray closes again
    }

    // The first session: src/ as a compilation that starts a multisession disc.
    void WriteFirstSession(CIsoDoc& doc) {
        isotest::Edit(doc)->m_nMultiSessionType = kMultiSessionStart;
        isotest::Edit(doc)->m_bMultiSession = 1;
        ASSERT_EQ(doc.AddFolderContentsOf((m_dir / "src").c_str()), 1);
        doc.GetRoot()->SetLongName("Session One");
        Burn(doc);
        ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 1u);
    }

    // A new compilation that continues the disc; folder questions answered with answer, other
    // boxes with other.
    int Continue(CIsoDoc& doc, int answer, int other = IDCANCEL) {
        m_questions.clear();
        AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
            m_questions.push_back(box.text.Str());
            return (box.type & MB_YESNO) == MB_YESNO ? answer : other;
        });
        isotest::Edit(doc)->m_nMultiSessionType = kMultiSessionContinue;
        isotest::Edit(doc)->m_bMultiSession = 1;
        const int result = doc.ContinuePreviousSession();
        AfxSetMessageBoxHook(nullptr);
        return result;
    }

    // Blocks of the disc as they were written.
    std::vector<unsigned char> TrackBytes(int index) {
        const aspi::CCdDisc& disc = *m_mmc->Disc();
        const aspi::CCdTrack& track = disc.Tracks().at(size_t(index));
        std::vector<unsigned char> bytes;
        std::array<BYTE, 2352> buffer;
        for (int lba = track.start; lba < track.End(); ++lba) {
            std::span<const BYTE> block = disc.StoredBlock(track, lba, buffer);
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        return bytes;
    }

    // An image as the first session of a CD-R that is still open for another one.
    void InsertOpenDiscFromImage(const fs::path& image) {
        std::string error;
        auto pressed = aspi::CCdDisc::FromIsoImage(image.string(), {0}, &error);
        ASSERT_TRUE(pressed) << error;
        auto disc = aspi::CCdDisc::Blank(aspi::CdMedium::CdR);
        disc->Tracks() = pressed->Tracks();
        disc->Sessions() = pressed->Sessions();
        m_mmc->RemoveDisc();
        m_mmc->InsertDisc(std::move(disc));
    }

    // A crafted disc of the reader's corpus (its sectors from 16 on) as the first session of an
    // open CD-R.
    void InsertCraftedDisc(const fs::path& image, const std::string& name) {
        std::vector<BYTE> bytes = kelotest::ReadFileBytes(fs::path(KELO_SOURCE_DIR) / "isoreader" /
                                                          "tests" / "data" / "fuzz" / name);
        bytes.insert(bytes.begin(), 16 * 2048, 0);
        bytes.resize(std::max<size_t>(bytes.size(), 300 * 2048), 0);
        kelotest::WriteFileBytes(image, bytes.data(), bytes.size());
        InsertOpenDiscFromImage(image);
    }

    CIsoListEntry* Entry(CIsoDoc& doc, const char* name) {
        const int at = doc.GetRootList()->IndexOfName(name);
        return at < 0 ? nullptr : doc.GetRootList()->GetEntry(at);
    }

    kelotest::TempDir m_dir;
    aspi::CMmcRecorder* m_mmc = nullptr;
    CRecorder m_recorder;
    Names m_cleared;
    std::vector<std::string> m_questions;
};

TEST_F(IsoSessionTest, ASecondSessionFromTheInformationFileKeepsTheDataOfTheFirst) {
    isotest::FixedClock clock;
    CIsoDoc first;
    WriteFirstSession(first);
    // The written run leaves a compilation that continues this disc.
    EXPECT_EQ(first.GetSettings().m_nMultiSessionType, kMultiSessionContinue);
    EXPECT_NE(first.GetPreviousDiscStamp(), nullptr);
    EXPECT_EQ(first.GetInfoFileEntry(), nullptr);
    EXPECT_EQ(first.GetRootList()->GetSize(), 3);
    EXPECT_EQ(Entry(first, "keep.txt")->GetStatus(), kStatusChanged);
    EXPECT_EQ(m_cleared, (Names{"src/gone.txt", "src/keep.txt", "src/sub/deep.txt"}));
    EXPECT_FALSE(m_mmc->Disc()->Finalized());

    // The marker of session 1 locates a copy of the compilation.
    const std::vector<unsigned char> one = TrackBytes(0);
    ASSERT_GT(one.size(), 17u * 2048);
    const unsigned char* marker = &one[15 * 2048];
    ExpectMarkerChecks(marker);
    const std::string infoName(reinterpret_cast<const char*>(marker + 1), marker[0]);
    EXPECT_EQ(infoName.size(), 12u);
    EXPECT_EQ(infoName.rfind("_MSI", 0), 0u);
    const std::uint32_t infoBlock = Le32(marker + 13);
    const std::uint32_t infoSize = Le32(marker + 17);
    ASSERT_LE(size_t(infoBlock) * 2048 + infoSize, one.size());
    {
        // The copy is the compilation as saved after the run, but for the disc's fingerprint,
        // which a copy on that disc leaves out, for the file's own entry, and for the run's
        // burn stamp, which is taken once the disc is written.
        CIsoDoc copy;
        const std::vector<BYTE> info(one.begin() + infoBlock * 2048,
                                     one.begin() + infoBlock * 2048 + infoSize);
        ASSERT_EQ(isotest::Load(copy, info), "");
        ASSERT_EQ(copy.CountEntries(), first.CountEntries() + 1);
        const int own = copy.GetRootList()->IndexOfName(infoName.c_str());
        ASSERT_GE(own, 0);
        copy.RemoveEntry(copy.GetRootList()->GetEntry(own), copy.GetRootList(), own);
        copy.ClearUndo();
        ASSERT_EQ(first.GetBurnStamps().GetSize(), 1);
        EXPECT_EQ(first.GetRoot()->GetLastBurn(), 1);
        const BURNSTAMP written = *first.GetBurnStamps().GetStamp(0);
        first.GetBurnStamps().FreeAll();
        first.GetRoot()->SetLastBurn(0);
        std::vector<BYTE> saved = isotest::Save(first);
        first.GetBurnStamps().AddStamp(written);
        first.GetRoot()->SetLastBurn(1);
        const BYTE stampTag[] = {'T', 'S', 'D', 'C'};
        const auto tag = std::find_end(saved.begin(), saved.end(), stampTag, stampTag + 4);
        ASSERT_NE(tag, saved.end());
        const std::uint32_t length = Le32(&*tag + 4);
        ASSERT_LE(size_t(tag - saved.begin()) + 8 + length, saved.size());
        const BYTE noStamp[] = {'K', 'N', 'U', 'J'};
        saved.erase(tag, tag + 8 + length);
        saved.insert(tag, noStamp, noStamp + 4);
        // The multisession block at the end: the copy was made while the run started the disc,
        // and it says nothing of where the session lies.
        std::vector<BYTE> copied = isotest::Save(copy);
        const BYTE blockTag[] = {'M', 'S', 'O', 'P'};
        const auto savedBlock = std::find_end(saved.begin(), saved.end(), blockTag, blockTag + 4);
        const auto copiedBlock =
            std::find_end(copied.begin(), copied.end(), blockTag, blockTag + 4);
        ASSERT_EQ(saved.end() - savedBlock, 40);
        ASSERT_EQ(copied.end() - copiedBlock, 40);
        EXPECT_TRUE(std::equal(saved.begin(), savedBlock, copied.begin(), copiedBlock));
        EXPECT_EQ(Le32(&*savedBlock + 4), std::uint32_t(kMultiSessionContinue));
        EXPECT_EQ(Le32(&*copiedBlock + 4), std::uint32_t(kMultiSessionStart));
        EXPECT_EQ(Le32(&*savedBlock + 28), 0u) << "the session starts at block 0";
        EXPECT_EQ(Le32(&*copiedBlock + 28), 0xFFFFFFFFu) << "the copy knows no session";
        EXPECT_EQ(first.GetSessionStart(), 0);
    }
    // The file is in no directory of the session.
    kelotest::WriteFileBytes(m_dir / "one.iso", one.data(), one.size());
    const auto listedOne =
        ListedExtents(Tool("isoinfo -l -i " + kelotest::Quote((m_dir / "one.iso").string())));
    for (const auto& [path, extent] : listedOne)
        EXPECT_EQ(path.find("_MSI"), std::string::npos) << path;

    // Session 2: the compilation comes back from the disc, the user confirms its folder.
    CIsoDoc next;
    ASSERT_EQ(Continue(next, IDYES), 1);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find((m_dir / "src").string()), std::string::npos) << m_questions[0];
    EXPECT_NE(next.GetPreviousDiscStamp(), nullptr);
    EXPECT_EQ(next.GetRoot()->GetLongName(), "Session One");
    EXPECT_EQ(next.GetRootList()->IndexOfName(infoName.c_str()), -1);
    ASSERT_EQ(next.GetRootList()->GetSize(), 3);
    EXPECT_EQ(Entry(next, "keep.txt")->GetStatus(), kStatusChanged);
    const int keptBlock = Entry(next, "keep.txt")->GetDiscBlock();
    EXPECT_GT(keptBlock, 16);

    CIsoListEntry* gone = Entry(next, "gone.txt");
    next.RemoveEntry(gone, next.GetRootList(), next.GetRootList()->IndexOfEntry(gone));
    ASSERT_EQ(next.AddLocalPath((m_dir / "later" / "new.txt").c_str()), 1);
    next.GetRoot()->SetLongName("Session Two");
    Burn(next);

    ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 2u);
    ASSERT_EQ(m_mmc->Disc()->Tracks().size(), 2u);
    const int start = m_mmc->Disc()->Tracks()[1].start;
    EXPECT_EQ(next.GetStartAddress(), start);
    const std::vector<unsigned char> two = TrackBytes(1);
    ExpectMarkerChecks(&two[15 * 2048]);
    EXPECT_GE(Le32(&two[15 * 2048 + 13]), std::uint32_t(start));

    // The second session alone, read at its place: the kept files point into session 1.
    kelotest::WriteFileBytes(m_dir / "two.iso", two.data(), two.size());
    const auto listed = ListedExtents(Tool("isoinfo -N " + std::to_string(start) + " -l -i " +
                                           kelotest::Quote((m_dir / "two.iso").string())));
    Names paths;
    for (const auto& [path, extent] : listed)
        paths.insert(path);
    EXPECT_EQ(paths, (Names{"/KEEP.TXT;1", "/NEW.TXT;1", "/SUB", "/SUB/DEEP.TXT;1"}));
    EXPECT_EQ(listed.at("/KEEP.TXT;1"), keptBlock);
    EXPECT_EQ(listed.at("/KEEP.TXT;1"), listedOne.at("/KEEP.TXT;1"));
    EXPECT_EQ(listed.at("/SUB/DEEP.TXT;1"), listedOne.at("/SUB/DEEP.TXT;1"));
    EXPECT_GE(listed.at("/NEW.TXT;1"), start);
    // No data of a kept file was written again into session 2.
    const std::string keptText = "kept from the first session\n";
    EXPECT_EQ(std::search(two.begin(), two.end(), keptText.begin(), keptText.end()), two.end());

    // The whole disc, its last session as xorriso loads it: the kept and the new files.
    std::vector<unsigned char> whole(size_t(start) * 2048 + two.size());
    std::copy(one.begin(), one.end(), whole.begin());
    std::copy(two.begin(), two.end(), whole.begin() + size_t(start) * 2048);
    kelotest::WriteFileBytes(m_dir / "disc.iso", whole.data(), whole.size());
    const std::map<std::string, std::string> expected = {
        {"keep.txt", "kept from the first session\n"},
        {"new.txt", "the second session\n"},
        {"sub/deep.txt", "one folder down\n"}};
    EXPECT_EQ(
        Extracted(m_dir / "disc.iso", m_dir / "out", "-load sbsector " + std::to_string(start)),
        expected);
    EXPECT_EQ(m_cleared, (Names{"later/new.txt", "src/keep.txt", "src/sub/deep.txt"}));
    EXPECT_EQ(Entry(next, "new.txt")->GetStatus(), kStatusChanged);
}

// A compilation reloaded from a disc names local folders; a folder the user does not confirm is
// no source any more: its files stay on the disc only, and nothing local is touched for them.
TEST_F(IsoSessionTest, AFolderTheUserDoesNotConfirmIsNoSource) {
    CIsoDoc first;
    WriteFirstSession(first);
    CIsoDoc next;
    ASSERT_EQ(Continue(next, IDNO), 1);
    EXPECT_EQ(m_questions.size(), 1u);
    CIsoListEntry* keep = Entry(next, "keep.txt");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->GetSourceFolder(), nullptr);
    EXPECT_EQ(keep->GetStatus(), kStatusMissing);
    EXPECT_EQ(Entry(next, "sub")->GetChildren()->GetEntry(0)->GetStatus(), kStatusMissing);

    ASSERT_EQ(next.AddLocalPath((m_dir / "later" / "new.txt").c_str()), 1);
    Burn(next);
    ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 2u);
    EXPECT_EQ(m_cleared, (Names{"later/new.txt"}));
    const int start = m_mmc->Disc()->Tracks()[1].start;
    const std::vector<unsigned char> two = TrackBytes(1);
    kelotest::WriteFileBytes(m_dir / "two.iso", two.data(), two.size());
    const auto listed = ListedExtents(Tool("isoinfo -N " + std::to_string(start) + " -l -i " +
                                           kelotest::Quote((m_dir / "two.iso").string())));
    EXPECT_EQ(listed.count("/GONE.TXT;1"), 1u);
    EXPECT_LT(listed.at("/GONE.TXT;1"), start);
}

// A compilation reloaded from its information file is compared with the local files once the
// user confirmed their folder: what changed since the first session is counted and reported.
TEST_F(IsoSessionTest, AReloadedCompilationReportsWhatChangedSinceTheFirstSession) {
    CIsoDoc first;
    WriteFirstSession(first);
    kelotest::WriteFileText(m_dir / "src" / "keep.txt",
                            "kept, and grown since the first session\n");
    fs::remove(m_dir / "src" / "gone.txt");
    kelotest::WriteFileText(m_dir / "src" / "sub" / "fresh.txt", "new in the folder\n");
    CIsoDoc next;
    isotest::Edit(next)->m_bMultiSessionRemove = 1;
    ASSERT_EQ(Continue(next, IDYES, IDOK), 1);
    ASSERT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_questions[1], "Refresh complete !\n\n1 file has been removed,\n1 file has "
                              "been added\nand 1 file has been replaced.\n\nAdded:\n"
                              "\\sub\\fresh.txt");
    EXPECT_EQ(Entry(next, "gone.txt"), nullptr);
    EXPECT_EQ(Entry(next, "keep.txt")->GetDiscBlock(), 0); // written again
    EXPECT_GE(Entry(next, "sub")->GetChildren()->IndexOfName("fresh.txt"), 0);
    EXPECT_TRUE(next.IsModified());
    EXPECT_FALSE(next.CanUndo());
}

// A continued compilation refreshed against its previous session: by content, each file is
// compared with its copy on the disc in the recorder, so a file rewritten with the same size and
// date counts as replaced while the untouched ones keep their data on the disc.
TEST_F(IsoSessionTest, ARefreshByContentComparesTheFilesWithTheDiscInTheRecorder) {
    CIsoDoc first;
    WriteFirstSession(first);
    CIsoDoc next;
    ASSERT_EQ(Continue(next, IDYES), 1);
    EXPECT_EQ(m_questions.size(), 1u); // the source folder; nothing changed, so no counts
    CIsoListEntry* keep = Entry(next, "keep.txt");
    CIsoListEntry* deep = Entry(next, "sub")->GetChildren()->GetEntry(0);
    ASSERT_NE(keep, nullptr);
    const int deepBlock = deep->GetDiscBlock();
    ASSERT_GT(keep->GetDiscBlock(), 16);
    ASSERT_GT(deepBlock, 16);

    const fs::path keepPath = m_dir / "src" / "keep.txt";
    const auto time = fs::last_write_time(keepPath);
    kelotest::WriteFileText(keepPath, "KEPT from the first session\n"); // same size
    fs::last_write_time(keepPath, time);
    next.SetMultisessionOptions(kMultiSessionContinue, 1, kReplaceByDateOrSize, 0, 1, 0);
    std::vector<std::string> messages;
    AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
        messages.push_back(box.text.Str());
        return IDOK;
    });
    int added = 0, removed = 0;
    // Date and size alone do not see the change.
    EXPECT_EQ(next.RefreshFolder(nullptr, &added, &removed, TRUE), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_GT(keep->GetDiscBlock(), 16);

    next.SetMultisessionOptions(kMultiSessionContinue, 1, kReplaceByDiscCopy, 0, 1, 0);
    m_bus->ClearLog();
    EXPECT_EQ(next.RefreshFolder(nullptr, &added, &removed, TRUE), 1);
    AfxSetMessageBoxHook(nullptr);
    EXPECT_FALSE(Commands(0x28).empty()); // the disc was read
    EXPECT_EQ(messages, std::vector<std::string>{"Refresh complete !\n\n0 files have been "
                                                 "removed,\n0 files have been added\nand 1 file "
                                                 "has been replaced."});
    EXPECT_EQ(keep->GetDiscBlock(), 0); // written again with the next session
    EXPECT_EQ(keep->GetStatus(), kStatusNormal);
    EXPECT_EQ(deep->GetDiscBlock(), deepBlock);
    EXPECT_EQ(deep->GetStatus(), kStatusChanged);
}

// What an import refuses: a marker whose file lies outside the track (it is ignored with a
// record, and the session counts as one of another program's), and a compilation that does not
// continue a disc never reads one.
TEST_F(IsoSessionTest, AMarkerPointingOutsideItsTrackIsIgnored) {
    CIsoDoc fresh;
    isotest::Edit(fresh)->m_nMultiSessionType = kMultiSessionStart;
    m_bus->ClearLog();
    EXPECT_EQ(fresh.ContinuePreviousSession(), 1);
    EXPECT_TRUE(Commands(0x28).empty()); // no READ(10)

    CIsoDoc first;
    WriteFirstSession(first);
    aspi::CCdTrack& track = m_mmc->Disc()->Tracks()[0];
    unsigned char* sector = track.data.data() + (track.start - track.dataStart + 15) * 2048;
    struct Case {
        const char* what;
        std::uint32_t block, size;
    };
    const Case cases[] = {
        {"behind the track", std::uint32_t(track.End() + 10), 2048},
        {"running over its end", std::uint32_t(track.End() - 1), 4096},
        {"holding nothing", std::uint32_t(track.start + 20), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(BuildMultiSessionMarker(sector, "_MSI0000.KDI", 12, c.block, c.size));
        CKeloError::ClearErrors();
        CIsoDoc next;
        EXPECT_EQ(Continue(next, IDYES), 0);
        ASSERT_GE(CKeloError::GetErrorCount(), 1u);
        EXPECT_STREQ(CKeloError::GetFirst()->GetTypeName(), "ISODOC");
        EXPECT_EQ(CKeloError::GetFirst()->GetError(), -8);
        // The session is offered as one of another program's; declining gives the document up.
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_NE(m_questions[0].find("wasn't created using Kelo's multisession option"),
                  std::string::npos);
        EXPECT_EQ(next.GetRootList()->GetSize(), 0);
    }

    // Taken on as another program's session: without the file-system reader the import ends
    // with its message and the document is given up.
    CIsoDoc::SetSessionReader([](CIsoDoc&, CDRDriver*, int) -> int { throw 92; });
    {
        CIsoDoc next;
        EXPECT_EQ(Continue(next, IDYES, IDOK), 0);
        ASSERT_EQ(m_questions.size(), 2u);
        EXPECT_EQ(m_questions[1], "can't load ISOREADER.DLL!");
    }
    // With a reader, what it imports exists only on the disc; an empty file gets block 16.
    int readFrom = -1;
    CIsoDoc::SetSessionReader([&](CIsoDoc& doc, CDRDriver* driver, int startBlock) {
        EXPECT_NE(driver, nullptr);
        readFrom = startBlock;
        CIsoListEntry* folder = doc.CreateNewFolder(doc.GetRootList(), 0);
        auto* file = new CIsoListEntry(&doc);
        file->SetLongName("DATA.BIN");
        file->SetSize64(5000);
        file->SetDiscBlock(40);
        auto* empty = new CIsoListEntry(&doc);
        empty->SetLongName("EMPTY.DAT");
        int answer = kAnswerAsk;
        EXPECT_EQ(folder->GetChildren()->Add(-1, file, kSortNone, &answer, TRUE), 1);
        EXPECT_EQ(doc.GetRootList()->Add(-1, empty, kSortNone, &answer, TRUE), 1);
        return 1;
    });
    CIsoDoc imported;
    EXPECT_EQ(Continue(imported, IDYES, IDOK), 1);
    CIsoDoc::SetSessionReader(nullptr);
    EXPECT_EQ(readFrom, track.start);
    ASSERT_EQ(imported.GetRootList()->GetSize(), 2);
    CIsoListEntry* folder = imported.GetRootList()->GetEntry(0);
    CIsoListEntry* data = folder->GetChildren()->GetEntry(0);
    CIsoListEntry* empty = Entry(imported, "EMPTY.DAT");
    EXPECT_EQ(data->GetPlacement(), kPlacePreviousSession);
    EXPECT_EQ(data->GetDiscBlock(), 40);
    EXPECT_EQ(empty->GetPlacement(), kPlacePreviousSession);
    EXPECT_EQ(empty->GetDiscBlock(), 16);
    EXPECT_EQ(folder->GetPlacement(), 0);
    for (CIsoListEntry* e : {folder, data, empty})
        EXPECT_EQ(e->GetStatus(), kStatusMissing);
    EXPECT_NE(imported.GetPreviousDiscStamp(), nullptr);
    EXPECT_EQ(imported.GetSettings().m_nMultiSessionType, kMultiSessionContinue);
}

// The information file cannot be refreshed after the layout: the run stops before writing and
// says so, and the disc stays as it was.
TEST_F(IsoSessionTest, AFailedRefreshOfTheInformationFileStopsTheRun) {
    CIsoDoc doc;
    isotest::Edit(doc)->m_nMultiSessionType = kMultiSessionStart;
    isotest::Edit(doc)->m_bMultiSession = 1;
    ASSERT_EQ(doc.AddFolderContentsOf((m_dir / "src").c_str()), 1);
    ASSERT_NE(doc.GetGeneratorName(), nullptr);
    CIsoInfoFileEntry* info = doc.GetInfoFileEntry();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(doc.GetRootList()->IndexOfEntry(info), doc.GetRootList()->GetSize() - 1);
    EXPECT_EQ(info->GetLongName(), CString(info->IsoName().Bytes()));
    // A folder where the contents go: nothing can be written there.
    const fs::path contents = info->GetContentsPath();
    fs::remove(contents);
    fs::create_directory(contents);
    CKeloError::ClearErrors();
    EXPECT_EQ(doc.UpdateMultiSessionInfo(), 0);
    ASSERT_EQ(CKeloError::GetErrorCount(), 1u);
    EXPECT_EQ(CKeloError::GetFirst()->GetError(), -1);
    fs::remove(contents);
    doc.OnBurnFinished(0);
    EXPECT_EQ(doc.GetInfoFileEntry(), nullptr);
    EXPECT_EQ(doc.GetRootList()->GetSize(), 3);
    EXPECT_EQ(doc.GetSettings().m_nMultiSessionType, kMultiSessionStart);
}

// The disc cannot be identified after a written run: the document says so and asks to be closed,
// but it neither closes itself nor forgets what was written.
TEST_F(IsoSessionTest, ADiscThatCannotBeIdentifiedAfterTheRunIsReported) {
    CIsoDoc doc;
    isotest::Edit(doc)->m_nMultiSessionType = kMultiSessionStart;
    isotest::Edit(doc)->m_bMultiSession = 1;
    ASSERT_EQ(doc.AddFolderContentsOf((m_dir / "src").c_str()), 1);
    ASSERT_NE(doc.GetGeneratorName(), nullptr);
    doc.GetRootList()->GetEntry(0)->SetDiscBlock(40); // as the generator leaves it
    m_mmc->RemoveDisc();
    CKeloError::ClearErrors();
    std::vector<std::string> boxes;
    AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
        boxes.push_back(box.text.Str());
        return IDOK;
    });
    doc.OnBurnFinished(1);
    AfxSetMessageBoxHook(nullptr);
    ASSERT_EQ(CKeloError::GetErrorCount(), 1u);
    EXPECT_STREQ(CKeloError::GetFirst()->GetTypeName(), "ISODOC");
    EXPECT_EQ(CKeloError::GetFirst()->GetError(), -3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Unfortunately the CD identification could not be generated", 0), 0u);
    EXPECT_EQ(doc.MustClose(), 1);
    EXPECT_EQ(doc.GetPreviousDiscStamp(), nullptr);
    EXPECT_EQ(doc.GetRootList()->GetSize(), 3);
    EXPECT_EQ(doc.GetRootList()->GetEntry(0)->GetDiscBlock(), 40);
    EXPECT_EQ(doc.GetInfoFileEntry(), nullptr);
}

// A first session another program wrote (xorriso, no marker) is read through the reader
// library: its Joliet tree with the long names, its descriptor texts, its files on the disc only.
// The second session keeps their data where it lies and adds the new file.
TEST_F(IsoSessionTest, ASessionOfAnotherProgramIsImportedThroughTheReader) {
    const std::string longName = "A long name kept from the Joliet tree.txt";
    kelotest::WriteFileText(m_dir / "src" / longName, "a long name\n");
    const fs::path image = m_dir / "xorriso.iso";
    Tool("xorriso -outdev " + kelotest::Quote(image.string()) +
         " -joliet on -volid OTHER_DISC -publisher 'Someone Else' -map " +
         kelotest::Quote((m_dir / "src").string()) + " /");
    InsertOpenDiscFromImage(image);
    const std::vector<unsigned char> one = TrackBytes(0);
    kelotest::WriteFileBytes(m_dir / "one.iso", one.data(), one.size());
    const auto listedOne =
        ListedExtents(Tool("isoinfo -l -i " + kelotest::Quote((m_dir / "one.iso").string())));

    CIsoDoc next;
    ASSERT_EQ(Continue(next, IDYES, IDOK), 1);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("wasn't created using Kelo's multisession option"),
              std::string::npos);
    EXPECT_EQ(next.GetRoot()->GetLongName(), "OTHER_DISC");
    EXPECT_EQ(next.GetSettings().m_texts[kTextPublisher], "Someone Else");
    Names names;
    for (int i = 0; i < next.GetRootList()->GetSize(); ++i)
        names.insert(next.GetRootList()->GetEntry(i)->GetLongName().Str());
    EXPECT_EQ(names, (Names{"gone.txt", "keep.txt", "sub", longName}));
    CIsoListEntry* keep = Entry(next, "keep.txt");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->GetDiscBlock(), listedOne.at("/KEEP.TXT;1"));
    EXPECT_EQ(keep->GetSize64(), 28u);
    EXPECT_EQ(keep->GetPlacement(), kPlacePreviousSession);
    EXPECT_EQ(keep->GetStatus(), kStatusMissing);
    CIsoListEntry* sub = Entry(next, "sub");
    ASSERT_TRUE(sub && sub->IsFolder());
    ASSERT_EQ(sub->GetChildren()->GetSize(), 1);
    EXPECT_EQ(sub->GetChildren()->GetEntry(0)->GetLongName(), "deep.txt");

    CIsoListEntry* gone = Entry(next, "gone.txt");
    next.RemoveEntry(gone, next.GetRootList(), next.GetRootList()->IndexOfEntry(gone));
    ASSERT_EQ(next.AddLocalPath((m_dir / "later" / "new.txt").c_str()), 1);
    Burn(next);

    ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 2u);
    const int start = m_mmc->Disc()->Tracks()[1].start;
    const std::vector<unsigned char> two = TrackBytes(1);
    kelotest::WriteFileBytes(m_dir / "two.iso", two.data(), two.size());
    const auto listed = ListedExtents(Tool("isoinfo -N " + std::to_string(start) + " -l -i " +
                                           kelotest::Quote((m_dir / "two.iso").string())));
    EXPECT_EQ(listed.count("/GONE.TXT;1"), 0u);
    EXPECT_EQ(listed.at("/KEEP.TXT;1"), listedOne.at("/KEEP.TXT;1"));
    EXPECT_EQ(listed.at("/SUB/DEEP.TXT;1"), listedOne.at("/SUB/DEEP.TXT;1"));
    EXPECT_GE(listed.at("/NEW.TXT;1"), start);
    const std::string keptText = "kept from the first session\n";
    EXPECT_EQ(std::search(two.begin(), two.end(), keptText.begin(), keptText.end()), two.end());
    // The Joliet tree of session 2 carries the long name, pointing at the data of session 1.
    const std::string jolietListing = Tool("isoinfo -J -N " + std::to_string(start) + " -l -i " +
                                           kelotest::Quote((m_dir / "two.iso").string()));
    const auto joliet = ListedExtents(jolietListing);
    ASSERT_EQ(joliet.count("/" + longName + ";1"), 1u) << jolietListing;
    EXPECT_LT(joliet.at("/" + longName + ";1"), start);

    // The whole disc as xorriso loads its last session.
    std::vector<unsigned char> whole(size_t(start) * 2048 + two.size());
    std::copy(one.begin(), one.end(), whole.begin());
    std::copy(two.begin(), two.end(), whole.begin() + size_t(start) * 2048);
    kelotest::WriteFileBytes(m_dir / "disc.iso", whole.data(), whole.size());
    const std::map<std::string, std::string> expected = {{"keep.txt", keptText},
                                                         {longName, "a long name\n"},
                                                         {"new.txt", "the second session\n"},
                                                         {"sub/deep.txt", "one folder down\n"}};
    EXPECT_EQ(
        Extracted(m_dir / "disc.iso", m_dir / "out", "-load sbsector " + std::to_string(start)),
        expected);
}

// A file's version is taken off its name and nothing more: a Joliet name ending in a dot
// ("draft.") lost the dot, whether its writer recorded a version (";1") or not, and the next
// session renamed the file without a word. An ISO 9660 name without an extension ("NOTES.;1")
// still loses its separator dot.
TEST_F(IsoSessionTest, ForeignNamesLoseTheirVersionAndNothingMore) {
    const fs::path src = m_dir / "dots";
    fs::create_directories(src);
    for (const char* name : {"draft.", "notes", "plain.txt"})
        kelotest::WriteFileText(src / name, "text\n");
    struct Case {
        const char* compliance; // xorriso's, "" for its default (Joliet names with ";1")
        bool joliet;
        Names names;
    };
    const Case cases[] = {
        {"", true, {"draft.", "notes", "plain.txt"}},
        {"-compliance only_iso_version", true, {"draft.", "notes", "plain.txt"}},
        {"", false, {"DRAFT_", "NOTES", "PLAIN.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.compliance) + (c.joliet ? " Joliet" : " ISO 9660"));
        const fs::path image = m_dir / "dots.iso";
        fs::remove(image);
        Tool("xorriso -outdev " + kelotest::Quote(image.string()) + " -joliet on " + c.compliance +
             " -map " + kelotest::Quote(src.string()) + " /");
        InsertOpenDiscFromImage(image);
        CIsoDoc next;
        isotest::Edit(next)->m_bJoliet = c.joliet ? 1 : 0;
        ASSERT_EQ(Continue(next, IDYES, IDOK), 1);
        Names names;
        for (int i = 0; i < next.GetRootList()->GetSize(); ++i)
            names.insert(next.GetRootList()->GetEntry(i)->GetLongName().Str());
        EXPECT_EQ(names, c.names);
    }
    CKeloError::ClearErrors();
}

// A file with an associated file (a Mac resource fork) is one file: the record of the fork
// stands before the file's own record with the same name, and the import took both, so the
// next session showed "A.TXT" and a "A1.TXT" of the same data, with a record that said the
// file had been renamed.
TEST_F(IsoSessionTest, AFileWithAnAssociatedFileIsContinuedOnce) {
    CraftedImage image(300);
    image.Record(16 * 2048 + 156, kRoot, 2048, 2, std::string(1, '\0'));
    size_t at = image.Record(size_t(kRoot) * 2048, kRoot, 2048, 2, std::string(1, '\0'));
    at = image.Record(at, kRoot, 2048, 2, std::string(1, '\1'));
    at = image.Record(at, 30, 10, 4, "A.TXT;1"); // the fork
    at = image.Record(at, 31, 20, 0, "A.TXT;1"); // the file's data
    at = image.Record(at, 32, 30, 0, "B.TXT;1");
    image.Record(at, 33, 40, 0, "B.TXT;2"); // a second version: a file of its own
    kelotest::WriteFileBytes(m_dir / "forks.iso", image.bytes.data(), image.bytes.size());
    InsertOpenDiscFromImage(m_dir / "forks.iso");
    CKeloError::ClearErrors();
    CIsoDoc next;
    isotest::Edit(next)->m_bJoliet = 0;
    ASSERT_EQ(Continue(next, IDYES, IDOK), 1);
    std::map<std::string, std::pair<int, int>> entries; // block and size by name
    for (int i = 0; i < next.GetRootList()->GetSize(); ++i) {
        CIsoListEntry* e = next.GetRootList()->GetEntry(i);
        entries[e->GetLongName().Str()] = {e->GetDiscBlock(), int(e->GetSize64())};
    }
    const std::map<std::string, std::pair<int, int>> expected = {
        {"A.TXT", {31, 20}}, {"B.TXT", {32, 30}}, {"B1.TXT", {33, 40}}};
    EXPECT_EQ(entries, expected);
    CKeloError::ClearErrors();
}

// A bootable disc of another program keeps its Joliet names: its writer put the boot record
// between the primary and the Joliet descriptor, the reader stopped at the boot record, and
// the import took the primary tree's names ("A_LONG_FILE_NAME.TXT").
TEST_F(IsoSessionTest, TheJolietTreeOfABootableDiscIsRead) {
    const fs::path src = m_dir / "bootable";
    fs::create_directories(src);
    std::vector<unsigned char> boot(2048, 0);
    kelotest::WriteFileBytes(src / "boot.img", boot.data(), boot.size());
    kelotest::WriteFileText(src / "A long file name.txt", "text\n");
    const fs::path image = m_dir / "bootable.iso";
    Tool("xorriso -as mkisofs -J -b boot.img -no-emul-boot -o " + kelotest::Quote(image.string()) +
         " " + kelotest::Quote(src.string()));
    // The descriptors as the writer put them: primary, boot record, Joliet, terminator.
    const std::vector<unsigned char> bytes = kelotest::ReadFileBytes(image);
    ASSERT_GT(bytes.size(), 20u * 2048);
    EXPECT_EQ(bytes[17 * 2048], 0);
    EXPECT_EQ(bytes[18 * 2048], 2);
    InsertOpenDiscFromImage(image);
    CIsoDoc next;
    ASSERT_EQ(Continue(next, IDYES, IDOK), 1);
    Names names;
    for (int i = 0; i < next.GetRootList()->GetSize(); ++i)
        names.insert(next.GetRootList()->GetEntry(i)->GetLongName().Str());
    EXPECT_EQ(names, (Names{"A long file name.txt", "boot.img", "boot.catalog"}));
    CKeloError::ClearErrors();
}

// Without Joliet names the primary tree is read (its names without the version); a track that
// holds no ISO file system ends the import with its message, and the document is given up.
TEST_F(IsoSessionTest, TheReaderTakesThePrimaryTreeWithoutJolietAndRefusesAForeignTrack) {
    const fs::path image = m_dir / "xorriso.iso";
    Tool("xorriso -outdev " + kelotest::Quote(image.string()) + " -joliet on -map " +
         kelotest::Quote((m_dir / "src").string()) + " /");
    InsertOpenDiscFromImage(image);
    CIsoDoc primary;
    isotest::Edit(primary)->m_bJoliet = 0;
    ASSERT_EQ(Continue(primary, IDYES, IDOK), 1);
    Names names;
    for (int i = 0; i < primary.GetRootList()->GetSize(); ++i)
        names.insert(primary.GetRootList()->GetEntry(i)->GetLongName().Str());
    EXPECT_EQ(names, (Names{"GONE.TXT", "KEEP.TXT", "SUB"}));

    // The same blocks with the descriptors wiped: no tree to read.
    std::vector<unsigned char> bytes(fs::file_size(image));
    {
        std::ifstream in(image, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::fill(bytes.begin() + 16 * 2048, bytes.begin() + 20 * 2048, 0);
    kelotest::WriteFileBytes(image, bytes.data(), bytes.size());
    InsertOpenDiscFromImage(image);
    CIsoDoc foreign;
    EXPECT_EQ(Continue(foreign, IDYES, IDOK), 0);
    ASSERT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_questions[1],
              "The track you selected is recorded in a format that Kelo can not recognize.");
    EXPECT_EQ(foreign.GetRootList()->GetSize(), 0);
}

// A crafted disc of the reader's corpus (sectors from 16 on) as the first session of an open
// CD-R.
// Names of another program's disc that the rules of a compilation would make one, or that no
// compilation can hold, are all kept: README and readme both, NAME.TXT;1 and ;2 as NAME.TXT and
// NAME1.TXT, and every separator, control or U+FFFF a '_', "." and ".." a numbered "_"; each
// renamed entry is named in a record. They reach the Joliet tree of the next session so.
TEST_F(IsoSessionTest, NamesOfAForeignDiscAreKeptRenamedOrNumberedNeverDropped) {
    InsertCraftedDisc(m_dir / "names.iso", "names-a-compilation-cannot-take.bin");
    CKeloError::ClearErrors();
    CIsoDoc next;
    ASSERT_EQ(Continue(next, IDYES, IDOK), 1);
    Names names;
    for (int i = 0; i < next.GetRootList()->GetSize(); ++i)
        names.insert(next.GetRootList()->GetEntry(i)->GetLongName().Str());
    EXPECT_EQ(names, (Names{"README", "readme", "Makefile", "makefile", "a_b", "a_b1", "a_b2",
                            "a_b3", "a_b4", "_", "_1"}));
    std::string records;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        char line[512];
        e->GetDescriptionLine(1, 1, line, sizeof line);
        records += std::string(line) + "\n";
    }
    EXPECT_NE(records.find("\\a/b -> a_b"), std::string::npos) << records;
    // Each record names the entry as the disc has it: ".." and "." (".." was named "." once
    // the dot of a file without an extension came off).
    EXPECT_NE(records.find("\\.. -> _\n"), std::string::npos) << records;
    EXPECT_NE(records.find("\\. -> _1\n"), std::string::npos) << records;
    CKeloError::ClearErrors();

    ASSERT_EQ(next.AddLocalPath((m_dir / "later" / "new.txt").c_str()), 1);
    Burn(next);
    ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 2u);
    const int start = m_mmc->Disc()->Tracks()[1].start;
    const std::vector<unsigned char> two = TrackBytes(1);
    kelotest::WriteFileBytes(m_dir / "two.iso", two.data(), two.size());
    const auto joliet = ListedExtents(Tool("isoinfo -J -N " + std::to_string(start) + " -l -i " +
                                           kelotest::Quote((m_dir / "two.iso").string())));
    for (const char* name : {"/README;1", "/readme;1", "/Makefile;1", "/a_b4;1", "/_1;1"})
        EXPECT_EQ(joliet.count(name), 1u) << name;

    CIsoDoc primary;
    isotest::Edit(primary)->m_bJoliet = 0;
    InsertCraftedDisc(m_dir / "names.iso", "names-a-compilation-cannot-take.bin");
    ASSERT_EQ(Continue(primary, IDYES, IDOK), 1);
    names.clear();
    for (int i = 0; i < primary.GetRootList()->GetSize(); ++i)
        names.insert(primary.GetRootList()->GetEntry(i)->GetLongName().Str());
    EXPECT_EQ(names, (Names{"NAME.TXT", "NAME1.TXT"}));
    CKeloError::ClearErrors();
}

// A previous session with a file the compilation file cannot hold is not continued: the
// compilation saved after it could not be opened again. The record and the message name the
// file, and the message says why (it said "There was an error reading from the track you
// selected" of a track that read well).
TEST_F(IsoSessionTest, AForeignFileOfTwoGigabytesEndsTheImportWithItsName) {
    InsertCraftedDisc(m_dir / "big.iso", "file-of-two-gigabytes.bin");
    CKeloError::ClearErrors();
    CIsoDoc next;
    EXPECT_EQ(Continue(next, IDYES, IDOK), 0);
    ASSERT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_questions[1], "The track you selected holds a file of 2 GB or more. Files of 2 GB "
                              "and more cannot be continued with multisession writing:\n"
                              "\\BIG.BIN");
    ASSERT_NE(CKeloError::GetLast(), nullptr);
    char line[256];
    CKeloError::GetLast()->GetDescriptionLine(1, 1, line, sizeof line);
    EXPECT_STREQ(line, "\\BIG.BIN");
    CKeloError::ClearErrors();
}

// A disc whose folders nest deeper than a compilation file holds is not continued: the
// compilation written after it could never be opened, and the walks of a tree tens of thousands
// of levels deep once ran out of stack. The record names the first folder too deep. The disc is
// made here: 1,030 folders "D", one inside the other, each in a sector of its own.
TEST_F(IsoSessionTest, AForeignTreeDeeperThanACompilationHoldsEndsTheImport) {
    constexpr int kLevels = 1030;
    CraftedImage image(kRoot + kLevels + 1);
    image.Record(16 * 2048 + 156, kRoot, 2048, 2, std::string(1, '\0'));
    for (int level = 0; level <= kLevels; ++level) {
        const std::uint32_t self = kRoot + std::uint32_t(level);
        size_t at = image.Record(size_t(self) * 2048, self, 2048, 2, std::string(1, '\0'));
        at = image.Record(at, level == 0 ? self : self - 1, 2048, 2, std::string(1, '\1'));
        if (level < kLevels)
            image.Record(at, self + 1, 2048, 2, "D");
    }
    image.bytes.resize(std::max<size_t>(image.bytes.size(), 1200 * 2048), 0);
    kelotest::WriteFileBytes(m_dir / "deep.iso", image.bytes.data(), image.bytes.size());
    InsertOpenDiscFromImage(m_dir / "deep.iso");

    CKeloError::ClearErrors();
    CIsoDoc next;
    isotest::Edit(next)->m_bJoliet = 0;
    EXPECT_EQ(Continue(next, IDYES, IDOK), 0);
    ASSERT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_questions[1].rfind("The track you selected holds more than 1048576 entries, or "
                                   "folders nested deeper than 1023 levels, more than a "
                                   "compilation holds. The track cannot be continued:\n\\D\\D",
                                   0),
              0u)
        << m_questions[1];
    ASSERT_NE(CKeloError::GetLast(), nullptr);
    char line[4096];
    CKeloError::GetLast()->GetDescriptionLine(1, 1, line, sizeof line);
    std::string expected;
    for (int level = 0; level < 1024; ++level)
        expected += "\\D";
    EXPECT_EQ(line, expected);
    CKeloError::ClearErrors();
}

// A previous session whose folders the reader refuses (a folder that lists itself, a record that
// runs past its sector, a folder whose records are no folder's) is not continued, and the
// message and the record name the folder and what is wrong with it: the import ended with
// "There was an error reading from the track you selected" alone and left no record.
TEST_F(IsoSessionTest, AForeignFolderTheReaderRefusesIsNamedWithWhatIsWrong) {
    struct Case {
        const char* disc;
        const char* detail;
    };
    const Case cases[] = {
        {"directory-lists-itself.bin",
         "\\A: it lists a folder above it, a folder twice, or a folder that another folder "
         "lists too (a loop)"},
        {"record-past-sector-end.bin",
         "\\: a directory record runs past its sector, is shorter than its name, or names "
         "blocks beyond the disc"},
        {"child-of-two-gigabytes-past-the-input.bin",
         "\\: it lists a folder whose records are not those of a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc);
        InsertCraftedDisc(m_dir / "hostile.iso", c.disc);
        CKeloError::ClearErrors();
        CIsoDoc next;
        isotest::Edit(next)->m_bJoliet = 0;
        EXPECT_EQ(Continue(next, IDYES, IDOK), 0);
        ASSERT_EQ(m_questions.size(), 2u);
        EXPECT_EQ(m_questions[1],
                  std::string("There was an error reading from the track you selected.\n") +
                      c.detail);
        auto* record = dynamic_cast<CIsoDocError*>(CKeloError::GetLast());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetError(), CIsoDocError::kDiscFolderDamaged);
        EXPECT_EQ(record->GetDetail(), c.detail);
    }
    // A later failure of the reader that names no folder is not given an earlier one's.
    CIsoDoc::SetSessionReader([](CIsoDoc&, CDRDriver*, int) -> int { throw 90; });
    CIsoDoc later;
    EXPECT_EQ(Continue(later, IDYES, IDOK), 0);
    CIsoDoc::SetSessionReader(nullptr);
    ASSERT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_questions[1], "There was an error reading from the track you selected.");
    CKeloError::ClearErrors();
}

// A folder of 70,000 files on the disc is more than a folder of the compilation holds (65,535):
// the session is not continued, and the message names the folder and its count. The import
// kept 65,535 files and dropped the others with records alone, and the next session's write
// then failed without a word. The folder is read in one pass (each name was once compared with
// every earlier one).
TEST_F(IsoSessionTest, AForeignFolderOfSeventyThousandFilesIsNotContinuedAndIsNamed) {
    constexpr int kFiles = 70000;
    constexpr int kPerSector = 2048 / 46; // records of 46 bytes: 33 + 12 + 1 of padding
    constexpr int kSectors = (kFiles + kPerSector) / kPerSector;
    CraftedImage image(kRoot + kSectors);
    image.Record(16 * 2048 + 156, kRoot, kSectors * 2048, 2, std::string(1, '\0'));
    // Records follow each other; one that would cross a sector's end starts the next sector.
    size_t at = size_t(kRoot) * 2048;
    auto add = [&](std::uint32_t extent, std::uint32_t size, std::uint8_t flags,
                   const std::string& id) {
        if (at % 2048 + 46 > 2048)
            at += 2048 - at % 2048;
        at = image.Record(at, extent, size, flags, id);
    };
    add(kRoot, kSectors * 2048, 2, std::string(1, '\0'));
    add(kRoot, kSectors * 2048, 2, std::string(1, '\1'));
    char id[16];
    for (int n = 0; n < kFiles; ++n) {
        std::snprintf(id, sizeof id, "F%05d.DAT;1", n);
        add(18, 1, 0, id);
    }
    kelotest::WriteFileBytes(m_dir / "wide.iso", image.bytes.data(), image.bytes.size());
    InsertOpenDiscFromImage(m_dir / "wide.iso");

    CKeloError::ClearErrors();
    CIsoDoc next;
    isotest::Edit(next)->m_bJoliet = 0;
    EXPECT_EQ(Continue(next, IDYES, IDOK), 0);
    ASSERT_EQ(m_questions.size(), 2u);
    EXPECT_EQ(m_questions[1], "A folder of the track you selected holds more than 65535 entries, "
                              "more than a folder of a compilation holds. The track cannot be "
                              "continued:\n\\ (70000 entries)");
    std::vector<std::string> records;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        char line[256];
        if (!dynamic_cast<CIsoDocError*>(e))
            continue; // the drive's own records
        e->GetDescriptionLine(1, 1, line, sizeof line);
        records.push_back(line);
    }
    EXPECT_EQ(records, std::vector<std::string>{"\\ (70000 entries)"});
    CKeloError::ClearErrors();
}

} // namespace

// A compilation saved before its first write, reopened, written, saved and reopened again: the
// start of the disc survives the file, a source changed since the write is found as changed,
// and a file the user took out stays out, also when a new compilation continues the disc; what
// a refresh adds it names.
TEST_F(IsoSessionTest, AReopenedCompilationFindsChangesAndLeavesRemovedFilesOut) {
    const fs::path file = m_dir / "first.kdi";
    {
        CIsoDoc built;
        built.SetMultisessionOptions(kMultiSessionStart, 1, kReplaceByDateOrSize, 0, 1, 0);
        ASSERT_EQ(built.AddFolderContentsOf((m_dir / "src").c_str()), 1);
        CIsoList* sub = Entry(built, "sub")->GetChildren();
        built.RemoveEntry(sub->GetEntry(sub->IndexOfName("deep.txt")), sub, -1);
        built.ClearUndo();
        ASSERT_TRUE(built.OnSaveDocument(file.c_str()));
    }
    std::vector<std::string> messages;
    auto answerYes = [&] {
        AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
            messages.push_back(box.text.Str());
            return (box.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
    };
    answerYes();
    CIsoDoc first;
    ASSERT_TRUE(first.OnOpenDocument(file.c_str()));
    EXPECT_EQ(first.GetSettings().m_nMultiSessionType, kMultiSessionStart);
    EXPECT_EQ(first.GetSettings().m_bMultiSession, 1);
    Burn(first);
    ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 1u);
    EXPECT_EQ(Entry(first, "sub")->GetChildren()->IndexOfName("deep.txt"), -1);
    ASSERT_TRUE(first.OnSaveDocument(file.c_str()));
    answerYes();

    kelotest::WriteFileText(m_dir / "src" / "keep.txt",
                            "kept, and grown since the first session\n");
    kelotest::WriteFileText(m_dir / "src" / "sub" / "fresh.txt", "new in the folder\n");
    messages.clear();
    CIsoDoc again;
    ASSERT_TRUE(again.OnOpenDocument(file.c_str()));
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Refresh complete !\n\n0 files have been removed,\n1 file has been "
                            "added\nand 1 file has been replaced.\n\nAdded:\n\\sub\\fresh.txt"});
    EXPECT_EQ(Entry(again, "keep.txt")->GetDiscBlock(), 0); // written again
    EXPECT_EQ(Entry(again, "sub")->GetChildren()->IndexOfName("deep.txt"), -1);

    // A new compilation that continues the disc takes the removal from the disc's copy.
    messages.clear();
    CIsoDoc next;
    isotest::Edit(next)->m_nMultiSessionType = kMultiSessionContinue;
    isotest::Edit(next)->m_bMultiSession = 1;
    ASSERT_EQ(next.ContinuePreviousSession(), 1);
    AfxSetMessageBoxHook(nullptr);
    ASSERT_EQ(messages.size(), 2u); // the source folder, then the counts
    EXPECT_EQ(messages[1], "Refresh complete !\n\n0 files have been removed,\n1 file has been "
                           "added\nand 1 file has been replaced.\n\nAdded:\n\\sub\\fresh.txt");
    EXPECT_EQ(Entry(next, "sub")->GetChildren()->IndexOfName("deep.txt"), -1);
    EXPECT_EQ(next.GetSessionStart(), 0);

    // Added by the user again, the file is a source like any other.
    const fs::path deep = m_dir / "src" / "sub" / "deep.txt";
    EXPECT_TRUE(next.IsRemovedSource(deep.string()));
    ASSERT_EQ(next.AddLocalPath(deep.c_str(), Entry(next, "sub")->GetChildren()), 1);
    EXPECT_FALSE(next.IsRemovedSource(deep.string()));
}

// A compilation saved after its session, reopened after another compilation wrote a newer
// session onto the disc: the run stops before anything is written, with the warning; taken in,
// the disc's last session is what the compilation continues, and the next session keeps it.
TEST_F(IsoSessionTest, ADiscThatWentOnWithoutTheCompilationIsNotWrittenFromItsOldTree) {
    const fs::path file = m_dir / "first.kdi";
    {
        CIsoDoc first;
        WriteFirstSession(first);
        ASSERT_TRUE(first.OnSaveDocument(file.c_str()));
    }
    {
        CIsoDoc other;
        ASSERT_EQ(Continue(other, IDYES), 1);
        other.RemoveEntry(Entry(other, "gone.txt"), other.GetRootList(), -1);
        ASSERT_EQ(other.AddLocalPath((m_dir / "later" / "new.txt").c_str()), 1);
        Burn(other);
        ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 2u);
    }

    std::vector<std::string> messages;
    CIsoDoc stale;
    ASSERT_TRUE(stale.OnOpenDocument(file.c_str()));
    EXPECT_NE(Entry(stale, "gone.txt"), nullptr);
    {
        CPromptScript prompts;
        prompts.boxAnswers[0] = IDNO; // the warning; the test's script does not hold its text
        prompts.onWait = [](UINT id, CDialog* dialog) { return PollOnce(id, dialog); };
        Events().clear();
        stale.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, m_recorder.GetMaxWriteSpeed(), 1);
        stale.BurnCD(stale.GetInterface());
    }
    std::vector<std::string> boxes;
    for (const std::string& e : Events())
        if (e.rfind("box ", 0) == 0)
            boxes.push_back(e);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("box The CD in the recorder has received a newer session", 0), 0u)
        << boxes[0];
    EXPECT_EQ(m_mmc->Disc()->Sessions().size(), 2u) << "nothing is written from the old tree";
    EXPECT_EQ(stale.GetInfoFileEntry(), nullptr);

    // Taken in: the tree of the second session, whose stamp the compilation now holds.
    AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
        messages.push_back(box.text.Str());
        return (box.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
    });
    ASSERT_EQ(stale.TakeInLastSession(), 1);
    EXPECT_EQ(Entry(stale, "gone.txt"), nullptr);
    ASSERT_NE(Entry(stale, "new.txt"), nullptr);
    EXPECT_EQ(stale.GetSessionStart(), m_mmc->Disc()->Tracks()[1].start);
    EXPECT_TRUE(stale.IsModified());
    AfxSetMessageBoxHook(nullptr);
    Events().clear();
    Burn(stale);
    for (const std::string& e : Events())
        EXPECT_NE(e.rfind("box ", 0), 0u) << e;
    ASSERT_EQ(m_mmc->Disc()->Sessions().size(), 3u);

    // The third session, as xorriso loads the disc: the files of the second one.
    const int start = m_mmc->Disc()->Tracks()[2].start;
    std::vector<unsigned char> whole;
    for (size_t t = 0; t < 3; ++t) {
        const std::vector<unsigned char> bytes = TrackBytes(int(t));
        const size_t at = size_t(m_mmc->Disc()->Tracks()[t].start) * 2048;
        whole.resize(std::max(whole.size(), at + bytes.size()));
        std::copy(bytes.begin(), bytes.end(), whole.begin() + long(at));
    }
    kelotest::WriteFileBytes(m_dir / "disc.iso", whole.data(), whole.size());
    const std::map<std::string, std::string> expected = {
        {"keep.txt", "kept from the first session\n"},
        {"new.txt", "the second session\n"},
        {"sub/deep.txt", "one folder down\n"}};
    EXPECT_EQ(
        Extracted(m_dir / "disc.iso", m_dir / "out", "-load sbsector " + std::to_string(start)),
        expected);

    // The session it wrote is the one it knows now: the next write goes on without a warning.
    EXPECT_EQ(stale.GetSessionStart(), start);
    Events().clear();
    Burn(stale);
    for (const std::string& e : Events())
        EXPECT_NE(e.rfind("box ", 0), 0u) << e;
    EXPECT_EQ(m_mmc->Disc()->Sessions().size(), 4u);
}
