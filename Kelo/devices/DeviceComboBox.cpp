#include "Kelo/devices/DeviceComboBox.h"

#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceRows.h"
#include "platform/afx/wnd/CDC.h"

int CDeviceComboBox::AddReader(CCDRomReader* reader) {
    if (reader == nullptr)
        return CB_ERR;
    const int index = AddString(ReaderLineText(*reader));
    if (index >= 0)
        SetItemDataPtr(index, reader);
    return index;
}

CCDRomReader* CDeviceComboBox::GetReader(int index) const {
    void* data = GetItemDataPtr(index);
    return data == reinterpret_cast<void*>(-1) ? nullptr : static_cast<CCDRomReader*>(data);
}

void CDeviceComboBox::MeasureItem(LPMEASUREITEMSTRUCT item) {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetFont());
    item->itemHeight = static_cast<UINT>(dc.GetTextExtent("A").cy);
    dc.SelectObject(old);
}

void CDeviceComboBox::DrawItem(LPDRAWITEMSTRUCT item) {
    if (item == nullptr || item->itemID == static_cast<UINT>(-1))
        return;
    CCDRomReader* reader = reinterpret_cast<CCDRomReader*>(item->itemData);
    if (reader == nullptr)
        return;
    DrawDeviceRow(*item, ReaderLineText(*reader), ReaderRowPicture(*reader), {});
}
