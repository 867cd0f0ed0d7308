// The lines of the Volumes page: fills the page's list with one line per track of the disc in
// the drive, knows which session the mount driver presents and which line stands for the disc,
// and mounts the selected line.
#pragma once

#include "shellext/VolumeEntry.h"

#include <memory>

class CImageList;
class CListCtrl;
class CMountDriver;
class CWnd;

class CVolumeList {
public:
    CVolumeList(CWnd* pOwner, CListCtrl* pList, int drive);
    ~CVolumeList();
    CVolumeList(const CVolumeList&) = delete;
    CVolumeList& operator=(const CVolumeList&) = delete;

    BOOL IsReady() const;
    void Clear();
    int Fill();
    BOOL Refresh(BOOL bQuiet);
    BOOL MountSelected();
    BOOL CanMountSelected() const;
    BOOL IsSelectedMounted() const;
    int GetSelectedIndex() const;
    CVolumeEntry* GetSelectedEntry() const;
    CVolumeEntry* GetMountedEntry() const;
    CVolumeEntry* GetEntry(int index) const;
    int GetMountedIndex() const { return m_nMounted; }
    int GetDefaultIndex() const { return m_nDefault; }

private:
    std::unique_ptr<CMountDriver> m_pMount;
    // The small images (one per volume type) and the state images (once mounted, mounted now).
    std::unique_ptr<CImageList> m_pImages;
    std::unique_ptr<CImageList> m_pStates;
    CListCtrl* m_pList;
    CWnd* m_pOwner;
    int m_nDrive;
    int m_nMounted = -1;
    int m_nDefault = -1;
};

// Whether nothing holds the drive's volume: always on the NT family.
BOOL CanLockVolume(int drive);
