#include "Kelo/compilations/audio/play/EditIndexPropertyPage.h"

#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/play/AudioPlayResource.h"
#include "Kelo/compilations/audio/play/DlgEditIndexPosition.h"
#include "platform/media/Mci.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CEditIndexPropertyPage, CHelpPropertyPage)

BEGIN_MESSAGE_MAP(CEditIndexPropertyPage, CHelpPropertyPage)
ON_LBN_SELCHANGE(IDC_INDEX_LIST, OnSelChange)
ON_LBN_DBLCLK(IDC_INDEX_LIST, OnEdit)
ON_BN_CLICKED(IDC_INDEX_EDIT, OnEdit)
ON_BN_CLICKED(IDC_INDEX_NEW, OnNew)
ON_BN_CLICKED(IDC_INDEX_DELETE, OnDelete)
ON_BN_CLICKED(IDC_INDEX_PLAY, OnPlay)
ON_BN_CLICKED(IDC_INDEX_STOP, OnStopPlaying)
ON_BN_CLICKED(IDC_INDEX_ZOOM_IN, OnZoomIn)
ON_BN_CLICKED(IDC_INDEX_ZOOM_OUT, OnZoomOut)
ON_BN_CLICKED(IDC_INDEX_FULL_VIEW, OnFullView)
ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

namespace {

constexpr unsigned kBlock = 2352;
constexpr int kThumbRange = 10000;

MCIERROR Send(const CString& command, CWnd* notify) {
    char answer[256] = {};
    return mciSendString(command, answer, 255, notify ? notify->GetSafeHwnd() : nullptr);
}

} // namespace

CEditIndexPropertyPage::CEditIndexPropertyPage(CAudioListEntry* entry)
    : CHelpPropertyPage(IDD_EDIT_INDEX_PAGE), m_pEntry(entry) {
    m_pEntry->Open();
    const std::size_t count =
        std::min<std::size_t>(m_pEntry->m_indexPositions.size(), kMaxEditedMarks);
    for (std::size_t k = 0; k < count; ++k)
        m_marks.Add(m_pEntry->m_indexPositions[k]);
    m_marks.Sort(0, m_marks.GetSize() - 1);
    m_pDisplay = new COscillStaticDisplay(m_pEntry, &m_marks);
}

CEditIndexPropertyPage::~CEditIndexPropertyPage() {
    Send("close test wait", nullptr);
    delete m_pDisplay;
    m_pEntry->Close();
}

CString CEditIndexPropertyPage::PositionText(unsigned position) {
    CString text;
    text.Format("%02d:%02d.%02d", static_cast<int>(position / 10584000),
                static_cast<int>(position / 176400 % 60), static_cast<int>(position / kBlock % 75));
    return text;
}

const DWORD* CEditIndexPropertyPage::GetHelpIDs() {
    static const DWORD ids[] = {IDC_INDEX_OSCILL_GROUP,
                                IDC_INDEX_OSCILL_GROUP + 256,
                                IDC_INDEX_DISPLAY,
                                IDC_INDEX_DISPLAY + 256,
                                IDC_INDEX_SCROLL,
                                IDC_INDEX_SCROLL + 256,
                                IDC_INDEX_POSITIONS_GROUP,
                                IDC_INDEX_POSITIONS_GROUP + 256,
                                IDC_INDEX_LIST,
                                IDC_INDEX_LIST + 256,
                                IDC_INDEX_NEW,
                                IDC_INDEX_NEW + 256,
                                IDC_INDEX_EDIT,
                                IDC_INDEX_EDIT + 256,
                                IDC_INDEX_DELETE,
                                IDC_INDEX_DELETE + 256,
                                IDC_INDEX_PLAY,
                                IDC_INDEX_PLAY + 256,
                                IDC_INDEX_STOP,
                                IDC_INDEX_STOP + 256,
                                IDC_INDEX_ZOOM_IN,
                                IDC_INDEX_ZOOM_IN + 256,
                                IDC_INDEX_ZOOM_OUT,
                                IDC_INDEX_ZOOM_OUT + 256,
                                IDC_INDEX_FULL_VIEW,
                                IDC_INDEX_FULL_VIEW + 256,
                                0,
                                0};
    return ids;
}

void CEditIndexPropertyPage::DoDataExchange(CDataExchange* pDX) {
    CHelpPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INDEX_SCROLL, m_scroll);
    DDX_Control(pDX, IDC_INDEX_LIST, m_list);
    DDX_Scroll(pDX, IDC_INDEX_SCROLL, m_nScroll);
}

