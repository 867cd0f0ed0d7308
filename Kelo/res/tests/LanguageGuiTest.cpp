// The language switch as the user makes it: the "Language" page of a preferences sheet, the
// main frame's menu, the dialogs made afterwards, the help file and the error texts. The
// program folder holds the German language module and the message files as they are built.
#include "Kelo/devices/DevicesResource.h"
#include "Kelo/foundation/ImageCompError.h"
#include "Kelo/foundation/lang/BitmapListBox.h"
#include "Kelo/foundation/lang/LanguageHost.h"
#include "Kelo/foundation/lang/LanguageManager.h"
#include "Kelo/foundation/lang/LanguagePage.h"
#include "Kelo/foundation/lang/LanguageResource.h"
#include "Kelo/res/resource.h"
#include "Kelo/shell/ShellResource.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/win32/Module.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The application as the manager and the page see it. Its main frame reloads the menu from
// the current resource module, as the program's main frame does after a switch.
class CLanguageTestApp : public CWinApp, public CLanguageHost {
public:
    CLanguageTestApp() : CWinApp("LanguageGuiTests") {}

    CString GetHelpFilePath() const override { return m_pszHelpFilePath; }
    void SetHelpFilePath(LPCTSTR path) override { CWinApp::SetHelpFilePath(path); }
    void SetMessageFileName(LPCTSTR path) override { m_strMessageFile = path; }
    CString GetLanguageSetting() const override { return m_strSetting; }
    void SetLanguageSetting(LPCTSTR language) override { m_strSetting = language; }
    CLanguageManager* GetLanguageManager() override { return m_pManager.get(); }
    // The main frame's part of a switch, as the program's main frame does it: the main menu
    // comes again from the current resource module and replaces the one the frame shows.
    void ReloadMainMenu() override {
        ++m_nReloads;
        CMenu menu;
        if (m_pMainWnd == nullptr || !menu.LoadMenu(IDR_MAINFRAME))
            return;
        CMenu* pOld = m_pMainWnd->GetMenu();
        m_pMainWnd->SetMenu(&menu);
        if (pOld != nullptr)
            pOld->DestroyMenu();
        menu.Detach(); // the frame's now: it goes with the frame
        m_pMainWnd->DrawMenuBar();
    }
    void ShowLanguageMessage(LPCTSTR text) override { m_messages.emplace_back(text); }

    std::unique_ptr<CLanguageManager> m_pManager;
    CString m_strMessageFile;
    CString m_strSetting;
    int m_nReloads = 0;
    std::vector<std::string> m_messages;
};

CLanguageTestApp theApp;

CString SystemIsEnglish() {
    return "English";
}

