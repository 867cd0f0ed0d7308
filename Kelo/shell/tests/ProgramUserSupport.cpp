#include "Kelo/shell/tests/ProgramUserSupport.h"

#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"

using namespace kelotest::gui;

namespace shelltest {

void ProgramUserFixture::SetUp() {
    AfxClearMessageBoxLog();
    AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) { return AnswerMessageBox(box); });
    AfxSetFileDialogHook([this](CFileDialog* dialog) {
        ++m_fileDialogs;
        if (m_nextFile.empty())
            return IDCANCEL;
        dialog->m_paths = {CString(m_nextFile.c_str())};
        m_nextFile.clear();
        return IDOK;
    });
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_NE(Frame(), nullptr);
    ASSERT_TRUE(WaitActive(Frame())) << "the main window did not come up";
}

void ProgramUserFixture::TearDown() {
    m_session.Stop();
    AfxSetFileDialogHook(nullptr);
    AfxSetMessageBoxHook(nullptr);
}

int ProgramUserFixture::AnswerMessageBox(const AfxMessageBoxRecord&) {
    return IDOK;
}

CMainFrame* ProgramUserFixture::Frame() {
    return theApp.GetMainFrame();
}

void ProgramUserFixture::Menu(char menu, char item) {
    m_user.ChooseMenuItem(menu, item);
}

} // namespace shelltest
