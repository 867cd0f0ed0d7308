// One track of an audio compilation: an audio file with the track's title, pause, ISRC, index
// marks and flags. The entry is the track that the audio generator, the transfer engine and the
// document's disc-at-once layout read (a CTrack of kind 4), and the record of the compilation
// file.
#pragma once

#include "AudioFormat/AudioFormat.h"
#include "interfaces/AudioItem.h"
#include "platform/afx/Arrays.h"
#include "platform/afx/CObject.h"
#include "platform/afx/CString.h"

#include <cstdint>
#include <vector>

class CArchive;
class CAudioDoc;
class CAudioTrack;
class CPathTree;
class CPathTreeNode;

constexpr WORD kDefaultPause = 150;
// The index table of a track description holds indices 0 to 99.
constexpr int kMaxIndexPositions = 98;

class CAudioListEntry : public CObject, public CAudioItem {
    DECLARE_DYNCREATE(CAudioListEntry)
public:
    // An empty entry, for loading.
    CAudioListEntry();
    // A new track for the file name in folder.
    CAudioListEntry(CPathTreeNode* folder, const char* fileName);
    ~CAudioListEntry() override;
    CAudioListEntry(const CAudioListEntry&) = delete;
    CAudioListEntry& operator=(const CAudioListEntry&) = delete;

    // CTrack
    const char* GetName() override { return m_strFileName; }
    int Open() override;
    int Read(void* buffer, unsigned length, unsigned* got) override;
    int Close() override;
    int GetTrackInfo(TRACKINFO* info) override;
    int NeedsCaching() override { return static_cast<int>(m_bCaching); }
    CTrack* GetNext() override { return GetNextAudioTrack(); }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 1; }
    int QueryFlagA() override { return 0; }
    int QueryCode() override { return -1; }
    int SetUserValue(int value) override;
    int GetUserValue(int* value) override;
    int QueryFlagB() override { return 1; }
    int QueryFlagC() override { return 0; }
    PFile* OpenFile() override;
    int CheckFile(int* reason) override;
    int GetFileLength(unsigned* blocks) override;
    unsigned GetPause() override { return m_wPause; }

    // 21 to 27: the entry's own slots.
    virtual CTrack* GetNextAudioTrack() { return m_pNext; }
    virtual int GetReservedWord() { return 0; }
    virtual void* GetReservedPointer() { return nullptr; }
    virtual unsigned GetLengthBlocks() { return m_dwLength; }
    virtual int SetReservedOption(int) { return 0; }
    // Copies the ISRC with its terminator into out (13 bytes) when it has fewer than 12
    // characters; a full 12-character code is not copied. Returns 1.
    virtual int GetISRC(char* out);
    virtual int GetCachingFlag() { return NeedsCaching(); }

    // The decoder's seek, -1 when the entry is not open.
    int SeekAudio(std::int64_t bytePosition);
    // The length in bytes of whole blocks.
    std::int64_t GetAudioSize() const { return std::int64_t(m_dwLength) * kAudioBlockBytes; }

    // The source file's full path: the folder's path and the file name.
    CString GetPath(const CPathTree* tree) const;

    // One record of the compilation file; loading looks the folder up in tree. A damaged record
    // throws CArchiveException.
    void SerializeTrack(CArchive& ar, CPathTree* tree);
    void SortIndexPositions();
    // The index marks a recorder takes, as block offsets from index 1: each after the one
    // before it (a mark at the start or on the block of another is no index of its own), each
    // inside the blocks the track takes (a mark at its end or past it begins nothing), and no more
    // than an index table holds (kMaxIndexPositions). A track's description and the disc-at-once
    // cue sheet are made from these alike.
    std::vector<long> UsableIndexBlocks() const;

    // Fields, public as the document, the list and the pages work on them.
    CString m_strFileName;
    CPathTreeNode* m_pFolder = nullptr;
    CAudioDoc* m_pDoc = nullptr;
    CString m_strTitle;
    CString m_strISRC;
    DWORD m_dwStart = 0;
    DWORD m_dwEnd = 0;
    DWORD m_dwLength = 0;
    WORD m_wPause = kDefaultPause;
    DWORD m_dwIndexCount = 0;
    DWORD m_bCopyPermitted = 0;
    DWORD m_bPreemphasis = 0;
    DWORD m_bSelected = 0;
    DWORD m_bCaching = 0;
    WORD m_wRow = 0;
    DWORD m_dwUndoMark = 0;
    WORD m_wTrackNumber = 0;
    DWORD m_bDiscAtOnce = 0;
    CAudioListEntry* m_pNext = nullptr;
    std::vector<DWORD> m_indexPositions; // byte offsets where index 2, 3, ... begin
    DWORD m_dwBlocksRead = 0;

    // The file as the decoder last measured it: its identity (device, inode, size, change
    // time) and its length in blocks. While the file is the same, the check and the length
    // answer from here instead of opening a decoder again (a write asks both several times a
    // track).
    struct CheckedFile {
        bool valid = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0;
        unsigned blocks = 0;
        bool operator==(const CheckedFile& other) const {
            return valid && other.valid && device == other.device && inode == other.inode &&
                   size == other.size && modified == other.modified;
        }
    };

private:
    // Measures the file with a decoder when it changed since it was last measured; false when it
    // is no regular file or the decoder refuses it (reason says which, when asked).
    bool Measure(int* reason);
    CheckedFile m_checked;
    // The path for the file, from the document's folder tree; the folder node alone without a
    // document.
    CString SourcePath() const;

    CAudioTrack* m_pDecoder = nullptr;
    DWORD m_dwUserValue = 0;
    DWORD m_bHasUserValue = 0;
};
