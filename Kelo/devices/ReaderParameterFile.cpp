#include "Kelo/devices/ReaderParameterFile.h"

#include "Kelo/devices/DeviceApp.h"
#include "interfaces/CdRomReader.h"
#include "platform/win32/Profile.h"
#include "platform/win32/SettingsFolder.h"

CString UserReaderParameterFile() {
    std::string folder = GetSettingsFolder();
    if (folder.empty())
        return CString();
    return CString((folder + "/" + kReaderParameterFileName).c_str());
}

bool HasReaderSection(const CString& file, const CString& driveName) {
    if (file.IsEmpty())
        return false;
    std::string section = ReaderSectionName(static_cast<LPCSTR>(driveName));
    char probe[8] = {};
    return !section.empty() &&
           GetPrivateProfileString(section.c_str(), nullptr, "", probe, sizeof(probe), file) != 0;
}

CString ReaderParameterFileFor(const CString& driveName) {
    CString user = UserReaderParameterFile();
    if (HasReaderSection(user, driveName))
        return user;
    CString beside = GetCdromCfgPath();
    if (HasReaderSection(beside, driveName))
        return beside;
    return user.IsEmpty() ? beside : user;
}
