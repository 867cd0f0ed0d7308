#include "Kelo/disctools/DriveReadiness.h"

#include "Kelo/disctools/DiscToolsResource.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "kelocdr/CdrCodes.h"
#include "platform/afx/wnd/CWinApp.h"

DriveReadiness ProbeDriveReadiness(CDRDriver* driver, int* code) {
    int result = CDR_MEDIUM_NOT_PRESENT;
    if (driver) {
        driver->TestUnitReady();
        CKeloError::ClearErrors();
        result = driver->TestUnitReady();
        CKeloError::ClearErrors();
    }
    if (code)
        *code = result;
    switch (result) {
    case 0:
        return DriveReadiness::Ready;
    case CDR_TRAY_OUT:
        return DriveReadiness::TrayOpen;
    case CDR_MEDIUM_NOT_PRESENT:
        return DriveReadiness::NoDisc;
    default:
        return DriveReadiness::NotReady;
    }
}

bool OfferToCloseTray(CDRDriver* driver, DriveReadiness readiness) {
    if (!driver || readiness != DriveReadiness::TrayOpen)
        return false;
    CKeloError* mark = CKeloError::GetLast();
    CAPVALUE canLoad = 0;
    bool loads = driver->GetCapability(CDRCAP_LOAD, &canLoad) == 0 && canLoad;
    CKeloError::RollbackTo(mark);
    if (!loads || AfxMessageBox(IDS_CLOSE_TRAY, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    AfxGetApp()->BeginWaitCursor();
    int result = driver->Load(0);
    AfxGetApp()->EndWaitCursor();
    CKeloError::RollbackTo(mark);
    return result == 0;
}
