// INFO.VCD and ENTRIES.VCD against their bytes, the fixed Video-CD file tree that the ISO part
// builds from the MPEG list, its sizes and chains, the entries table, and the Video-CD
// compilation interface.
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "Kelo/compilations/vcd/VcdInfoFiles.h"
#include "Kelo/compilations/vcd/VcdIsoDoc.h"
#include "Kelo/compilations/vcd/VcdTree.h"
#include "Kelo/compilations/vcd/tests/VcdTestSupport.h"
#include "base/PFile.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CMemFile.h"
#include "platform/afx/wnd/CWinApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadAll(PFile& file) {
    int size = 0;
    EXPECT_EQ(file.GetSize(&size), 0);
    Bytes bytes(static_cast<std::size_t>(size));
    unsigned got = 0;
    EXPECT_EQ(file.Seek(kPFileBegin, 0), 0);
    EXPECT_EQ(file.Read(bytes.data(), static_cast<unsigned>(size), &got), 0);
    return bytes;
}

std::vector<CIsoItem*> Children(CIsoItem* folder) {
    std::vector<CIsoItem*> children;
    for (CIsoItem* c = folder->GetFirstChild(); c; c = folder->GetNextChild(c))
        children.push_back(c);
    return children;
}

std::string NameOf(CIsoItem* item) {
    CIsoName* name = item->GetName(kIsoNameIso);
    return name ? std::string(name->GetText(), static_cast<std::size_t>(name->GetLength())) : "";
}

std::vector<std::string> Names(CIsoItem* folder) {
    std::vector<std::string> names;
    for (CIsoItem* c : Children(folder))
        names.push_back(NameOf(c));
    return names;
}

TEST(VcdInfoFiles, InfoVcdHoldsTheStandardsBytes) {
    CVCDInfoFile info;
    const Bytes bytes = ReadAll(info);
    ASSERT_EQ(bytes.size(), 2048u);
    Bytes golden = {0x56, 0x49, 0x44, 0x45, 0x4F, 0x5F, 0x43, 0x44, 0x02, 0x00};
    for (char c : std::string("KELO_VIDEOCD    "))
        golden.push_back(static_cast<unsigned char>(c));
    golden.insert(golden.end(), {0x00, 0x01, 0x00, 0x01});
    golden.insert(golden.end(), 13, 0x00);                 // PAL flags
    golden.push_back(0x00);                                // status flags
    golden.insert(golden.end(), {0x00, 0x00, 0x00, 0x00}); // play sequence descriptor size
    golden.insert(golden.end(), {0x00, 0x00, 0x00});       // first segment play item
    golden.push_back(0x08);                                // offset multiplier
    golden.insert(golden.end(), {0x00, 0x00, 0x00, 0x00}); // list id, segment number
    golden.resize(2048, 0x00);
    EXPECT_EQ(bytes, golden);
    char name[MAX_PATH];
    EXPECT_STREQ(info.GetName(name), "MemPFile");
}

TEST(VcdInfoFiles, AFreshEntriesVcdCountsOneEntryAndHoldsNone) {
    CVCDEntriesFile entries;
    const Bytes bytes = ReadAll(entries);
    ASSERT_EQ(bytes.size(), 2048u);
    const Bytes head = {'E', 'N', 'T', 'R', 'Y', 'V', 'C', 'D', 0x02, 0x00, 0x00, 0x01};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_TRUE(std::all_of(bytes.begin() + 12, bytes.end(), [](unsigned char b) { return !b; }));
    char name[MAX_PATH];
    EXPECT_STREQ(entries.GetName(name), "\\?ENTRYFILE??");
    EXPECT_EQ(entries.GetName(nullptr), nullptr);
    // An entry past the table or an address beyond 99:59:74 is refused, the image unchanged.
    EXPECT_FALSE(entries.SetEntry(500, 2, 300));
    EXPECT_FALSE(entries.SetEntry(0, 2, 100L * 60 * 75));
    EXPECT_FALSE(entries.SetEntryCount(501));
    EXPECT_EQ(Bytes(entries.Image().begin(), entries.Image().end()), bytes);
}

class VcdIsoPartTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        m_doc.GetIsoPart()->SetCdiFolder(m_program.Str());
    }
    void TearDown() override { AfxSetMessageBoxHook(nullptr); }

    void AddStreams(int count, long bytes) {
        const std::string path = vcdtest::MakeStream(m_dir, "s" + std::to_string(bytes), bytes);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(m_doc.GetMPEGPart()->AddFile(i + 1, path.c_str()));
    }
    CVCDIsoDoc& Part() { return *m_doc.GetIsoPart(); }
    CIsoCompilationInterface& Iso() {
        return *static_cast<CIsoCompilationInterface*>(m_doc.GetInterface()->GetPart(8));
    }

    kelotest::TempDir m_dir;
    kelotest::TempDir m_program;
    CVCDDoc m_doc;
};

TEST_F(VcdIsoPartTest, TheTreeOfTwoMpegFiles) {
    AddStreams(2, 2352000);
    EXPECT_EQ(Iso().GetRootItem(), nullptr); // no tree before the write
    int bytes = 0;
    EXPECT_EQ(m_doc.GetSizeInBytes(&bytes), -1);
    EXPECT_EQ(bytes, 0);

    ASSERT_STREQ(m_doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
    CIsoItem* root = Iso().GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"VCD", "CDI", "MPEGAV"}));
    const std::vector<CIsoItem*> folders = Children(root);
    EXPECT_EQ(Names(folders[0]), (std::vector<std::string>{"INFO.VCD", "ENTRIES.VCD"}));
    EXPECT_TRUE(Names(folders[1]).empty());
    EXPECT_EQ(Names(folders[2]), (std::vector<std::string>{"AVSEQ01.DAT", "AVSEQ02.DAT"}));
    for (CIsoItem* folder : folders) {
        EXPECT_EQ(folder->GetFileItem(), nullptr);
        EXPECT_TRUE(ItemKindOf(folder)->IsKind(kItemCompFolder));
    }
    CIsoItem* info = Children(folders[0])[0];
    CIsoItem* entries = Children(folders[0])[1];
    ASSERT_NE(info->GetFileItem(), nullptr);
    EXPECT_EQ(info->GetFileItem()->GetPlacement(), kPlaceFixed);
    EXPECT_EQ(info->GetDiscBlock(), 300);
    EXPECT_EQ(entries->GetDiscBlock(), 301);
    EXPECT_EQ(info->GetName(kIsoNameIso), info->GetName(kIsoNameJoliet));
    EXPECT_STREQ(ItemKindOf(entries)->GetName(), "ENTRIES.VCD");
    for (CIsoItem* avseq : Children(folders[2])) {
        EXPECT_EQ(avseq->GetFileItem()->GetSize(), 2352000);
        EXPECT_EQ(avseq->GetFileItem()->GetPlacement(), kPlaceBehindFiles);
    }

    // The chains: INFO.VCD then ENTRIES.VCD; no ordinary files.
    EXPECT_EQ(Iso().GetFirstExtraItem(), info->GetFileItem());
    EXPECT_EQ(Iso().GetFirstExtraItem()->GetNextItem(), entries->GetFileItem());
    EXPECT_EQ(entries->GetFileItem()->GetNextItem(), nullptr);
    EXPECT_EQ(Iso().GetFirstWriteItem(), nullptr);

    EXPECT_EQ(m_doc.GetSizeInBytes(&bytes), 0);
    EXPECT_EQ(bytes, 4708096);
    int blocks = 0;
    EXPECT_EQ(m_doc.GetSizeInBlocks(&blocks), 0);
    EXPECT_EQ(blocks, 2298);

    // Opening ENTRIES.VCD twice gives two files of their own with the same bytes.
    std::unique_ptr<PFile> one(entries->GetFileItem()->OpenData());
    std::unique_ptr<PFile> two(entries->GetFileItem()->OpenData());
    ASSERT_TRUE(one && two);
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(ReadAll(*one), ReadAll(*two));

    m_doc.OnBurnFinished(1);
    EXPECT_EQ(Iso().GetRootItem(), nullptr);
}

