// A recorder driver double: capabilities from a table (or a function for the in/out ones),
// scripted answers for the disc queries, and a log of every operation the burn code calls.
#pragma once

#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"
#include "scsi/Buffer.h"
#include "testing/NullDriver.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A transfer buffer on the heap.
class CHeapBuffer : public CBuffer {
public:
    explicit CHeapBuffer(unsigned long size) : m_data(size) {}
    BYTE* Lock() override { return m_data.data(); }
    void Unlock() override {}
    CBufferSource* GetSource() override { return nullptr; }
    CBuffer* Merge(CBuffer*) override { return nullptr; }
    CBuffer* Split(unsigned long) override { return nullptr; }
    unsigned long GetSize() override { return static_cast<unsigned long>(m_data.size()); }
    int Reserved(int) override { return 0; }

private:
    std::vector<BYTE> m_data;
};

// The record LogError appends: fatal for every non-zero code.
class CFakeDriverError : public CKeloError {
public:
    CFakeDriverError(const char* file, int line, int code) : CKeloError(file, line, code) {}
    const char* GetTypeName() const override { return "FAKEDRIVER"; }
};

class CFakeDriver : public kelotest::NullDriver {
public:
    // Answers of GetCapability: the table first, then the function; -15 otherwise.
    std::map<int, CAPVALUE> caps;
    std::function<int(int id, CAPVALUE* value)> capFunction;
    // Results of SetCapability by id (0 when missing).
    std::map<int, int> setResults;
    std::vector<std::pair<int, CAPVALUE>> sets;

    int startAddress = 0;
    int startResult = 0;
    int freeBlocks = 360000;
    int capacityResult = 0;
    int lockResult = 0;
    int rezeroResult = 0;
    std::function<void()> onEject;
    std::vector<std::string> log;
    std::vector<int> logged; // codes given to LogError

    int LogError(const char* file, int line, int code) override {
        logged.push_back(code);
        new CFakeDriverError(file, line, code);
        return 0;
    }
    int GetCapability(int id, CAPVALUE* value) override {
        auto it = caps.find(id);
        if (it != caps.end()) {
            *value = it->second;
            return 0;
        }
        return capFunction ? capFunction(id, value) : -15;
    }
    int SetCapability(int id, CAPVALUE value) override {
        sets.emplace_back(id, value);
        auto it = setResults.find(id);
        return it == setResults.end() ? 0 : it->second;
    }
    int AbortQueue() override {
        log.push_back("AbortQueue");
        return 0;
    }
    int GetCapacity(int* blocks) override {
        log.push_back("GetCapacity");
        *blocks = freeBlocks;
        return capacityResult;
    }
    int FirstWriteableAddress(int, int* lba) override {
        log.push_back("FirstWriteableAddress");
        *lba = startAddress;
        return startResult;
    }
    int Eject(int) override {
        log.push_back("Eject");
        if (onEject)
            onEject();
        return 0;
    }
    int LockMedium(int lock) override {
        log.push_back(lock ? "Lock" : "Unlock");
        return lockResult;
    }
    int Load(int) override {
        log.push_back("Load");
        return 0;
    }
    int Rezero() override {
        log.push_back("Rezero");
        return rezeroResult;
    }
    int ReadMCN(char*) override { return 0; }
    int ReadISRC(int, char*) override { return 0; }
    int StartTrack(int, TRACKINFO* info) override {
        log.push_back("StartTrack");
        info->blockSize = 2048;
        return 0;
    }
    int WriteTrack(CBuffer* buffer, unsigned, unsigned blocks) override {
        blocksWritten += blocks;
        delete buffer;
        return 0;
    }
    int EndTrack() override {
        log.push_back("EndTrack");
        return 0;
    }
    int AbortTrack() override {
        log.push_back("AbortTrack");
        return 0;
    }
    // "Fixation 0" closes the disc, "Fixation 1" leaves it open.
    int Fixation(int, FIXINFO* info) override {
        log.push_back("Fixation " + std::to_string(info->nextSession));
        return 0;
    }
    CBuffer* AllocBuffer(unsigned long bytes) override { return new CHeapBuffer(bytes); }
    long blocksWritten = 0;
    int WriteDAO(CBuffer* buffer, unsigned, unsigned) override {
        delete buffer;
        return 0;
    }

    // The values the capability was set to, in order.
    std::vector<CAPVALUE> SetsOf(int id) const {
        std::vector<CAPVALUE> values;
        for (const auto& [setId, value] : sets)
            if (setId == id)
                values.push_back(value);
        return values;
    }
};
