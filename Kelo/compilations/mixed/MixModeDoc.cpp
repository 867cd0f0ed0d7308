#include "Kelo/compilations/mixed/MixModeDoc.h"

#include "Kelo/compilation/ui/MultiTrackBurnStatusDlg.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/ui/PrintFont.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CFile.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CFrameWnd.h"
#include "platform/afx/wnd/CView.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

IMPLEMENT_DYNCREATE(CMixModeDoc, CDocument)

namespace {

// A mixed-mode disc is one session, the data track followed by the audio tracks, written onto an
// empty disc and closed: the ISO part never starts or continues a multisession disc.
void KeepOneSession(CIsoDoc& iso) {
    CIsoSettings settings = iso.GetSettings();
    settings.m_nMultiSessionType = kMultiSessionNone;
    settings.m_bMultiSession = 0;
    iso.SetSettings(settings);
}

} // namespace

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
        KeepOneSession(*m_pIso);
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
    const CCompilationDoc* part = m_pUpdatingPart;
    if (m_pIso && (!part || part == m_pIso))
        m_pIso->CDocument::UpdateAllViews(sender, hint, hintObject);
    if (m_pAudio && (!part || part == m_pAudio))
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

bool CMixModeDoc::HasPart(const CDocument* doc) const {
    return doc && (doc == m_pIso || doc == m_pAudio);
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
    // The run's status dialog goes with the run: the parts must not reach it in the next one
    // (the path test of the next Write CD runs before that run has a dialog).
    if (m_pIso)
        m_pIso->SetStatusDialog(nullptr);
    if (m_pAudio)
        m_pAudio->SetStatusDialog(nullptr);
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
// The audio part's texts (title, producer, artist, copyright and a blank line) before its tracks.
constexpr int kAudioHeadLines = 5;

int TextHeight(CDC* pDC) {
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    return std::max<int>(1, tm.tmHeight);
}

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

void CMixModeDoc::RefreshParts(long* added, long* removed) {
    *added = 0;
    *removed = 0;
    if (!m_pIso || !m_pAudio)
        return;
    int isoAdded = 0;
    int isoRemoved = 0;
    m_pIso->RefreshFolder(nullptr, &isoAdded, &isoRemoved, TRUE);
    int audioAdded = 0;
    int audioRemoved = 0;
    m_pAudio->CheckFiles(CAudioDoc::AskAboutMissingFile, &audioAdded, &audioRemoved);
    *added = static_cast<long>(isoAdded) + audioAdded;
    *removed = static_cast<long>(isoRemoved) + audioRemoved;
    if (*added || *removed)
        SetModifiedFlag(TRUE);
}

void CMixModeDoc::ShowRefreshCounts(long removed, long added) {
    CString message;
    message.Format(LoadStringOr(kIdsRefreshComplete,
                                "Refresh Complete !\n\n%ld Files have been removed\nand %ld "
                                "Files have been added."),
                   removed, added);
    AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
}

BOOL CMixModeDoc::OnOpenDocument(LPCTSTR pathName) {
    if (!CCompilationDoc::OnOpenDocument(pathName))
        return FALSE;
    long added = 0;
    long removed = 0;
    RefreshParts(&added, &removed);
    if (added || removed)
        ShowRefreshCounts(removed, added);
    return TRUE;
}

void CMixModeDoc::RefreshCompilation() {
    long added = 0;
    long removed = 0;
    RefreshParts(&added, &removed);
    UpdateAllViews(nullptr);
    ShowRefreshCounts(removed, added);
}

CBurnStatus* CMixModeDoc::CreateStatusDialog() {
    return new (std::nothrow) CMultiTrackBurnStatusDlg(AfxGetMainWnd(), this);
}

// ---- printing

int CMixModeDoc::AudioPrintStart(int linesPerPage) {
    const int perPage = std::max(1, linesPerPage);
    const int iso = m_pIso ? m_pIso->CountEntries() : 0;
    // The audio part's texts stay on one page with its first track.
    if (perPage > kAudioHeadLines && iso % perPage + kAudioHeadLines + 1 > perPage)
        return (iso / perPage + 1) * perPage;
    return iso;
}

int CMixModeDoc::GetPrintLineCount(int linesPerPage) {
    const int tracks = m_pAudio ? m_pAudio->GetTracks().GetSize() : 0;
    return AudioPrintStart(linesPerPage) + kAudioHeadLines + tracks;
}

int CMixModeDoc::BeginPartsPrinting(CDC* pDC, CPrintInfo* pInfo, int linesWanted) {
    if (!m_pIso || !m_pAudio)
        return 0;
    const CRect page(0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
    const int perPage = linesWanted > 0 ? linesWanted : CIsoDoc::PrintLinesPerPage(pDC, page);
    const int lines = GetPrintLineCount(perPage);
    pInfo->SetMaxPage(static_cast<UINT>(std::max(1, (lines + perPage - 1) / perPage)));
    pInfo->m_nCurPage = 1;
    return perPage;
}

BOOL CMixModeDoc::PrintPartsPage(CDC* pDC, CPrintInfo* pInfo, int linesPerPage) {
    if (!m_pIso || !m_pAudio)
        return FALSE;
    int perPage = std::max(1, linesPerPage);
    const int page = std::max(1, static_cast<int>(pInfo->m_nCurPage));
    CRect& r = pInfo->m_rectDraw;
    r = CIsoDoc::PrintArea(pDC, r);
    const CPrintFont font(pDC);
    const int h = TextHeight(pDC);
    pDC->SetBkMode(TRANSPARENT);
    // The header: the product's name, the title at the right, a rule.
    pDC->TextOut(r.left, r.top, CIsoDoc::kPrintHeader,
                 static_cast<int>(std::strlen(CIsoDoc::kPrintHeader)));
    const CString title = GetTitle();
    pDC->TextOut(r.right - pDC->GetTextExtent(title).cx, r.top, title, title.GetLength());
    int y = r.top + h + h / 4;
    pDC->MoveTo(r.left, y);
    pDC->LineTo(r.right, y);
    y += h / 4;

    // The ISO part's lines of the page: the tree numbers its lines over the whole tree and
    // prints those of the current page.
    void* const userData = pInfo->m_lpUserData;
    pInfo->m_lpUserData = &perPage;
    int isoLines = 0;
    m_pIso->PrintTree(pDC, pInfo, nullptr, &y, &isoLines);
    pInfo->m_lpUserData = userData;

    // The audio part's lines of the page, counted from its texts.
    const int first = (page - 1) * perPage;
    const int start = AudioPrintStart(perPage);
    const int tracks = m_pAudio->GetTracks().GetSize();
    const int from = std::max(first, start) - start;
    const int to = std::min(first + perPage, start + kAudioHeadLines + tracks) - start;
    if (to > from) {
        if (from == 0)
            m_pAudio->PrintRows(pDC, r, y, 0, to - kAudioHeadLines);
        else
            m_pAudio->PrintRows(pDC, r, y, std::max(0, from - kAudioHeadLines), to - from);
    }

    // The footer: a rule and the page number at the right.
    const int footer = r.bottom - h;
    pDC->MoveTo(r.left, footer - h / 4);
    pDC->LineTo(r.right, footer - h / 4);
    CString number;
    number.Format("%d", page);
    pDC->TextOut(r.right - pDC->GetTextExtent(number).cx, footer, number, number.GetLength());
    return TRUE;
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
    // The ISO part's file brings its own multisession choices (an ISO compilation's file in the
    // older layout, or a part saved so). Kept, they put a multisession information file into the
    // data track, and after the write the part took the disc's stamp and went on as a continued
    // session whose files were on that disc: the next disc of this compilation would leave them
    // out of its data track.
    KeepOneSession(*m_pIso);
    m_burnSettings = m_pIso->GetBurnSettings();
}

void CMixModeDoc::AfterWriteSheet() {
    // The parts write with the settings the sheet took; the audio part checks its tracks
    // against them (disc-at-once allows other pauses than track-at-once).
    CopyBurnSettingsToParts();
}

BOOL CMixModeDoc::PrepareWrite() {
    if (!m_pAudio || !m_pAudio->CheckBeforeWrite())
        return FALSE;
    if (!m_pIso || !m_pIso->CheckPathLimits())
        return FALSE;
    if (GetBurnSettings().m_bWrite)
        SetModifiedFlag(TRUE);
    return TRUE;
}

CCompilationInterface* CMixModeDoc::GetWriteCompilation() {
    return GetInterface();
}