std::string ProgramName() {
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

class LanguageGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool started = false;
        if (!started) {
            started = true;
            ASSERT_TRUE(AfxWinInit());
        }
    }

    void SetUp() override {
        // The module and message files as the build put them beside the program.
        const std::filesystem::path bin = GetProgramFolder();
        for (const char* file : {"German.nls", "German.txt"})
            std::filesystem::copy_file(bin / file, m_folder / file);
        std::filesystem::copy_file(bin / "Kelo.txt", m_folder / (ProgramName() + ".txt"));
        SetProgramFolderForTesting(m_folder.Str());
        theApp.SetHelpFilePath((m_folder.Str() + "/" + ProgramName() + ".HLP").c_str());
        theApp.m_strSetting = "English";
        theApp.m_nReloads = 0;
        theApp.m_messages.clear();

        auto* pFrame = new CMDIFrameWnd;
        ASSERT_TRUE(pFrame->LoadFrame(IDR_MAINFRAME));
        theApp.m_pMainWnd = pFrame;
        theApp.m_pManager = std::make_unique<CLanguageManager>(theApp, SystemIsEnglish);
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
    }

    void TearDown() override {
        AfxSetSheetHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        theApp.m_pManager.reset();
        AfxSetResourceHandle(nullptr);
        SetMsgFileName("");
        if (theApp.m_pMainWnd != nullptr)
            theApp.m_pMainWnd->DestroyWindow();
        theApp.m_pMainWnd = nullptr;
        AfxPumpPending();
        SetProgramFolderForTesting("");
    }

    // A title of the menu bar the main frame shows.
    static CString MenuTitle(int position) {
        CString text;
        if (CMenu* pMenu = theApp.m_pMainWnd->GetMenu())
            pMenu->GetMenuString(position, text, MF_BYPOSITION);
        return text;
    }

    // The text of a command of the shown menu bar.
    static CString CommandText(UINT nID) {
        CString text;
        if (CMenu* pMenu = theApp.m_pMainWnd->GetMenu())
            pMenu->GetMenuString(nID, text, MF_BYCOMMAND);
        return text;
    }

    static CString ErrorText() {
        CImageCompError error(__FILE__, __LINE__, -2, nullptr);
        char line[256];
        error.GetDescriptionLine(0, 1, line, sizeof line);
        return line;
    }

    // Runs the preferences sheet with the language page; inside, the page is at hand.
    static void RunPage(const std::function<void(CPropertySheet*, CLanguagePage*)>& act) {
        CLanguagePage page;
        CPropertySheet sheet("Preferences", theApp.m_pMainWnd);
        sheet.AddPage(&page);
        AfxSetSheetHook([&](CPropertySheet* pSheet) { act(pSheet, &page); });
        sheet.DoModal();
        AfxSetSheetHook(nullptr);
    }

    kelotest::TempDir m_folder;
};

