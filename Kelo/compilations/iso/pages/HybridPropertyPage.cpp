#include "Kelo/compilations/iso/pages/HybridPropertyPage.h"

#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/compilations/iso/pages/PageRules.h"
#include "Kelo/devices/disk/HfsPartitionScan.h"
#include "Kelo/devices/disk/SCSIHardDiskPFile.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "base/WinPFile.h"
#include "formats/AppleFormat.h"
#include "formats/Bytes.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CFileDialog.h"

#include <filesystem>
#include <fstream>

IMPLEMENT_DYNCREATE(CHybridPropertyPage, CNewPropertyPage)

namespace {

// An image file stands for a disk without an adapter.
constexpr int kImageAdapter = -1;
constexpr std::int64_t kImageBlock = 512;
// The most characters of an HFS volume's name (in its master directory block).
constexpr std::size_t kMdbNameMax = 27;

// clang-format off
const DWORD kHybridHelpIds[] = {
    IDD_ISO_HYBRID,     kHelpIdDialogBase + IDD_ISO_HYBRID,
    IDC_HY_LIST,        IDC_HY_LIST + 256,
    IDC_HY_COL_ADAPTER, IDC_HY_COL_ADAPTER + 256,
    IDC_HY_COL_DEVICE,  IDC_HY_COL_DEVICE + 256,
    IDC_HY_COL_NAME,    IDC_HY_COL_NAME + 256,
    IDC_HY_COL_SIZE,    IDC_HY_COL_SIZE + 256,
    IDC_HY_SELECT_TEXT, IDC_HY_SELECT_TEXT + 256,
    IDC_HY_DISK_TEXT,   IDC_HY_DISK_TEXT + 256,
    IDC_HY_FIT_TEXT,    IDC_HY_FIT_TEXT + 256,
    IDC_HY_ADD_IMAGE,   IDC_HY_ADD_IMAGE + 256,
    0,                  0,
};
// clang-format on

std::vector<std::string>& Images() {
    static std::vector<std::string> images;
    return images;
}

} // namespace

int AddHfsImageFile(const std::string& path) {
    for (std::size_t i = 0; i < Images().size(); ++i)
        if (Images()[i] == path)
            return static_cast<int>(i);
    Images().push_back(path);
    return static_cast<int>(Images().size() - 1);
}

const std::vector<std::string>& HfsImageFiles() {
    return Images();
}

bool ReadHfsImage(const std::string& path, CHybridPartition* partition) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < hfs::kHeaderOffset + hfs::kHeaderBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> mdb(hfs::kHeaderBytes);
    in.seekg(static_cast<std::streamoff>(hfs::kHeaderOffset));
    if (!in.read(reinterpret_cast<char*>(mdb.data()), static_cast<std::streamsize>(mdb.size())))
        return false;
    std::uint16_t signature = 0;
    if (!ReadBE16(mdb, hfs::kMdbSignature, signature) || signature != hfs::kMdbSignatureValue)
        return false;
    partition->adapter = kImageAdapter;
    partition->first = 0;
    partition->blockSize = kImageBlock;
    partition->length = static_cast<std::int64_t>(size / kImageBlock);
    partition->volumeName =
        CString(MacRomanToAnsi(mdb.data() + hfs::kMdbName + 1,
                               std::min<std::size_t>(mdb[hfs::kMdbName], kMdbNameMax))
                    .c_str());
    return true;
}

PFile* OpenHfsImagePartition(const CIsoDoc& doc) {
    // A partition of a SCSI hard disk: its blocks, read straight from the disk. First block and
    // length count the map's 512-byte blocks, whatever the disk's own block size.
    if (doc.GetSettings().m_nHybridAdapter >= 0) {
        if (doc.GetSettings().m_nHybridTarget < 0 || doc.GetSettings().m_nHybridLength <= 0)
            return nullptr;
        const unsigned first = static_cast<unsigned>(doc.GetSettings().m_nHybridFirst);
        const std::uint64_t last =
            std::uint64_t{first} + unsigned(doc.GetSettings().m_nHybridLength) - 1;
        if (last > 0xFFFFFFFFu)
            return nullptr;
        return new CSCSIHardDiskPFile(doc.GetSettings().m_nHybridAdapter,
                                      doc.GetSettings().m_nHybridTarget, first,
                                      static_cast<unsigned>(last), apm::kBlockBytes);
    }
    if (doc.GetSettings().m_nHybridTarget < 0 ||
        doc.GetSettings().m_nHybridTarget >= static_cast<int>(Images().size()))
        return nullptr;
    return new WinPFile(
        Images()[static_cast<std::size_t>(doc.GetSettings().m_nHybridTarget)].c_str(), kPFileRead);
}

CHybridPropertyPage::CHybridPropertyPage(CIsoDoc* doc)
    : CNewPropertyPage(IDD_ISO_HYBRID), m_pDoc(doc) {}

const DWORD* CHybridPropertyPage::GetHelpIDs() {
    return kHybridHelpIds;
}

