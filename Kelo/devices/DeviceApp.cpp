#include "Kelo/devices/DeviceApp.h"

#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceText.h"
#include "Kelo/devices/DevicesResource.h"
#include "Kelo/devices/DriverProbe.h"
#include "Kelo/devices/RecorderDlg.h"
#include "platform/afx/wnd/CWinApp.h"

CDeviceApp* GetDeviceApp() {
    return dynamic_cast<CDeviceApp*>(AfxGetApp());
}

CWinApp* GetProfileApp() {
    return AfxGetApp();
}

CRecorder* GetCurrentRecorder() {
    CDeviceApp* app = GetDeviceApp();
    return app ? &app->GetRecorder() : nullptr;
}

CCDRomReader* GetCurrentSourceDrive() {
    CDeviceApp* app = GetDeviceApp();
    return app ? &app->GetSourceDrive() : nullptr;
}

CMountDriver* GetMountDriver() {
    CDeviceApp* app = GetDeviceApp();
    return app ? app->GetMountDriver() : nullptr;
}

CString GetCdromCfgPath() {
    CDeviceApp* app = GetDeviceApp();
    return app ? app->GetCdromCfgPath() : CString();
}

namespace {

// The six values a selection copies: the descriptors own libraries, so they are never copied
// as a whole.
void CopyIdentity(CRecorder& to, const CRecorder& from) {
    to.Disconnect();
    to.SetUp(from.GetName(), from.GetDriverFile(), from.GetHost(), from.GetTarget(),
             from.GetLevel());
    to.SetSpeed(from.GetSpeed());
    to.SetAdapter(from.GetAdapter());
}

} // namespace

void SelectRecorder(const CRecorder& from, BOOL save) {
    CDeviceApp* app = GetDeviceApp();
    if (app == nullptr)
        return;
    CRecorder& current = app->GetRecorder();
    CopyIdentity(current, from);
    if (current.Connect() != nullptr && save) {
        current.SaveProfile();
        app->SetRecorderStatusText(current.GetName());
    }
}

int SelectSourceDrive(const CCDRomReader& from, BOOL save) {
    CDeviceApp* app = GetDeviceApp();
    if (app == nullptr)
        return 0;
    CCDRomReader& current = app->GetSourceDrive();
    CopyIdentity(current, from);
    if (current.Connect() == nullptr)
        return 0;
    if (save)
        current.SaveProfile();
    return 1;
}

void CheckRecorderAtStartup() {
    CDeviceApp* app = GetDeviceApp();
    if (app == nullptr)
        return;
    CRecorder& current = app->GetRecorder();
    current.LoadProfile();
    if (current.Connect() != nullptr) {
        app->SetRecorderStatusText(current.GetName());
        return;
    }
    CRecorder found;
    int recorders = 0;
    if (FindSingleRecorder(found, &recorders)) {
        SelectRecorder(found, TRUE);
        return;
    }
    // With several recorders the first Write CD asks which one.
    SetRecorderChoiceAwaited(recorders > 1);
    app->SetRecorderStatusText(LoadDeviceText(IDS_NO_RECORDER));
}
