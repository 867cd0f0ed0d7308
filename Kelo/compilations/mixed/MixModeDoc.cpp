#include "Kelo/compilations/mixed/MixModeDoc.h"

#include "Kelo/compilation/ui/MultiTrackBurnStatusDlg.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/iso/IsoDoc.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CFile.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CFrameWnd.h"
#include "platform/afx/wnd/CView.h"

#include <cstring>
#include <new>
#include <utility>

IMPLEMENT_DYNCREATE(CMixModeDoc, CDocument)

CCompilationInterface* CMixModeCompilationInterface::GetIsoPart() {
    return m_doc.GetIsoDoc() ? m_doc.GetIsoDoc()->GetInterface() : nullptr;
}

CCompilationInterface* CMixModeCompilationInterface::GetAudioPart() {
    return m_doc.GetAudioDoc() ? m_doc.GetAudioDoc()->GetCompilationInterface() : nullptr;
}

CMixModeDoc::CMixModeDoc()
    : m_pIso(new (std::nothrow) CIsoDoc), m_pAudio(new (std::nothrow) CAudioDoc) {
    if (m_pIso) {
        m_pIso->SetParentDocument(this);
        // One session: the data track is followed by the audio tracks.
        m_pIso->m_nMultiSessionType = kMultiSessionNone;
        m_pIso->m_bMultiSession = 0;
    }
    if (m_pAudio)
        m_pAudio->SetParentDocument(this);
    // The parts belong to this document: a window closing their last view does not delete them.
    if (m_pIso)
        m_pIso->m_bAutoDelete = FALSE;
    if (m_pAudio)
        m_pAudio->m_bAutoDelete = FALSE;
    m_burnSettings.m_bFinalize = 1;
}

void CMixModeDoc::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    CDocument::UpdateAllViews(sender, hint, hintObject);
    if (m_pIso)
        m_pIso->CDocument::UpdateAllViews(sender, hint, hintObject);
    if (m_pAudio)
        m_pAudio->CDocument::UpdateAllViews(sender, hint, hintObject);
}

void CMixModeDoc::OnCloseDocument() {
    for (CDocument* part : {static_cast<CDocument*>(m_pIso), static_cast<CDocument*>(m_pAudio)}) {
        while (part && part->GetFirstViewPosition()) {
            POSITION pos = part->GetFirstViewPosition();
            CView* view = part->GetNextView(pos);
            CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
            if (frame)
                frame->DestroyWindow();
            if (part->GetFirstViewPosition()) {
                POSITION again = part->GetFirstViewPosition();
                if (part->GetNextView(again) == view)
                    part->RemoveView(view); // a view that outlived its frame
            }
        }
    }
    CCompilationDoc::OnCloseDocument();
}

CMixModeDoc::~CMixModeDoc() {
    delete m_pIso;
    delete m_pAudio;
}

const char* CMixModeDoc::GetGeneratorName() {
    if (!m_pIso || !m_pAudio)
        return nullptr;
    m_pIso->SetStatusDialog(m_pStatusDlg);
    m_pAudio->SetStatusDialog(m_pStatusDlg);
    const char* iso = m_pIso->GetGeneratorName();
    const char* audio = iso ? m_pAudio->GetGeneratorName() : nullptr;
    return iso && audio ? "MIXSOURCE.DLL" : nullptr;
}

void CMixModeDoc::OnBurnFinished(int written) {
    if (m_pIso)
        m_pIso->OnBurnFinished(written);
    if (m_pAudio)
        m_pAudio->OnBurnFinished(written);
}

int CMixModeDoc::GetSizeInBytes(int* bytes) {
    *bytes = 0;
    int part = 0;
    if (m_pIso && m_pIso->GetSizeInBytes(&part) == 0)
        *bytes += part;
    part = 0;
    const int result = m_pAudio ? m_pAudio->GetSizeInBytes(&part) : -1;
    if (result == 0)
        *bytes += part;
    return result;
}

int CMixModeDoc::GetSizeInBlocks(int* blocks) {
    *blocks = 0;
    int part = 0;
    if (m_pIso && m_pIso->GetSizeInBlocks(&part) == 0)
        *blocks += part;
    part = 0;
    const int result = m_pAudio ? m_pAudio->GetSizeInBlocks(&part) : -1;
    if (result == 0)
        *blocks += part;
    return result;
}

int CMixModeDoc::IsEmpty() {
    if (!m_pIso || !m_pAudio)
        return 1;
    return m_pIso->IsEmpty() && m_pAudio->IsEmpty() ? 1 : 0;
}

namespace {

// "Refresh Complete !..." with the removed and the added count.
constexpr UINT kIdsRefreshComplete = 4002;

CMixModeDoc::PropertyPageAdder& PageAdder() {
    static CMixModeDoc::PropertyPageAdder adder;
    return adder;
}

} // namespace

