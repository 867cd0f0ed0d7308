// Dialogs from templates: modal runs answered headlessly, the data exchange both ways, validation
// failures and the dialog manager's keys.
#include "platform/afx/wnd/ButtonLabel.h"
#include "platform/afx/wnd/tests/WndTestSupport.h"
#include "testing/GuiDriver.h"

#include <wx/window.h>

#include <gtest/gtest.h>

namespace {

// Registers dialog templates under numbers, opens dialogs on them with DoModal or Create, and
// checks what comes back. A modal run blocks its test, so a hook or script set beforehand plays
// the user from inside it and has to end the dialog. Values travel between the members of CDataDlg
// and its controls through DoDataExchange, in both directions. The hooks and the message box log
// are shared by the tests, so the fixture sets them up before each test and removes the hooks
// after it.
enum : UINT {
    IDD_DATA = 9100,
    IDC_NAME = 1000,
    IDC_COUNT = 1001,
    IDC_SIZE = 1002,
    IDC_RATIO = 1003,
    IDC_CHECK = 1004,
    IDC_RADIO1 = 1005,
    IDC_RADIO2 = 1006,
    IDC_RADIO3 = 1007,
    IDC_COMBO = 1008,
    IDC_LIST = 1009,
    IDC_AFTER = 1010,
};

// The fixture calls this before each test; the static flag lets only the first call register the
// template.
void RegisterDataDialog() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The order of the rows matters: WS_GROUP on "One" opens the radio group and WS_GROUP on the
    // combo box closes it. DDX_Radio counts its index within that group, and the group walk wraps
    // at its ends.
    wndtest::RegisterDialog(
        IDD_DATA, "Data", 220, 170,
        {
            {"Edit", "", IDC_NAME, ES_AUTOHSCROLL | WS_TABSTOP, 7, 7, 100, 12},
            {"Edit", "", IDC_COUNT, WS_TABSTOP, 7, 22, 50, 12},
            {"Edit", "", IDC_SIZE, WS_TABSTOP, 60, 22, 50, 12},
            {"Edit", "", IDC_RATIO, WS_TABSTOP, 113, 22, 50, 12},
            {"Button", "&Check", IDC_CHECK, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 37, 60, 10},
            {"Button", "One", IDC_RADIO1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 50, 40,
             10},
            {"Button", "Two", IDC_RADIO2, BS_AUTORADIOBUTTON, 50, 50, 40, 10},
            {"Button", "Three", IDC_RADIO3, BS_AUTORADIOBUTTON, 93, 50, 40, 10},
            {"ComboBox", "", IDC_COMBO, CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP, 7,
             65, 100, 60},
            {"ListBox", "", IDC_LIST, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 82, 100,
             40},
            {"Static", "after", IDC_AFTER, SS_LEFT | WS_GROUP, 110, 82, 40, 10},
            {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 110, 150, 50, 14},
            {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 163, 150, 50, 14},
        });
}

// The starting values differ from those the exchange test enters, so a member that was not read
// back shows up as a failure there.
class CDataDlg : public CDialog {
public:
    CDataDlg() : CDialog(IDD_DATA) {}
    CString m_name = "initial";
    int m_count = 5;
    // Unsigned, so that it can take values above the largest int.
    UINT m_size = 7;
    double m_ratio = 0.25;
    int m_check = 1;
    // An index into the radio group, not a control id: 0 is "One", so 2 stands for IDC_RADIO3.
    int m_radio = 2;
    int m_combo = 1;
    int m_list = 0;
    int inits = 0;
    CListBox m_listCtl;