// INFO.VCD flags the MPEG tracks whose picture is PAL (352 x 288 at 25 frames a second): here
// the second of an NTSC, a PAL and a made-up stream without a picture, in the low bit order of
// the field. A disc of PAL tracks that said NTSC would be played at the wrong frame rate.
TEST_F(VcdIsoPartTest, InfoVcdFlagsThePalTracks) {
    ASSERT_TRUE(kelotest::HaveTool("ffmpeg"));
    const std::string ntsc = vcdtest::MakeVcdStream(m_dir, "ntsc.mpg", "ntsc-vcd", 1, 440);
    const std::string pal = vcdtest::MakeVcdStream(m_dir, "pal.mpg", "pal-vcd", 1, 660);
    const std::string none = vcdtest::MakeStream(m_dir, "none.mpg", 3000);
    int position = 1;
    for (const std::string& path : {ntsc, pal, none}) {
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(m_doc.GetMPEGPart()->AddFile(position++, path.c_str()));
    }
    ASSERT_STREQ(m_doc.GetGeneratorName(), "VIDEOCDSOURCE.DLL");
    CIsoItem* info = Children(Children(Iso().GetRootItem())[0])[0];
    std::unique_ptr<PFile> file(info->GetFileItem()->OpenData());
    ASSERT_NE(file, nullptr);
    const Bytes bytes = ReadAll(*file);
    ASSERT_EQ(bytes.size(), 2048u);
    Bytes flags(bytes.begin() + kInfoPalFlags, bytes.begin() + kInfoPalFlags + kInfoPalFlagBytes);
    Bytes expected(kInfoPalFlagBytes, 0);
    expected[0] = 0x02;
    EXPECT_EQ(flags, expected);
    m_doc.OnBurnFinished(0);
}

// The entries table from the disc blocks the generator stores (absolute sectors counted with
// the 150 before track 1): the track number of each MPEG track in BCD and its start as MSF.
TEST_F(VcdIsoPartTest, TheEntriesTableTakesTheBlocksTheGeneratorStored) {
    AddStreams(3, 3000);
    ASSERT_NE(m_doc.GetGeneratorName(), nullptr);
    CIsoItem* root = Iso().GetRootItem();
    const std::vector<CIsoItem*> avseq = Children(Children(root)[2]);
    ASSERT_EQ(avseq.size(), 3u);
    // The provisional blocks: 152 + the pause + the blocks of the file before.
    EXPECT_EQ(avseq[0]->GetDiscBlock(), 302);
    EXPECT_EQ(avseq[1]->GetDiscBlock(), 303);
    *avseq[0]->GetDiscBlockWord() = 13650;
    *avseq[1]->GetDiscBlockWord() = 20000;
    *avseq[2]->GetDiscBlockWord() = 449999; // 99:59:74
    ASSERT_EQ(m_doc.GetInterface()->BuildEntriesTable(1), 1);

    CIsoItem* entries = Children(Children(root)[0])[1];
    std::unique_ptr<PFile> file(entries->GetFileItem()->OpenData());
    const Bytes bytes = ReadAll(*file);
    EXPECT_EQ(bytes[10], 0x00);
    EXPECT_EQ(bytes[11], 0x03);
    const Bytes table(bytes.begin() + 12, bytes.begin() + 24);
    EXPECT_EQ(table,
              (Bytes{0x02, 0x03, 0x02, 0x00, 0x03, 0x04, 0x26, 0x50, 0x04, 0x99, 0x59, 0x74}));
    EXPECT_TRUE(std::all_of(bytes.begin() + 24, bytes.end(), [](unsigned char b) { return !b; }));
}

TEST_F(VcdIsoPartTest, TheCdiFolderTakesTheFilesThatAreThere) {
    AddStreams(11, 3000);
    std::filesystem::create_directory(m_program / "CDI");
    vcdtest::WriteBytes(m_program, "CDI/CDI_ALL.RTF", Bytes(5000, 'r'));
    ASSERT_NE(m_doc.GetGeneratorName(), nullptr);
    CIsoItem* root = Iso().GetRootItem();
    CIsoItem* cdi = Children(root)[1];
    EXPECT_EQ(Names(cdi), (std::vector<std::string>{"CDI_ALL.RTF"}));
    EXPECT_EQ(Iso().GetFirstWriteItem(), Children(cdi)[0]->GetFileItem());
    EXPECT_EQ(Iso().GetFirstWriteItem()->GetSize(), 5000);
    const std::vector<std::string> avseq = Names(Children(root)[2]);
    ASSERT_EQ(avseq.size(), 11u);
    EXPECT_EQ(avseq.front(), "AVSEQ01.DAT");
    EXPECT_EQ(avseq.back(), "AVSEQ11.DAT");

    // ClearFileBlocks resets the ordinary files only.
    *Children(cdi)[0]->GetDiscBlockWord() = 77;
    m_doc.GetInterface()->ClearFileBlocks();
    EXPECT_EQ(Children(cdi)[0]->GetDiscBlock(), 0);
    EXPECT_EQ(Children(Children(root)[0])[0]->GetDiscBlock(), 300);
}