TEST_F(LanguageGuiTest, SwitchingToGermanChangesMenuDialogsHelpAndMessages) {
    ASSERT_EQ(theApp.m_messages, std::vector<std::string>{});
    EXPECT_EQ(MenuTitle(0), "&File");
    // A document template registered at start, as the program registers them before any switch:
    // the kind File > New lists follows the language.
    CMultiDocTemplate copyTemplate(IDR_TEMPLATE_COPY, nullptr, nullptr, nullptr);
    auto kind = [&copyTemplate] {
        CString name;
        copyTemplate.GetDocString(name, CDocTemplate::fileNewName);
        return name;
    };
    EXPECT_EQ(kind(), "CD-Copy");
    EXPECT_EQ(ErrorText(), "Read error in image file");

    RunPage([](CPropertySheet* pSheet, CLanguagePage* pPage) {
        EXPECT_EQ(pPage->GetChosenLanguage(), "English");
        CBitmapListBox& list = pPage->GetList();
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_STREQ(list.GetItemText(0), "English"); // sorted
        EXPECT_STREQ(list.GetItemText(1), "German");
        EXPECT_EQ(list.GetCurSel(), 0);
        EXPECT_TRUE(list.IsWindowEnabled());
        // No document window: the note to close them is hidden.
        EXPECT_FALSE(pPage->GetDlgItem(IDC_LANGUAGE_CLOSE_NOTE)->IsWindowVisible());
        // The entries show their labels; the picture is kept for a person to look at.
        CRect client;
        list.GetClientRect(&client);
        CMemDC picture(client.Width(), 2 * list.GetItemHeight(0), RGB(1, 2, 3));
        for (int i = 0; i < 2; ++i) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = i == 1 ? ODS_SELECTED : 0;
            dis.hDC = picture.GetSafeHdc();
            dis.rcItem = RECT{0, i * 16, client.Width(), (i + 1) * 16};
            dis.itemData = list.GetItemData(i);
            list.DrawItem(&dis);
        }
        EXPECT_EQ(picture.GetPixel(client.Width() - 1, 20), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(picture.GetPixel(client.Width() - 1, 4), GetSysColor(COLOR_WINDOW));
        picture.SavePng((kelotest::ArtifactsDir() / "language-list.png").string().c_str());

        list.SetCurSel(1);
        pPage->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
        EXPECT_EQ(pPage->GetChosenLanguage(), "German");
        EXPECT_TRUE(pPage->IsModified());
        pSheet->PressButton(PSBTN_OK);
    });

    EXPECT_EQ(theApp.m_strSetting, "German");
    EXPECT_EQ(theApp.m_pManager->GetActiveLanguage(), "German");
    EXPECT_EQ(theApp.m_nReloads, 1);
    EXPECT_EQ(MenuTitle(0), "&Datei");
    EXPECT_EQ(MenuTitle(1), "&Bearbeiten");
    EXPECT_EQ(CommandText(ID_HELP_FINDER), "&Hilfethemen");
    EXPECT_EQ(CommandText(ID_FILE_BURN_IMAGE), "Ima&ge brennen...");
    EXPECT_EQ(CString(theApp.m_pszHelpFilePath), (m_folder.Str() + "/German.hlp").c_str());
    EXPECT_EQ(theApp.m_strMessageFile, (m_folder.Str() + "/German.txt").c_str());
    EXPECT_EQ(ErrorText(), "Lesefehler in der Image-Datei");
    CString idle;
    idle.LoadString(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(idle, "Ziehen Sie Dateien mit der Maus in Ihre Zusammenstellung.");
    EXPECT_EQ(kind(), "CD-Kopie");
    // The class library's own texts: the file dialogs' title, the question before closing.
    CString libraryText;
    EXPECT_TRUE(libraryText.LoadString(AFX_IDS_OPENFILE));
    EXPECT_EQ(libraryText, "Öffnen");
    AfxFormatString1(libraryText, AFX_IDP_ASK_TO_SAVE, "Video1");
    EXPECT_EQ(libraryText, "Änderungen an Video1 speichern?");
    // The shell's and the libraries' texts and dialogs are translated too.
    CString text;
    EXPECT_TRUE(text.LoadString(IDS_CANNOT_BURN_IMAGE));
    EXPECT_EQ(text, "Dieses Image kann mit dem aktuellen Recorder leider nicht gebrannt werden.");
    EXPECT_TRUE(text.LoadString(IDS_NO_RECORDER));
    EXPECT_EQ(text, "Kein Recorder ausgewählt.");
    const AfxDialogTemplate* pForeign =
        AfxFindDialogTemplate(nullptr, MAKEINTRESOURCE(IDD_FOREIGN_IMAGE_SETTINGS));
    ASSERT_NE(pForeign, nullptr);
    EXPECT_EQ(pForeign->caption, "Einstellungen für fremdes Image");
    // Also when the module is asked for by its handle, as the application's loaders do.
    EXPECT_EQ(
        AfxFindDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_FOREIGN_IMAGE_SETTINGS)),
        pForeign);
    EXPECT_NE(AfxFindAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)), nullptr);

    // A dialog made now has the German texts.
    RunPage([](CPropertySheet* pSheet, CLanguagePage* pPage) {
        CString caption;
        EXPECT_EQ(pPage->GetTitle(), "Sprache");
        pPage->GetDlgItemText(IDC_LANGUAGE_HINT, caption);
        EXPECT_EQ(caption, "Wählen Sie dieselbe Sprache wie die Ihres Betriebssystems.");
        EXPECT_EQ(pPage->GetList().GetCurSel(), 1);
        pSheet->PressButton(PSBTN_OK); // nothing changed: no reload
    });
    EXPECT_EQ(theApp.m_nReloads, 1);

    // And back to the program's own language, help and message files.
    EXPECT_EQ(theApp.m_pManager->SelectLanguage("English"), 1);
    theApp.ReloadMainMenu();
    EXPECT_EQ(MenuTitle(0), "&File");
    EXPECT_EQ(CommandText(ID_HELP_FINDER), "&Help Topics");
    EXPECT_EQ(kind(), "CD-Copy");
    EXPECT_EQ(CString(theApp.m_pszHelpFilePath),
              (m_folder.Str() + "/" + ProgramName() + ".hlp").c_str());
    EXPECT_EQ(ErrorText(), "Read error in image file");
}

