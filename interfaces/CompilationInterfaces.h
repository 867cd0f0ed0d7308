// The three interfaces through which the deliverables of the writing chain work on a
// compilation of the main program without knowing its classes:
//
//  - CCompilationInterface: what a generator asks about the compilation;
//  - CTrack: one track's data and description, read by generators and the transfer engine;
//  - CBurnProgress: progress, phases, cancel, the message pump and the user's questions.
//
// Objects of all three cross library boundaries, so the order of their virtual operations is
// fixed for the whole system: never insert an operation, only append after the last one.
#pragma once

struct TRACKINFO;
class CDRDriver;

// Compilation kinds answered by CCompilationInterface::IsKind.
constexpr int kCompilationAudio = 3;
constexpr int kCompilationIso = 8;
constexpr int kCompilationImage = 9;
constexpr int kCompilationCopySource = 11;
constexpr int kCompilationMpeg = 32;

// Write modes answered by CCompilationInterface::GetWriteModeSupport.
constexpr int kWriteModeDaoOnly = 0;
constexpr int kWriteModeTaoOnly = 1;
constexpr int kWriteModeBoth = 2;
constexpr int kWriteModeNeither = 3;

class CCompilationInterface {
public:
    // 0: 1 when the compilation is of that kind.
    virtual int IsKind(int kind) = 0;
    // 1: a type name ("ISO9660COMPILATION" for the ISO interface).
    virtual const char* GetTypeName() = 0;
    // 2: the ISO part of a mixed-mode compilation.
    virtual CCompilationInterface* GetIsoPart() { return nullptr; }
    // 3: the audio part of a mixed-mode compilation.
    virtual CCompilationInterface* GetAudioPart() { return nullptr; }
    // 4: the copy source of a CD copy (kind 11).
    virtual CCompilationInterface* GetCopySource() { return nullptr; }
    // 5: the driver of a CD copy's source drive.
    virtual CDRDriver* GetSourceDriver() { return nullptr; }
    // 6: kWriteModeDaoOnly .. kWriteModeNeither.
    virtual int GetWriteModeSupport() { return kWriteModeBoth; }
    // Slots from 7 on belong to each kind's own interface.

protected:
    // Owned by its document; never deleted through this interface.
    ~CCompilationInterface() = default;
};

// The kind interface every item carries first: a kind test and the name that the write-status
// dialog shows when the item is reported through CBurnProgress::StartItem.
class CItemKind {
public:
    virtual int IsKind(int kind) = 0;
    virtual const char* GetName() = 0;

protected:
    ~CItemKind() = default;
};

// Track kinds answered by CTrack::IsKind.
constexpr int kTrackAudioEntry = 4;
constexpr int kTrackImage = 10;
constexpr int kTrackCopy = 12;
constexpr int kTrackMpeg = 35;

class CTrack : public CItemKind {
public:
    // 0 IsKind and 1 GetName come from CItemKind.
    // 2: the only operation the base implements.
    virtual ~CTrack() = default;
    // 3: prepares reading from the start; 0 or an error code.
    virtual int Open() = 0;
    // 4: 0 or -1.
    virtual int Read(void* buffer, unsigned bytes, unsigned* got) = 0;
    // 5
    virtual int Close() = 0;
    // 6: fills the 512-byte track description; 0 or -1.
    virtual int GetTrackInfo(TRACKINFO* info) = 0;
    // 7: 1 when the transfer engine's cache pass must copy this track.
    virtual int NeedsCaching() = 0;
    // 8: the next track of the compilation, null after the last.
    virtual CTrack* GetNext() = 0;
    // 9: stores a track description into the item.
    virtual void SetTrackInfo(const TRACKINFO* info) = 0;
    // 10: asks the track to take a new pregap length; 1 accepted, 0 refused.
    virtual int SetPregap(int blocks) = 0;
    // Slots from 11 on belong to each track kind.
};

// Answers of CBurnProgress::AskReadError.
constexpr int kReadErrorCancel = 0;
constexpr int kReadErrorIgnore = 1;
constexpr int kReadErrorIgnoreAll = 2;
constexpr int kReadErrorRepeat = 3;
constexpr int kReadErrorGoOn = 4;

class CBurnProgress {
public:
    // 0: done of total units of the current phase; non-zero = the user cancelled.
    virtual int Progress(int done, int total) = 0;
    // 1: names the item now being written; answers the cancel flag.
    virtual int StartItem(CItemKind* item) = 0;
    // 2: starts a phase; the answer is the handle for EndPhase.
    virtual CBurnProgress* BeginPhase(int code) = 0;
    // 3: no effect in either status dialog.
    virtual void Reserved3(int, int, int) {}
    // 4: ends the phase begun by BeginPhase.
    virtual void EndPhase(CBurnProgress* phase) = 0;
    // 5: lets the application process waiting messages; drivers call it while they wait.
    virtual int PumpMessages() = 0;
    // 6
    virtual int IsCancelled() = 0;
    // 7: sizes of the parts of a two-part compilation.
    virtual void SetPartSizes(int count, const int* sizes) = 0;
    // 8: progress reports below value are ignored until the next phase.
    virtual void SetProgressFloor(int value) = 0;
    // 9: asks the user about a read error or a copy risk at block.
    virtual int AskReadError(int block, int question) = 0;
    // 10: the current transfer rate in KB/s.
    virtual void ShowSpeed(int rate) = 0;
    // 11: records a phase message and updates the display.
    virtual void PostPhaseMessage(int code) = 0;
    // 12: the compilation's length and size.
    virtual void ShowSizes(int blocks, int bytes) = 0;

protected:
    // Owned by the write-status dialog; never deleted through this interface.
    ~CBurnProgress() = default;
};
