// The printouts' font: 10-point Arial on any device (a printer of 600 dots an inch takes its
// font in dots), selected into the device context while the object lives.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

class CPrintFont {
public:
    explicit CPrintFont(CDC* pDC) : m_pDC(pDC) {
        const int dpi = pDC->GetDeviceCaps(LOGPIXELSY);
        m_font.CreateFont(-(dpi > 0 ? dpi : 72) * 10 / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0,
                          ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, 2, FF_SWISS,
                          "Arial");
        m_pOld = pDC->SelectObject(&m_font);
    }
    ~CPrintFont() {
        if (m_pOld)
            m_pDC->SelectObject(m_pOld);
    }
    CPrintFont(const CPrintFont&) = delete;
    CPrintFont& operator=(const CPrintFont&) = delete;

private:
    CDC* m_pDC;
    CFont m_font;
    CFont* m_pOld = nullptr;
};
