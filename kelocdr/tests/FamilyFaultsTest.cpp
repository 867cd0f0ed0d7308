// Every recorder family under the faults a drive shows on its own write and wait commands: the
// standard-command driver StdRec and the seven vendor libraries, each loaded by name and driven
// through its interface as the transfer engine drives it, on an emulated recorder of its family.
// A data track is written track-at-once and, where the family can, three audio tracks
// disc-at-once; the bus injects one fault a row. Each row shows the result, the disc (fixated or
// open, and whether it holds exactly what was sent), the error records and the commands sent,
// and must keep to these rules:
//
// - no false success: a run with result 0 leaves a fixated disc that holds exactly the data sent;
// - a failed run leaves no track complete that does not hold what was sent, and the disc open
//   unless the drive had already closed it with everything on it; after a track whose writes
//   or whose closing failed no fixation closes the session over it;
// - a recovered error is a success with a note in the records, never a fatal one;
// - an aborted command is sent once more, and the run succeeds;
// - a drive that stays not ready, refuses its mode pages or fails its polls for good ends the run
//   in a bounded number of commands; one that reports a reset to a poll ends it as a failure.
//
// Time runs on a test clock: the tick counter moves a little at every reading and every pause,
// so waits of minutes pass in no real time.
#include "kelocdr/CdrCodes.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/VendorRunSupport.h"

#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vendorrun::AudioDisc;
using vendorrun::Bytes;

struct Family {
    const char* name;
    const char* library;
    // A vendor model of the bus file, or empty for the multimedia recorder.
    const char* model;
    bool discAtOnce;
};

// clang-format off
const Family kFamilies[] = {
    {"StdRec",  "STDREC.DLL",     "",          true},
    {"Sony",    "SONYREC.DLL",    "cdu924s",   true},
    {"TEAC",    "TEACREC.DLL",    "cd-r50s",   true},
    {"Philips", "PHILIPSREC.DLL", "cdd2000",   true},
    {"Mitsumi", "MITSUMIREC.DLL", "cr-2201cs", true},
    {"Ricoh",   "RICOHREC.DLL",   "ro-1420c",  true},
    {"Yamaha",  "YAMAHAREC.DLL",  "cdr100",    true},
    {"Pioneer", "PIONEERREC.DLL", "dw-s114x",  false},
};
// clang-format on

constexpr int kWrite = aspi::CBusFault::kWriteCommand; // the family's own write, whatever opcode
constexpr BYTE kTestUnitReady = 0x00;
constexpr BYTE kSynchronizeCache = 0x35;
constexpr BYTE kModeSense6 = 0x1A;
// The write a fault hits: the third of the run, well inside the data.
constexpr int kWritesBefore = 2;

// FailureWhenMet: a failure in the families that send the command the fault is on; the others
// never meet it and succeed.
enum class Expect { Success, Failure, Either, FailureWhenMet };

struct FaultRow {
    const char* name;
    Expect expect;
    // Builds the fault for a family; an opcode of -1 in it stands for the family's write.
    aspi::CBusFault fault;
    bool note = false; // a success leaves exactly one record, a note
    bool inject = true;
};

aspi::CBusFault SenseFault(aspi::CSenseTriple sense, int opcode, int count, int skip = 0,
                           int after = -1) {
    aspi::CBusFault fault;
    fault.kind = aspi::CBusFault::Kind::Sense;
    fault.sense = sense;
    fault.opcode = opcode;
    fault.count = count;
    fault.skip = skip;
    fault.after = after;
    return fault;
}

aspi::CBusFault TimeoutFault(int opcode, int skip) {
    aspi::CBusFault fault;
    fault.kind = aspi::CBusFault::Kind::Timeout;
    fault.opcode = opcode;
    fault.count = 1;
    fault.skip = skip;
    return fault;
}

