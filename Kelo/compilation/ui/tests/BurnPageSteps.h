// The write sheet's burn page set by a person's clicks, for the tests that write a compilation
// through the windows.
#pragma once

#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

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

} // namespace kelotest::gui
