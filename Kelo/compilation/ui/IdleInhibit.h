// Keeps the desktop awake while a disc is written: a screen saver or a screen lock that starts in
// the middle of a burn takes the machine's attention away from the recorder at the worst moment.
// The write-status dialog holds an inhibit from its opening to the end of the run and lets it go
// on every way out.
//
// The desktop inhibit asks logind for an idle lock (held by a helper process that lives exactly
// as long as the lock, and dies with the program) and switches the X server's own screen saver
// off, restoring its timeout afterwards; each where the system offers it. Tests put a double in
// its place through SetIdleInhibitFactory.
#pragma once

#include "platform/win32/Process.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class CIdleInhibit {
public:
    virtual ~CIdleInhibit() = default;
    // TRUE when something now keeps the desktop from blanking (the screen saver was on).
    virtual BOOL Hold() = 0;
    // Lets go of what Hold took; nothing when nothing is held.
    virtual void Release() = 0;
};

class CDesktopIdleInhibit : public CIdleInhibit {
public:
    CDesktopIdleInhibit() = default;
    ~CDesktopIdleInhibit() override;
    CDesktopIdleInhibit(const CDesktopIdleInhibit&) = delete;
    CDesktopIdleInhibit& operator=(const CDesktopIdleInhibit&) = delete;

    BOOL Hold() override;
    void Release() override;

private:
    BOOL HoldLogind();
    BOOL HoldXScreenSaver();

    CChildProcess m_holder;    // the helper that holds the logind lock
    BOOL m_bXSaverOff = FALSE; // the X screen saver was switched off
    int m_nXTimeout = 0;
    int m_nXCycle = 0;
};

// What the status dialog makes when it opens; null restores the desktop inhibit.
using IdleInhibitFactory = std::function<std::unique_ptr<CIdleInhibit>()>;
void SetIdleInhibitFactory(IdleInhibitFactory factory);
std::unique_ptr<CIdleInhibit> CreateIdleInhibit();

// The X server's screen-saver timeout and cycle from the report of "xset q"; false when the
// report has none.
bool ParseXsetTimeout(const std::string& report, int& timeout, int& cycle);
