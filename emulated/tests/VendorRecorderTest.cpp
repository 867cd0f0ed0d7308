// What the emulated vendor recorders share: the models a bus file names and their INQUIRY
// identity, the command log and its text, and the conditions a test imposes (sense for chosen
// commands, a drive that never becomes ready, a drive busy after closing).
#include "emulated/VendorRecorder.h"
#include "emulated/BusFileReader.h"
#include "emulated/SonyRecorder.h"
#include "emulated/tests/VendorTestSupport.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

using namespace aspi;
using namespace vendortest;

namespace {

std::string Trimmed(const std::vector<BYTE>& inquiry, std::size_t offset, std::size_t width) {
    std::string text(inquiry.begin() + std::ptrdiff_t(offset),
                     inquiry.begin() + std::ptrdiff_t(offset + width));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(VendorRecorderTest, ABusFileModelAnswersInquiryAsThatDrive) {
    struct Case {
        const char* model;
        BYTE type;
        const char* vendor;
        const char* product;
    };
    const Case cases[] = {
        {"cdu920s", 4, "SONY", "CD-R   CDU920S"},
        {"CDU924S", 4, "SONY", "CD-R   CDU924S"},
        {"cdu926s", 4, "SONY", "CD-R   CDU926S"},
        {"optima1300", 5, "OPTIMA", "CD-R 1300"},
        {"cd-r50s", 5, "TEAC", "CD-R50S-000"},
        {"cd-r55s", 5, "TEAC", "CD-R55S"},
        {"rcd4x4", 5, "PINNACLE", "RCD 4X4"},
        {"xr-w2010", 5, "JVC", "XR-W2010"},
        {"r2626", 5, "JVC", "R2626"},
        {"cdd2000", 5, "PHILIPS", "CDD2000"},
        {"ims-cdd2000", 5, "IMS", "CDD2000"},
        {"c4324", 5, "HP", "C4324/C4325"},
        {"cr-2401ts", 5, "MITSUMI", "CD-R CR-2401TS"},
        {"cdr100ipw", 5, "GRUNDIG", "CDR100IPW"},
        {"cdd2600", 5, "PHILIPS", "CDD2600"},
        {"ims-cdd2600", 5, "IMS", "CDD2600"},
        {"cd-writer6020", 5, "HP", "CD-Writer 6020"},
        {"cr-2201cs", 5, "MITSUMI", "CD-R CR-2201CS"},
        {"ro-1420c", 4, "RICOH", "RO-1420C"},
        {"px-r24cs", 4, "PLEXTOR", "CD-R   PX-R24CS"},
        {"cdr100", 4, "YAMAHA", "CDR100"},
        {"CDR102", 4, "YAMAHA", "CDR102"},
        {"dw-s114x", 4, "PIONEER", "CD-WO DW-S114X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::string error;
        auto bus = CBusFileReader::ReadText(
            std::string("adapter\ndevice 2 0 recorder model=") + c.model + "\n", "", &error);
        ASSERT_TRUE(bus) << error;
        auto* recorder = dynamic_cast<CVendorRecorder*>(bus->Device(0, 2, 0));
        ASSERT_TRUE(recorder);
        Result inquiry = Send(*recorder, {0x12, 0, 0, 0, 96, 0});
        ASSERT_TRUE(inquiry.Good());
        EXPECT_EQ(inquiry.data[0], c.type);
        EXPECT_EQ(Trimmed(inquiry.data, 8, 8), c.vendor);
        EXPECT_EQ(Trimmed(inquiry.data, 16, 16), c.product);
    }
    std::string error;
    EXPECT_FALSE(
        CBusFileReader::ReadText("adapter\ndevice 2 0 recorder model=cdu999\n", "", &error));
    EXPECT_NE(error.find("unknown model"), std::string::npos) << error;
    EXPECT_FALSE(
        CBusFileReader::ReadText("adapter\ndevice 2 0 recorder never-ready=1\n", "", &error))
        << "the conditions belong to the vendor models";
}

TEST(VendorRecorderTest, TheLogHoldsEveryCommandWithItsParametersAndSense) {
    CSonyRecorder r(SonyModel::Cdu924);
    r.InsertDisc(CCdDisc::Blank(CdMedium::CdR));
    Send(r, {0x00, 0, 0, 0, 0, 0});
    std::vector<BYTE> speed = ModeSense(r, 0x31, 16);
    speed[12 + 2] = 1;
    ModeSelect(r, speed);
    Send(r, {0xE1, 0, 0x08, 0, 0, 0, 0, 0, 0, 0}, std::vector<BYTE>(2048, 0x61));
    EXPECT_EQ(r.CommandLogText(),
              "00 00 00 00 00 00\n"
              "1A 00 31 00 10 00\n"
              "15 10 00 00 10 00 > 00 00 00 08 00 00 00 00 00 00 08 00 31 02 01 00\n"
              "E1 00 08 00 00 00 00 00 00 00 > data 2048 bytes fnv1a 440EC5C5 = 05/2C/00\n");
    ASSERT_EQ(r.CommandLog().size(), 4u);
    EXPECT_EQ(r.CommandLog()[2].dataOut.size(), 16u);
    EXPECT_TRUE(r.CommandLog()[3].dataOut.empty()) << "write data is kept as size and hash";
    EXPECT_EQ(r.CommandLog()[3].dataBytes, 2048u);
    r.ClearCommandLog();
    EXPECT_TRUE(r.CommandLog().empty());
}

// A long run (a whole disc read or written) keeps the last commands, not all of them.
TEST(VendorRecorderTest, TheLogOfALongRunKeepsItsTail) {
    CSonyRecorder r(SonyModel::Cdu924);
    r.InsertDisc(CCdDisc::Blank(CdMedium::CdR));
    for (std::size_t i = 0; i < CVendorRecorder::kCommandLogLength + 5; ++i)
        Send(r, {0x00, 0, 0, 0, 0, 0});
    Send(r, {0x12, 0, 0, 0, 36, 0});
    const std::vector<CVendorCommand> log = r.CommandLog();
    ASSERT_EQ(log.size(), CVendorRecorder::kCommandLogLength);
    EXPECT_EQ(log.front().cdb[0], 0x00);
    EXPECT_EQ(log.back().cdb[0], 0x12);
}

TEST(VendorRecorderTest, ImposedConditionsAnswerInsteadOfTheDrive) {
    CSonyRecorder r(SonyModel::Cdu924);
    r.InsertDisc(CCdDisc::Blank(CdMedium::CdR));
    const std::vector<BYTE> tur = {0x00, 0, 0, 0, 0, 0};
    const std::vector<BYTE> fixation = {0xF1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    // A medium error for the second fixation only, then the drive's own answer again.
    r.InjectSense({{0x03, 0x0C, 0x00}, 0xF1, 1, 1});
    EXPECT_EQ(SenseOf(Send(r, fixation)), (CSenseTriple{0x05, 0x2C, 0x00})) << "the drive";
    EXPECT_EQ(SenseOf(Send(r, tur)), CSenseTriple{}) << "another opcode";
    EXPECT_EQ(SenseOf(Send(r, fixation)), (CSenseTriple{0x03, 0x0C, 0x00})) << "injected";
    EXPECT_EQ(SenseOf(Send(r, fixation)), (CSenseTriple{0x05, 0x2C, 0x00})) << "used up";
    // Any command, for ever: INQUIRY and REQUEST SENSE still answer.
    r.InjectSense({{0x05, 0x24, 0x00}, -1, 0, -1});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SenseOf(Send(r, tur)), (CSenseTriple{0x05, 0x24, 0x00}));
    EXPECT_TRUE(Send(r, {0x12, 0, 0, 0, 36, 0}).Good());

    CSonyRecorder never(SonyModel::Cdu926);
    never.InsertDisc(CCdDisc::Blank(CdMedium::CdR));
    never.SetNeverReady(true);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(SenseOf(Send(never, tur)), (CSenseTriple{0x02, 0x04, 0x01}));
    EXPECT_TRUE(Send(never, {0x12, 0, 0, 0, 36, 0}).Good());
    // Without auto-sense the condition waits for REQUEST SENSE.
    std::vector<BYTE> cdb = tur;
    CScsiTask task(cdb, {}, false, 0, false);
    never.Execute(task, false);
    Result sense = Send(never, {0x03, 0, 0, 0, 18, 0});
    ASSERT_TRUE(sense.Good());
    EXPECT_EQ(sense.data[12], 0x04);
    EXPECT_EQ(sense.data[13], 0x01);
}

TEST(VendorRecorderTest, ADriveStaysBusyAfterClosingForTheCommandsSet) {
    CSonyRecorder r(SonyModel::Cdu924);
    r.InsertDisc(CCdDisc::Blank(CdMedium::CdR));
    r.SetBusyAfterClosing(3);
    const std::vector<BYTE> tur = {0x00, 0, 0, 0, 0, 0};
    EXPECT_TRUE(Send(r, tur).Good()) << "busy only after a close";
    ASSERT_TRUE(Send(r, {0xF5, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
    ASSERT_TRUE(Send(r, {0xE1, 0, 0x08, 0, 0, 0, 0, 0, 0, 0}, Pattern(1, 2048, 0)).Good());
    ASSERT_TRUE(Send(r, {0xF0, 0, 0, 0, 0, 1, 0, 0, 0, 0}).Good());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SenseOf(Send(r, tur)), (CSenseTriple{0x02, 0x04, 0x08})) << i;
    EXPECT_TRUE(Send(r, tur).Good());
}

TEST(VendorRecorderTest, ABusFileRecorderKeepsItsLogAndDiscWhenTheRunEnds) {
    kelotest::TempDir dir;
    {
        std::string error;
        auto bus = CBusFileReader::ReadText(
            "adapter\ndevice 3 0 recorder model=cdu926s busy=1 log=run.log save-image=run.iso\n",
            dir.Str(), &error);
        ASSERT_TRUE(bus) << error;
        auto* r = dynamic_cast<CSonyRecorder*>(bus->Device(0, 3, 0));
        ASSERT_TRUE(r);
        ASSERT_TRUE(Send(*r, {0xF5, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
        ASSERT_TRUE(Send(*r, {0xE1, 0, 0x08, 0, 0, 0, 0, 0, 0, 0}, Pattern(1, 2048, 0)).Good());
        ASSERT_TRUE(Send(*r, {0xF0, 0, 0, 0, 0, 1, 0, 0, 0, 0}).Good());
        EXPECT_EQ(SenseOf(Send(*r, {0x00, 0, 0, 0, 0, 0})), (CSenseTriple{0x02, 0x04, 0x08}));
        ASSERT_TRUE(r->SaveNow());
    }
    std::ifstream log(dir / "run.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str().substr(0, 18), "F5 00 00 00 00 00 ");
    EXPECT_NE(text.str().find("00 00 00 00 00 00 = 02/04/08\n"), std::string::npos) << text.str();
    std::ifstream image(dir / "run.iso", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(image)), {});
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.end()), Pattern(1, 2048, 0));
}

// The families whose drivers take a disc's room from READ CAPACITY answer a writable disc with
// the last block before its lead-out (the Ricoh drives in their vendor form, byte 8 = 2, too);
// a finalized disc answers its last recorded block.
TEST(VendorRecorderTest, ReadCapacityOfAWritableDiscGivesItsRoom) {
    for (const char* model : {"cdd2600", "ro-1420c", "dw-s114x", "cdr100"}) {
        SCOPED_TRACE(model);
        auto r = MakeVendorRecorder(model);
        ASSERT_TRUE(r);
        r->InsertDisc(CCdDisc::Blank(CdMedium::CdR));
        const std::uint32_t room = std::uint32_t(r->Disc()->Capacity() - 1);
        for (BYTE form : {BYTE(0), BYTE(2)}) {
            Result answer = Send(*r, {0x25, 0, 0, 0, 0, 0, 0, 0, form, 0});
            ASSERT_TRUE(answer.Good());
            ASSERT_EQ(answer.data.size(), 8u);
            EXPECT_EQ(answer.data, (std::vector<BYTE>{BYTE(room >> 24), BYTE(room >> 16),
                                                      BYTE(room >> 8), BYTE(room), 0, 0, 8, 0}))
                << int(form);
        }
        r->Disc()->SetFinalized(true);
        Result finalized = Send(*r, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_TRUE(finalized.Good());
        EXPECT_EQ(finalized.data, (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 8, 0}));
    }
}

TEST(VendorRecorderTest, RandomCommandsOfEachFamilyEndInAnAnswerNeverInAFault) {
    // The family's own opcodes and the common ones, with random fields and parameter bytes:
    // every command ends GOOD, in CHECK CONDITION or at the host adapter, and the drive keeps
    // answering (the sanitizers watch the rest).
    const std::vector<BYTE> common = {0x00, 0x03, 0x12, 0x15, 0x1A, 0x25, 0x28,
                                      0x2A, 0x35, 0x43, 0xBE, 0xD8, 0x42, 0x1B};
    const std::vector<BYTE> vendor = {0xB3, 0xC2, 0xC7, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4,
                                      0xE5, 0xE6, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE,
                                      0xF0, 0xF1, 0xF5, 0xF6, 0xF8, 0xF9};
    std::mt19937 random(20240521);
    for (const char* model : {"cdu924s", "cdu926s", "cd-r55s", "r2626", "cdd2000", "cdd2600",
                              "cr-2201cs", "ro-1420c", "cdr100", "dw-s114x"}) {
        SCOPED_TRACE(model);
        std::unique_ptr<CVendorRecorder> r = MakeVendorRecorder(model);
        ASSERT_TRUE(r);
        r->InsertDisc(CCdDisc::Blank(CdMedium::CdR));
        for (int i = 0; i < 4000; ++i) {
            std::vector<BYTE> cdb(random() % 3 == 0 ? 6 : random() % 2 ? 10 : 12);
            const std::vector<BYTE>& set = random() % 2 ? common : vendor;
            cdb[0] = set[random() % set.size()];
            for (std::size_t k = 1; k < cdb.size(); ++k)
                cdb[k] = random() % 3 ? 0 : BYTE(random());
            // Small counts and lengths, so that some commands get through.
            if (random() % 2) {
                cdb[cdb.size() - 2] = BYTE(random() % 40);
                cdb[cdb.size() - 3] = 0;
            }
            std::vector<BYTE> out;
            if (random() % 2) {
                out.resize(random() % 6000);
                for (BYTE& b : out)
                    b = random() % 4 ? 0 : BYTE(random());
            }
            Result result = Send(*r, cdb, out);
            ASSERT_TRUE(result.status == STATUS_GOOD || result.status == STATUS_CHKCOND)
                << int(result.status);
        }
        EXPECT_TRUE(Send(*r, {0x12, 0, 0, 0, 36, 0}).Good());
        EXPECT_EQ(r->CommandLog().size(), 4001u);
    }
}

} // namespace