void CHybridPropertyPage::FillList() {
    m_list.ResetContent();
    m_partitions.clear();
    // The HFS partitions of the SCSI hard disks: adapter, target, volume name, size.
    std::vector<CHfsPartitionLine> lines;
    ScanHfsPartitions(lines);
    for (const CHfsPartitionLine& found : lines) {
        CHybridPartition partition;
        partition.adapter = found.adapter;
        partition.target = found.target;
        partition.first = found.volume.startBlock;
        partition.length = found.volume.blockCount;
        partition.blockSize = 512; // the map counts 512-byte blocks on every disk
        partition.volumeName = CString(found.volume.name.c_str());
        // The partition's own size, not the whole megabytes the size rule counts.
        const CString size =
            FormatMegabytes(static_cast<unsigned long long>(found.volume.blockCount) * 512);
        CString line;
        line.Format("%s\t%d\t%s\t%s", found.adapterText.c_str(), found.target,
                    found.volume.name.c_str(), static_cast<LPCSTR>(size));
        m_list.AddString(line);
        m_partitions.push_back(partition);
    }
    for (std::size_t i = 0; i < Images().size(); ++i) {
        CHybridPartition partition;
        if (!ReadHfsImage(Images()[i], &partition))
            continue;
        partition.target = static_cast<int>(i);
        // Megabytes of the 64-bit byte count, rounded to the nearest.
        const std::uint64_t bytes = static_cast<std::uint64_t>(partition.length) *
                                    static_cast<std::uint64_t>(partition.blockSize);
        CString line;
        line.Format("%s\t%d\t%s\t%llu", static_cast<LPCSTR>(LoadText(IDS_ISO_HFS_IMAGE_ADAPTER)),
                    partition.target, static_cast<LPCSTR>(partition.volumeName),
                    static_cast<unsigned long long>((bytes + 524288) / 1048576));
        m_list.AddString(line);
        m_partitions.push_back(partition);
    }
    if (m_partitions.empty())
        return;
    int selected = 0;
    if (m_pDoc && m_pDoc->GetSettings().m_bHybrid && m_pDoc->GetSettings().m_nHybridLength > 0)
        for (std::size_t i = 0; i < m_partitions.size(); ++i) {
            const CHybridPartition& p = m_partitions[i];
            if (p.adapter == m_pDoc->GetSettings().m_nHybridAdapter &&
                p.target == m_pDoc->GetSettings().m_nHybridTarget &&
                p.first == m_pDoc->GetSettings().m_nHybridFirst) {
                selected = static_cast<int>(i);
                break;
            }
        }
    m_list.SetCurSel(selected);
}

BOOL CHybridPropertyPage::OnInitDialog() {
    CNewPropertyPage::OnInitDialog();
    m_list.SubclassDlgItem(IDC_HY_LIST, this);
    m_list.SetDialog(this);
    // Each heading is a group of its own: one column from each.
    for (int heading : {IDC_HY_COL_ADAPTER, IDC_HY_COL_DEVICE, IDC_HY_COL_NAME, IDC_HY_COL_SIZE})
        m_list.SetTabsFromControls(heading, heading, IDC_HY_LIST);
    BeginWaitCursor();
    FillList();
    EndWaitCursor();
    return TRUE;
}

void CHybridPropertyPage::OnAddImage() {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       LoadText(IDS_ISO_HFS_IMAGE_FILTER), this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName().Str();
    CHybridPartition partition;
    if (!ReadHfsImage(path, &partition)) {
        // A file chosen and then left out of the list without a word looks like a click lost.
        CString text;
        text.Format(static_cast<LPCSTR>(LoadText(IDS_ISO_HFS_IMAGE_NOT_HFS)), path.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        return;
    }
    const int index = AddHfsImageFile(path);
    FillList();
    for (std::size_t i = 0; i < m_partitions.size(); ++i)
        if (m_partitions[i].target == index)
            m_list.SetCurSel(static_cast<int>(i));
    SetModified(TRUE);
}

BOOL CHybridPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_HY_ADD_IMAGE) {
        OnAddImage();
        return TRUE;
    }
    if (HIWORD(wParam) == LBN_SELCHANGE && LOWORD(wParam) == IDC_HY_LIST)
        SetModified(TRUE);
    return CNewPropertyPage::OnCommand(wParam, lParam);
}

BOOL CHybridPropertyPage::OnApply() {
    // While the new-compilation sheet changes the compilation type nothing is kept.
    if (auto* sheet = dynamic_cast<CNewDlog*>(GetSheet()); sheet && sheet->IsChangingType())
        return CNewPropertyPage::OnApply();
    const int selected = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    if (selected < 0 || selected >= static_cast<int>(m_partitions.size()) ||
        !isopages::PartitionFits(m_partitions[static_cast<std::size_t>(selected)].length,
                                 m_partitions[static_cast<std::size_t>(selected)].blockSize)) {
        AfxMessageBox(IDS_ISO_HYBRID_TOO_BIG, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    const CHybridPartition& p = m_partitions[static_cast<std::size_t>(selected)];
    if (m_pDoc) {
        CIsoSettings settings = m_pDoc->GetSettings();
        settings.m_bHybrid = 1;
        settings.m_nHybridAdapter = p.adapter;
        settings.m_nHybridTarget = p.target;
        settings.m_nHybridFirst = static_cast<int>(p.first);
        settings.m_nHybridLength = static_cast<int>(p.length);
        m_pDoc->SetSettings(settings);
    }
    return CNewPropertyPage::OnApply();
}