void CMixModeDoc::SetPropertyPageAdder(PropertyPageAdder adder) {
    PageAdder() = std::move(adder);
}

void CMixModeDoc::AddPropertyPages(CNewDlog* sheet, int isNew) {
    if (PageAdder())
        PageAdder()(*this, sheet, isNew);
}

void CMixModeDoc::GetInfoValues(std::uint64_t* bytes, long* isoFiles, long* isoFolders,
                                long* audioTracks) {
    *bytes = 0;
    *isoFiles = 0;
    *isoFolders = 0;
    *audioTracks = -1;
    if (m_pIso) {
        std::uint64_t fileBytes = 0;
        std::uint64_t blockBytes = 0;
        int files = 0;
        int folders = 0;
        m_pIso->GetEntryStatistics(m_pIso->GetRoot(), &fileBytes, &blockBytes, &files, &folders);
        *bytes += m_pIso->GetTotalBytes();
        *isoFiles = files;
        *isoFolders = folders;
    }
    if (m_pAudio) {
        int audio = 0;
        if (m_pAudio->GetSizeInBytes(&audio) == 0 && audio > 0)
            *bytes += static_cast<std::uint64_t>(audio);
        *audioTracks = m_pAudio->GetTracks().GetSize();
    }
}

BOOL CMixModeDoc::OnOpenDocument(LPCTSTR pathName) {
    if (!CCompilationDoc::OnOpenDocument(pathName))
        return FALSE;
    if (!m_pIso || !m_pAudio)
        return TRUE;
    int isoAdded = 0;
    int isoRemoved = 0;
    m_pIso->RefreshFolder(nullptr, &isoAdded, &isoRemoved, TRUE);
    int audioAdded = 0;
    int audioRemoved = 0;
    m_pAudio->CheckFiles(CAudioDoc::AskAboutMissingFile, &audioAdded, &audioRemoved);
    const long added = static_cast<long>(isoAdded) + audioAdded;
    const long removed = static_cast<long>(isoRemoved) + audioRemoved;
    if (added == 0 && removed == 0)
        return TRUE;
    SetModifiedFlag(TRUE);
    CString message;
    message.Format(LoadStringOr(kIdsRefreshComplete,
                                "Refresh Complete !\n\n%ld Files have been removed\nand %ld "
                                "Files have been added."),
                   removed, added);
    AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

CBurnStatus* CMixModeDoc::CreateStatusDialog() {
    return new (std::nothrow) CMultiTrackBurnStatusDlg(AfxGetMainWnd(), this);
}

BOOL CMixModeDoc::CanWriteCD() {
    if (!m_pIso || !m_pAudio || m_pIso->IsEmpty() || m_pAudio->IsEmpty())
        return FALSE;
    return m_pIso->CanWriteCD();
}

void CMixModeDoc::CopyBurnSettingsToParts() {
    if (m_pIso)
        m_pIso->GetBurnSettings() = m_burnSettings;
    if (m_pAudio)
        m_pAudio->GetBurnSettings() = m_burnSettings;
}

void CMixModeDoc::CopySettingsFrom(CCompilationDoc* source) {
    auto* other = dynamic_cast<CMixModeDoc*>(source);
    if (!other)
        return;
    if (m_pIso && other->m_pIso)
        m_pIso->CopySettingsFrom(other->m_pIso);
    if (m_pAudio && other->m_pAudio)
        m_pAudio->CopySettingsFrom(other->m_pAudio);
    m_burnSettings = other->m_burnSettings;
}

void CMixModeDoc::Serialize(CArchive& ar) {
    if (!m_pIso || !m_pAudio)
        AfxThrowArchiveException(CArchiveException::generic);
    if (ar.IsStoring()) {
        CopyBurnSettingsToParts();
        ar.Write(kMixModeFileTag, sizeof kMixModeFileTag);
        m_pAudio->Serialize(ar);
        ar.Flush();
        m_pIso->Serialize(ar);
        return;
    }
    char tag[sizeof kMixModeFileTag] = {};
    const UINT read = ar.Read(tag, sizeof tag);
    if (read == sizeof tag && std::memcmp(tag, kMixModeFileTag, sizeof tag) == 0) {
        m_pAudio->Serialize(ar);
        ar.Flush();
        m_pIso->Serialize(ar);
    } else {
        // The older layout: the ISO part from the first byte, then the audio part.
        ar.Flush();
        ar.GetFile()->SeekToBegin();
        m_pIso->Serialize(ar);
        ar.Flush();
        m_pAudio->Serialize(ar);
    }
    m_burnSettings = m_pIso->GetBurnSettings();
}
