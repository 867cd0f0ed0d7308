#include "Kelo/devices/WaitForCD.h"

#include "Kelo/devices/CDStamp.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"

CWaitForCDPoller::CWaitForCDPoller(CDRDriver* driver, const CCDStamp* expected)
    : m_pDriver(driver), m_pExpected(expected) {}

CDRDriver* CWaitForCDPoller::Driver() const {
    if (m_pDriver != nullptr)
        return m_pDriver;
    CRecorder* recorder = GetCurrentRecorder();
    return recorder ? recorder->GetDriver() : nullptr;
}

void CWaitForCDPoller::Open() {
    m_pMark = CKeloError::GetLast();
    m_bOpen = true;
}

bool CWaitForCDPoller::Poll(CWaitTimer& timer) {
    CDRDriver* driver = Driver();
    if (driver == nullptr)
        return false; // no recorder connected: nothing can be ready
    int result = driver->TestUnitReady();
    CKeloError::RollbackTo(m_pMark);
    if (result != 0)
        return false;
    if (m_pExpected == nullptr)
        return true;

    timer.Stop();
    CKeloError* mark = CKeloError::GetLast();
    bool right = false;
    try {
        CCDStamp inserted(driver);
        right = m_pExpected->IsPrefixOf(inserted) != 0;
    } catch (...) {
        right = false; // a disc that cannot be read is not the disc
    }
    if (!right) {
        driver->LockMedium(0);
        driver->Eject(0);
    }
    CKeloError::RollbackTo(mark);
    timer.Start();
    return right;
}

void CWaitForCDPoller::Close() {
    if (m_bOpen)
        CKeloError::RollbackTo(m_pMark);
    m_bOpen = false;
}
