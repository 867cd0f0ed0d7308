#include "Kelo/compilations/image/pages/ImageInfoPage.h"

#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilations/image/ImageDoc.h"
#include "Kelo/compilations/image/ImageTrackItem.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "base/PFile.h"
#include "formats/Bytes.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CWinApp.h"

IMPLEMENT_DYNCREATE(CImageInfoPage, CNewPropertyPage)

namespace {

constexpr long long kMegabyte = 1048576;
constexpr int kInfoRawBlock = 2352;

// clang-format off
const DWORD kImageInfoHelpIds[] = {
    IDD_IMAGE_INFO,     kHelpIdDialogBase + IDD_IMAGE_INFO,
    IDC_IMAGE_FILE,     IDC_IMAGE_FILE + 256,
    IDC_IMAGE_SIZE,     IDC_IMAGE_SIZE + 256,
    IDC_IMAGE_TRACKS,   IDC_IMAGE_TRACKS + 256,
    0,                  0,
};
// clang-format on

// A number with the locale's grouping.
CString Grouped(const CLocaleFormat& locale, long long value) {
    CString text;
    text.Format("%lld", value);
    locale.FormatNumber(text, FALSE);
    return text;
}

// Megabytes, rounded to the nearest.
CString Megabytes(const CLocaleFormat& locale, long long bytes) {
    return Grouped(locale, (bytes + kMegabyte / 2) / kMegabyte);
}

// The playing time of bytes of raw blocks after the pregap of track 1, as minutes, seconds and
// frames.
CString Duration(const CLocaleFormat& locale, long long bytes) {
    const Msf msf = BlocksToMsf(static_cast<std::uint32_t>(bytes / kInfoRawBlock + kMsfOffset));
    CString text;
    locale.FormatMSF(static_cast<int>(msf.minute), static_cast<int>(msf.second),
                     static_cast<int>(msf.frame), text);
    return text;
}

HICON TrackIcon(UINT id) {
    if (CWinApp* app = AfxGetApp())
        return app->LoadIcon(id);
    return ::LoadIcon(nullptr, MAKEINTRESOURCE(id));
}

} // namespace

CImageInfoPage::CImageInfoPage() : CNewPropertyPage(IDD_IMAGE_INFO) {}

CImageInfoPage::CImageInfoPage(CImageDoc* document)
    : CNewPropertyPage(IDD_IMAGE_INFO), m_pDocument(document) {}

const DWORD* CImageInfoPage::GetHelpIDs() {
    return kImageInfoHelpIds;
}

void CImageInfoPage::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_IMAGE_FILE, m_strFile);
    DDX_Text(pDX, IDC_IMAGE_SIZE, m_strSize);
}

BOOL CImageInfoPage::OnInitDialog() {
    m_tracks.SubclassDlgItem(IDC_IMAGE_TRACKS, this);
    m_tracks.SetDialog(this);
    m_tracks.SetTabsFromControls(IDC_IMAGE_TRACK_NO, IDC_IMAGE_TRACK_SIZE, IDC_IMAGE_TRACKS);
    if (m_pDocument) {
        CLocaleFormat locale;
        CImageCompilation& compilation = m_pDocument->GetCompilation();
        int bytes = 0;
        if (m_pDocument->GetSizeInBytes(&bytes) == 0)
            m_strSize.Format(IDS_IMAGE_SIZE_DURATION, static_cast<LPCSTR>(Megabytes(locale, bytes)),
                             static_cast<LPCSTR>(Duration(locale, bytes)));
        const char* name = compilation.GetTypeName();
        m_strFile = name ? name : "";
        FillTracks();
    }
    return CNewPropertyPage::OnInitDialog();
}

void CImageInfoPage::FillTracks() {
    CLocaleFormat locale;
    CImageCompilation& compilation = m_pDocument->GetCompilation();
    for (int i = 0; i < compilation.GetTrackCount(); ++i) {
        CImageTrackItem* track = compilation.GetItem(i);
        if (!track)
            break;
        const bool audio = track->GetDetectedType() == CImageTrackItem::kTypeAudio;
        int size = 0;
        CString sizeText;
        if (track->GetSizeInBytes(&size) != 0) {
            sizeText = "???";
        } else if (!audio) {
            sizeText = Megabytes(locale, size) + " " + LoadText(IDS_MB_TEXT) + " (" +
                       Grouped(locale, (static_cast<long long>(size) + 1023) / 1024) + " " +
                       LoadText(IDS_KB) + ")";
        } else {
            sizeText = Megabytes(locale, size) + " " + LoadText(IDS_MB_TEXT) + " (" +
                       Duration(locale, size) + ")";
        }
        const char* kindName = track->GetName();
        CString kind = kindName ? kindName : "";
        if (track->IsElTorito())
            kind += " " + LoadText(IDS_BOOTABLE);
        CString line;
        line.Format("%d\t%s\t%s", i + 1, static_cast<LPCSTR>(kind), static_cast<LPCSTR>(sizeText));
        m_tracks.AddItem(line, TrackIcon(audio ? IDI_AUDIO_TRACK : IDI_DATA_TRACK));
    }
}
