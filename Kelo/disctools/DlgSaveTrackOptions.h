// "Save track options" (dialog 275): the read speed, retries, whether read errors are ignored,
// jitter correction with its fallback and reading audio with sub-channel data; "Advanced >>"
// opens "Set options for audio error correction" (dialog 276). OK stores the values in the
// application, Cancel leaves them.
#pragma once

#include "Kelo/disctools/SaveTrackOptions.h"
#include "Kelo/foundation/ui/HelpDialog.h"

#include <vector>

class CDRDriver;
class CTreeObject;

// The read speeds of a drive, fastest first: its maximum (capability 39, or the next speed below
// 3000 KB/s), then each next lower speed, ending after one below 151 KB/s.
std::vector<int> ReadSpeedList(CDRDriver* driver);
// The entry for a saved speed: the first at or below it, the last when none is; -1 when empty.
int SpeedEntryFor(const std::vector<int>& speeds, int saved);
// The list text of a speed: "8x (1200 KB/s)".
CString SpeedEntryText(int kbPerSecond);

class CDlgSaveTrackOptions : public CHelpDialog {
public:
    // object: the track (or other item) selected in the Save Track dialog, or null.
    CDlgSaveTrackOptions(CDRDriver* driver, CTreeObject* object, CWnd* pParent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

    const CSaveTrackOptions& GetValues() const { return m_values; }

protected:
    afx_msg void OnJitter();
    afx_msg void OnSetDefault();
    afx_msg void OnAdvanced();
    DECLARE_MESSAGE_MAP()

private:
    void EnableFallback(BOOL enable);
    void EnableAudio(BOOL enable);

    CDRDriver* m_pDriver;
    CTreeObject* m_pObject;
    int m_bCanJitter = 0;
    CSaveTrackOptions m_values;
    int m_nFallback = 0; // the radio buttons: 0, 1, or -1 for none
    std::vector<int> m_speeds;
};

class CDlgAudioCorrection : public CHelpDialog {
public:
    explicit CDlgAudioCorrection(CWnd* pParent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

protected:
    afx_msg void OnSetDefault();
    DECLARE_MESSAGE_MAP()

private:
    CAudioCorrection m_values;
};
