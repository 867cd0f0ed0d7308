// The modeless About window: the program's picture as its whole background with the version and
// the notice laid over it. It tells its parent frame with message 0x40B when it closes, so that
// the frame enables the About command again.
#pragma once

#include "Kelo/shell/PictureTexts.h"
#include "platform/afx/wnd/CDialog.h"
#include "platform/afx/wnd/CGdiObject.h"

// Sent (posted) to the parent when the About window has closed.
constexpr UINT WM_ABOUT_CLOSED = 0x040B;

class CDlgAbout : public CDialog {
public:
    // Creates the window over pParent and shows it; the object deletes itself when it closes.
    // Null when the window could not be made (the object is gone then).
    static CDlgAbout* Open(CWnd* pParent);

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void PostNcDestroy() override;

    // The size of the picture the client area shows.
    CSize GetPictureSize() const { return m_size; }
    const CPictureTexts& GetTexts() const { return m_texts; }
    BOOL HasPicture() const { return m_bHasPicture; }

protected:
    CDlgAbout();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_bitmap;
    CSize m_size;
    BOOL m_bHasPicture = FALSE;
    CPictureTexts m_texts;
    CWnd* m_pParent = nullptr;
};
