// One line of the Volumes page: a track of the disc with its table-of-contents entry and, for a
// data track, what its first blocks say about the volume (type, name, creation date, size).
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

class CMountDriver;

// Volume types of a line; 1 and 3-13 are those of the file-system recognition.
enum : int {
    SHX_VT_NONE = 0,
    SHX_VT_DATA = 1,
    SHX_VT_AUDIO = 2,
    SHX_VT_ISO9660 = 3,
    SHX_VT_JOLIET = 4,
    SHX_VT_ISO_JOLIET = 5,
    SHX_VT_CDRFS = 6,
    SHX_VT_HFS = 7,
    SHX_VT_ISO_HFS = 8,
    SHX_VT_DIRECTCD = 9,
    SHX_VT_PACKETCD = 10,
    SHX_VT_ISO_JOLIET_BOOT = 11,
    SHX_VT_ISO_BOOT = 12,
    SHX_VT_JOLIET_BOOT = 13,
    SHX_VT_UNREADABLE = 14,
};
constexpr int kShxVolumeTypes = 15;
// The blocks read of a data track.
constexpr int kShxProbeBlocks = 20;

class CVolumeEntry {
public:
    // toc: a table of contents as ReadTOC leaves it (its last-track byte bounded by the
    // descriptors it holds), tocLength its size; i counts from the first track.
    CVolumeEntry(CMountDriver* pMount, int drive, const BYTE* toc, DWORD tocLength, int i);
    // The same from blocks already read (count of them), for a data track.
    void TakeBlocks(const BYTE* blocks, int count);

    CString GetTypeText() const { return GetTypeText(m_nType); }
    static CString GetTypeText(int type);
    BOOL IsAudio() const { return m_nType == SHX_VT_AUDIO; }
    BOOL IsDataTrack() const { return (m_bAdrControl & 4) != 0; }
    BOOL IsMountable() const;

    BYTE m_bTrack = 0;
    BYTE m_bAdrControl = 0;
    int m_nStart = 0;
    int m_nEnd = 0;
    int m_nType = SHX_VT_NONE;
    CString m_strName;
    CString m_strCreated;
    CString m_strSize;
    CString m_strStart;
};

// The icon id of a volume type (0 outside 0..14).
UINT GetVolumeIcon(int type);
