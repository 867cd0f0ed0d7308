// The dialogs that lead the user through the autodetection of a CD-ROM drive no driver library
// supports: choosing the drive, its bus and a likely command set; the request to insert the test
// disc; the progress while the detector works; the results before they are saved. The detection
// itself is CCDAutoDetector's.
#pragma once

#include "Kelo/devices/CDAutoDetector.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceComboBox.h"
#include "Kelo/foundation/ui/CenteredDialog.h"
#include "Kelo/foundation/ui/HelpDialog.h"
#include "platform/afx/wnd/CComboBox.h"

#include <functional>
#include <memory>
#include <vector>

// One row of the command-set table: the name shown, the reader library's class text (vendor in
// 8 blank-padded characters, then the product) and the bus (0 IDE, 1 SCSI, 2 not determined).
struct CommandSetRow {
    char displayName[32];
    char className[32];
    int bus;
};
constexpr int kCommandSetRows = 22;
// The process-wide table; the identification dialog names its placeholder rows on opening.
CommandSetRow* GetCommandSetTable();

class CDlgIdentifyCDRom : public CHelpDialog {
public:
    explicit CDlgIdentifyCDRom(CWnd* pParent = nullptr);
    ~CDlgIdentifyCDRom() override;

    const DWORD* GetHelpIDs() override;
    BOOL OnInitDialog() override;

    // After OK: the chosen row's class text (null without a row), the chosen drive, the bus as
    // the detector takes it (2 IDE, 1 SCSI, 0 to be determined) and the try-all flag.
    LPCSTR GetCommandSet() const;
    const CCDRomReader& GetDrive() const { return m_drive; }
    int GetBusType() const;
    BOOL GetTryAllCommandSets() const { return m_bTryAll; }

    // For tests: the drive rows and the combo boxes.
    int GetDriveCount() const { return static_cast<int>(m_rows.size()); }
    CComboBox& GetBusBox() { return m_bus; }
    CComboBox& GetSetBox() { return m_set; }
    CDeviceComboBox& GetDriveBox() { return m_drives; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDriveChange();
    afx_msg void OnBusChange();
    afx_msg void OnSetChange();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FillSets(int bus, const CString& vendor);

    CDeviceComboBox m_drives;
    CComboBox m_bus;
    CComboBox m_set;
    std::vector<std::unique_ptr<CCDRomReader>> m_rows;
    CCDRomReader m_drive;
    int m_nBusFilter = 2;
    int m_nRow = -1;
    int m_bTryAll = TRUE;
};

// The request to insert the test disc: "Continue" or "Cancel".
class CDlgCDRomAutodetect : public CHelpDialog {
public:
    explicit CDlgCDRomAutodetect(CWnd* pParent = nullptr);
};

// Shown modeless while the detector runs; each step shows its text at once.
class CDlgAutodetectProgress : public CCenteredDialog, public CAutodetectProgress {
public:
    explicit CDlgAutodetectProgress(CWnd* pParent = nullptr);
    BOOL Open();
    void Step(int step) override;
    CString GetActivity() const;

private:
    CWnd* m_pParent;
};

class CDlgAutodetectResults : public CHelpDialog {
public:
    CDlgAutodetectResults(int audioSpeed, int dataSpeed, const CString& driveName,
                          CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;

    const CString& GetAudioText() const { return m_strAudio; }
    const CString& GetDataText() const { return m_strData; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString m_strAudio;
    CString m_strData;
    CString m_strDrive;
};

// The offer to export the parameters into a text file: "Continue" or "Cancel".
class CDlgDriveParamRequest : public CHelpDialog {
public:
    explicit CDlgDriveParamRequest(CWnd* pParent = nullptr);
};

// The command "Autodetect CD-ROM": the four dialogs in turn around the detector. When the
// parameters are saved, addReader receives a descriptor of the detected drive for the
// application's reader list. FALSE when the user cancelled or nothing was detected or saved.
BOOL RunAutodetectCDRom(CWnd* pParent,
                        const std::function<void(std::unique_ptr<CCDRomReader>)>& addReader);