BOOL CEditIndexPropertyPage::OnInitDialog() {
    CHelpPropertyPage::OnInitDialog();
    m_pDisplay->SubclassDlgItem(IDC_INDEX_DISPLAY, this);
    ShowPlaying(FALSE);
    m_pDisplay->SetupLayout();
    m_scroll.SetScrollRange(0, kThumbRange);
    UpdateScrollState();
    for (int i = 0; i < m_marks.GetSize(); ++i)
        m_list.AddString(PositionText(m_marks.GetAt(i)));
    if (m_marks.GetSize() > 0)
        m_list.SetCurSel(0);
    EnableEditing();
    return TRUE;
}

unsigned CEditIndexPropertyPage::TrackBytes() const {
    return m_pEntry->GetLengthBlocks() * kBlock;
}

void CEditIndexPropertyPage::EnableEditing() {
    const BOOL any = m_marks.GetSize() > 0;
    GetDlgItem(IDC_INDEX_EDIT)->EnableWindow(any);
    GetDlgItem(IDC_INDEX_DELETE)->EnableWindow(any);
}

void CEditIndexPropertyPage::ShowPlaying(BOOL playing) {
    GetDlgItem(IDC_INDEX_PLAY)->EnableWindow(!playing);
    GetDlgItem(IDC_INDEX_STOP)->EnableWindow(playing);
}

// ---- view and scroll bar ----

void CEditIndexPropertyPage::SetViewStart(unsigned bytes) {
    m_dwViewStart = bytes;
    UpdateScrollState();
    m_pDisplay->SetViewStart(m_dwViewStart);
}

void CEditIndexPropertyPage::UpdateScrollState() {
    const unsigned visible = m_pDisplay->GetVisibleBytes();
    const unsigned track = TrackBytes();
    if (track < visible) {
        m_dwViewStart = 0;
        m_dwViewLimit = 0;
    } else {
        m_dwViewLimit = track - visible;
    }
    if (static_cast<std::uint64_t>(m_dwViewStart) + visible > track) {
        m_dwViewStart = track > visible ? track - visible : 0;
        m_pDisplay->SetViewStart(m_dwViewStart);
    }
    if (!m_scroll.m_hWnd)
        return;
    if (m_dwViewLimit > 0) {
        m_scroll.SetScrollPos(
            static_cast<int>(static_cast<double>(m_dwViewStart) / m_dwViewLimit * kThumbRange));
        m_scroll.EnableWindow(TRUE);
    } else {
        m_scroll.EnableWindow(FALSE);
    }
}

void CEditIndexPropertyPage::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    const unsigned visible = m_pDisplay->GetVisibleBytes();
    const unsigned before = m_dwViewStart;
    unsigned start = m_dwViewStart;
    const auto thumbStart = [&] {
        const int thumb = std::min<int>(static_cast<int>(nPos), kThumbRange);
        return static_cast<unsigned>(thumb * 0.0001 * m_dwViewLimit);
    };
    switch (nSBCode) {
    case SB_LINELEFT:
        start = start > visible / 10 ? start - visible / 10 : 0;
        break;
    case SB_LINERIGHT:
        start = static_cast<unsigned>(
            std::min<std::uint64_t>(std::uint64_t(start) + visible / 10, m_dwViewLimit));
        break;
    case SB_PAGELEFT:
        start = start > visible ? start - visible : 0;
        break;
    case SB_PAGERIGHT:
        start = static_cast<unsigned>(
            std::min<std::uint64_t>(std::uint64_t(start) + visible, m_dwViewLimit));
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        start = thumbStart();
        break;
    case SB_LEFT:
        start = 0;
        break;
    case SB_RIGHT:
        start = m_dwViewLimit;
        break;
    default:
        break;
    }
    m_dwViewStart = std::min(start, m_dwViewLimit);
    if (m_dwViewLimit > 0)
        m_scroll.SetScrollPos(
            static_cast<int>(static_cast<double>(m_dwViewStart) / m_dwViewLimit * kThumbRange));
    if (m_dwViewStart != before)
        m_pDisplay->SetViewStart(m_dwViewStart);
    CHelpPropertyPage::OnHScroll(nSBCode, nPos, pScrollBar);
}

// ---- the marks ----

void CEditIndexPropertyPage::OnSelChange() {
    const int selected = m_list.GetCurSel();
    if (selected < 0 || selected >= m_marks.GetSize())
        return;
    const unsigned start = std::min(m_marks.GetAt(selected), m_dwViewLimit);
    if (start != m_dwViewStart)
        SetViewStart(start);
}

