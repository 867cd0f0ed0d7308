#include "Kelo/shell/ImageBurnDocument.h"

#include "Kelo/shell/ShellResource.h"
#include "formats/Bytes.h"
#include "platform/afx/wnd/CWinApp.h"

FOREIGNIMAGESETTINGS ToForeignImageSettings(const CForeignImageParameters& p) {
    FOREIGNIMAGESETTINGS s{};
    s.type = p.mode;
    s.raw = p.raw;
    s.headerSize = p.header;
    s.trailerSize = p.trailer;
    s.scrambled = p.scrambled;
    s.swapped = p.swapped;
    // The field always takes the size; were it not to, the size would stay 0, which the
    // compilation refuses.
    if (!PutBE16(s.blockSize, 0, static_cast<std::uint32_t>(p.blockSize)))
        s.blockSize[0] = s.blockSize[1] = 0;
    return s;
}

int CImageBurnDocument::ReadImage(PFile* rawFile) {
    if (rawFile == nullptr)
        return 0;
    m_view = std::make_unique<CForeignImageFile>(rawFile, 0, 0);
    m_compilation.SetRawImageFile(rawFile);
    return m_compilation.ReadImage(m_view.get());
}

int CImageBurnDocument::GetTrackCount() {
    return m_compilation.GetTrackCount();
}

int CImageBurnDocument::GetTrackRecord(int index, BYTE record[12]) {
    return m_compilation.GetTrackRecord(record, index) != nullptr;
}

int CImageBurnDocument::SetForeignImageParameters(const CForeignImageParameters& parameters) {
    if (!m_view)
        return -1;
    m_view->SetHeaderSize(parameters.header);
    m_view->SetTrailerSize(parameters.trailer);
    const FOREIGNIMAGESETTINGS settings = ToForeignImageSettings(parameters);
    return m_compilation.ApplyForeignSettings(&settings);
}

void CImageBurnDocument::MarkForeignImage() {
    m_compilation.DetectTrackTypes();
    m_bForeign = TRUE;
}

int CImageBurnDocument::GetWriteModeSupport() {
    return m_compilation.GetWriteModeSupport();
}

void CImageBurnDocument::WriteCD() {
    AfxMessageBox(IDS_IMAGE_WRITE_UNAVAILABLE, MB_OK | MB_ICONINFORMATION);
}