    // The entries go in before the base call, because the base runs the exchange that selects
    // entry 1 ("green") and entry 0 ("alpha"); in empty lists there would be nothing to select.
    // The list is reached through GetDlgItem because m_listCtl is attached only by that exchange.
    BOOL OnInitDialog() override {
        ++inits;
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO));
        combo->AddString("red");
        combo->AddString("green");
        combo->AddString("blue");
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
        list->AddString("alpha");
        list->AddString("beta");
        return CDialog::OnInitDialog();
    }

    // Runs once to fill the controls and again on OK to read them. Each DDV check directly follows
    // the DDX call of its field, since a failed check puts the focus on the field exchanged last.
    // A failure also leaves the exchange at once, so the fields after it are not read.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_LIST, m_listCtl);
        DDX_Text(pDX, IDC_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 10);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDV_MinMaxInt(pDX, m_count, 0, 100);
        DDX_Text(pDX, IDC_SIZE, m_size);
        DDX_Text(pDX, IDC_RATIO, m_ratio);
        DDX_Check(pDX, IDC_CHECK, m_check);
        DDX_Radio(pDX, IDC_RADIO1, m_radio);
        DDX_CBIndex(pDX, IDC_COMBO, m_combo);
        DDX_LBIndex(pDX, IDC_LIST, m_list);
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDataDialog();
        // Answers each message box with OK, so that a validation message cannot stop a run to wait
        // for a user.
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        AfxClearMessageBoxLog();
    }
    void TearDown() override {
        AfxSetDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        // Handles what is still queued now, so that it does not run into the next test.
        AfxPumpPending();
    }
};

