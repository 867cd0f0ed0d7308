// The splash window: the program's picture with its version, shown while the main frame is made
// and hidden after 1250 ms or at the first key or mouse click.
#pragma once

#include "Kelo/shell/PictureTexts.h"
#include "platform/afx/wnd/CGdiObject.h"

class CSplashWnd : public CWnd {
public:
    // Start-up passes the command line's show-splash flag.
    static void EnableSplashScreen(BOOL bEnable = TRUE);
    static BOOL IsSplashScreenEnabled();
    // Shows the splash over the main frame (nothing when disabled or already shown).
    static void ShowSplashScreen(CWnd* pParentWnd);
    // Hides it at a key or a mouse click; FALSE always (the message goes on).
    static BOOL PreTranslateAppMessage(MSG* pMsg);
    // The splash window while one is shown, else null.
    static CSplashWnd* GetSplashWindow();
    // Destroys the splash window now (the main frame closing, a test).
    static void HideSplashScreen();

    // Milliseconds the splash stays.
    static constexpr UINT kShowMilliseconds = 1250;

    const CPictureTexts& GetTexts() const { return m_texts; }

protected:
    CSplashWnd();
    ~CSplashWnd() override;
    BOOL Create(CWnd* pParentWnd);
    void Hide();
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_bitmap;
    CSize m_size;
    CPictureTexts m_texts;
    CWnd* m_pOwner = nullptr;
    BOOL m_bCreating = FALSE;
    DWORD m_dwShownAt = 0; // millisecond counter when the splash came up
};
