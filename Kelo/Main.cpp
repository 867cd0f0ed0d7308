// The program's entry: the one application object and the class library's start.
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/ShellCompilationUi.h"

CKeloApp theApp;

int main(int argc, char** argv) {
    InstallShellCompilationUi();
    return AfxWinMain(argc, argv);
}