TEST_F(DialogTest, DataExchangeFillsTheControlsAndReadsThemBack) {
    CDataDlg dlg;
    AfxSetDialogHook([](CDialog* p) {
        // What OnInitDialog's exchange put into the controls.
        CString text;
        p->GetDlgItemText(IDC_NAME, text);
        EXPECT_EQ(text, "initial");
        EXPECT_EQ(p->GetDlgItemInt(IDC_COUNT), 5u);
        p->GetDlgItemText(IDC_RATIO, text);
        EXPECT_EQ(text, "0.25");
        EXPECT_EQ(p->IsDlgButtonChecked(IDC_CHECK), 1u);
        EXPECT_EQ(p->IsDlgButtonChecked(IDC_RADIO3), 1u);
        EXPECT_EQ(p->SendDlgItemMessage(IDC_COMBO, CB_GETCURSEL), 1);
        // The user's changes.
        p->SetDlgItemText(IDC_NAME, "changed");
        p->SetDlgItemInt(IDC_COUNT, 42);
        // Blanks around the number must be accepted, and 4000000000 lies between the largest int
        // (2147483647) and the largest UINT (4294967295), so a signed conversion would fail here.
        p->SetDlgItemText(IDC_SIZE, " 4000000000 ");
        p->SetDlgItemText(IDC_RATIO, "1.5e3");
        p->CheckDlgButton(IDC_CHECK, BST_UNCHECKED);
        p->CheckRadioButton(IDC_RADIO1, IDC_RADIO3, IDC_RADIO1);
        p->SendDlgItemMessage(IDC_COMBO, CB_SETCURSEL, 2);
        p->SendDlgItemMessage(IDC_LIST, LB_SETCURSEL, 1);
        // Sent, not posted: the controls are read back before this call returns, so it has to come
        // after all the changes.
        p->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_EQ(dlg.m_name, "changed");
    EXPECT_EQ(dlg.m_count, 42);
    EXPECT_EQ(dlg.m_size, 4000000000u);
    EXPECT_DOUBLE_EQ(dlg.m_ratio, 1500.0);
    EXPECT_EQ(dlg.m_check, 0);
    EXPECT_EQ(dlg.m_radio, 0);
    EXPECT_EQ(dlg.m_combo, 2);
    EXPECT_EQ(dlg.m_list, 1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_listCtl.m_hWnd, nullptr); // the control went with the dialog
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

TEST_F(DialogTest, ValidationFailuresKeepTheDialogOpenAndTellTheUser) {
    struct Case {
        int id;
        const char* text;
        const char* expectFragment;
    };
    // Each case spoils one field and leaves the others at their valid starting values. Several sit
    // just past a limit: 101 against 100, 4294967296 against the largest UINT 4294967295, and a
    // text of 11 characters against 10.
    const Case cases[] = {
        {IDC_COUNT, "101", "between 0 and 100"},
        {IDC_COUNT, "12abc", "whole number"},
        {IDC_COUNT, "", "whole number"},
        {IDC_SIZE, "-1", "whole number"},
        {IDC_SIZE, "4294967296", "whole number"},
        {IDC_RATIO, "x", "number"},
        {IDC_NAME, "eleven char", "no more than 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AfxClearMessageBoxLog();
        CDataDlg dlg;
        bool stillOpen = false;
        AfxSetDialogHook([&](CDialog* p) {
            p->SetDlgItemText(c.id, c.text);
            p->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            // Taken between the refused OK and the Cancel below, the only moment that shows
            // whether the dialog survived the failure.
            stillOpen = p->m_hWnd != nullptr && p->IsWindowEnabled();
            // The field with the bad value has the focus for correction.
            CWnd* focus = CWnd::GetFocus();
            // With no focus window at all the check passes; it fails only if another control has
            // the focus.
            EXPECT_TRUE(focus == nullptr || focus->GetDlgCtrlID() == c.id);
            // Cancel ends the dialog without reading the controls, so the bad text still in the
            // field does not hold it open.
            p->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(stillOpen);
        // Exactly one box: the exchange stops at the first failure, and Cancel adds no message.
        ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
        EXPECT_NE(AfxGetMessageBoxLog()[0].text.Str().find(c.expectFragment), std::string::npos)
            << AfxGetMessageBoxLog()[0].text.Str();
        EXPECT_EQ(AfxGetMessageBoxLog()[0].type & MB_ICONMASK,
                  static_cast<UINT>(MB_ICONEXCLAMATION));
    }
}

TEST_F(DialogTest, ModalLoopEndsOnAPostedOkAndTheKeysOfTheDialogManager) {
    {
        CDataDlg dlg;
        AfxSetDialogHook(
            [](CDialog* p) { p->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); });
        EXPECT_EQ(dlg.DoModal(), IDOK); // ran the real loop until the posted command came
    }
    {
        CDataDlg dlg;
        AfxSetDialogHook([](CDialog* p) {
            // The key message is built by hand and given to the filter that the message loop runs
            // before dispatching; TRUE means the filter used the key up, so the edit box never
            // gets it.
            MSG esc{p->GetDlgItem(IDC_NAME)->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
            EXPECT_TRUE(AfxGetThread()->PreTranslateMessage(&esc));
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    {
        CDataDlg dlg;
        AfxSetDialogHook([](CDialog* p) {
            // Enter is aimed at an edit box, not at a button, so the IDOK below must come from the
            // template's BS_DEFPUSHBUTTON.
            MSG enter{p->GetDlgItem(IDC_NAME)->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
            EXPECT_TRUE(AfxGetThread()->PreTranslateMessage(&enter));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK); // the default button
    }
    {
        CDataDlg dlg;
        AfxSetDialogHook([](CDialog* p) { p->SendMessage(WM_CLOSE); });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
}

TEST_F(DialogTest, MissingTemplateFailsAndModelessDialogsLiveUntilDestroyed) {
    CDialog missing(31999);
    // -1 tells a dialog that could not be made from one ended by IDOK or IDCANCEL.
    EXPECT_EQ(missing.DoModal(), -1);

    CDataDlg dlg;
    // Create runs no modal loop, yet OnInitDialog has already run when it returns. The window then
    // stays until DestroyWindow.
    ASSERT_TRUE(dlg.Create(IDD_DATA));
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_NE(dlg.GetDlgItem(IDC_COMBO), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
    // The group walk wraps inside the radio group.
    CWnd* r3 = dlg.GetDlgItem(IDC_RADIO3);
    EXPECT_EQ(dlg.GetNextDlgGroupItem(r3), dlg.GetDlgItem(IDC_RADIO1));
    // TRUE walks backwards, so the step before the first button leads to the last.
    EXPECT_EQ(dlg.GetNextDlgGroupItem(dlg.GetDlgItem(IDC_RADIO1), TRUE), r3);
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// A template drawn for a narrower font than the toolkit's: the label is too short for its text,
// and the drop-down combo box gives the height of its opened list (60 units), as resource scripts
// do. On screen the label shows its whole text without running into the edit box beside it, and
// the combo box has the toolkit's own height, clear of the check box below it. A push button
// drawn too narrow for its label under this font shows the whole label too, not one cut short
// with an ellipsis, and stays clear of its neighbour.
TEST_F(DialogTest, TemplateLabelsFitTheirTextAndComboBoxesTakeTheToolkitsHeight) {
    using namespace kelotest::gui;
    enum : UINT {
        IDD_TIGHT = 9110,
        IDC_LABEL = 1100,
        IDC_EDIT = 1101,
        IDC_TYPE = 1102,
        IDC_RAW = 1103,
        IDC_STOP = 1104
    };
    // The numbers provoke each clash. The label ends at 7 + 40 = 47, just before the edit box at
    // 50. The combo box taken at its full height would reach 25 + 60 = 85, over the check box at
    // 43. The button ends at 90 + 30 = 120 and may grow only up to OK at 140.
    wndtest::RegisterDialog(
        IDD_TIGHT, "Tight", 200, 90,
        {
            {"Static", "Image header (Bytes)", IDC_LABEL, SS_LEFT, 7, 9, 40, 8},
            {"Edit", "", IDC_EDIT, WS_BORDER | WS_TABSTOP, 50, 7, 60, 12},
            {"ComboBox", "", IDC_TYPE, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 25, 80, 60},
            {"Button", "Raw Data", IDC_RAW, BS_AUTOCHECKBOX | WS_TABSTOP, 50, 43, 80, 10},
            {"Button", "&Stop playing", IDC_STOP, BS_PUSHBUTTON | WS_TABSTOP, 90, 70, 30, 14},
            {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 70, 50, 14},
        });
    CDialog dlg(IDD_TIGHT);
    User user;
    ModalScript script;
    // Queued before DoModal, which does not return until this step has clicked OK.
    script.Then([&](CWnd* shown) {
        SaveScreenshot(shown, "afxwnd-template-layout.png");
        wxWindow* label = shown->GetDlgItem(IDC_LABEL)->GetWx();
        const wxRect labelRect = ScreenRect(label);
        EXPECT_GE(labelRect.width, label->GetTextExtent("Image header (Bytes)").x)
            << "the label is cut";
        EXPECT_LE(labelRect.GetRight(), ScreenRect(shown->GetDlgItem(IDC_EDIT)).GetLeft());
        wxWindow* combo = shown->GetDlgItem(IDC_TYPE)->GetWx();
        const wxRect comboRect = ScreenRect(combo);
        EXPECT_EQ(comboRect.height, combo->GetBestSize().y);
        EXPECT_LT(comboRect.GetBottom(), ScreenRect(shown->GetDlgItem(IDC_RAW)).GetTop())
            << "the combo box covers the check box";
        wxWindow* stop = shown->GetDlgItem(IDC_STOP)->GetWx();
        EXPECT_FALSE(afxwnd::IsButtonLabelCut(stop)) << "the button's label is cut";
        EXPECT_LE(ScreenRect(stop).GetRight(), ScreenRect(shown->GetDlgItem(IDOK)).GetLeft());
        user.ClickItem(shown, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Proves that the step ran; without it, the layout checks could be skipped unnoticed.
    EXPECT_EQ(script.Pending(), 0u);
}

} // namespace
