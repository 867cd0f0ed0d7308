// The owner-draw notifications a list box and a combo box reflect to themselves: both take
// WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM to the virtual handlers of the
// same names, so one routine serves both.
#pragma once

#include "platform/afx/wnd/WndImpl.h"

// Calls the handler of control that message names and stores its result in *pResult (TRUE but
// for WM_COMPAREITEM). False, touching nothing, when message is not an owner-draw one.
template <class Control>
bool RouteOwnerDrawItem(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = TRUE;
    switch (message) {
    case WM_DRAWITEM:
        control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        break;
    case WM_MEASUREITEM:
        control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        break;
    case WM_COMPAREITEM:
        r = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        break;
    case WM_DELETEITEM:
        control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        break;
    default:
        return false;
    }
    if (pResult)
        *pResult = r;
    return true;
}