TEST_F(VcdIsoPartTest, TheInterfacesAnswerForBothParts) {
    AddStreams(2, 3000);
    CVCDCompilationBase& vcd = *m_doc.GetInterface();
    for (int kind : {8, 32})
        EXPECT_EQ(vcd.IsKind(kind), 1) << kind;
    for (int kind : {3, 9, 11})
        EXPECT_EQ(vcd.IsKind(kind), 0) << kind;
    EXPECT_STREQ(vcd.GetTypeName(), "VCDCOMPILATION");
    int size = 7;
    EXPECT_EQ(vcd.GetPartSizeInBytes(&size, 2), -1);
    EXPECT_EQ(vcd.GetPartSizeInBytes(&size, kVcdPartMpeg), 0);
    EXPECT_EQ(size, 6000);
    EXPECT_EQ(vcd.GetTrackCount(32), 2);
    EXPECT_EQ(vcd.GetTrackCount(8), 0);
    EXPECT_EQ(vcd.GetFirstTrack(8), nullptr);
    CTrack* first = vcd.GetFirstTrack(32);
    EXPECT_EQ(vcd.GetNextTrack(32, vcd.GetNextTrack(32, first)), nullptr);
    EXPECT_EQ(vcd.GetPart(9), nullptr);
    auto* mpeg = static_cast<CMPEGCompilationBase*>(vcd.GetPart(32));
    EXPECT_EQ(mpeg->GetFirstTrack(), first);
    EXPECT_TRUE(mpeg->IsKind(32));

    EXPECT_STREQ(Iso().GetTypeName(), "VCDISOCOMPILATION");
    EXPECT_TRUE(Iso().IsKind(8));
    EXPECT_FALSE(Iso().IsKind(32));
    isotest::Edit(Part())->m_bXA = 0;
    ISOInfoRec record{};
    Iso().FillISOInfoRec(&record);
    EXPECT_STREQ(record.szApplicationUse, "CD-XA001");
    EXPECT_STREQ(record.szSystemId, "CD-ROTS CD-BRIDGE");
    EXPECT_EQ(Iso().GetBootCatalog(), nullptr);
    EXPECT_EQ(Iso().GetMultiSessionInfoItem(), nullptr);
    EXPECT_EQ(m_doc.GetBurnSettings().m_bFinalize, 1);
}

// Files dropped below the last row stand in the dropped order behind the list; a right-button
// drop's marker is no file; a drop on the ISO row goes to the front.
TEST_F(VcdIsoPartTest, DroppedFilesKeepTheirOrder) {
    std::vector<CString> names;
    for (const char* name : {"x.mpg", "a.mpg", "b.mpg", "c.mpg", "front.mpg"})
        names.push_back(vcdtest::MakeStream(m_dir, name, 3000).c_str());
    m_doc.DropFiles({names[0]}, 1);
    m_doc.DropFiles({names[1], names[2], names[3], "\\\\?\\RBUTTONUP"}, 2);
    m_doc.DropFiles({names[4]}, 0);
    std::vector<std::string> titles;
    for (CTrack* t = m_doc.GetMPEGPart()->GetFirstTrack(); t;
         t = m_doc.GetMPEGPart()->GetNextTrack(t))
        titles.push_back(static_cast<LPCSTR>(static_cast<CVCDMpegItem*>(t)->m_strTitle));
    EXPECT_EQ(titles, (std::vector<std::string>{"front.mpg", "x.mpg", "a.mpg", "b.mpg", "c.mpg"}));
    EXPECT_TRUE(m_doc.IsModified());
}

// The MPEG files' titles in track order.
std::vector<std::string> Titles(CVCDDoc& doc) {
    std::vector<std::string> titles;
    for (CTrack* t = doc.GetMPEGPart()->GetFirstTrack(); t; t = doc.GetMPEGPart()->GetNextTrack(t))
        titles.push_back(static_cast<LPCSTR>(static_cast<CVCDMpegItem*>(t)->m_strTitle));
    return titles;
}

std::vector<BYTE> Saved(CVCDDoc& doc) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Loads bytes into doc; false when the file was refused.
bool Load(CVCDDoc& doc, std::vector<BYTE> bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        doc.Serialize(ar);
        return true;
    } catch (CException* e) {
        e->Delete();
        ar.Abort();
        return false;
    }
}

