// Doubles of the burn routine's parties: a scripted generator (handed out by the TestGen
// library), a document whose answers a test sets, a status object that records every call in
// order, and the answers to the run's prompts (message boxes, the wait-for-disc dialog, the save
// dialog), also recorded in order.
#pragma once

#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/compilation/burn/BurnStatus.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "platform/afx/wnd/CDialog.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace burntest {

// Everything the doubles saw, in order: "phase 24", "progress 50/100", "begin 5", "end",
// "active 0", "sizes 300 614400", "finish 1", "prompt 61239", "box 61252", "file",
// "generate", "prepare", "cleanup", "burn-finished 1", "name", "msi".
std::vector<std::string>& Events();
// The events that start with one of the prefixes, with runs of progress reports folded into one.
std::vector<std::string> EventsOf(std::initializer_list<const char*> prefixes);
// The string id whose text this is, or 0.
UINT IdOfText(const CString& text);

class CScriptGenerator : public CTrackGenerator {
public:
    unsigned long blocks = 1000;
    unsigned long bytes = 1000 * 2048;
    int sizeResult = 0;
    int prepareResult = 0;
    // Results of the passes in order; passes beyond the list succeed.
    std::vector<int> passResults;
    // Runs in each pass after the data was written; its result, when not 0, is the pass's.
    std::function<int(int pass, CBurnProgress* progress)> onGenerate;
    // Each pass writes this many blocks through the transfer as an ISO track (0: none).
    unsigned long trackBlocks = 300;
    int passes = 0;
    unsigned long preparedCapacity = 0;

    int Prepare(CBurnProgress*, CCompilationInterface*, CTransfer*,
                unsigned long capacity) override;
    int Generate(CBurnProgress* progress, CTransfer* transfer, int, int) override;
    int Cleanup(CBurnProgress*) override;
    int ReportError(const char*, int, int) override { return 0; }
    int GetSizeInBytes(CTransfer*, CCompilationInterface*, unsigned long* out) override {
        *out = bytes;
        return sizeResult;
    }
    int GetSizeInBlocks(CTransfer*, CCompilationInterface*, unsigned long* out) override {
        *out = blocks;
        return sizeResult;
    }
    int GetFirstTrackMode(CCompilationInterface*, int*) override { return 0; }
};

class CRecordingStatus : public CPlainBurnStatus {
public:
    explicit CRecordingStatus(CCompilationDoc* document);
    ~CRecordingStatus() override;

    // The status object of the run in progress, or null.
    static CRecordingStatus* Current();
    // Cancels (as the Cancel button) at the progress report with this index of the phase
    // begun by that start phase; -1: never.
    static int cancelInPhase;
    static int cancelAtReport;
    // The error list as the status dialog saw it at Finish: "TYPE code" per record.
    static std::vector<std::string> finishedList;
    // Each record's description lines at Finish, joined by " | ".
    static std::vector<std::string> finishedTexts;
    static int finishedFailed;
    // Runs after each phase message.
    static std::function<void(int code)> onPhase;
    // Runs at each progress report.
    static std::function<void()> onProgress;

    void SetActive(int active) override;
    void SetSizes(int blocks, int bytes) override;
    int Finish(int failed) override;
    int Progress(int done, int total) override;
    int StartItem(CItemKind* item) override;
    CBurnProgress* BeginPhase(int code) override;
    void EndPhase(CBurnProgress* phase) override;
    void PostPhaseMessage(int code) override;

private:
    int m_nPassPhase = 0;
    int m_nReports = 0;
};

class CTestDoc : public CCompilationDoc {
public:
    std::string generatorName = "TESTGEN.DLL";
    int needsEmpty = 0;
    int needsDao = 0;
    int updateResult = 1;
    CCDStamp* stamp = nullptr;
    std::vector<int> finished; // the written flags OnBurnFinished was told

    const char* GetGeneratorName() override;
    void OnBurnFinished(int written) override;
    int UpdateMultiSessionInfo() override;
    int GetSizeInBytes(int* bytes) override {
        *bytes = 0;
        return -1;
    }
    int GetSizeInBlocks(int* blocks) override {
        *blocks = 0;
        return -1;
    }
    int IsEmpty() override { return 0; }
    CCDStamp* GetPreviousDiscStamp() override { return stamp; }
    void CopySettingsFrom(CCompilationDoc*) override {}
    void AddPropertyPages(CNewDlog*, int) override {}
    int NeedsEmptyDisc() override { return needsEmpty; }
    int NeedsDiscAtOnce() override { return needsDao; }
    CBurnStatus* CreateStatusDialog() override { return new CRecordingStatus(this); }
};

// Answers to the prompts of a run. Message boxes answer by their text's id (IDOK when not
// given); wait dialogs run the scripted action for their text (or the next of a list) and then
// answer; the save dialog answers with a path or cancels.
class CPromptScript {
public:
    CPromptScript();
    ~CPromptScript();
    CPromptScript(const CPromptScript&) = delete;
    CPromptScript& operator=(const CPromptScript&) = delete;

    std::map<UINT, int> boxAnswers;
    // The wait dialog: called with the message id; answers IDOK (1) or IDCANCEL. Without one,
    // every wait answers IDOK at once.
    std::function<int(UINT id, CDialog* dialog)> onWait;
    // The save dialog's path; empty cancels.
    std::string imagePath;
    CString lastFileTitle;
    UINT lastFileFlags = 0;
};

} // namespace burntest
