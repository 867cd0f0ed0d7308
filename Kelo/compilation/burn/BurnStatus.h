// What the burn routine needs of its write-status dialog, beside the progress interface that it
// hands to the generator, the transfer engine and the driver: the list-active flag around its own
// modal dialogs, the compilation's sizes, the cancel flag, the speed field (shown in the phase
// messages; while measuring, the lowest rate the image recorder reported), the measuring driver,
// and the end of the run.
//
// CPlainBurnStatus is the plain status object a document makes when it has no dialog of its own:
// it keeps the fields, turns phase messages into records of the error list and pumps the
// application's messages, and shows nothing.
#pragma once

#include "interfaces/CompilationInterfaces.h"

#include <chrono>

class CCompilationDoc;
class CDRDriver;

class CBurnStatus {
public:
    virtual ~CBurnStatus() = default;

    // The progress interface the write chain reports to; lives as long as this object.
    virtual CBurnProgress* GetProgress() = 0;
    // 0 before and 1 after every modal dialog the burn routine opens.
    virtual void SetActive(int active) = 0;
    virtual void SetSizes(int blocks, int bytes) = 0;
    virtual int GetCancel() = 0;
    virtual void SetCancel(int cancel) = 0;
    // KB/s.
    virtual int GetSpeed() = 0;
    virtual void SetSpeed(int speed) = 0;
    // The image recorder while it measures the speed, else null.
    virtual void SetMeasuringDriver(CDRDriver* driver) = 0;
    // Ends the run's display (failed: the run did not succeed); returns how the user closed it.
    virtual int Finish(int failed) = 0;
};

// The command id of the Discard button that ends the status display.
constexpr int kBurnStatusDiscard = 1303;
// The speed field's value before anything is known.
constexpr int kBurnStatusStartSpeed = 4800;

// Phase codes of the burn routine's passes, as it posts them to its status display.
constexpr int kPhaseCacheStart = 24;
constexpr int kPhaseMeasureStart = 28;
constexpr int kPhaseMeasureDone = 29;
constexpr int kPhaseMeasureFailed = 30;
constexpr int kPhaseSimulateStart = 32;
constexpr int kPhaseWriteStart = 36;
constexpr int kPhaseUserAbort = 40;

// What every status display does alike, the plain object and the dialog.
namespace burnstatus {
// Runs the application's waiting messages, if there is an application; always 0.
int PumpMessages();
// While measuring: lowers speed to the measuring recorder's lowest rate when that is below it;
// true when speed changed and wants showing.
bool TakeMeasuredRate(int measuring, CDRDriver* driver, int& speed);
} // namespace burnstatus

class CPlainBurnStatus : public CBurnStatus, public CBurnProgress {
public:
    explicit CPlainBurnStatus(CCompilationDoc* document);
    ~CPlainBurnStatus() override;
    CPlainBurnStatus(const CPlainBurnStatus&) = delete;
    CPlainBurnStatus& operator=(const CPlainBurnStatus&) = delete;

    // The Cancel button: the cancel flag and a "User aborted" record.
    void Cancel();

    // CBurnStatus
    CBurnProgress* GetProgress() override { return this; }
    void SetActive(int active) override { m_bActive = active; }
    void SetSizes(int blocks, int bytes) override;
    int GetCancel() override { return m_bCancel; }
    void SetCancel(int cancel) override { m_bCancel = cancel; }
    int GetSpeed() override { return m_nSpeed; }
    void SetSpeed(int speed) override { m_nSpeed = speed; }
    void SetMeasuringDriver(CDRDriver* driver) override { m_pMeasuringDriver = driver; }
    int Finish(int failed) override;

    // CBurnProgress
    int Progress(int done, int total) override;
    int StartItem(CItemKind* item) override;
    CBurnProgress* BeginPhase(int code) override;
    void EndPhase(CBurnProgress* phase) override;
    int PumpMessages() override;
    int IsCancelled() override { return m_bCancel; }
    void SetPartSizes(int count, const int* sizes) override;
    void SetProgressFloor(int value) override { m_nProgressFloor = value; }
    // Without a dialog there is nobody to ask: the answer is to stop.
    int AskReadError(int block, int question) override;
    void ShowSpeed(int rate) override;
    void PostPhaseMessage(int code) override;
    void ShowSizes(int blocks, int bytes) override;

    int IsActive() const { return m_bActive; }
    int IsMeasuring() const { return m_bMeasuring; }
    int GetBlocks() const { return m_nBlocks; }
    int GetBytes() const { return m_nBytes; }
    CDRDriver* GetMeasuringDriver() const { return m_pMeasuringDriver; }
    CCompilationDoc* GetDocument() const { return m_pDocument; }

protected:
    // While measuring: the image recorder's lowest rate, when below the speed, becomes the speed.
    void RefreshMeasuredRate();

private:
    CCompilationDoc* m_pDocument;
    int m_bCancel = 0;
    int m_bActive = 1;
    int m_bMeasuring = 0;
    int m_nSpeed = kBurnStatusStartSpeed;
    CDRDriver* m_pMeasuringDriver = nullptr;
    int m_nProgressFloor = 0;
    // When the application's messages were last run from Progress: a run of many small files
    // reports progress thousands of times a second, and the messages are run at most every
    // kPumpEvery of it.
    static constexpr std::chrono::milliseconds kPumpEvery{20};
    std::chrono::steady_clock::time_point m_lastPump{};
    int m_nBlocks = 0;
    int m_nBytes = 0;
};
