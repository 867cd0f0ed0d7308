// Doubles for the transfer's tests: a recorder driver that records every call and every buffer
// it is handed, a track source over memory, a progress interface that can cancel, a file item
// over a file on disk and a sub-header provider.
#pragma once

#include "interfaces/CdrDriver.h"
#include "interfaces/CompilationInterfaces.h"
#include "interfaces/IsoItems.h"
#include "interfaces/Transfer.h"
#include "testing/NullDriver.h"
#include "testing/NullProgress.h"

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pumptest {

using Bytes = std::vector<unsigned char>;

struct DriverCall {
    std::string name;
    long a = 0;
    long b = 0;
};

struct DriverWrite {
    bool dao = false;
    unsigned bytes = 0;
    unsigned blocks = 0;
    Bytes data;
};

class RecordingDriver : public kelotest::NullDriver {
public:
    RecordingDriver();
    ~RecordingDriver() override;

    // The answers of capabilities 61, 64, 65, 67 and 68 for one track mode.
    void SetMode(int mode, int blockSize, int taoFormat, int daoFormat, int taoFlags, int daoFlags);
    // A plain capability (73 raw disc-at-once, 86 lead-out, ...).
    void SetCap(int id, CAPVALUE value) { m_plain[id] = value; }

    // What the driver recorded.
    std::vector<DriverCall> calls;
    std::vector<DriverWrite> writes;
    std::vector<int> logged;
    std::vector<TRACKINFO> startedTracks;
    std::vector<FIXINFO> fixations;
    Bytes cueSheet;
    // Buffers allocated and neither written nor discarded; buffers locked and not unlocked.
    int alive = 0;
    int locked = 0;
    int allocated = 0;

    // Behaviour.
    int pregapToSend = 0; // filled into TRACKINFO by StartTrack
    int startTrackResult = 0;
    int failWriteAt = -1; // index of the write call that fails
    int failLockAt = -1;  // index of the lock call that fails
    int endTrackResult = 0;
    int fixationResult = 0;

    // Every written block in order, each cut out of its write by bytes / blocks.
    std::vector<Bytes> Blocks() const;
    int Count(const std::string& name) const;
    std::string CallNames() const;

    int LogError(const char* file, int line, int code) override;
    int GetCapability(int id, CAPVALUE* value) override;
    int AbortQueue() override { return Note("AbortQueue"); }
    int GetCapacity(int* blocks) override;
    int FirstWriteableAddress(int, int* lba) override;
    int StartDisc(int sessionFormat, int reserved) override;
    int EndDisc() override { return Note("EndDisc"); }
    int StartTrack(int size, TRACKINFO* info) override;
    int WriteTrack(CBuffer* buffer, unsigned bytes, unsigned blocks) override;
    int EndTrack() override;
    int AbortTrack() override { return Note("AbortTrack"); }
    int Fixation(int size, FIXINFO* info) override;
    int StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) override;
    int WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) override;
    int EndDAO() override { return Note("EndDAO"); }
    int AbortDAO() override { return Note("AbortDAO"); }
    unsigned long GetLength(CBuffer* buffer) override;
    CBuffer* AllocBuffer(unsigned long bytes) override;
    int DiscardBuffer(CBuffer* buffer) override;
    unsigned char* LockBuffer(CBuffer* buffer) override;
    int UnlockBuffer(CBuffer* buffer) override;

private:
    int Note(const char* name, long a = 0, long b = 0);
    int Write(bool dao, CBuffer* buffer, unsigned bytes, unsigned blocks);
    void Release(CBuffer* buffer);

    std::map<int, std::map<CAPVALUE, CAPVALUE>> m_modeCaps;
    std::map<int, CAPVALUE> m_plain;
    std::map<CBuffer*, std::unique_ptr<Bytes>> m_buffers;
    int m_locks = 0;
};

// A track over memory. Reads can be cut into pieces of at most maxPerRead bytes.
class FakeTrack : public CTrack {
public:
    FakeTrack(const TRACKINFO& info, Bytes data) : info(info), data(std::move(data)) {}

    TRACKINFO info;
    Bytes data;
    std::string name = "Track 01";
    int needsCaching = 0;
    int openResult = 0;
    unsigned maxPerRead = UINT_MAX;
    long failReadAt = -1; // the read covering this offset fails
    CTrack* next = nullptr;
    int opens = 0;
    int closes = 0;
    int reads = 0;

    int IsKind(int) override { return 0; }
    const char* GetName() override { return name.c_str(); }
    int Open() override;
    int Read(void* buffer, unsigned bytes, unsigned* got) override;
    int Close() override {
        ++closes;
        return 0;
    }
    int GetTrackInfo(TRACKINFO* out) override {
        *out = info;
        return 0;
    }
    int NeedsCaching() override { return needsCaching; }
    CTrack* GetNext() override { return next; }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 0; }

private:
    size_t m_pos = 0;
};

class RecordingProgress : public kelotest::NullProgress {
public:
    virtual ~RecordingProgress() = default;
    int cancelAfter = -1; // the n-th Progress call (from 1) answers cancel
    int progressCalls = 0;
    std::vector<int> phases;
    int endedPhases = 0;
    std::vector<std::string> items;

    int Progress(int, int) override {
        ++progressCalls;
        return cancelAfter > 0 && progressCalls >= cancelAfter ? 1 : 0;
    }
    int StartItem(CItemKind* item) override {
        items.push_back(item ? item->GetName() : "");
        return 0;
    }
    CBurnProgress* BeginPhase(int code) override {
        phases.push_back(code);
        return this;
    }
    void EndPhase(CBurnProgress*) override { ++endedPhases; }
};

// A file of the ISO tree over a file on disk, opened as the main program's entries open theirs.
class DiskFileItem : public CIsoFileItem {
public:
    DiskFileItem(std::string path, int cached) : path(std::move(path)), cached(cached) {}
    virtual ~DiskFileItem() = default;
    std::string path;
    int cached;
    int opens = 0;
    int listed = -1; // the size the layout gave it; -1: none

    CIsoFileItem* GetNextItem() override { return nullptr; }
    int GetAssociatedSize() override { return 0; }
    int GetSize() override { return listed; }
    char GetVersion() override { return 0; }
    int GetPlacement() override { return 0; }
    int GetAssociatedPlacement() override { return 0; }
    int NeedsCaching() override { return cached; }
    int GetInterleaveUnit() override { return 0; }
    int GetInterleaveGap() override { return 0; }
    PFile* OpenData() override;
    PFile* OpenAssociated() override { return nullptr; }
    int SetNextItem(CIsoFileItem*) override { return 1; }
};

// Sub-headers {sector & 0xFF, 1, 0x08, 0} twice; remembers what it was asked.
class CountingSubHeaders : public CSubHeaderProvider {
public:
    std::vector<int> asked;
    void Insert(int, int, const unsigned char*) override {}
    const unsigned char* Get(int sector) override;

private:
    unsigned char m_answer[8] = {};
};

// A fresh TRACKINFO with the modes, control and index lengths given.
TRACKINFO MakeTrackInfo(int sourceMode, int writeMode, int control,
                        const std::vector<int>& indexLengths);

// Bytes of recognisable content: byte i is (seed + i * 7) & 0xFF.
Bytes Pattern(size_t bytes, int seed);

// The Q sub-channel CRC worked out independently of the transfer: long division of the 80 Q
// bits followed by 16 zero bits by x^16 + x^12 + x^5 + 1, remainder inverted.
unsigned QCrcByDivision(const unsigned char* q);

// The error codes of the list's records, oldest first.
std::vector<int> ErrorCodes();

} // namespace pumptest
