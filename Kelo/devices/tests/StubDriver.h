// A driver double for the tests: every operation of CDRDriver answers "not implemented" (-3)
// or null, so that a test overrides only what it looks at. Buffers are plain memory slices.
#pragma once

#include "interfaces/CdrDriver.h"
#include "scsi/Buffer.h"

#include <vector>

class CStubDriver : public CDRDriver {
public:
    int LogError(const char*, int, int) override { return 0; }
    int GetCapability(int, CAPVALUE*) override { return -15; }
    int SetCapability(int, CAPVALUE) override { return -14; }
    int LoadSettings(const char*) override { return 0; }
    int TestUnitReady() override { return -3; }
    int IsReady() override { return -3; }
    int AbortQueue() override { return 0; }
    int GetCapacity(int*) override { return -3; }
    int FirstWriteableAddress(int, int*) override { return -3; }
    int Eject(int) override { return -3; }
    int LockMedium(int) override { return -3; }
    int Load(int) override { return -3; }
    int Rezero() override { return -3; }
    int StartStopUnit(int, int, int) override { return -3; }
    int Blank(int, int) override { return -3; }
    CDiscInfo* CreateDiscInfo() override { return nullptr; }
    CTrackInfo* CreateTrackInfo(int) override { return nullptr; }
    CSessionInfo* CreateSessionInfo() override { return nullptr; }
    int ReadMCN(char*) override { return -3; }
    int ReadISRC(int, char*) override { return -3; }
    int StartDisc(int, int) override { return -3; }
    int EndDisc() override { return -3; }
    int StartTrack(int, TRACKINFO*) override { return -3; }
    int WriteTrack(CBuffer*, unsigned, unsigned) override { return -3; }
    int EndTrack() override { return -3; }
    int AbortTrack() override { return -3; }
    int Fixation(int, FIXINFO*) override { return -3; }
    int StartDAO(int, DAOINFO*, CUESHEET*) override { return -3; }
    int WriteDAO(CBuffer*, unsigned, unsigned) override { return -3; }
    int EndDAO() override { return -3; }
    int AbortDAO() override { return -3; }
    int SetBlockSize(int, int) override { return 0; }
    int ReadSectors(void*, int, int, int, int, int) override { return -3; }
    int Read(CBuffer*, int, int) override { return -3; }
    int ReadCDDA(CBuffer*, int, int, int, int) override { return -3; }
    int ReadSubChannel(CBuffer*, int, int, int, int, int) override { return -3; }
    int SetReadMode(int, int) override { return -3; }
    int RestoreReadMode(int, int*, int) override { return -3; }
    int SetMaxReadSpeed() override { return 0; }
    int SetSpeed(int) override { return -3; }
    int Seek(int) override { return -3; }
    int Reserved() override { return -1; }
    CBuffer* AllocBuffer(unsigned long bytes) override {
        m_memory.emplace_back(bytes);
        ++m_buffersOut;
        return GetBuffer(m_memory.back().data(), bytes);
    }
    int DiscardBuffer(CBuffer* buffer) override {
        --m_buffersOut;
        delete buffer;
        return 0;
    }

    int m_buffersOut = 0;

private:
    std::vector<std::vector<unsigned char>> m_memory;
};
