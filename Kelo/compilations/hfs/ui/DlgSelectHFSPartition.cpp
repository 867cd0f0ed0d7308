#include "Kelo/compilations/hfs/ui/DlgSelectHFSPartition.h"

#include "Kelo/compilations/hfs/HfsResource.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "scsi/ScsiCmd.h"

namespace {

// clang-format off
const DWORD kHelpIds[] = {
    IDD_SELECT_HFS_PARTITION, 131365,
    IDC_HFS_COL_ADAPTER,      1861,
    IDC_HFS_COL_DEVICE,       1862,
    IDC_HFS_COL_NAME,         1863,
    IDC_HFS_COL_VOLUME,       1864,
    IDC_HFS_COL_SIZE,         1865,
    IDC_HFS_PARTITION_LIST,   1859,
    IDC_HFS_TOO_LARGE,        1866,
    IDOK,                     466,
    IDCANCEL,                 465,
    0,                        0,
};
// clang-format on

} // namespace

BEGIN_MESSAGE_MAP(CDlgSelectHFSPartition, CHelpDialog)
ON_LBN_SELCHANGE(IDC_HFS_PARTITION_LIST, OnSelectionChanged)
END_MESSAGE_MAP()

CDlgSelectHFSPartition::CDlgSelectHFSPartition(CWnd* pParent)
    : CHelpDialog(IDD_SELECT_HFS_PARTITION, pParent) {
    m_scsiInitialised = SCSIInit(10) == 0;
}

CDlgSelectHFSPartition::~CDlgSelectHFSPartition() {
    if (m_scsiInitialised)
        SCSIExit();
}

const DWORD* CDlgSelectHFSPartition::GetHelpIDs() {
    return kHelpIds;
}

int CDlgSelectHFSPartition::FillPartitionList() {
    const int result = ScanHfsPartitions(m_lines);
    for (const CHfsPartitionLine& line : m_lines) {
        // The partition's own size, not the whole megabytes the size rule counts.
        const CString size =
            FormatMegabytes(static_cast<unsigned long long>(line.volume.blockCount) * 512);
        CString text;
        text.Format("%s\t%d\t%s\t%s\t%s", line.adapterText.c_str(), line.target,
                    line.deviceName.c_str(), line.volume.name.c_str(), static_cast<LPCSTR>(size));
        m_list.AddString(text);
    }
    if (result == 0)
        AfxMessageBox(IDS_HFS_NO_MEMORY, MB_OK | MB_ICONSTOP);
    return result;
}

BOOL CDlgSelectHFSPartition::OnInitDialog() {
    CHelpDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_HFS_PARTITION_LIST, this);
    m_list.SetDialog(this);
    for (int heading : {IDC_HFS_COL_ADAPTER, IDC_HFS_COL_DEVICE, IDC_HFS_COL_NAME,
                        IDC_HFS_COL_VOLUME, IDC_HFS_COL_SIZE})
        m_list.SetTabsFromControls(heading, heading, IDC_HFS_PARTITION_LIST);
    BeginWaitCursor();
    FillPartitionList();
    EndWaitCursor();
    if (!m_lines.empty()) {
        m_list.SetCurSel(0);
        ApplySizeRule();
    } else {
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(FALSE);
        if (CWnd* warning = GetDlgItem(IDC_HFS_TOO_LARGE))
            warning->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

void CDlgSelectHFSPartition::ApplySizeRule() {
    const int selected = m_list.GetCurSel();
    const bool tooLarge =
        selected >= 0 && selected < static_cast<int>(m_lines.size()) &&
        m_lines[static_cast<std::size_t>(selected)].volume.sizeMb > kHfsMaxMegabytes;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(selected >= 0 && !tooLarge);
    if (CWnd* warning = GetDlgItem(IDC_HFS_TOO_LARGE))
        warning->ShowWindow(tooLarge ? SW_SHOW : SW_HIDE);
}

void CDlgSelectHFSPartition::OnSelectionChanged() {
    ApplySizeRule();
}

void CDlgSelectHFSPartition::OnOK() {
    const int selected = m_list.GetCurSel();
    if (selected < 0 || selected >= static_cast<int>(m_lines.size()) ||
        m_lines[static_cast<std::size_t>(selected)].volume.sizeMb > kHfsMaxMegabytes)
        return;
    m_nSelected = selected;
    CHelpDialog::OnOK();
}

BOOL CDlgSelectHFSPartition::GetSelection(int* adapter, int* target, int* startBlock,
                                          int* blockCount) const {
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_lines.size()))
        return FALSE;
    const CHfsPartitionLine& line = m_lines[static_cast<std::size_t>(m_nSelected)];
    if (adapter)
        *adapter = line.adapter;
    if (target)
        *target = line.target;
    if (startBlock)
        *startBlock = static_cast<int>(line.volume.startBlock);
    if (blockCount)
        *blockCount = static_cast<int>(line.volume.blockCount);
    return TRUE;
}
