// Commands sent straight to an emulated vendor recorder, as a driver of its family sends them.
#pragma once

#include "formats/Bytes.h"
#include "platform/aspi/virtual/BusFileReader.h"
#include "platform/aspi/virtual/VendorRecorder.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vendortest {

using aspi::CSenseTriple;
using aspi::CVirtualDevice;

struct Result {
    BYTE status = 0;
    CSenseTriple sense;
    BYTE hostStatus = 0;
    std::vector<BYTE> data;
    bool Good() const { return status == STATUS_GOOD && hostStatus == HASTAT_OK; }
};

inline Result Send(CVirtualDevice& device, std::vector<BYTE> cdb, std::vector<BYTE> out = {},
                   std::size_t room = 0x40000) {
    bool dataOut = !out.empty();
    aspi::CScsiTask task(cdb, out, dataOut, dataOut ? 0 : room, !dataOut);
    device.Execute(task, true);
    Result result;
    result.status = task.Status();
    result.sense = {BYTE(task.Sense()[2] & 0x0F), task.Sense()[12], task.Sense()[13]};
    result.hostStatus = task.HostStatus();
    result.data = task.DataIn();
    return result;
}

// The sense of a command that failed, or {0, 0, 0} for one that did not.
inline CSenseTriple SenseOf(const Result& r) {
    return r.status == STATUS_GOOD ? CSenseTriple{} : r.sense;
}

inline std::vector<BYTE> Be32(std::uint32_t v) {
    return {BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)};
}

// MODE SENSE(6) of a page into a buffer of `length` bytes, and MODE SELECT(6) of one, with the
// mode data length cleared as the drivers clear it.
inline std::vector<BYTE> ModeSense(CVirtualDevice& device, BYTE page, BYTE length) {
    Result r = Send(device, {0x1A, 0, page, 0, length, 0});
    EXPECT_TRUE(r.Good()) << "MODE SENSE of page " << int(page);
    r.data.resize(length);
    return r.data;
}
inline Result ModeSelect(CVirtualDevice& device, std::vector<BYTE> list, BYTE flags = 0x10) {
    list[0] = 0;
    return Send(device, {0x15, flags, 0, 0, BYTE(list.size()), 0}, list);
}

inline std::vector<BYTE> Read10(std::uint32_t lba, std::uint16_t count) {
    auto a = Be32(lba);
    return {0x28, 0, a[0], a[1], a[2], a[3], 0, BYTE(count >> 8), BYTE(count), 0};
}

// Data whose bytes tell their block and offset apart.
inline std::vector<BYTE> Pattern(int blocks, unsigned blockBytes, int seed) {
    std::vector<BYTE> data(std::size_t(blocks) * blockBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = BYTE(i / blockBytes * 13 + i % 251 + unsigned(seed));
    return data;
}

// An ISO image made by xorriso from a small tree (a file of 300 kB and a text file), in dir.
inline std::vector<BYTE> MakeIso(const kelotest::TempDir& dir) {
    std::filesystem::create_directories(dir / "tree" / "docs");
    std::vector<BYTE> payload = Pattern(150, 2048, 5);
    kelotest::WriteFileBytes(dir / "tree" / "payload.bin", payload.data(), payload.size());
    kelotest::WriteFileText(dir / "tree" / "docs" / "readme.txt", "through a vendor recorder\n");
    std::string iso = (dir / "source.iso").string();
    kelotest::ToolResult made =
        kelotest::RunTool("xorriso -as mkisofs -quiet -V KELOVENDOR -o " + kelotest::Quote(iso) +
                          " " + kelotest::Quote((dir / "tree").string()) + " 2>&1");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return kelotest::ReadFileBytes(iso);
}

// A recorder of that model from a bus file that saves the user data of its Mode 1 tracks to
// dir/written.iso when SaveNow is called. The bus keeps it alive.
template <class Recorder>
Recorder* BusRecorder(const kelotest::TempDir& dir, const std::string& model,
                      std::shared_ptr<aspi::CVirtualBus>& bus) {
    std::string error;
    bus = aspi::CBusFileReader::ReadText("adapter\ndevice 1 0 recorder model=" + model +
                                             " save-image=written.iso\n",
                                         dir.Str(), &error);
    EXPECT_TRUE(bus) << error;
    return bus ? dynamic_cast<Recorder*>(bus->Device(0, 1, 0)) : nullptr;
}

// What xorriso reads of the saved image: the volume and the files the tree had.
inline void ExpectIsoReadsBack(const kelotest::TempDir& dir, const std::vector<BYTE>& image) {
    std::vector<BYTE> written = kelotest::ReadFileBytes(dir / "written.iso");
    EXPECT_TRUE(written == image) << written.size() << " bytes written, " << image.size()
                                  << " in the image";
    kelotest::ToolResult listed =
        kelotest::RunTool("xorriso -indev " + kelotest::Quote((dir / "written.iso").string()) +
                          " -pvd_info -find / -type f 2>&1");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("KELOVENDOR"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("/payload.bin"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("/docs/readme.txt"), std::string::npos) << listed.output;
}

} // namespace vendortest