// clang-format off
const FaultRow kFaults[] = {
    {"none",                         Expect::Success, {}, false, false},
    {"recovered error on a write",   Expect::Success,
     SenseFault({0x01, 0x17, 0x01}, kWrite, 1, kWritesBefore), true},
    {"aborted command on a write",   Expect::Success,
     SenseFault(mmc::kAbortedCommand, kWrite, 1, kWritesBefore)},
    {"write error on a write",       Expect::Failure,
     SenseFault(mmc::kMediumWriteError, kWrite, 1, kWritesBefore)},
    {"a write that times out",       Expect::Failure, TimeoutFault(kWrite, kWritesBefore)},
    {"becoming ready three times",   Expect::Success,
     SenseFault(mmc::kNotReadyBecomingReady, kTestUnitReady, 3)},
    {"long write in progress once",  Expect::Success,
     SenseFault(mmc::kNotReadyLongWriteInProgress, kTestUnitReady, 1)},
    {"in progress after the sync",   Expect::Success,
     SenseFault(mmc::kNotReadyLongWriteInProgress, kTestUnitReady, 1, 0, kSynchronizeCache)},
    {"never ready",                  Expect::Either,
     SenseFault(mmc::kNotReadyBecomingReady, kTestUnitReady, -1)},
    {"TEST UNIT READY fails hard",   Expect::Either,
     SenseFault(mmc::kMediumWriteError, kTestUnitReady, -1)},
    {"MODE SENSE fails always",      Expect::Either,
     SenseFault(mmc::kHardwareInternalTargetFailure, kModeSense6, -1)},
    {"power-on reset on a write",    Expect::Failure,
     SenseFault({0x06, 0x29, 0x00}, kWrite, 1, kWritesBefore)},
    {"disc changed on a write",      Expect::Failure,
     SenseFault({0x06, 0x28, 0x00}, kWrite, 1, kWritesBefore)},
    {"buffer underrun on a write",   Expect::Failure,
     SenseFault({0x03, 0x0C, 0x09}, kWrite, 1, kWritesBefore)},
    // Families that end a track with SYNCHRONIZE CACHE fail there; the others never send it.
    {"write error on the sync",      Expect::Either,
     SenseFault(mmc::kMediumWriteError, kSynchronizeCache, 1)},
    {"a sync that never finishes",   Expect::Either, TimeoutFault(kSynchronizeCache, 0)},
    {"TEST UNIT READY never ends",   Expect::Either, TimeoutFault(kTestUnitReady, 0)},
    // A drive reset while it closes the track or writes the lead-out (the polls come only then)
    // may have lost it: the run cannot end as written.
    {"reset while closing",          Expect::FailureWhenMet,
     SenseFault({0x06, 0x29, 0x00}, kTestUnitReady, 1)},
};
// clang-format on

// No row may take more commands than this: a wait of five minutes polls some 300 times.
constexpr std::size_t kMostCommands = 2000;

struct Row {
    std::string family, mode, fault;
    int result = 0;
    bool finalized = false;
    bool exact = false;
    bool met = false; // a command was answered with the row's sense
    std::size_t records = 0, fatal = 0, commands = 0;
};

