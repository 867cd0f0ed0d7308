// KeloShxHost DRIVE: the properties of a CD drive with the pages of the shell extension, as the
// file manager opens them (the desktop entry passes the drive's path, "E:\" or a mount point of
// an optical drive).
#include "apps/KeloShxHost/ShxHost.h"
#include "platform/afx/wnd/AfxWnd.h"

#include <string>
#include <vector>

namespace {

class CShxHostApp : public CWinApp {
public:
    BOOL InitInstance() override {
        std::vector<std::string> args;
        for (int i = 0; i < m_argc; ++i)
            args.push_back(m_argv[i]);
        m_exitCode = ShowDriveProperties(args);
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
