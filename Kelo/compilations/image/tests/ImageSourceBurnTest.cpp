// Whole burns through the image generator: ImageSource.so drives the transfer engine, which
// writes into the image recorder (Image.DLL); what comes out is judged by the outside ISO tools
// and by reading the written image back.
#include "ImageSource/ImageSourceError.h"
#include "Kelo/compilations/image/ForeignImageFile.h"
#include "Kelo/compilations/image/tests/ImageBurn.h"
#include "base/WinPFile.h"
#include "interfaces/Transfer.h"
#include "testing/ImageTestSupport.h"
#include "testing/KdgTestReader.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace imgtest;
using kelotest::Quote;
using kelotest::RunTool;

namespace {

class ImageSourceBurnTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKeloError::ClearErrors();
        ASSERT_TRUE(srctest::GeneratorLibrary::Get().Loaded());
        ASSERT_TRUE(imagetest::ImageLibrary::Get().Loaded());
        m_recorder = imagetest::ConnectRecorder();
        ASSERT_NE(m_recorder, nullptr);
        m_transfer = OpenTransfer(m_recorder.get(), kTransferInterfaceVersion);
        ASSERT_NE(m_transfer, nullptr);
    }
    void TearDown() override {
        if (m_transfer)
            CloseTransfer(m_transfer);
        if (m_recorder)
            m_recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
        CKeloError::ClearErrors();
    }
    // The recorder writes the next image to a new file of that name.
    std::string WriteTo(const std::string& name) {
        const std::string path = (m_dir / name).string();
        m_outputs.push_back(std::make_unique<WinPFile>(path.c_str(), kPFileWrite));
        EXPECT_EQ(
            m_recorder->SetCapability(CDRCAP_IMAGEFILE, imagetest::ToCap(m_outputs.back().get())),
            0);
        return path;
    }
    // The bytes of a written image once its file is closed.
    Bytes Written(const std::string& path) {
        m_recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
        for (auto& file : m_outputs)
            file->Close();
        return kelotest::ReadFileBytes(path);
    }
    // The data area of a written image in a file of its own, for the outside tools.
    std::string DataArea(const std::string& path) {
        const Bytes image = Written(path);
        kdgtest::Image parsed = kdgtest::Parse(image);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        const std::string data = path + ".data";
        kelotest::WriteFileBytes(data, image.data(), parsed.firstChunk);
        return data;
    }

    kelotest::TempDir m_dir;
    imagetest::DriverPtr m_recorder;
    CTransfer* m_transfer = nullptr;
    std::vector<std::unique_ptr<WinPFile>> m_outputs;
    RecordingProgress m_progress;
};

TEST_F(ImageSourceBurnTest, ForeignIsoDescribedAsModeOneIsWrittenUnchanged) {
    KELO_REQUIRE_TOOL("genisoimage");
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("isoinfo");
    const std::string iso = srctest::MakeIso(m_dir, Pattern(900000, 4));
    ASSERT_FALSE(iso.empty());
    const Bytes isoBytes = kelotest::ReadFileBytes(iso);
    WinPFile raw(iso.c_str(), kPFileRead);
    CForeignImageFile view(&raw, 0, 0);
    CImageCompilation image;
    ASSERT_TRUE(srctest::DescribeAsMode1(image, &raw, &view));
    EXPECT_STREQ(image.GetItem(0)->GetName(), "Joliet");
    srctest::TakeWriteModes(image, m_recorder.get(), false);

    const std::string out = WriteTo("out.kdg");
    ASSERT_EQ(srctest::Burn(image, m_transfer, &m_progress), 0) << CKeloError::GetErrorCount();
    EXPECT_EQ(CKeloError::GetFirst(), nullptr);
    const std::string data = DataArea(out);
    const Bytes written = kelotest::ReadFileBytes(data);
    ASSERT_GE(written.size(), isoBytes.size());
    EXPECT_TRUE(std::equal(isoBytes.begin(), isoBytes.end(), written.begin()));

    auto list = [](const std::string& file) {
        return RunTool("isoinfo -J -l -i " + Quote(file) + " 2>&1").output;
    };
    EXPECT_NE(list(iso).find("payload.bin"), std::string::npos) << list(iso);
    EXPECT_EQ(list(data), list(iso));
}

