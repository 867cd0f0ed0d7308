#include "Kelo/compilations/vcd/VcdDoc.h"

#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdIsoDoc.h"
#include "Kelo/foundation/LoadSubString.h"
#include "base/PFile.h"
#include "platform/afx/wnd/CWinApp.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace {
// The message of an MPEG file that is gone when the disc is to be written (VcdUi.rc).
constexpr UINT kIdsMpegFileMissing = 6025;
} // namespace

IMPLEMENT_DYNCREATE(CVCDDoc, CDocument)

CVCDDoc::CVCDDoc()
    : m_pIsoPart(new (std::nothrow) CVCDIsoDoc), m_pMpegPart(new (std::nothrow) CMPEGDoc) {
    if (m_pIsoPart)
        m_pIsoPart->SetParentDocument(this);
    if (m_pMpegPart)
        m_pMpegPart->SetStatusOwner(this);
    m_burnSettings.m_bFinalize = 1;
}

CVCDDoc::~CVCDDoc() {
    delete m_pIsoPart;
    delete m_pMpegPart;
}

bool CVCDDoc::HasPart(const CDocument* doc) const {
    return doc && (doc == m_pIsoPart || doc == m_pMpegPart);
}

const char* CVCDDoc::GetGeneratorName() {
    if (!m_pIsoPart)
        return nullptr;
    m_pIsoPart->SetStatusDialogOf(this);
    return m_pIsoPart->PrepareVideoCD(m_pMpegPart ? m_pMpegPart->GetCompilation() : nullptr)
               ? "VIDEOCDSOURCE.DLL"
               : nullptr;
}

void CVCDDoc::DropFiles(const std::vector<CString>& names, int position) {
    if (!m_pMpegPart)
        return;
    std::size_t count = names.size();
    if (count > 0 && names.back() == "\\\\?\\RBUTTONUP")
        --count;
    // The ISO row takes no tracks before it: a drop there goes to the front of the list.
    position = std::max(position, 1);
    for (std::size_t i = count; i-- > 0;)
        if (!m_pMpegPart->AddFile(position, names[i]))
            break;
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
}

void CVCDDoc::OnBurnFinished(int written) {
    if (m_pIsoPart) {
        m_pIsoPart->OnBurnFinished(written);
        // The run's status dialog goes with the run: the ISO part must not reach it afterwards.
        m_pIsoPart->SetStatusDialogOf(nullptr);
    }
}

int CVCDDoc::GetSizeInBytes(int* bytes) {
    if (!m_pIsoPart) {
        *bytes = 0;
        return -1;
    }
    return m_pIsoPart->GetSizeInBytes(bytes);
}

int CVCDDoc::GetSizeInBlocks(int* blocks) {
    if (!m_pIsoPart) {
        *blocks = 0;
        return -1;
    }
    return m_pIsoPart->GetSizeInBlocks(blocks);
}

void CVCDDoc::CopySettingsFrom(CCompilationDoc* source) {
    if (source)
        m_burnSettings = source->GetBurnSettings();
}

// ---------------------------------------------------------------------------------------------
// CVCDCompilationInterface

CCompilationInterface* CVCDCompilationInterface::GetPart(int kind) {
    if (kind == kCompilationIso)
        return m_doc.GetIsoPart() ? m_doc.GetIsoPart()->GetVcdInterface() : nullptr;
    if (kind == kCompilationMpeg)
        return m_doc.GetMPEGPart() ? m_doc.GetMPEGPart()->GetCompilation() : nullptr;
    return nullptr;
}

int CVCDCompilationInterface::GetPartSizeInBytes(int* out, int part) {
    *out = 0;
    if (part == kVcdPartIso && m_doc.GetIsoPart())
        return m_doc.GetIsoPart()->GetSizeInBytes(out);
    if (part == kVcdPartMpeg && m_doc.GetMPEGPart())
        return m_doc.GetMPEGPart()->GetSizeInBytes(out);
    return -1;
}

int CVCDCompilationInterface::GetPartSizeInBlocks(int* out, int part) {
    *out = 0;
    if (part == kVcdPartIso && m_doc.GetIsoPart())
        return m_doc.GetIsoPart()->GetSizeInBlocks(out);
    if (part == kVcdPartMpeg && m_doc.GetMPEGPart())
        return m_doc.GetMPEGPart()->GetSizeInBlocks(out);
    return -1;
}

CTrack* CVCDCompilationInterface::GetFirstTrack(int kind) {
    return kind == kCompilationMpeg && m_doc.GetMPEGPart() ? m_doc.GetMPEGPart()->GetFirstTrack()
                                                           : nullptr;
}

CTrack* CVCDCompilationInterface::GetNextTrack(int kind, CTrack* track) {
    return kind == kCompilationMpeg && m_doc.GetMPEGPart()
               ? m_doc.GetMPEGPart()->GetNextTrack(track)
               : nullptr;
}

int CVCDCompilationInterface::GetTrackCount(int kind) {
    return kind == kCompilationMpeg && m_doc.GetMPEGPart() ? m_doc.GetMPEGPart()->GetTrackCount()
                                                           : 0;
}

int CVCDCompilationInterface::BuildEntriesTable(int write) {
    if (!m_doc.GetIsoPart())
        return 0;
    return m_doc.GetIsoPart()->BuildEntriesTable(
        m_doc.GetMPEGPart() ? m_doc.GetMPEGPart()->GetCompilation() : nullptr, write);
}

void CVCDCompilationInterface::ClearFileBlocks() {
    if (m_doc.GetIsoPart())
        m_doc.GetIsoPart()->ClearFileBlocks();
}

BOOL CVCDDoc::PrepareWrite() {
    // An MPEG file that went or cannot be read since it was added would stop the write in its
    // middle with no name given: the user learns which file it is, and nothing is written.
    if (m_pMpegPart)
        for (CTrack* track = m_pMpegPart->GetFirstTrack(); track;
             track = m_pMpegPart->GetNextTrack(track)) {
            auto* item = dynamic_cast<CVCDMpegItem*>(track);
            if (!item)
                continue;
            std::unique_ptr<PFile> file(item->OpenFile());
            if (file)
                continue;
            std::string text = LoadStringOr(kIdsMpegFileMissing,
                                            "The MPEG file '%1' is missing or cannot be read.\n"
                                            "The Video-CD is not written.")
                                   .Str();
            if (const std::size_t at = text.find("%1"); at != std::string::npos)
                text.replace(at, 2, item->GetPath());
            AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    if (GetBurnSettings().m_bWrite)
        SetModifiedFlag(TRUE);
    return TRUE;
}

CCompilationInterface* CVCDDoc::GetWriteCompilation() {
    return GetInterface();
}

BOOL CVCDDoc::CanWriteCD() {
    return m_pMpegPart && m_pMpegPart->GetTrackCount() > 0;
}
