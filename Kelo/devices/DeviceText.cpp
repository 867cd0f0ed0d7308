#include "Kelo/devices/DeviceText.h"

#include "Kelo/devices/DevicesResource.h"

namespace {

struct Fallback {
    UINT id;
    const char* text;
};

// clang-format off
const Fallback kFallbacks[] = {
    {IDS_NOT_AVAILABLE,    "Not Available"},
    {IDS_CANT_LOAD_DRIVER, "Can't load Driver '%1'!"},
    {IDS_NO_ASPI_SINGLE,   "The Win-ASPI file '%s' can't be found.\n\nPlease check for correct "
                           "Windows ASPI Manager\ninstallation of your SCSI-Host Adapter Software."},
    {IDS_NO_ASPI_SCAN,     "The Win-ASPI file '%s' can't be found, therefore\nyou can currently "
                           "select only image recorders.\n\nPlease check for correct Windows ASPI "
                           "Manager installation\nof your SCSI-Host Adapter Software."},
    {IDS_KBPS,             "KB/s"},
    {IDS_MB,               "MB"},
    {IDS_NO_RECORDER,      "No recorder selected."},
    {IDS_UNKNOWN,          "Unknown"},
    {IDS_AD_IDE_GENERIC,   "IDE generic"},
    {IDS_AD_FAILED,        "Unfortunately Kelo was unable to autodetect your CD-ROM drive. Please "
                           "try different settings in the CD-ROM autodetection dialog."},
    {IDS_AD_STEP_CD_INFO,     "Checking CD-Info..."},
    {IDS_AD_STEP_DATA_READ,   "Checking data read..."},
    {IDS_AD_STEP_AUDIO_READ,  "Checking audio read..."},
    {IDS_AD_STEP_AUDIO_SPEED, "Checking audio read speed..."},
    {IDS_AD_STEP_DATA_SPEED,  "Checking data read speed..."},
    {IDS_AD_STEP_WAIT_READY,  "Waiting for the drive to become ready..."},
    {IDS_AD_SAVE_FAILED,      "Could not save CD-ROM settings. Reason:"},
};
// clang-format on

} // namespace

CString LoadDeviceText(UINT id) {
    CString text;
    if (text.LoadString(id))
        return text;
    for (const Fallback& f : kFallbacks) {
        if (f.id == id)
            return f.text;
    }
    return {};
}