// An image that ends inside a sector was burned as its whole sectors alone, and the burn called
// clean: the bytes of the last, cut sector were left out. They are written, the sector's rest
// zero.
TEST_F(ImageSourceBurnTest, IsoEndingInsideASectorKeepsItsLastBytes) {
    KELO_REQUIRE_TOOL("genisoimage");
    KELO_REQUIRE_TOOL("isoinfo");
    const std::string iso = srctest::MakeIso(m_dir, Pattern(900000, 4));
    ASSERT_FALSE(iso.empty());
    const std::string listing = RunTool("isoinfo -J -l -i " + Quote(iso) + " 2>&1").output;
    Bytes isoBytes = kelotest::ReadFileBytes(iso);
    const std::size_t sectors = isoBytes.size() / 2048;
    isoBytes.resize(isoBytes.size() + 100, 0x5A);
    kelotest::WriteFileBytes(iso, isoBytes.data(), isoBytes.size());
    WinPFile raw(iso.c_str(), kPFileRead);
    CForeignImageFile view(&raw, 0, 0);
    CImageCompilation image;
    ASSERT_TRUE(srctest::DescribeAsMode1(image, &raw, &view));
    EXPECT_EQ(image.GetItem(0)->TrackInfo().indexLength[1], LONG(sectors + 1));
    srctest::TakeWriteModes(image, m_recorder.get(), false);

    const std::string out = WriteTo("out.kdg");
    ASSERT_EQ(srctest::Burn(image, m_transfer, &m_progress), 0) << CKeloError::GetErrorCount();
    EXPECT_EQ(CKeloError::GetFirst(), nullptr);
    const Bytes written = kelotest::ReadFileBytes(DataArea(out));
    ASSERT_EQ(written.size(), (sectors + 1) * 2048);
    EXPECT_TRUE(std::equal(isoBytes.begin(), isoBytes.end(), written.begin()));
    EXPECT_TRUE(std::all_of(written.begin() + std::ptrdiff_t(isoBytes.size()), written.end(),
                            [](unsigned char b) { return b == 0; }));
    EXPECT_EQ(RunTool("isoinfo -J -l -i " + Quote(out + ".data") + " 2>&1").output, listing);
}

TEST_F(ImageSourceBurnTest, IsoWrittenAtAddress1000ReadsAtItsNewPlace) {
    KELO_REQUIRE_TOOL("genisoimage");
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("isoinfo");
    const Bytes payload = Pattern(700000, 6);
    const std::string iso = srctest::MakeIso(m_dir, payload);
    ASSERT_FALSE(iso.empty());
    WinPFile raw(iso.c_str(), kPFileRead);
    CForeignImageFile view(&raw, 0, 0);
    CImageCompilation image;
    ASSERT_TRUE(srctest::DescribeAsMode1(image, &raw, &view));
    srctest::TakeWriteModes(image, m_recorder.get(), false);
    image.SetStartAddress(1000);

    const std::string out = WriteTo("moved.kdg");
    ASSERT_EQ(srctest::Burn(image, m_transfer, &m_progress), 0) << CKeloError::GetErrorCount();
    EXPECT_NE(std::find(m_progress.begun.begin(), m_progress.begun.end(), 47),
              m_progress.begun.end());
    const std::string data = DataArea(out);

    // The session starts at block 1000: read so, the tree and its files are all there.
    const std::string files = RunTool("isoinfo -J -f -i " + Quote(iso) + " 2>&1").output;
    EXPECT_NE(files.find("/docs/readme.txt"), std::string::npos) << files;
    EXPECT_EQ(RunTool("isoinfo -N 1000 -J -f -i " + Quote(data) + " 2>&1").output, files);
    EXPECT_EQ(RunTool("isoinfo -N 1000 -J -x /docs/readme.txt -i " + Quote(data)).output,
              "written through ImageSource\n");
    const std::string extracted = (m_dir / "payload.out").string();
    kelotest::ToolResult got =
        RunTool("xorriso -displacement -1000 -osirrox on -indev " + Quote(data) +
                " -extract /payload.bin " + Quote(extracted) + " 2>&1");
    ASSERT_EQ(got.exitCode, 0) << got.output;
    EXPECT_EQ(kelotest::ReadFileBytes(extracted), payload);
    // Read as if it began at block 0, it points elsewhere.
    EXPECT_NE(RunTool("isoinfo -J -x /docs/readme.txt -i " + Quote(data) + " 2>/dev/null").output,
              "written through ImageSource\n");
}

