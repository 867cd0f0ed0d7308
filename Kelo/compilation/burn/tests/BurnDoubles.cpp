#include "Kelo/compilation/burn/tests/BurnDoubles.h"

#include "Kelo/compilation/burn/BurnResource.h"
#include "Kelo/devices/DevicesResource.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/CDialog.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"

#include <cstring>
#include <vector>

namespace burntest {

namespace {

constexpr UINT kBurnTexts[] = {
    IDS_RECORDER_NOT_AVAILABLE,
    IDS_CANT_CONNECT_TRF,
    IDS_INSERT_CD,
    IDS_INSERT_CD_SIMULATION,
    IDS_EJECT_RELOAD,
    IDS_EJECT_REINSERT,
    IDS_INSERT_NEXT_CD,
    IDS_CONTINUE_BURN,
    IDS_FINALIZE_TO_FIT,
    IDS_CD_NOT_WRITABLE,
    IDS_NOT_ENOUGH_SPACE,
    IDS_AUTO_INSERT_ON,
    IDS_NO_SPACE_FOR_IMAGE,
    IDS_NO_DISC_AT_ONCE,
    IDS_CD_NOT_EMPTY,
    IDS_INSERT_EMPTY_CD,
    IDS_INSERT_EMPTY_CD_SIMULATION,
    IDS_INSERT_MULTISESSION_CD,
    IDS_INSERT_MULTISESSION_SIM,
    IDS_EJECT_REINSERT_MULTISESSION,
    IDS_MULTISESSION_INFO_FAILED,
    IDS_DISCONNECT_OFF,
    IDS_AUTO_INSERT_DISCONNECT,
};

CRecordingStatus* g_current = nullptr;

} // namespace

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

std::vector<std::string> EventsOf(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const std::string& e : Events()) {
        bool wanted = false;
        for (const char* p : prefixes)
            wanted = wanted || e.rfind(p, 0) == 0;
        if (!wanted)
            continue;
        if (e.rfind("progress", 0) == 0) {
            if (!out.empty() && out.back() == "progress")
                continue;
            out.push_back("progress");
            continue;
        }
        out.push_back(e);
    }
    return out;
}

UINT IdOfText(const CString& text) {
    for (UINT id : kBurnTexts) {
        CString known;
        if (known.LoadString(id) && known == text)
            return id;
    }
    return 0;
}

// ---- generator ----

int CScriptGenerator::Prepare(CBurnProgress*, CCompilationInterface*, CTransfer*,
                              unsigned long capacity) {
    Events().push_back("prepare");
    preparedCapacity = capacity;
    return prepareResult;
}

int CScriptGenerator::Generate(CBurnProgress* progress, CTransfer* transfer, int, int) {
    const int pass = passes++;
    Events().push_back("generate");
    int result = 0;
    if (trackBlocks > 0) {
        std::vector<unsigned char> data(trackBlocks * 2048, 0x5A);
        result = transfer->IsoStartTrack(0, trackBlocks * 2048, 0, 0);
        if (result == 0)
            result = transfer->IsoWrite(data.data(), trackBlocks * 2048, progress, 0, 0);
        result = transfer->IsoEndTrack(result, progress);
    }
    if (result == 0 && onGenerate)
        result = onGenerate(pass, progress);
    if (result == 0 && pass < static_cast<int>(passResults.size()))
        result = passResults[pass];
    return result;
}

int CScriptGenerator::Cleanup(CBurnProgress*) {
    Events().push_back("cleanup");
    return 0;
}

// ---- status ----

int CRecordingStatus::cancelInPhase = -1;
int CRecordingStatus::cancelAtReport = 0;
std::vector<std::string> CRecordingStatus::finishedList;
std::vector<std::string> CRecordingStatus::finishedTexts;
int CRecordingStatus::finishedFailed = -1;
std::function<void(int)> CRecordingStatus::onPhase;
std::function<void()> CRecordingStatus::onProgress;

CRecordingStatus::CRecordingStatus(CCompilationDoc* document) : CPlainBurnStatus(document) {
    g_current = this;
    Events().push_back("status-created");
}

CRecordingStatus::~CRecordingStatus() {
    Events().push_back("status-deleted");
    if (g_current == this)
        g_current = nullptr;
}

