// The write sheet's burn page set by a person's clicks, for the tests that write a compilation
// through the windows.
#pragma once

#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kelotest::gui {

// Writing alone: the speed test and the simulation clicked off, Write clicked on, and
// disc-at-once clicked on as well when discAtOnce asks for it. Each click waits for its box.
inline void ChooseWriteOnly(User& user, CBurnCDGeneral* page, bool discAtOnce = false) {
    for (int id : {IDC_BURN_DETERMINE_SPEED, IDC_BURN_SIMULATE})
        if (page->IsDlgButtonChecked(id)) {
            user.ClickItem(page, id);
            EXPECT_TRUE(WaitUntil([&] { return !page->IsDlgButtonChecked(id); }));
        }
    for (int id : {IDC_BURN_WRITE, IDC_BURN_DAO}) {
        if (id == IDC_BURN_DAO && !discAtOnce)
            continue;
        if (!page->IsDlgButtonChecked(id)) {
            user.ClickItem(page, id);
            EXPECT_TRUE(WaitUntil([&] { return page->IsDlgButtonChecked(id) != 0; }));
        }
    }
}

// The write sheet (modal) confirmed for writing alone: first looks at the sheet when given, then
// its burn page is brought up and set as ChooseWriteOnly sets it, pictured as picture when one is
// named, and OK clicked.
inline void ConfirmWriteOnly(User& user, CWnd* modal, bool discAtOnce = false,
                             const std::string& picture = {},
                             const std::function<void(CNewDlog*)>& looks = {}) {
    auto* sheet = dynamic_cast<CNewDlog*>(modal);
    ASSERT_NE(sheet, nullptr) << TextOf(modal);
    if (looks)
        looks(sheet);
    CBurnCDGeneral* page = sheet->GetBurnPage();
    ASSERT_NE(page, nullptr);
    sheet->SetActivePage(page);
    ASSERT_TRUE(WaitUntil([&] { return page->IsWindowVisible(); }));
    ChooseWriteOnly(user, page, discAtOnce);
    if (!picture.empty())
        SaveScreenshot(sheet, picture);
    user.ClickItem(sheet, IDOK);
}

} // namespace kelotest::gui
