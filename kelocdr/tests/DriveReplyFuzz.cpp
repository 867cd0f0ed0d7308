// Drive replies the framework parses, as a fuzz entry point: TOC answers in the three layouts the
// information objects read, and disc-at-once records the vendor cue builder reads. The first
// byte picks the reader, the rest is the reply. A plain test replays the corpus in
// tests/data/drive-replies and a run of generated replies; a fuzzer can link the entry point.
#include "formats/Bytes.h"
#include "kelocdr/CcdrDriver.h"
#include "kelocdr/DaoDriver.h"
#include "kelocdr/DiscInfo.h"
#include "kelocdr/SessionInfo.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Keeps the answers alive so that every accessor really runs.
volatile int g_sink;

// Answers every READ TOC with the reply, cut to the caller's buffer.
class CReplyDriver : public CCdrDriver {
public:
    CReplyDriver() : CCdrDriver(0, 0) {}
    std::vector<BYTE> reply;
    int ReadTOC(int, int, CBuffer* buffer, int) override {
        BYTE* data = buffer->Lock();
        memset(data, 0, buffer->GetSize());
        memcpy(data, reply.data(), std::min<size_t>(reply.size(), buffer->GetSize()));
        buffer->Unlock();
        return 0;
    }
    int ReadTrackEntry(int, int*, int*, int*) override { return -1; }
    int Read(CBuffer*, int, int) override { return -1128; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const BYTE* data, size_t size) {
    if (size < 1)
        return 0;
    static CReplyDriver* driver = new CReplyDriver;
    driver->reply.assign(data + 1, data + size);
    if (driver->reply.empty())
        driver->reply.push_back(0);
    switch (data[0] % 4) {
    case 0: {
        CFullTocSessionInfo sessions(driver);
        for (int s = -1; s <= sessions.SessionCount(); ++s)
            g_sink = sessions.Start(s) ^ sessions.End(s) ^ sessions.FirstTrack(s);
        break;
    }
    case 1: {
        std::unique_ptr<CTrackInfo> tracks(CreateTrackInfoOfKind(driver, 4, 1));
        for (int t = -1; t <= tracks->TrackCount(); ++t)
            g_sink =
                tracks->Start(t) ^ tracks->Length(t) ^ tracks->TrackMode(t) ^ tracks->TrackKind(t);
        break;
    }
    case 2: {
        std::unique_ptr<CSessionInfo> sessions(CreateSessionInfoOfKind(driver, 3));
        for (int s = -1; s <= 100; ++s)
            g_sink = sessions->Start(s) ^ sessions->End(s) ^ sessions->FirstTrack(s);
        break;
    }
    case 3: {
        // The reply: the disc-at-once information (its own size field says how long), then the
        // cue sheet.
        std::vector<BYTE> info(driver->reply);
        if (info.size() < kDaoHeaderBytes)
            break;
        std::uint32_t stated = 0;
        if (!ReadBE32(info, 0, stated))
            break;
        size_t infoBytes = std::min<size_t>(stated, info.size());
        infoBytes = std::max(infoBytes, kDaoHeaderBytes);
        std::vector<BYTE> record(info.begin(), info.begin() + std::ptrdiff_t(infoBytes));
        std::vector<BYTE> cueBytes(info.begin() + std::ptrdiff_t(infoBytes), info.end());
        std::vector<CUESHEET> cue(cueBytes.size() / sizeof(CUESHEET) + 1);
        int entriesBytes = int(cueBytes.size() / sizeof(CUESHEET) * sizeof(CUESHEET));
        if (entriesBytes > 0)
            memcpy(cue.data(), cueBytes.data(), size_t(entriesBytes));
        // The stated size is the record's own: a record shorter than it says is cut there.
        if (!PutBE32(record, 0, std::uint32_t(record.size())))
            break;
        auto* header = reinterpret_cast<DAOINFO*>(record.data());
        int layout = CDaoDriver::VendorCueSize(entriesBytes, header, cue.data());
        if (layout > 0 && layout < 1 << 16) {
            std::vector<BYTE> out(size_t(layout), 0);
            CDaoDriver::BuildVendorCue(entriesBytes, header, cue.data(), out.data(), layout);
        }
        CDaoDriver::VendorCueFlags(header, 1);
        break;
    }
    }
    return 0;
}
