// Erasing the CD-ReWritable disc in the current recorder, entirely or quickly, through the
// recorder driver's BLANK. CanEraseCDRW enables the command; EraseCDRW checks the drive and the
// disc, lets the user choose in CDlgEraseCDRW (dialog 254) the methods the recorder offers and
// erases. While the dialog is open the disc is locked and the drive is not watched.
#pragma once

#include "Kelo/foundation/ui/HelpDialog.h"

#include <functional>

class CDRDriver;

// Erase methods as the recorder's capability 59 offers them.
constexpr int kEraseFull = 0x01;
constexpr int kEraseQuick = 0x02;

// The methods the driver offers (bits kEraseFull, kEraseQuick); 0 when it tells none.
int EraseMethods(CDRDriver* driver);

class CDlgEraseCDRW : public CHelpDialog {
public:
    explicit CDlgEraseCDRW(CWnd* pParent);
    ~CDlgEraseCDRW() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

    // After OK: 0 full, 1 quick, -1 none.
    int GetMethod() const { return m_nMethod; }

private:
    int m_nMethod = -1;
    CDRDriver* m_pDriver;
};

// The command is enabled when the current recorder has a driver that offers an erase method.
BOOL CanEraseCDRW();
// The command; status shows a text of the string table in the main frame's status bar.
void EraseCDRW(CWnd* parent, const std::function<void(UINT)>& status);