void CEditIndexPropertyPage::OnNew() {
    unsigned blocks = m_dwViewStart / kBlock;
    CDlgEditIndexPosition dlg(&blocks, static_cast<int>(m_pEntry->GetLengthBlocks()), &m_marks,
                              this);
    if (dlg.DoModal() != IDOK)
        return;
    const unsigned position = blocks * kBlock;
    if (!m_marks.Add(position))
        return;
    m_marks.Sort(0, m_marks.GetSize() - 1);
    m_list.SetCurSel(m_list.AddString(PositionText(position)));
    EnableEditing();
    OnSelChange();
    m_pDisplay->Invalidate(FALSE);
}

void CEditIndexPropertyPage::OnEdit() {
    const int selected = m_list.GetCurSel();
    if (selected < 0 || selected >= m_marks.GetSize())
        return;
    unsigned blocks = m_marks.GetAt(selected) / kBlock;
    CDlgEditIndexPosition dlg(&blocks, static_cast<int>(m_pEntry->GetLengthBlocks()), nullptr,
                              this);
    if (dlg.DoModal() != IDOK)
        return;
    const unsigned position = blocks * kBlock;
    *m_marks.ElementAt(selected) = position;
    m_marks.Sort(0, m_marks.GetSize() - 1);
    m_list.DeleteString(static_cast<UINT>(selected));
    m_list.SetCurSel(m_list.AddString(PositionText(position)));
    OnSelChange();
    m_pDisplay->Invalidate(FALSE);
}

void CEditIndexPropertyPage::OnDelete() {
    const int selected = m_list.GetCurSel();
    if (selected < 0 || selected >= m_marks.GetSize())
        return;
    m_list.DeleteString(static_cast<UINT>(selected));
    m_marks.RemoveAt(selected);
    const int left = m_marks.GetSize();
    if (left > 0)
        m_list.SetCurSel(selected < left ? selected : left - 1);
    EnableEditing();
    m_pDisplay->Invalidate(FALSE);
    OnSelChange();
}

void CEditIndexPropertyPage::StoreMarks() {
    m_pEntry->m_indexPositions.clear();
    m_marks.Sort(0, m_marks.GetSize() - 1);
    const int count = std::min(m_marks.GetSize(), kMaxEditedMarks);
    for (int i = 0; i < count; ++i)
        m_pEntry->m_indexPositions.push_back(m_marks.GetAt(i));
}

void CEditIndexPropertyPage::OnOK() {
    StoreMarks();
    CHelpPropertyPage::OnOK();
}

BOOL CEditIndexPropertyPage::OnApply() {
    StoreMarks();
    OnOK();
    return TRUE;
}

// ---- zoom ----

void CEditIndexPropertyPage::OnZoomIn() {
    m_pDisplay->ZoomIn();
}

void CEditIndexPropertyPage::OnZoomOut() {
    m_pDisplay->ZoomOut();
}

void CEditIndexPropertyPage::OnFullView() {
    m_pDisplay->FullView();
}

// ---- playing ----

void CEditIndexPropertyPage::OnPlay() {
    const int selected = m_list.GetCurSel();
    const unsigned from =
        selected >= 0 && selected < m_marks.GetSize() ? m_marks.GetAt(selected) : 0;
    unsigned to = 0;
    if (selected >= 0 && selected + 1 < m_marks.GetSize())
        to = m_marks.GetAt(selected + 1);
    else
        to = (m_pEntry->GetLengthBlocks() > 0 ? m_pEntry->GetLengthBlocks() - 1 : 0) * kBlock;
    const auto ms = [](unsigned bytes) {
        return static_cast<int>(static_cast<double>(bytes) / kBlock * 1000 / 75);
    };
    ShowPlaying(TRUE);
    Send("close test wait", this);
    const CString path = m_pEntry->GetPath(nullptr);
    CString play;
    play.Format("play test from %d to %d notify", ms(from), ms(to));
    MCIERROR error = Send("open \"" + path + "\" alias test wait", this);
    if (error == 0)
        error = Send("set test time format milliseconds wait", this);
    if (error == 0)
        error = Send(play, this);
    if (error == 0)
        return;
    Send("close test wait", this);
    ShowPlaying(FALSE);
    char text[256] = {};
    if (mciGetErrorString(error, text, sizeof text))
        AfxMessageBox(CString(text) + "\n\n" + path, MB_OK | MB_ICONEXCLAMATION);
}

void CEditIndexPropertyPage::OnStopPlaying() {
    // The notice of the ended play puts the buttons back.
    Send("close test wait", this);
}

LRESULT CEditIndexPropertyPage::OnMciNotify(WPARAM, LPARAM) {
    Send("close test wait", this);
    ShowPlaying(FALSE);
    return 0;
}
