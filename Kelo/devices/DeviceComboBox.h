// An owner-drawn combo box of reader drives: each item's data points to a CCDRomReader (not
// owned), drawn as "D: name (ID:target  HA:host)" after the drive's picture.
#pragma once

#include "platform/afx/wnd/CComboBox.h"

class CCDRomReader;

class CDeviceComboBox : public CComboBox {
public:
    // Adds the reader as an item; its index, or CB_ERR.
    int AddReader(CCDRomReader* reader);
    CCDRomReader* GetReader(int index) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
};
