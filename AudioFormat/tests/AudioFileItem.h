// A track of kind 4 over a file on disk, for the tests of everything that reads audio files
// through the track interface: the file is opened anew by every OpenFile, as the program's
// entries do.
#pragma once

#include "base/WinPFile.h"
#include "interfaces/AudioItem.h"

#include <string>

namespace audiotest {

class CAudioFileItem : public CAudioItem {
public:
    explicit CAudioFileItem(std::string path) : m_path(std::move(path)) {}

    const char* GetName() override { return m_path.c_str(); }
    int Open() override { return 0; }
    int Read(void*, unsigned, unsigned* got) override {
        *got = 0;
        return -1;
    }
    int Close() override { return 0; }
    int GetTrackInfo(TRACKINFO*) override { return -1; }
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override { return nullptr; }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 1; }
    int QueryFlagA() override { return 0; }
    int QueryCode() override { return -1; }
    int SetUserValue(int) override { return 1; }
    int GetUserValue(int*) override { return 0; }
    int QueryFlagB() override { return 1; }
    int QueryFlagC() override { return 0; }
    PFile* OpenFile() override {
        auto* file = new WinPFile(m_path.c_str(), kPFileRead);
        int size = 0;
        if (file->GetSize(&size) != 0) {
            delete file;
            return nullptr;
        }
        return file;
    }
    int CheckFile(int*) override { return 0; }
    int GetFileLength(unsigned*) override { return 0; }
    unsigned GetPause() override { return 150; }

private:
    std::string m_path;
};

} // namespace audiotest
