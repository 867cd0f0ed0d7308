#include "Kelo/compilation/ui/IdleInhibit.h"

#include "platform/win32/Environment.h"
#include "platform/win32/Process.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Every helper gets this long; a hung desktop service must not hang the burn.
constexpr int kToolTimeoutMs = 2000;

IdleInhibitFactory& Factory() {
    static IdleInhibitFactory factory;
    return factory;
}

} // namespace

bool ParseXsetTimeout(const std::string& report, int& timeout, int& cycle) {
    const size_t at = report.find("timeout:");
    if (at == std::string::npos)
        return false;
    const char* p = report.c_str() + at + std::strlen("timeout:");
    char* end = nullptr;
    const long t = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    const size_t c = report.find("cycle:", at);
    long cy = 0;
    if (c != std::string::npos) {
        const char* q = report.c_str() + c + std::strlen("cycle:");
        cy = std::strtol(q, &end, 10);
        if (end == q)
            cy = 0;
    }
    if (t < 0 || t > 1000000 || cy < 0 || cy > 1000000)
        return false;
    timeout = static_cast<int>(t);
    cycle = static_cast<int>(cy);
    return true;
}

CDesktopIdleInhibit::~CDesktopIdleInhibit() {
    Release();
}

BOOL CDesktopIdleInhibit::Hold() {
    Release();
    const BOOL logind = HoldLogind();
    const BOOL xsaver = HoldXScreenSaver();
    return logind || xsaver;
}

BOOL CDesktopIdleInhibit::HoldLogind() {
    const std::string inhibit = FindProgramOnPath("systemd-inhibit");
    // The lock's holder follows the program: tail ends when this process ends, whatever way.
    const std::string tail = FindProgramOnPath("tail");
    if (inhibit.empty() || tail.empty())
        return FALSE;
    // Without a reachable logind the helper would fail at once; ask first.
    if (RunProcess(inhibit, {"--list", "--no-pager"}, nullptr, kToolTimeoutMs) != 0)
        return FALSE;
    CChildProcess::Options options;
    options.diesWithParent = true;
    return m_holder.Start(inhibit,
                          {"--what=idle:sleep", "--who=Kelo", "--why=Writing a CD", "--mode=block",
                           tail, "-f", "--pid=" + std::to_string(GetCurrentProcessId()),
                           "/dev/null"},
                          options);
}

BOOL CDesktopIdleInhibit::HoldXScreenSaver() {
    if (GetEnvironmentValueOr("DISPLAY", "").empty())
        return FALSE;
    const std::string xset = FindProgramOnPath("xset");
    if (xset.empty())
        return FALSE;
    std::string report;
    int timeout = 0;
    int cycle = 0;
    if (RunProcess(xset, {"q"}, &report, kToolTimeoutMs) != 0 ||
        !ParseXsetTimeout(report, timeout, cycle))
        return FALSE;
    if (timeout == 0)
        return FALSE; // the screen saver is off already
    if (RunProcess(xset, {"s", "off"}, nullptr, kToolTimeoutMs) != 0)
        return FALSE;
    m_bXSaverOff = TRUE;
    m_nXTimeout = timeout;
    m_nXCycle = cycle;
    return TRUE;
}

void CDesktopIdleInhibit::Release() {
    if (m_holder.IsStarted()) {
        // The helper and the command it runs share their own process group.
        m_holder.Terminate();
        m_holder.Wait(kToolTimeoutMs);
    }
    if (m_bXSaverOff) {
        m_bXSaverOff = FALSE;
        const std::string xset = FindProgramOnPath("xset");
        if (!xset.empty())
            RunProcess(xset, {"s", std::to_string(m_nXTimeout), std::to_string(m_nXCycle)}, nullptr,
                       kToolTimeoutMs);
    }
}

void SetIdleInhibitFactory(IdleInhibitFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<CIdleInhibit> CreateIdleInhibit() {
    if (Factory())
        return Factory()();
    return std::make_unique<CDesktopIdleInhibit>();
}
