// The toolkit's menu items take no font of their own on GTK, so the default item's weight is set
// on the item's label itself. The label keeps it when the toolkit changes its text.
#include "platform/afx/wnd/MenuItemFace.h"

#include <wx/menuitem.h>

#include <gtk/gtk.h>

namespace afxwnd {

void ShowMenuItemAsDefault(wxMenuItem* item, bool isDefault) {
    GtkWidget* widget = item ? item->GetMenuItem() : nullptr;
    if (!widget || !GTK_IS_BIN(widget))
        return;
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
    if (!label || !GTK_IS_LABEL(label))
        return;
    PangoAttrList* face = pango_attr_list_new();
    if (isDefault)
        pango_attr_list_insert(face, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), face);
    pango_attr_list_unref(face);
}

} // namespace afxwnd
