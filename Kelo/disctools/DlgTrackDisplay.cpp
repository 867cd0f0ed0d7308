#include "Kelo/disctools/DlgTrackDisplay.h"

#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/TrackDump.h"
#include "Kelo/foundation/SampleSwap.h"
#include "codec/SectorCodec.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/CDataExchange.h"
#include "platform/afx/wnd/CGdiObject.h"
#include "platform/afx/wnd/CWinApp.h"
#include "scsi/Buffer.h"

#include <cstring>
#include <new>

BEGIN_MESSAGE_MAP(CDlgTrackDisplay, CDialog)
ON_WM_HSCROLL()
ON_BN_CLICKED(IDC_DISPLAY_GO_ABSOLUTE, OnGoToAbsolute)
ON_BN_CLICKED(IDC_DISPLAY_GO_RELATIVE, OnGoToRelative)
END_MESSAGE_MAP()

namespace {

constexpr int kRawBlock = 2352;
constexpr int kMode2Block = 2336;
constexpr int kSwapBytes = 0x01;
constexpr int kSwapChannels = 0x02;
constexpr int kDescramble = 0x04;

bool IsMode2Family(int mode) {
    switch (mode) {
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE2:
    case TRM_DATA_RAW_MODE2_SUBQ:
    case TRM_DATA_RAW_MODE2_SUBQ_B:
        return true;
    default:
        return false;
    }
}

// The read mode that shows a Mode 2 track whole, its block size and the flag word of its row;
// false when the drive offers none.
bool ChooseMode2ReadMode(CDRDriver* driver, int& readMode, int& blockSize, int& flags) {
    int taken = -1;
    for (int candidate : {TRM_DATA_RAW_MODE2, TRM_DATA_MODE2_2336}) {
        CAPVALUE answer = candidate;
        if (driver->GetCapability(CDRCAP_COPYREADMODE, &answer) == 0 && answer == candidate) {
            taken = candidate;
            break;
        }
    }
    if (taken < 0)
        return false;
    CAPVALUE size = taken;
    if (driver->GetCapability(CDRCAP_BLOCKSIZE, &size) != 0 || size < 1 || size > kRawBlock)
        return false;
    CAPVALUE table = 0;
    if (driver->GetCapability(CDRCAP_TRACKMODES, &table) != 0 || table == 0)
        return false;
    const auto* rows = reinterpret_cast<const TRACKMODEROW*>(table);
    for (int i = 0; i < kTrackModeRows; ++i)
        if (rows[i].wTrackMode == taken) {
            readMode = taken;
            blockSize = int(size);
            flags = rows[i].wReadFlags;
            // The display builds a raw sector from what it reads: only these two sizes.
            return blockSize == kRawBlock || blockSize == kMode2Block;
        }
    return false;
}

} // namespace

CDlgTrackDisplay::CDlgTrackDisplay(CDRDriver* driver, long firstBlock, long lastBlock,
                                   int trackMode, CWnd* pParent)
    : CDialog(IDD_TRACK_DISPLAY, pParent), m_pDriver(driver), m_nFirst(firstBlock),
      m_nLast(lastBlock) {
    // Callers pass a range in order; anything else is refused rather than shown backwards.
    if (firstBlock < 0 || lastBlock < firstBlock)
        throw SECT_HEX_BAD_ARGUMENTS;
    if (trackMode == TRM_DATA_MODE1) {
        m_nReadMode = TRM_DATA_MODE1;
        m_nBlockSize = 2048;
    } else if (IsMode2Family(trackMode)) {
        if (!driver || !ChooseMode2ReadMode(driver, m_nReadMode, m_nBlockSize, m_nRawFlags))
            throw SECT_HEX_CANT_READ;
    } else {
        throw SECT_HEX_BAD_ARGUMENTS;
    }
    m_strStart = BlockTimeText(firstBlock);
    m_strEnd = BlockTimeText(lastBlock);
    if (!driver)
        throw SECT_HEX_BAD_ARGUMENTS;
    if (driver->SetReadMode(m_nReadMode, 1) != 0)
        throw SECT_HEX_CANT_READ;
    try {
        m_block.assign(std::size_t(m_nBlockSize), 0);
    } catch (const std::bad_alloc&) {
        int saved = 0;
        driver->RestoreReadMode(m_nReadMode, &saved, 1);
        throw SECT_HEX_NO_MEMORY;
    }
}

CDlgTrackDisplay::~CDlgTrackDisplay() {
    int saved = 0;
    CKeloError* mark = CKeloError::GetLast();
    m_pDriver->RestoreReadMode(m_nReadMode, &saved, 1);
    CKeloError::RollbackTo(mark);
}

CScrollBar* CDlgTrackDisplay::ScrollBar() {
    return static_cast<CScrollBar*>(GetDlgItem(IDC_DISPLAY_SCROLL));
}

BOOL CDlgTrackDisplay::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_DISPLAY_LIST, this);
    // Columns line up only in a font of one width.
    m_list.SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT))));
    SetDlgItemText(IDC_DISPLAY_START, m_strStart);
    SetDlgItemText(IDC_DISPLAY_END, m_strEnd);
    if (CScrollBar* bar = ScrollBar()) {
        bar->SetScrollRange(0, 10000);
        bar->SetScrollPos(0);
        bar->EnableWindow(m_nFirst != m_nLast);
    }
    ShowBlock();
    return TRUE;
}