TEST_F(LanguageGuiTest, AnOpenDocumentWindowLocksTheList) {
    auto* pFrame = static_cast<CMDIFrameWnd*>(theApp.m_pMainWnd);
    auto* pChild = new CMDIChildWnd;
    ASSERT_TRUE(pChild->Create(nullptr, "Compilation", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                               CFrameWnd::rectDefault, pFrame));
    pFrame->MDIActivate(pChild);
    AfxPumpPending();
    ASSERT_NE(pFrame->MDIGetActive(), nullptr);

    RunPage([](CPropertySheet* pSheet, CLanguagePage* pPage) {
        EXPECT_FALSE(pPage->GetList().IsWindowEnabled());
        EXPECT_TRUE(pPage->GetDlgItem(IDC_LANGUAGE_CLOSE_NOTE)->IsWindowVisible());
        pSheet->PressButton(PSBTN_OK);
    });
    EXPECT_EQ(theApp.m_pManager->GetActiveLanguage(), "English");
    pChild->MDIDestroy();
}

TEST_F(LanguageGuiTest, ALanguageWithoutModuleCannotBeChosen) {
    CBitmapListBox* pList = nullptr;
    RunPage([&](CPropertySheet* pSheet, CLanguagePage* pPage) {
        CBitmapListBox& list = pPage->GetList();
        static const char kKlingon[] = "Klingon";
        const int index = list.AddItem(kKlingon, FALSE);
        EXPECT_EQ(index, 2);
        EXPECT_FALSE(list.IsItemEnabled(index));
        list.SetCurSel(index);
        pPage->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
        EXPECT_EQ(list.GetCurSel(), 0); // back on the chosen language
        EXPECT_EQ(pPage->GetChosenLanguage(), "English");
        pList = &list;
        pSheet->PressButton(PSBTN_OK);
    });
    EXPECT_NE(pList, nullptr);
    EXPECT_EQ(theApp.m_nReloads, 0);
}

TEST(LabelBitmapTest, PictureKeepsItsColoursAndTheNameTakesTheTextColour) {
    ASSERT_TRUE(AfxWinInit());
    // A 30 by 2 label: blue (transparent) everywhere but red at column 3 and black at 25.
    CMemDC label(30, 2, RGB(0, 0, 255));
    label.SetPixel(3, 0, RGB(255, 0, 0));
    label.SetPixel(25, 0, RGB(0, 0, 0));
    label.SetPixel(26, 1, RGB(0, 200, 0));
    // A bitmap is selected into one device context at a time: draw from a copy.
    CBitmap copy;
    {
        CDC* pNull = nullptr;
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(pNull));
        ASSERT_TRUE(copy.CreateCompatibleBitmap(&label, 30, 2));
        CBitmap* pOld = mem.SelectObject(&copy);
        mem.BitBlt(0, 0, 30, 2, &label, 0, 0, SRCCOPY);
        mem.SelectObject(pOld);
    }

    CMemDC target(40, 4, RGB(9, 9, 9));
    target.SetBkColor(RGB(255, 255, 255));
    target.SetTextColor(RGB(128, 0, 128));
    DrawLabelBitmap(&target, 5, 1, &copy, RGB(0, 0, 255));
    EXPECT_EQ(target.GetPixel(5 + 3, 1), RGB(255, 0, 0));      // the picture's own colour
    EXPECT_EQ(target.GetPixel(5 + 0, 1), RGB(255, 255, 255));  // transparent: background
    EXPECT_EQ(target.GetPixel(5 + 25, 1), RGB(128, 0, 128));   // the name: text colour
    EXPECT_EQ(target.GetPixel(5 + 26, 2), RGB(128, 0, 128));   // any colour there
    EXPECT_EQ(target.GetPixel(5 + 24, 1), RGB(255, 255, 255)); // transparent: background
    EXPECT_EQ(target.GetPixel(2, 1), RGB(9, 9, 9));            // nothing outside
}

} // namespace