// A saved Video-CD compilation opens again with its MPEG files in their order, the ISO part's
// label, texts and options and the burn settings. The compilation had saved an empty file,
// which the program then called saved.
TEST_F(VcdIsoPartTest, AVideoCdFileKeepsItsTracksTextsAndSettings) {
    std::vector<CString> names;
    for (const char* name : {"one.mpg", "two.mpg", "three.mpg"})
        names.push_back(
            vcdtest::MakeStream(m_dir, name, 3000 + 2324 * static_cast<long>(names.size()))
                .c_str());
    m_doc.DropFiles({names[2], names[0], names[1]}, 1);
    Part().CIsoDoc::GetRoot()->SetLongName("HOLIDAY");
    isotest::Edit(Part())->m_texts[kTextPublisher] = "Kelo Pictures";
    isotest::Edit(Part())->m_texts[kTextAbstract] = "ABSTRACT.TXT";
    isotest::Edit(Part())->m_dates[kDateExpiration] = 1262304000;
    isotest::Edit(Part())->m_nIsoLevel = kIsoLevel1;
    isotest::Edit(Part())->m_bJoliet = 0;
    m_doc.GetBurnSettings().m_nWriteSpeed = 4;
    const std::vector<BYTE> bytes = Saved(m_doc);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KVCD");

    CVCDDoc opened;
    ASSERT_TRUE(Load(opened, bytes));
    EXPECT_EQ(Titles(opened), (std::vector<std::string>{"three.mpg", "one.mpg", "two.mpg"}));
    CVCDIsoDoc& part = *opened.GetIsoPart();
    EXPECT_EQ(std::string(part.CIsoDoc::GetRoot()->GetLongName()), "HOLIDAY");
    EXPECT_EQ(std::string(part.GetSettings().m_texts[kTextPublisher]), "Kelo Pictures");
    EXPECT_EQ(std::string(part.GetSettings().m_texts[kTextAbstract]), "ABSTRACT.TXT");
    EXPECT_EQ(std::string(part.GetSettings().m_texts[kTextSystem]), kVcdSystemId);
    EXPECT_EQ(part.GetSettings().m_dates[kDateExpiration], 1262304000);
    EXPECT_EQ(part.GetSettings().m_dates[kDateEffective], kNoDate);
    EXPECT_EQ(part.GetSettings().m_nIsoLevel, kIsoLevel1);
    EXPECT_EQ(part.GetSettings().m_bJoliet, 0);
    EXPECT_EQ(opened.GetBurnSettings().m_nWriteSpeed, 4);
    EXPECT_EQ(opened.GetBurnSettings().m_bFinalize, 1);
    // Saved again, the file is the same.
    EXPECT_EQ(Saved(opened), bytes);
}

// The files of the first versions are empty: they open as an empty compilation. What is not a
// Video-CD compilation file, or one cut short, is refused and changes nothing; an MPEG file that
// is gone is named and left out.
TEST_F(VcdIsoPartTest, OldDamagedAndForeignFilesAndMissingMpegFiles) {
    CVCDDoc empty;
    EXPECT_TRUE(Load(empty, {}));
    EXPECT_TRUE(Titles(empty).empty());

    AddStreams(2, 3000);
    std::vector<BYTE> bytes = Saved(m_doc);
    for (std::size_t cut : {std::size_t{3}, std::size_t{6}, bytes.size() / 2, bytes.size() - 1}) {
        CVCDDoc opened;
        EXPECT_FALSE(Load(opened, std::vector<BYTE>(bytes.begin(), bytes.begin() + cut))) << cut;
        EXPECT_TRUE(Titles(opened).empty()) << cut;
    }
    CVCDDoc foreign;
    EXPECT_FALSE(Load(foreign, std::vector<BYTE>(100, 0xFF)));

    const std::string gone = vcdtest::MakeStream(m_dir, "gone.mpg", 3000);
    m_doc.DropFiles({gone.c_str()}, 3);
    bytes = Saved(m_doc);
    std::filesystem::remove(gone);
    std::vector<std::string> said;
    AfxSetMessageBoxHook([&said](const AfxMessageBoxRecord& box) {
        said.push_back(static_cast<LPCSTR>(box.text));
        return IDOK;
    });
    CVCDDoc opened;
    EXPECT_TRUE(Load(opened, bytes));
    AfxSetMessageBoxHook(nullptr);
    EXPECT_EQ(Titles(opened).size(), 2u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(gone), std::string::npos) << said[0];
}

} // namespace
