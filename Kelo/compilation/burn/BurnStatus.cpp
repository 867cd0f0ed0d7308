#include "Kelo/compilation/burn/BurnStatus.h"

#include "Kelo/compilation/burn/AppServices.h"
#include "Kelo/foundation/PhaseMessage.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/CWinApp.h"

namespace {

// The source name the phase records carry.
constexpr const char kStatusSource[] = "dlgbrnst";

} // namespace

namespace burnstatus {

int PumpMessages() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return 0;
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        if (!app->PumpMessage())
            break;
    return 0;
}

bool TakeMeasuredRate(int measuring, CDRDriver* driver, int& speed) {
    if (!measuring || !driver)
        return false;
    CAPVALUE rate = -1;
    driver->GetCapability(CDRCAP_MEASUREDRATE, &rate);
    if (rate == -1 || rate >= speed)
        return false;
    speed = static_cast<int>(rate);
    return true;
}

} // namespace burnstatus

CPlainBurnStatus::CPlainBurnStatus(CCompilationDoc* document) : m_pDocument(document) {
    if (CBurnApp* app = GetBurnApp())
        app->SetBurnRunning(1);
}

CPlainBurnStatus::~CPlainBurnStatus() {
    if (CBurnApp* app = GetBurnApp())
        app->SetBurnRunning(0);
}

void CPlainBurnStatus::Cancel() {
    m_bCancel = 1;
    new CPhaseMessage(kStatusSource, __LINE__, kPhaseUserAbort, m_nSpeed);
}

void CPlainBurnStatus::SetSizes(int blocks, int bytes) {
    m_nBlocks = blocks;
    m_nBytes = bytes;
}

int CPlainBurnStatus::Finish(int /*failed*/) {
    m_bMeasuring = 0;
    return kBurnStatusDiscard;
}

void CPlainBurnStatus::RefreshMeasuredRate() {
    if (burnstatus::TakeMeasuredRate(m_bMeasuring, m_pMeasuringDriver, m_nSpeed))
        ShowSpeed(m_nSpeed);
}

int CPlainBurnStatus::Progress(int done, int /*total*/) {
    if (done < m_nProgressFloor)
        return m_bCancel;
    m_nProgressFloor = done;
    RefreshMeasuredRate();
    if (!m_bCancel) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastPump >= kPumpEvery) {
            m_lastPump = now;
            PumpMessages();
        }
    }
    return m_bCancel;
}

int CPlainBurnStatus::StartItem(CItemKind* /*item*/) {
    RefreshMeasuredRate();
    return m_bCancel;
}

CBurnProgress* CPlainBurnStatus::BeginPhase(int /*code*/) {
    m_nProgressFloor = 0;
    return this;
}

void CPlainBurnStatus::EndPhase(CBurnProgress* /*phase*/) {}

int CPlainBurnStatus::PumpMessages() {
    return burnstatus::PumpMessages();
}

void CPlainBurnStatus::SetPartSizes(int /*count*/, const int* /*sizes*/) {}

int CPlainBurnStatus::AskReadError(int /*block*/, int /*question*/) {
    return kReadErrorCancel;
}

void CPlainBurnStatus::ShowSpeed(int /*rate*/) {}

void CPlainBurnStatus::PostPhaseMessage(int code) {
    m_nProgressFloor = 0;
    new CPhaseMessage(kStatusSource, __LINE__, code, m_nSpeed);
    if (code == kPhaseMeasureStart)
        m_bMeasuring = 1;
    else if (code == kPhaseMeasureDone || code == kPhaseMeasureFailed)
        m_bMeasuring = 0;
}

void CPlainBurnStatus::ShowSizes(int /*blocks*/, int /*bytes*/) {}
