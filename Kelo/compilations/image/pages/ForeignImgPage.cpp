#include "Kelo/compilations/image/pages/ForeignImgPage.h"

#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilations/image/ImageDoc.h"
#include "Kelo/compilations/image/ImageTrackItem.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "formats/Bytes.h"
#include "platform/afx/wnd/AfxWnd.h"

IMPLEMENT_DYNCREATE(CForeignImgPage, CNewPropertyPage)

namespace {

// clang-format off
const DWORD kForeignImgHelpIds[] = {
    IDD_FOREIGN_IMAGE_PAGE,       kHelpIdDialogBase + IDD_FOREIGN_IMAGE_PAGE,
    IDC_FOREIGN_PAGE_TYPE,        IDC_FOREIGN_PAGE_TYPE + 256,
    IDC_FOREIGN_PAGE_BLOCK_SIZE,  IDC_FOREIGN_PAGE_BLOCK_SIZE + 256,
    IDC_FOREIGN_PAGE_RAW,         IDC_FOREIGN_PAGE_RAW + 256,
    IDC_FOREIGN_PAGE_HEADER,      IDC_FOREIGN_PAGE_HEADER + 256,
    IDC_FOREIGN_PAGE_TRAILER,     IDC_FOREIGN_PAGE_TRAILER + 256,
    IDC_FOREIGN_PAGE_SCRAMBLED,   IDC_FOREIGN_PAGE_SCRAMBLED + 256,
    IDC_FOREIGN_PAGE_SWAPPED,     IDC_FOREIGN_PAGE_SWAPPED + 256,
    0,                            0,
};
// clang-format on

constexpr int kRawBlock = 2352;
constexpr int kUserBlock = 2048;

// The lines of a multi-line string resource as combo-box rows.
void FillFromString(CComboBox& combo, UINT id) {
    combo.ResetContent();
    CString text;
    text.LoadString(id);
    CString row;
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i == text.GetLength() || text[i] == '\n') {
            row.TrimRight();
            if (!row.IsEmpty())
                combo.AddString(row);
            row.Empty();
        } else {
            row += text[i];
        }
    }
}

void Enable(CWnd* page, int id, BOOL on) {
    if (CWnd* control = page->GetDlgItem(id))
        control->EnableWindow(on);
}

} // namespace

CForeignImgPage::CForeignImgPage() : CNewPropertyPage(IDD_FOREIGN_IMAGE_PAGE) {}

CForeignImgPage::CForeignImgPage(CImageDoc* document)
    : CNewPropertyPage(IDD_FOREIGN_IMAGE_PAGE), m_pDocument(document) {}

const DWORD* CForeignImgPage::GetHelpIDs() {
    return kForeignImgHelpIds;
}

int CForeignImgPage::TypeCodeOf(int typeIndex) {
    switch (typeIndex) {
    case kMode2:
        return kForeignMode2;
    case kAudio:
        return kForeignAudio;
    case kHfs:
        return kForeignHfs;
    default:
        return kForeignMode1;
    }
}

int CForeignImgPage::BlockSizeOf(int typeIndex, int blockSizeIndex) {
    if (typeIndex == kMode2 || typeIndex == kAudio)
        return kRawBlock;
    if (typeIndex == kHfs)
        return kUserBlock;
    switch (blockSizeIndex) {
    case 0:
        return kRawBlock;
    case 2:
        return 2336;
    case 3:
        return 2340;
    default:
        return kUserBlock;
    }
}

void CForeignImgPage::DeriveTypeAndSize() {
    if (m_nTypeIndex == kMode2 || m_nTypeIndex == kAudio)
        m_nBlockSizeIndex = 0;
    m_nTypeCode = TypeCodeOf(m_nTypeIndex);
    m_nBlockSize = BlockSizeOf(m_nTypeIndex, m_nBlockSizeIndex);
}

void CForeignImgPage::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FOREIGN_PAGE_TYPE, m_typeCombo);
    DDX_Control(pDX, IDC_FOREIGN_PAGE_BLOCK_SIZE, m_blockSizeCombo);
    DDX_CBIndex(pDX, IDC_FOREIGN_PAGE_BLOCK_SIZE, m_nBlockSizeIndex);
    DDX_CBIndex(pDX, IDC_FOREIGN_PAGE_TYPE, m_nTypeIndex);
    DDX_Text(pDX, IDC_FOREIGN_PAGE_HEADER, m_nHeader);
    DDX_Check(pDX, IDC_FOREIGN_PAGE_RAW, m_bRaw);
    DDX_Check(pDX, IDC_FOREIGN_PAGE_SCRAMBLED, m_bScrambled);
    DDX_Check(pDX, IDC_FOREIGN_PAGE_SWAPPED, m_bSwapped);
    DDX_Text(pDX, IDC_FOREIGN_PAGE_TRAILER, m_nTrailer);
}

void CForeignImgPage::FillBlockSizes(UINT listId) {
    if (m_blockSizeCombo.m_hWnd)
        FillFromString(m_blockSizeCombo, listId);
}

