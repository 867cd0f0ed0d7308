// The compilation of an on-the-fly CD copy and its tracks. The copy generator gives it the copy
// engine and lets it build the source disc's tracks from the engine's disc-at-once information and
// cue sheet; every read of a track goes back into the engine, which reads the source drive. The
// current recorder is reached through the image compilation's recorder link.
#pragma once

#include "interfaces/CopyCompilationBase.h"
#include "interfaces/TrackRecords.h"

#include <memory>
#include <string>
#include <vector>

class CCopyCompilation;

class CCopyTrack final : public CTrack {
public:
    CCopyTrack(CCopyCompilation* compilation, int index, int start);

    int IsKind(int kind) override { return kind == kTrackCopy; }
    // "2 Audio": the track number and the kind of the track mode.
    const char* GetName() override;
    int Open() override;
    // Reads bytes / block size blocks at the read position through the engine; -1 without an
    // engine or with a bad argument.
    int Read(void* buffer, unsigned bytes, unsigned* got) override;
    int Close() override;
    int GetTrackInfo(TRACKINFO* info) override;
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override;
    void SetTrackInfo(const TRACKINFO* info) override;
    int SetPregap(int) override { return 1; }
    // 11 to 17 as every track of this kind answers them.
    virtual int CanChangePregap() { return 1; }
    virtual int IsLocked() { return 0; }
    virtual int Reserved13() { return 1; }
    virtual int Reserved14() { return 1; }
    virtual int Reserved15() { return 1; }
    virtual int Reserved16() { return 1; }
    virtual int Reserved17(int) { return 0; }
    // 18, 19
    virtual int IsDataTrack();
    virtual int IsAudioTrack();
    // 20: the engine goes to the track's first block; -1 without compilation or engine.
    virtual int Seek(int);

    TRACKINFO& Info() { return m_info; }
    int Index() const { return m_index; }
    int Start() const { return m_start; }
    // The first block of the track's pregap (index 0), Start() when it has none.
    void SetPregapStart(int block) { m_pregapStart = block; }
    int Position() const { return m_position; }
    bool IsOpen() const { return m_open; }

private:
    // Disc-at-once, an audio track's pregap is read from the source with the track: it may hold
    // audio (a hidden track before the first, the sound between two live tracks), which the
    // recorder would otherwise write as silence.
    bool PregapFromSource();
    // Where the track's reads begin: its pregap, or its index 1.
    int FirstBlock();

    TRACKINFO m_info;
    CCopyCompilation* m_compilation;
    int m_index;
    int m_position;
    int m_start;
    int m_pregapStart;
    bool m_open = false;
    std::string m_name;
};

class CCopyCompilation final : public CCopyCompilationBase {
public:
    CCopyCompilation() = default;
    ~CCopyCompilation() override = default;
    CCopyCompilation(const CCopyCompilation&) = delete;
    CCopyCompilation& operator=(const CCopyCompilation&) = delete;

    CTrack* GetFirstTrack() override { return GetTrack(0); }
    // info is the disc-at-once information (a 22-byte header, then 30 bytes a track, its size in
    // its first four bytes); cue a run of 8-byte entries, the lead-out last.
    int BuildDAO(const unsigned char* info, const unsigned char* cue, unsigned cueBytes) override;
    int GetWriteModeNeed() override;
    int IsDiscAtOnce() override { return m_discAtOnce; }
    int SetWriteMode(int discAtOnce, int check) override;
    void SetFinalize(int finalize) override { m_finalize = finalize; }
    int GetFinalize() override { return m_finalize; }
    // Another engine than the one before drops the tracks built for it.
    void SetCopyEngine(CDiscCopy* engine) override;
    CDiscCopy* GetCopyEngine() override { return m_engine; }

    // The track of that index, null outside the list.
    CCopyTrack* GetTrack(int index);
    int GetTrackCount() const { return int(m_tracks.size()); }

    // Block size of a track mode, 0 for one without a fixed size.
    static int BlockSizeOf(int mode);

private:
    enum class BuildDAOException { BadArgument, BadLayout, NoRecorder };
    void Build(const unsigned char* info, const unsigned char* cue, unsigned cueBytes);
    int AudioPregapsNear(int from);

    std::vector<std::unique_ptr<CCopyTrack>> m_tracks;
    CDiscCopy* m_engine = nullptr;
    int m_discAtOnce = 1;
    int m_finalize = 1;
};
