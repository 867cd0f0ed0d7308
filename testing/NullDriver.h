// A recorder driver that does nothing, as the base of the tests' driver doubles: every control and
// write succeeds without effect, the disc queries find nothing and reads fail. A double overrides
// only the operations its test looks at.
#pragma once

#include "interfaces/CdrDriver.h"

namespace kelotest {

class NullDriver : public CDRDriver {
public:
    int LogError(const char*, int, int) override { return 0; }
    int GetCapability(int, CAPVALUE*) override { return -15; }
    int SetCapability(int, CAPVALUE) override { return -14; }
    int LoadSettings(const char*) override { return 0; }
    int TestUnitReady() override { return 0; }
    int IsReady() override { return 0; }
    int AbortQueue() override { return 0; }
    int GetCapacity(int*) override { return 0; }
    int FirstWriteableAddress(int, int*) override { return 0; }
    int Eject(int) override { return 0; }
    int LockMedium(int) override { return 0; }
    int Load(int) override { return 0; }
    int Rezero() override { return 0; }
    int StartStopUnit(int, int, int) override { return 0; }
    int Blank(int, int) override { return 0; }
    CDiscInfo* CreateDiscInfo() override { return nullptr; }
    CTrackInfo* CreateTrackInfo(int) override { return nullptr; }
    CSessionInfo* CreateSessionInfo() override { return nullptr; }
    int ReadMCN(char*) override { return -1; }
    int ReadISRC(int, char*) override { return -1; }
    int StartDisc(int, int) override { return 0; }
    int EndDisc() override { return 0; }
    int StartTrack(int, TRACKINFO*) override { return 0; }
    int WriteTrack(CBuffer*, unsigned, unsigned) override { return 0; }
    int EndTrack() override { return 0; }
    int AbortTrack() override { return 0; }
    int Fixation(int, FIXINFO*) override { return 0; }
    int StartDAO(int, DAOINFO*, CUESHEET*) override { return 0; }
    int WriteDAO(CBuffer*, unsigned, unsigned) override { return 0; }
    int EndDAO() override { return 0; }
    int AbortDAO() override { return 0; }
    int SetBlockSize(int, int) override { return 0; }
    int ReadSectors(void*, int, int, int, int, int) override { return -1; }
    int Read(CBuffer*, int, int) override { return -1; }
    int ReadCDDA(CBuffer*, int, int, int, int) override { return -1; }
    int ReadSubChannel(CBuffer*, int, int, int, int, int) override { return -1; }
    int SetReadMode(int, int) override { return 0; }
    int RestoreReadMode(int, int*, int) override { return 0; }
    int SetMaxReadSpeed() override { return 0; }
    int SetSpeed(int) override { return 0; }
    int Seek(int) override { return 0; }
    int Reserved() override { return -1; }
};

} // namespace kelotest
