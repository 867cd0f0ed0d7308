// "CD track display" (dialog 284): one block of a track at a time as a hexadecimal and
// character dump, moved through with a scroll bar and two jump dialogs, "Jump to MSF position"
// (285) and "Jump to absolute block" (286). The display reads the track through the recorder
// driver in a mode that shows the whole block: Mode 1 tracks as 2048-byte blocks, Mode 2 tracks
// raw (2352 bytes) or without sync and header (2336 bytes, rebuilt into a raw sector).
#pragma once

#include "platform/afx/wnd/CDialog.h"
#include "platform/afx/wnd/CListBox.h"
#include "platform/afx/wnd/CScrollBar.h"

#include <vector>

class CDRDriver;

// Set-up failures of the display, thrown by value.
enum EX_SECT_HEX_DISPLAY : int {
    SECT_HEX_NO_MEMORY = 0,
    SECT_HEX_BAD_ARGUMENTS = 1, // or a track mode that cannot be shown
    SECT_HEX_CANT_READ = 2,     // the drive cannot read the track in a suitable mode
};

class CDlgTrackDisplay : public CDialog {
public:
    // Sets the driver's read mode for the track; throws EX_SECT_HEX_DISPLAY.
    CDlgTrackDisplay(CDRDriver* driver, long firstBlock, long lastBlock, int trackMode,
                     CWnd* pParent);
    ~CDlgTrackDisplay() override;
    CDlgTrackDisplay(const CDlgTrackDisplay&) = delete;
    CDlgTrackDisplay& operator=(const CDlgTrackDisplay&) = delete;

    BOOL OnInitDialog() override;

    long GetPosition() const { return m_nPosition; }
    int GetReadMode() const { return m_nReadMode; }
    int GetBlockSize() const { return m_nBlockSize; }
    // The dump lines of the block shown last, as the list holds them.
    const std::vector<CString>& GetLines() const { return m_lines; }

    // Moves to a position (0 .. last - first) and shows its block.
    void MoveTo(long position);

protected:
    void ShowBlock();
    void UpdateThumb();
    CScrollBar* ScrollBar();

    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnGoToAbsolute();
    afx_msg void OnGoToRelative();
    DECLARE_MESSAGE_MAP()

private:
    CDRDriver* m_pDriver;
    long m_nFirst;
    long m_nLast;
    int m_nReadMode = 0;
    int m_nRawFlags = 0;
    int m_nBlockSize = 2048;
    long m_nPosition = 0;
    std::vector<BYTE> m_block;
    std::vector<CString> m_lines;
    CString m_strStart;
    CString m_strEnd;
    CListBox m_list;
};

// "Jump to MSF position": minutes 0 to 99, seconds 0 to 59, frames 0 to 74.
class CDlgJumpMSF : public CDialog {
public:
    explicit CDlgJumpMSF(CWnd* pParent);
    void DoDataExchange(CDataExchange* pDX) override;
    // minutes x 4500 + seconds x 75 + frames.
    long GetValue() const { return m_nMinutes * 4500L + m_nSeconds * 75L + m_nFrames; }

    int m_nMinutes = 0;
    int m_nSeconds = 0;
    int m_nFrames = 0;
};

// "Jump to absolute block": a block number from 0 to 400000.
// Asks for a block of the track, counted from its start, or for a move from the block shown
// ("+5", "-3"); the label says which blocks the track has. Other text is refused with a word on
// what is wanted, and the dialog stays.
class CDlgJumpToBlock : public CDialog {
public:
    // shown: the position of the block shown; last: the track's last position.
    CDlgJumpToBlock(CWnd* pParent, long shown = 0, long last = 0);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    long m_nBlock = 0; // the position asked for, after OK; it may lie outside the track
    CString m_strBlock;

private:
    long m_nShown;
    long m_nLast;
};