void CDlgTrackDisplay::ShowBlock() {
    AfxGetApp()->BeginWaitCursor();
    long block = m_nFirst + m_nPosition;
    CKeloError* mark = CKeloError::GetLast();
    int result = -1;
    if (CBuffer* buffer = m_pDriver->AllocBuffer(static_cast<unsigned long>(m_nBlockSize))) {
        BYTE* data = m_pDriver->LockBuffer(buffer);
        if (data) {
            std::memset(data, 0, std::size_t(m_nBlockSize));
            result = m_pDriver->Read(buffer, int(block), 1);
            if (result == 0)
                std::memcpy(m_block.data(), data, std::size_t(m_nBlockSize));
        }
        m_pDriver->UnlockBuffer(buffer);
        m_pDriver->DiscardBuffer(buffer);
    }
    CKeloError::RollbackTo(mark);
    AfxGetApp()->EndWaitCursor();
    if (result != 0) {
        long b = block + 150;
        CString format, text;
        format.LoadString(IDS_READ_ERROR_AT_BLOCK);
        text.Format(format, int(b / 4500), int(b % 4500 / 75), int(b % 75));
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        return;
    }

    std::vector<BYTE> bytes;
    if (m_nBlockSize == kMode2Block) {
        bytes.resize(kRawBlock);
        BuildRawMode2Sector(m_block.data(), block, bytes.data());
    } else {
        bytes = m_block;
        if (m_nBlockSize == kRawBlock) {
            if (m_nRawFlags & kDescramble)
                ScrambleSector(bytes.data());
            if (m_nRawFlags & kSwapBytes)
                SwapSampleBytes(bytes.data());
            if (m_nRawFlags & kSwapChannels)
                SwapStereoChannels(bytes.data());
        }
    }
    SetDlgItemText(IDC_DISPLAY_NOW, BlockTimeText(block));
    CString relative;
    relative.Format("%d (0x%06X)", int(m_nPosition), unsigned(m_nPosition));
    SetDlgItemText(IDC_DISPLAY_RELATIVE, relative);

    m_lines = DumpLines(bytes.data(), bytes.size());
    m_list.SetRedraw(FALSE);
    m_list.ResetContent();
    for (const CString& line : m_lines)
        if (m_list.AddString(DumpDisplayText(line)) < 0)
            break;
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

void CDlgTrackDisplay::UpdateThumb() {
    if (CScrollBar* bar = ScrollBar())
        bar->SetScrollPos(DisplayThumb(m_nPosition, m_nLast - m_nFirst));
}

void CDlgTrackDisplay::MoveTo(long position) {
    m_nPosition = position;
    UpdateThumb();
    ShowBlock();
}

void CDlgTrackDisplay::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    long d = m_nLast - m_nFirst;
    DisplayScroll next = ScrollDisplay(nSBCode, int(nPos), m_nPosition, d);
    bool changed = next.position != m_nPosition;
    m_nPosition = next.position;
    if (next.showAtOnce && changed) {
        ShowBlock();
        changed = false;
    }
    UpdateThumb();
    if (changed)
        ShowBlock();
}

void CDlgTrackDisplay::OnGoToRelative() {
    CDlgJumpToBlock jump(this, m_nPosition, m_nLast - m_nFirst);
    if (jump.DoModal() != IDOK)
        return;
    long position = RelativeJumpPosition(jump.m_nBlock, m_nLast - m_nFirst);
    if (position < 0) {
        AfxMessageBox(IDS_BLOCK_NOT_IN_TRACK, MB_OK | MB_ICONSTOP);
        return;
    }
    MoveTo(position);
}

void CDlgTrackDisplay::OnGoToAbsolute() {
    CDlgJumpMSF jump(this);
    if (jump.DoModal() != IDOK)
        return;
    long position = MsfJumpPosition(jump.GetValue(), m_nFirst, m_nLast);
    if (position < 0) {
        AfxMessageBox(IDS_BLOCK_NOT_IN_TRACK, MB_OK | MB_ICONSTOP);
        return;
    }
    MoveTo(position);
}

CDlgJumpMSF::CDlgJumpMSF(CWnd* pParent) : CDialog(IDD_JUMP_MSF, pParent) {}

void CDlgJumpMSF::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_JUMP_MINUTES, m_nMinutes);
    DDV_MinMaxInt(pDX, m_nMinutes, 0, 99);
    DDX_Text(pDX, IDC_JUMP_SECONDS, m_nSeconds);
    DDV_MinMaxInt(pDX, m_nSeconds, 0, 59);
    DDX_Text(pDX, IDC_JUMP_FRAMES, m_nFrames);
    DDV_MinMaxInt(pDX, m_nFrames, 0, 74);
}

CDlgJumpToBlock::CDlgJumpToBlock(CWnd* pParent, long shown, long last)
    : CDialog(IDD_JUMP_BLOCK, pParent), m_nShown(shown), m_nLast(last) {}

BOOL CDlgJumpToBlock::OnInitDialog() {
    CDialog::OnInitDialog();
    CString format, label;
    format.LoadString(IDS_JUMP_BLOCK_LABEL);
    label.Format(format, m_nLast, m_nShown);
    SetDlgItemText(IDC_JUMP_BLOCK_LABEL, label);
    return TRUE;
}

void CDlgJumpToBlock::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_JUMP_BLOCK, m_strBlock);
    if (!pDX->m_bSaveAndValidate)
        return;
    if (!ParseRelativeJump(m_strBlock.Str(), m_nShown, &m_nBlock)) {
        CString format, text;
        format.LoadString(IDS_JUMP_BLOCK_WANTED);
        text.Format(format, m_nLast);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}
