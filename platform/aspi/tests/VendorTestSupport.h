// Commands sent straight to an emulated vendor recorder, as a driver of its family sends them.
#pragma once

#include "formats/Bytes.h"
#include "platform/aspi/virtual/VendorRecorder.h"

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

} // namespace vendortest
