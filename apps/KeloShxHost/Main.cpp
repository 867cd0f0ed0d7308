// KeloShxHost DRIVE: the properties of a CD drive with the pages of the shell extension, as the
// file manager opens them (the desktop entry passes the drive's path, "E:\" or a mount point of
// an optical drive).
#include "apps/KeloShxHost/ShxHost.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CPropertySheet.h"
#include "platform/win32/Volume.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The drive path the extension takes ("E:\") for a drive letter or a path on a volume.
std::string DrivePath(const std::string& arg) {
    if (arg.size() >= 2 && arg[1] == ':')
        return std::string(1, char(arg[0] & ~0x20)) + ":\\";
    for (const VolumeEntry& volume : GetVolumeTable())
        if (!volume.mountPoint.empty() && arg.rfind(volume.mountPoint, 0) == 0)
            return std::string(1, volume.letter) + ":\\";
    return arg;
}

class CShxHostApp : public CWinApp {
public:
    BOOL InitInstance() override {
        if (m_argc < 1) {
            std::fprintf(stderr, "usage: KeloShxHost DRIVE...\n");
            m_exitCode = 2;
            return FALSE;
        }
        std::vector<std::string> paths;
        for (int i = 0; i < m_argc; ++i)
            paths.push_back(DrivePath(m_argv[i]));
        CShxHost host;
        if (!host.Load()) {
            std::fprintf(stderr, "KeloShxHost: %s\n", host.Error().c_str());
            m_exitCode = 1;
            return FALSE;
        }
        if (FAILED(host.Initialize(paths))) {
            // The extension has said why where there is something to say.
            m_exitCode = 1;
            return FALSE;
        }
        CPropertySheet sheet((paths[0] + " Properties").c_str());
        host.AddPages(sheet);
        host.ReleaseExtension();
        if (sheet.GetPageCount() > 0)
            sheet.DoModal();
        host.DestroyPages();
        m_exitCode = 0;
        return FALSE;
    }
    int ExitInstance() override {
        CWinApp::ExitInstance();
        return m_exitCode;
    }

private:
    int m_exitCode = 0;
};

CShxHostApp theApp;

} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
