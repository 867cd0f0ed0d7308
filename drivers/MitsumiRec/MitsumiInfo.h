// The disc, session and track information of the Mitsumi CR-2201CS. The drive reports its disc in
// ways of its own, so the driver corrects the framework's answers:
//
// - the disc (the framework's information from the mode header): the disc size is always 32, and
//   the audio-track flag of the header means the opposite;
// - the sessions: the full TOC summed up a session an entry (0xEB with track 0x80), read in two
//   steps; the 4-byte header says how long the rest is: 16 bytes for each session up to the larger
//   of its bytes 2 (the closed sessions) and 3 (the unfinished session), and one entry more when
//   byte 3 is byte 2 plus one (the track to come); a failed read leaves no sessions. The entries
//   are read as the framework reads the vendor session format;
// - the tracks (the framework's, from the plain TOC): a track whose mode is known to be a data
//   mode carries the data bit in its control nibble, which the drive's TOC may leave out.
//
// Each is made by the driver for itself (the driver is never null).
#pragma once

#include "kelocdr/DiscInfo.h"
#include "kelocdr/SenseMap.h"
#include "platform/win32/WinTypes.h"

#include <memory>
#include <vector>

class CMitsumiDriver;

class CMitsumiDiscInfo : public CDiscInfo {
public:
    explicit CMitsumiDiscInfo(CCdrDriver* driver);

    int ApplicationCode() override { return m_base->ApplicationCode(); }
    int WriteProtected() override { return m_base->WriteProtected(); }
    int DiscSize() override { return 32; }
    int HybridDisc() override { return m_base->HybridDisc(); }
    int WriteOnceDisc() override { return m_base->WriteOnceDisc(); }
    int Erasable() override { return m_base->Erasable(); }
    int AudioTracks() override { return !m_base->AudioTracks(); }
    int DataTracks() override { return m_base->DataTracks(); }
    int MultiVolume() override { return m_base->MultiVolume(); }
    int DiscType() override { return m_base->DiscType(); }
    int SessionFormat() override { return m_base->SessionFormat(); }
    int DensityCode() override { return m_base->DensityCode(); }
    int BlockLength() override { return m_base->BlockLength(); }

private:
    std::unique_ptr<CDiscInfo> m_base;
};

class CMitsumiSessionInfo : public CSessionInfo {
public:
    explicit CMitsumiSessionInfo(CCdrDriver* driver);

    int SessionCount() override { return m_base->SessionCount(); }
    int UnfinishedSession() override { return m_base->UnfinishedSession(); }
    int FirstTrack(int session) override { return m_base->FirstTrack(session); }
    int Start(int session) override { return m_base->Start(session); }
    int End(int session) override { return m_base->End(session); }

    // The bytes the second read asks for, from the 4-byte header of the first.
    static int AnswerBytes(const BYTE* header);

private:
    std::unique_ptr<CSessionInfo> m_base;
};

class CMitsumiTrackInfo : public CTrackInfo {
public:
    CMitsumiTrackInfo(CCdrDriver* driver, int identifyModes);

    int TrackCount() override { return m_base->TrackCount(); }
    int FirstTrack() override { return m_base->FirstTrack(); }
    int LastTrack() override { return m_base->LastTrack(); }
    int Start(int i) override { return m_base->Start(i); }
    int Length(int i) override { return m_base->Length(i); }
    int TrackNumber(int i) override { return m_base->TrackNumber(i); }
    int TrackMode(int i) override { return m_base->TrackMode(i); }
    int Control(int i) override { return Valid(i) ? m_controls[size_t(i)] : 0; }
    int IsAudio(int i) override { return Valid(i) && !(m_controls[size_t(i)] & 4); }
    int IsData(int i) override { return Valid(i) && (m_controls[size_t(i)] & 4); }
    int TrackKind(int i) override;
    int IdentifyModes(CDRDriver* driver) override;
    int ReadTrackMode(CDRDriver* driver, int i) override {
        return m_base->ReadTrackMode(driver, i);
    }

private:
    bool Valid(int i) const { return i >= 0 && size_t(i) < m_controls.size(); }
    // The control nibbles of the TOC, with the data bit of every track of a known data mode.
    void CorrectControls();

    std::unique_ptr<CTrackInfo> m_base;
    std::vector<int> m_controls;
};

// The sessions as the driver's trace shows them: the count, the unfinished session, and each
// session's first track, start and end.
void DumpMitsumiSessionInfo(CSessionInfo* info, DriverTraceFn trace = nullptr);