TEST_F(ImageSourceBurnTest, DiscAtOnceImageIsWrittenAgainByteForByte) {
    MemoryTrack data(Pattern(300 * 2048, 1), TRM_DATA_MODE1, 150);
    MemoryTrack audio(Pattern(310 * 2352, 2), TRM_AUDIO_NOPRE, 150);
    data.next = &audio;
    const std::string first = WriteTo("first.kdg");
    DAOINFO* info = nullptr;
    CUESHEET* cue = nullptr;
    unsigned long cueBytes = 0;
    ASSERT_EQ(m_transfer->BuildDAOLayout(&data, "0000000000000", 0x00, 1, &info, &cue, &cueBytes),
              1);
    ASSERT_EQ(m_transfer->StartSessionDAO(&m_progress, info, cue, static_cast<int>(cueBytes)), 0);
    ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &data), 0);
    ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &audio), 0);
    ASSERT_EQ(m_transfer->EndSession(&m_progress), 0);
    m_transfer->FreeDAOLayout(info);
    m_transfer->FreeDAOLayout(cue);
    const Bytes original = Written(first);

    WinPFile in(first.c_str(), kPFileRead);
    CImageCompilation image;
    ASSERT_EQ(image.ReadImage(&in), 1);
    ASSERT_TRUE(image.IsDiscAtOnceImage());
    ASSERT_EQ(image.SetWriteMode(1, 0), 1);
    srctest::TakeWriteModes(image, m_recorder.get(), true);
    const std::string second = WriteTo("second.kdg");
    ASSERT_EQ(srctest::Burn(image, m_transfer, &m_progress), 0) << CKeloError::GetErrorCount();
    EXPECT_EQ(CKeloError::GetFirst(), nullptr);
    const Bytes copy = Written(second);
    kdgtest::Image parsed = kdgtest::Parse(copy);
    EXPECT_EQ(parsed.Ids(), (std::vector<std::string>{"CUES", "DAOI", "END!"}));
    EXPECT_TRUE(copy == original) << "sizes " << copy.size() << " and " << original.size();
}

TEST_F(ImageSourceBurnTest, TrackAtOnceImageIsWrittenAgainByteForByte) {
    MemoryTrack data(Pattern(320 * 2048, 1), TRM_DATA_MODE1, 150);
    MemoryTrack audio(Pattern(301 * 2352, 2), TRM_AUDIO_NOPRE, 150);
    const std::string first = WriteTo("first.kdg");
    ASSERT_EQ(m_transfer->StartSessionTAO(&m_progress, 0, 0x00, 1), 0);
    ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &data), 0);
    ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &audio), 0);
    ASSERT_EQ(m_transfer->EndSession(&m_progress), 0);
    const Bytes original = Written(first);

    WinPFile in(first.c_str(), kPFileRead);
    CImageCompilation image;
    ASSERT_EQ(image.ReadImage(&in), 1);
    srctest::TakeWriteModes(image, m_recorder.get(), false);
    const std::string second = WriteTo("second.kdg");
    ASSERT_EQ(srctest::Burn(image, m_transfer, &m_progress), 0) << CKeloError::GetErrorCount();
    const Bytes copy = Written(second);
    EXPECT_EQ(kdgtest::Parse(copy).Ids(),
              (std::vector<std::string>{"TINF", "RELO", "TOCT", "END!"}));
    EXPECT_TRUE(copy == original) << "sizes " << copy.size() << " and " << original.size();
}

TEST_F(ImageSourceBurnTest, TrackMissingFromAShortenedImageFailsTheBurn) {
    const std::string path = (m_dir / "short.kdg").string();
    {
        // Two tracks; the file loses its second one after it was opened.
        MemoryTrack data(Pattern(300 * 2048, 1), TRM_DATA_MODE1, 150);
        MemoryTrack audio(Pattern(300 * 2352, 2), TRM_AUDIO_NOPRE, 150);
        const std::string first = WriteTo("short.kdg");
        ASSERT_EQ(m_transfer->StartSessionTAO(&m_progress, 0, 0x00, 1), 0);
        ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &data), 0);
        ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &audio), 0);
        ASSERT_EQ(m_transfer->EndSession(&m_progress), 0);
        Written(first);
    }
    WinPFile in(path.c_str(), kPFileRead);
    CImageCompilation image;
    ASSERT_EQ(image.ReadImage(&in), 1);
    srctest::TakeWriteModes(image, m_recorder.get(), false);
    std::filesystem::resize_file(path, 300 * 2048 + 1000);

    WriteTo("out.kdg");
    EXPECT_EQ(srctest::Burn(image, m_transfer, &m_progress), kImageSourceWrongType);
    const std::vector<int> codes = ErrorCodes("IMAGESOURCE");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), kImageSourceWrongType);
    EXPECT_STREQ(static_cast<CImageSourceError*>(CKeloError::GetFirst())->GetDetail(), "Audio");
}

} // namespace