class FamilyFaultsTest : public cdrtest::RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        m_now = 1000;
        SetClockForTesting([this] { return m_now += 5; });
        SetSleepForTesting([this](DWORD ms) { m_now += ms; });
    }
    void TearDown() override {
        SetClockForTesting({});
        SetSleepForTesting({});
        RecorderBusTest::TearDown();
    }

    // A fresh bus with a fresh recorder of the family and a blank CD-R at 0:1.
    aspi::CMmcRecorder* Attach(const Family& family) {
        SCSIExit();
        m_bus = std::make_shared<aspi::CVirtualBus>();
        m_bus->AddAdapter("Virtual SCSI", 7);
        aspi::InstallBackend(m_bus);
        EXPECT_EQ(SCSIInit(64), 0);
        std::unique_ptr<aspi::CMmcRecorder> made;
        if (*family.model) {
            made = aspi::MakeVendorRecorder(family.model);
        } else {
            made = std::make_unique<aspi::CMmcRecorder>();
            made->SetIdentity("YAMAHA", "CDR400", "1.0");
        }
        if (!made)
            return nullptr;
        made->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
        made->SetRealTime(false);
        return m_bus->Attach(0, 1, 0, std::move(made));
    }

    // One run: the family's data track track-at-once, or its audio disc disc-at-once, under the
    // fault; the row it gives.
    Row Run(const Family& family, bool dao, const FaultRow& fault) {
        Row row{family.name, dao ? "DAO" : "TAO", fault.name};
        aspi::CMmcRecorder* recorder = Attach(family);
        EXPECT_TRUE(recorder) << family.model;
        cdrtest::CStdRecLibrary library(family.library);
        EXPECT_TRUE(library.Loaded()) << family.library;
        if (!recorder || !library.Loaded())
            return row;
        cdrtest::CStdRecLibrary::Driver driver = library.ConnectOwned(0, 1);
        EXPECT_TRUE(driver) << family.library;
        if (!driver)
            return row;
        CKeloError::ClearErrors();
        m_bus->ClearLog();
        if (fault.inject)
            Fault(1, fault.fault);

        const Bytes data = vendorrun::Pattern(300 * 2048, 7);
        AudioDisc audio;
        row.result =
            dao ? audio.Write(driver.get()) : vendorrun::WriteDataTrack(driver.get(), data);
        row.commands = m_bus->Log().size();
        for (const aspi::CBusLogEntry& entry : m_bus->Log())
            row.met =
                row.met ||
                (fault.inject && fault.fault.kind == aspi::CBusFault::Kind::Sense &&
                 entry.sense.size() > 13 && (entry.sense[2] & 0x0F) == fault.fault.sense.key &&
                 entry.sense[12] == fault.fault.sense.asc &&
                 entry.sense[13] == fault.fault.sense.ascq);
        if (!dao && row.result != 0 && !recorder->Disc()->Tracks().empty()) {
            // The writes of the track or its closing failed: a fixation asked for now is
            // refused, and no command reaches the drive to close the session over the broken
            // track.
            CKeloError* mark = CKeloError::GetLast();
            FIXINFO fix = {sizeof(FIXINFO), 2, 0};
            EXPECT_EQ(driver->Fixation(sizeof(fix), &fix), CDR_INVALID_WRITESTATE);
            EXPECT_EQ(m_bus->Log().size(), row.commands);
            CKeloError::RollbackTo(mark);
        }
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
            ++row.records;
            row.fatal += e->Fatal() ? 1 : 0;
        }
        m_records = cdrtest::ErrorList();
        m_log = CommandLogOf(*recorder);

        const aspi::CCdDisc* disc = recorder->Disc();
        row.finalized =
            disc->Finalized() || (!disc->Sessions().empty() && disc->Sessions().back().closed);
        row.exact = dao ? AudioExact(*disc, audio) : DataExact(*disc, data);
        CheckIncompleteTracks(*disc, dao, data, audio);
        // The records' classes live in the library: they go before it does.
        driver.reset();
        CKeloError::ClearErrors();
        return row;
    }

    static std::string CommandLogOf(aspi::CMmcRecorder& recorder) {
        auto* vendor = dynamic_cast<aspi::CVendorRecorder*>(&recorder);
        return vendor ? vendor->CommandLogText() : std::string();
    }

    // The data track whole and alone on the disc.
    static bool DataExact(const aspi::CCdDisc& disc, const Bytes& data) {
        if (disc.Tracks().size() != 1)
            return false;
        const aspi::CCdTrack& track = disc.Tracks()[0];
        if (!track.complete || track.length != int(data.size() / 2048) || data.empty())
            return false;
        Bytes back(data.size());
        return disc.ReadUserData(track, track.start, std::uint32_t(track.length), back.data()) &&
               back == data;
    }

    // The three audio tracks where they belong, every block as sent.
    static bool AudioExact(const aspi::CCdDisc& disc, const AudioDisc& audio) {
        if (disc.Tracks().size() != std::size_t(AudioDisc::kTracks))
            return false;
        std::array<BYTE, 2352> sector{};
        for (int t = 0; t < AudioDisc::kTracks; ++t) {
            const aspi::CCdTrack& track = disc.Tracks()[std::size_t(t)];
            if (!track.complete || track.start != AudioDisc::kStarts[t] ||
                track.length != AudioDisc::kLengths[t])
                return false;
            for (int k = 0; k < track.length; ++k) {
                if (!disc.RawSector(track.start + k, sector) ||
                    !std::equal(sector.begin(), sector.end(),
                                audio.audio[std::size_t(t)].begin() + long(k) * 2352))
                    return false;
            }
        }
        return true;
    }

    // A track the drive counts complete holds what was sent to it: no holes of zeros, nothing
    // short.
    static void CheckIncompleteTracks(const aspi::CCdDisc& disc, bool dao, const Bytes& data,
                                      const AudioDisc& audio) {
        for (std::size_t t = 0; t < disc.Tracks().size(); ++t) {
            const aspi::CCdTrack& track = disc.Tracks()[t];
            if (!track.complete)
                continue;
            SCOPED_TRACE(testing::Message() << "track " << track.number);
            if (!dao) {
                EXPECT_TRUE(DataExact(disc, data))
                    << "a track counted complete does not hold the data sent (" << track.length
                    << " blocks)";
            } else if (t < std::size_t(AudioDisc::kTracks)) {
                EXPECT_EQ(track.length, AudioDisc::kLengths[t]);
                std::array<BYTE, 2352> sector{};
                bool same = true;
                for (int k = 0; k < track.length && same; ++k)
                    same = disc.RawSector(track.start + k, sector) &&
                           std::equal(sector.begin(), sector.end(),
                                      audio.audio[t].begin() + long(k) * 2352);
                EXPECT_TRUE(same) << "a track counted complete does not hold the audio sent";
            }
        }
    }

    DWORD m_now = 1000;
    std::string m_records;
    std::string m_log;
};