BOOL CForeignImgPage::OnInitDialog() {
    const CForeignImageChoice choice = GetForeignImageChoice();
    m_nBlockSizeIndex = choice.blockSizeIndex;
    m_nTypeIndex = choice.typeIndex;
    m_bRaw = choice.raw;
    m_bScrambled = choice.scrambled;
    m_bSwapped = choice.swapped;
    m_nTrailer = choice.trailer;
    m_nHeader = choice.header;
    DeriveTypeAndSize();
    m_typeCombo.SubclassDlgItem(IDC_FOREIGN_PAGE_TYPE, this);
    m_blockSizeCombo.SubclassDlgItem(IDC_FOREIGN_PAGE_BLOCK_SIZE, this);
    FillFromString(m_typeCombo, IDS_FOREIGN_TYPES);
    FillBlockSizes(IDS_DATA_BLOCK_SIZES);
    if (m_nTypeIndex == kAudio || m_nTypeIndex == kMode2)
        m_bRaw = 1;
    else if (m_nTypeIndex == kHfs)
        m_bRaw = 0;
    CNewPropertyPage::OnInitDialog();
    Enable(this, IDC_FOREIGN_PAGE_RAW, m_nTypeIndex == kMode1);
    Enable(this, IDC_FOREIGN_PAGE_BLOCK_SIZE, m_nTypeIndex == kMode1);
    // The page shows the settings in use: the description was made before the sheet opened.
    for (int id : {IDC_FOREIGN_PAGE_TYPE, IDC_FOREIGN_PAGE_BLOCK_SIZE, IDC_FOREIGN_PAGE_RAW,
                   IDC_FOREIGN_PAGE_HEADER, IDC_FOREIGN_PAGE_TRAILER, IDC_FOREIGN_PAGE_SCRAMBLED,
                   IDC_FOREIGN_PAGE_SWAPPED})
        Enable(this, id, FALSE);
    return TRUE;
}

BOOL CForeignImgPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CWnd* control = GetDlgItem(static_cast<int>(id));
    // Only while the controls can be used.
    if (control && control->IsWindowEnabled()) {
        if (id == IDC_FOREIGN_PAGE_TYPE && code == CBN_SELCHANGE) {
            OnTypeChanged();
            return TRUE;
        }
        if (id == IDC_FOREIGN_PAGE_BLOCK_SIZE && code == CBN_SELCHANGE) {
            OnBlockSizeChanged();
            return TRUE;
        }
        if (id == IDC_FOREIGN_PAGE_RAW && code == BN_CLICKED) {
            OnRawChanged();
            return TRUE;
        }
    }
    return CNewPropertyPage::OnCommand(wParam, lParam);
}

void CForeignImgPage::OnTypeChanged() {
    if (!UpdateData(TRUE))
        return;
    FillBlockSizes(m_nTypeIndex == kAudio ? IDS_AUDIO_BLOCK_SIZES : IDS_DATA_BLOCK_SIZES);
    // 2048 is the second row of the data list; audio has only 2352.
    m_nBlockSizeIndex = (m_nTypeIndex == kMode1 || m_nTypeIndex == kHfs) ? 1 : 0;
    m_bRaw = (m_nTypeIndex == kMode2 || m_nTypeIndex == kAudio) ? 1 : 0;
    m_bScrambled = 0;
    UpdateData(FALSE);
    Enable(this, IDC_FOREIGN_PAGE_RAW, m_nTypeIndex == kMode1);
    Enable(this, IDC_FOREIGN_PAGE_SCRAMBLED, m_nTypeIndex != kAudio);
}

void CForeignImgPage::OnBlockSizeChanged() {
    if (!UpdateData(TRUE))
        return;
    m_bRaw = m_nBlockSizeIndex == 0 ? 1 : 0;
    UpdateData(FALSE);
    Enable(this, IDC_FOREIGN_PAGE_RAW, m_nTypeIndex == kMode1);
}

void CForeignImgPage::OnRawChanged() {
    if (!UpdateData(TRUE))
        return;
    FillBlockSizes(IDS_DATA_BLOCK_SIZES);
    m_nBlockSizeIndex = m_bRaw ? 0 : 1;
    UpdateData(FALSE);
    Enable(this, IDC_FOREIGN_PAGE_BLOCK_SIZE, !m_bRaw && m_nTypeIndex == kMode1);
}

BOOL CForeignImgPage::OnApply() {
    if (m_hWnd && !UpdateData(TRUE))
        return FALSE;
    if (m_nTypeIndex == kHfs)
        m_nBlockSizeIndex = 1;
    DeriveTypeAndSize();
    CForeignImageChoice choice;
    choice.blockSizeIndex = m_nBlockSizeIndex;
    choice.typeIndex = m_nTypeIndex;
    choice.raw = m_bRaw;
    choice.scrambled = m_bScrambled;
    choice.swapped = m_bSwapped;
    choice.trailer = m_nTrailer;
    choice.header = m_nHeader;
    SetForeignImageChoice(choice);
    if (!m_pDocument)
        return CNewPropertyPage::OnApply();

    CImageCompilation& compilation = m_pDocument->GetCompilation();
    if (!compilation.AddApplePartitionMap())
        return CNewPropertyPage::OnApply();
    CImageTrackItem* track = compilation.GetItem(0);
    if (!track)
        return FALSE;
    // The data between header and trailer must be whole blocks: what is left over belongs to
    // the trailer.
    const long long length =
        static_cast<long long>(track->GetRecord().length) - m_nHeader - m_nTrailer;
    int trailer = m_nTrailer;
    if (length > 0 && m_nBlockSize > 0)
        trailer += static_cast<int>(length % m_nBlockSize);
    FOREIGNIMAGESETTINGS settings{};
    settings.type = m_nTypeCode;
    settings.raw = m_bRaw;
    settings.headerSize = m_nHeader;
    settings.trailerSize = trailer;
    settings.scrambled = static_cast<BYTE>(m_bScrambled ? 8 : 0);
    settings.swapped = static_cast<BYTE>(m_bSwapped ? 2 : 0);
    if (!PutBE16(settings.blockSize, 0, static_cast<std::uint32_t>(m_nBlockSize)) ||
        compilation.ApplyForeignSettings(&settings) != 0)
        return FALSE;
    compilation.DetectTrackTypes();
    m_pDocument->SetForeignImage(1);
    return CNewPropertyPage::OnApply();
}
