// The drive box: a tabbed combo box of the logical drives with volume label and free space,
// whose columns line up with the heading controls of its page (drive, speed, free space).
#pragma once

#include "Kelo/foundation/ui/GenComboBox.h"
#include "platform/afx/CString.h"
#include "platform/win32/Clock.h"

#include <vector>

// One row of the drive box: the drive's root ("C:\"), its text with tab-separated columns, and
// its picture: a bitmap id, or 0 for the shell's icon of the root.
struct CDriveBoxEntry {
    CString root;
    CString text;
    UINT nBitmapId = 0;
};

// The rows FillDrives adds, in drive order. Without bAll the floppy drives A: and B: and the
// CD-ROM drives are left out.
void ListDriveEntries(BOOL bAll, BOOL bShellIcons, std::vector<CDriveBoxEntry>& entries);

class CDriveComboBox : public CGenComboBox {
public:
    // Refills the box from the drives of the machine; 0.
    int FillDrives(BOOL bAll);
    // The root ("C:\") of a row, "" outside the rows; the row of a root, -1 when none.
    CString GetRoot(int row) const;
    int FindRoot(const CString& root) const;

private:
    std::vector<CString> m_roots;
};

// GetDiskFreeSpace that answers the true sizes of volumes above 2 GB on the systems whose
// GetDiskFreeSpace caps them; FALSE for a null argument or a failed query.
BOOL GetDiskFreeSpaceCompat(LPCTSTR root, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector,
                            LPDWORD pFreeClusters, LPDWORD pTotalClusters);

// GetDiskFreeSpaceExA looked up in "KERNEL32.DLL" at every call; FALSE for a null argument,
// on systems before Windows 95 OSR2, or when the function is not there.
BOOL CallGetDiskFreeSpaceEx(LPCTSTR root, PULARGE_INTEGER pAvailableToCaller,
                            PULARGE_INTEGER pTotalBytes, PULARGE_INTEGER pTotalFreeBytes);