TEST_F(FamilyFaultsTest, EveryFamilyUnderEveryFaultOfItsWriteAndWaitCommands) {
    std::ostringstream table;
    table << "family   mode  fault                          result  disc       exact records "
             "fatal commands\n";
    for (const Family& family : kFamilies) {
        for (bool dao : {false, true}) {
            if (dao && !family.discAtOnce)
                continue;
            for (const FaultRow& fault : kFaults) {
                SCOPED_TRACE(testing::Message()
                             << family.name << (dao ? " DAO, " : " TAO, ") << fault.name);
                const Row row = Run(family, dao, fault);
                char line[200];
                std::snprintf(line, sizeof line, "%-8s %-5s %-30s %6d  %-9s  %-5s %7zu %5zu %8zu\n",
                              row.family.c_str(), row.mode.c_str(), row.fault.c_str(), row.result,
                              row.finalized ? "fixated" : "open", row.exact ? "yes" : "no",
                              row.records, row.fatal, row.commands);
                table << line;
                const std::string context = "\n" + m_records + m_log;
                // No false success: a run that answers 0 made the disc it was asked for.
                if (row.result == 0) {
                    EXPECT_TRUE(row.finalized && row.exact) << context;
                    EXPECT_EQ(row.fatal, 0u) << context;
                    if (fault.note) {
                        EXPECT_EQ(row.records, 1u) << context;
                    }
                } else {
                    // A drive that fails after it closed the disc (in the wait for the lead-out)
                    // has written it whole; one that fails before leaves it open.
                    EXPECT_TRUE(!row.finalized || row.exact)
                        << "a failed run closed the disc short" << context;
                    EXPECT_GE(row.records, 1u) << "a failure without a record" << context;
                }
                if (fault.expect == Expect::Success) {
                    EXPECT_EQ(row.result, 0) << context;
                } else if (fault.expect == Expect::Failure ||
                           (fault.expect == Expect::FailureWhenMet && row.met)) {
                    EXPECT_NE(row.result, 0) << context;
                }
                EXPECT_LE(row.commands, kMostCommands) << context;
            }
        }
    }
    std::printf("%s", table.str().c_str());
    kelotest::WriteFileText(kelotest::ArtifactsDir() / "family-faults.txt", table.str());
}

} // namespace
