// CFontDialog: the font choice over the toolkit's own font dialog. It starts from a LOGFONT
// (CF_INITTOLOGFONTSTRUCT) and answers the chosen font as one, heights in screen pixels as the
// GDI fonts of this layer take them.
#pragma once

#include "platform/afx/wnd/CDialog.h"

#define CF_SCREENFONTS 0x00000001
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100

struct CHOOSEFONT {
    DWORD lStructSize;
    HWND hwndOwner;
    LOGFONT* lpLogFont;
    INT iPointSize; // tenths of a point, set on OK
    DWORD Flags;
    COLORREF rgbColors;
};

class CFontDialog : public CDialog {
    DECLARE_DYNAMIC(CFontDialog)
public:
    explicit CFontDialog(LOGFONT* lplfInitial = nullptr, DWORD dwFlags = CF_SCREENFONTS,
                         CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
    // The toolkit's dialog, modal over the parent (or the main window); IDOK or IDCANCEL.
    INT_PTR DoModal() override;

    void GetCurrentFont(LOGFONT* lplf) const { *lplf = m_lf; }
    CString GetFaceName() const { return m_lf.lfFaceName; }
    int GetSize() const { return m_cf.iPointSize; }
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }

    CHOOSEFONT m_cf{};
    LOGFONT m_lf{};
};

// The title of the dialog on the screen.
#define AFX_FONT_DIALOG_TITLE "Font"
