// The file browser's document: it holds nothing and is never saved; the browser's panes read
// the file system themselves.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

class CFSLDoc : public CDocument {
    DECLARE_DYNCREATE(CFSLDoc)
public:
    CFSLDoc();
    BOOL SaveModified() override { return TRUE; }
};
