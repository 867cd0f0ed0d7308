// Finds out how a CD-ROM drive that no driver library recognises can be read through the
// generic command-set classes of the reader library: it connects the drive as one class after
// another, reads a known test disc (a Mode 2 data track with an ISO 9660 volume, then audio
// tracks carrying a test ramp in the left and in the right channel), measures the data and audio
// read speeds, and writes what worked as the drive's section of the parameter file.
#pragma once

#include "Kelo/devices/CDRomReader.h"
#include "platform/afx/CString.h"

#include <vector>

class CDRDriver;

// Receives the step the detection has reached.
class CAutodetectProgress {
public:
    virtual ~CAutodetectProgress() = default;
    virtual void Step(int step) = 0;
};

// Steps, in the order they are reached.
enum AutodetectStep {
    kStepWaitReady = 0,
    kStepCdInfo = 1,
    kStepDataRead = 2,
    kStepAudioRead = 3,
    kStepAudioSpeed = 4,
    kStepDataSpeed = 5,
};

// The grade of a probe: 0 failed, 1 data usable but not audio, 2 data and audio.
enum AD_WORK_GRADE { kGradeFailed = 0, kGradeDataOnly = 1, kGradeDataAndAudio = 2 };

// Byte orders: 0 as read, 1 bytes swapped in each 16-bit word, 2 the 16-bit halves of each
// 32-bit word swapped; 3 not usable.
constexpr int kOrderNotUsable = 3;

class CCDAutoDetector {
public:
    // bus: 0 to be determined, 1 SCSI, 2 IDE. commandSet: the class text the user chose ("" for
    // none, "UNKNOWN CDROM" for the unknown rows).
    CCDAutoDetector(CAutodetectProgress* progress, const CCDRomReader& drive, int bus,
                    const CString& commandSet, BOOL tryAll);
    ~CCDAutoDetector();

    CCDAutoDetector(const CCDAutoDetector&) = delete;
    CCDAutoDetector& operator=(const CCDAutoDetector&) = delete;

    // Runs the detection; the error records of the probes are rolled back. TRUE for grade 1 or 2.
    BOOL Detect();
    // Writes the drive's section into path, or into the user's parameter file when path is null.
    // FALSE when nothing was detected, when the file is read-only, or a key could not be written
    // (the user is told why; keys written before stay).
    BOOL WriteParameters(LPCSTR path);

    // Drive monitoring is suspended around each probe when the program gives the two calls.
    void SetMonitoringCalls(int (*suspend)(CRecorder*), int (*resume)(CRecorder*)) {
        m_suspend = suspend;
        m_resume = resume;
    }

    int GetDataSpeed() const { return m_nDataSpeed; }
    int GetAudioSpeed() const { return m_nAudioSpeed; }
    int GetBus() const { return m_nBus; }
    int GetAudioOrder() const { return m_nAudioOrder; }
    int Get2336Order() const { return m_n2336Order; }
    int Get2352Order() const { return m_n2352Order; }
    int GetCommandFlags() const { return m_nCommandFlags; }
    const CString& GetTypeText() const { return m_drive.GetTypeText(); }

private:
    int Run();
    int RunScsi();
    int ProbeAs(const char* classText, int length);
    int Probe(CDRDriver* driver, const unsigned char* page);
    int ProbeSteps(CDRDriver* driver, const unsigned char* page);
    bool IsTestDisc(CDRDriver* driver);
    bool ProbeRawData(CDRDriver* driver);
    void MeasureDataSpeed(CDRDriver* driver, const unsigned char* page);
    int ProbeAudio(CDRDriver* driver, int trackIndex, int channel);
    void MeasureAudioSpeed(CDRDriver* driver);
    void Report(int step);

    CAutodetectProgress* m_pProgress;
    CCDRomReader m_drive;
    int m_nBus;
    CString m_strCommandSet;
    BOOL m_bTryAll;
    int m_nAudioOrder = kOrderNotUsable;
    int m_n2336Order = kOrderNotUsable;
    BOOL m_b2336Scrambled = FALSE;
    int m_n2352Order = kOrderNotUsable;
    BOOL m_b2352Scrambled = FALSE;
    int m_nDataSpeed = 0;
    int m_nAudioSpeed = 0;
    int m_nCommandFlags = 0;
    char* m_pFirmware = nullptr;

    // The track table of the test disc while a probe runs.
    struct Track {
        int start = 0;
        int length = 0;
    };
    std::vector<Track> m_tracks;
    int (*m_suspend)(CRecorder*) = nullptr;
    int (*m_resume)(CRecorder*) = nullptr;
};