CRecordingStatus* CRecordingStatus::Current() {
    return g_current;
}

void CRecordingStatus::SetActive(int active) {
    Events().push_back("active " + std::to_string(active));
    CPlainBurnStatus::SetActive(active);
}

void CRecordingStatus::SetSizes(int blocks, int bytes) {
    Events().push_back("sizes " + std::to_string(blocks) + " " + std::to_string(bytes));
    CPlainBurnStatus::SetSizes(blocks, bytes);
}

int CRecordingStatus::Finish(int failed) {
    Events().push_back("finish " + std::to_string(failed));
    finishedFailed = failed;
    finishedList.clear();
    finishedTexts.clear();
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        finishedList.push_back(std::string(e->GetTypeName()) + " " + std::to_string(e->GetError()));
        std::string text;
        for (int line = 0; line < 8; ++line) {
            char buffer[512] = {};
            e->GetDescriptionLine(line, buffer, sizeof buffer - 1);
            if (buffer[0] != '\0')
                text += (text.empty() ? "" : " | ") + std::string(buffer);
        }
        finishedTexts.push_back(text);
    }
    return CPlainBurnStatus::Finish(failed);
}

int CRecordingStatus::Progress(int done, int total) {
    Events().push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    if (m_nPassPhase == cancelInPhase && m_nReports++ == cancelAtReport)
        Cancel();
    if (onProgress)
        onProgress();
    return CPlainBurnStatus::Progress(done, total);
}

int CRecordingStatus::StartItem(CItemKind* item) {
    Events().push_back(std::string("item ") + (item && item->GetName() ? item->GetName() : ""));
    return CPlainBurnStatus::StartItem(item);
}

CBurnProgress* CRecordingStatus::BeginPhase(int code) {
    Events().push_back("begin " + std::to_string(code));
    return CPlainBurnStatus::BeginPhase(code);
}

void CRecordingStatus::EndPhase(CBurnProgress* phase) {
    Events().push_back("end");
    CPlainBurnStatus::EndPhase(phase);
}

void CRecordingStatus::PostPhaseMessage(int code) {
    Events().push_back("phase " + std::to_string(code));
    if (code == 24 || code == 28 || code == 32 || code == 36) {
        m_nPassPhase = code;
        m_nReports = 0;
    }
    CPlainBurnStatus::PostPhaseMessage(code);
    if (onPhase)
        onPhase(code);
}

// ---- document ----

const char* CTestDoc::GetGeneratorName() {
    Events().push_back("name");
    return generatorName.empty() ? nullptr : generatorName.c_str();
}

void CTestDoc::OnBurnFinished(int written) {
    Events().push_back("burn-finished " + std::to_string(written));
    finished.push_back(written);
}

int CTestDoc::UpdateMultiSessionInfo() {
    Events().push_back("msi");
    return updateResult;
}

// ---- prompts ----

CPromptScript::CPromptScript() {
    AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
        const UINT id = IdOfText(box.text);
        Events().push_back("box " + (id ? std::to_string(id) : std::string(box.text)));
        auto it = boxAnswers.find(id);
        return it == boxAnswers.end() ? IDOK : it->second;
    });
    AfxSetDialogHook([this](CDialog* dialog) {
        CString text;
        dialog->GetDlgItemText(IDC_WAIT_TEXT, text);
        const UINT id = IdOfText(text);
        Events().push_back("prompt " + std::to_string(id));
        const int answer = onWait ? onWait(id, dialog) : IDOK;
        if (dialog->GetResult() == -1)
            dialog->EndDialog(answer);
    });
    AfxSetFileDialogHook([this](CFileDialog* dialog) {
        Events().push_back("file");
        lastFileTitle = dialog->m_ofn.lpstrTitle ? dialog->m_ofn.lpstrTitle : "";
        lastFileFlags = dialog->m_ofn.Flags;
        if (imagePath.empty())
            return IDCANCEL;
        dialog->m_paths.push_back(imagePath.c_str());
        return IDOK;
    });
}

CPromptScript::~CPromptScript() {
    AfxSetMessageBoxHook(nullptr);
    AfxSetDialogHook(nullptr);
    AfxSetFileDialogHook(nullptr);
}

} // namespace burntest
