#include "Kelo/disctools/SaveTrackFolder.h"

#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/FileApi.h"

#include <string>

namespace {

constexpr char kSection[] = "SaveTrackOptions";
constexpr char kEntry[] = "LastFolder";

} // namespace

CString GetSaveTrackFolder() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return CString();
    const CString folder = app->GetProfileString(kSection, kEntry, "");
    if (folder.IsEmpty())
        return folder;
    const DWORD attributes = GetFileAttributes(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return CString();
    return folder;
}

void RememberSaveTrackFolder(const CString& chosenFile) {
    CWinApp* app = AfxGetApp();
    const std::string path = chosenFile.Str();
    const std::size_t slash = path.find_last_of('/');
    if (app == nullptr || slash == std::string::npos)
        return;
    // A file at the top of the tree lies in "/", not in "".
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    app->WriteProfileString(kSection, kEntry, folder.c_str());
}
