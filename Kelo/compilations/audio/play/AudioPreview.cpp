#include "Kelo/compilations/audio/play/AudioPreview.h"

#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/play/AudioPlayResource.h"
#include "Kelo/compilations/audio/play/AudioViewPanel.h"
#include "Kelo/foundation/browse/DisplayFormat.h"

#include <cstdlib>

namespace {

constexpr MCIERROR kFileChanged = MCIERROR(-1);
// A decoder may tell the length of a compressed file a little off; a file is taken as changed
// only when its length differs by more than a second.
constexpr long kLengthSlackBlocks = 75;

} // namespace

CAudioPreview::CAudioPreview(CWnd* owner, std::function<CAudioViewPanel*()> findPanel)
    : m_pOwner(owner), m_findPanel(std::move(findPanel)) {}

CAudioPreview::~CAudioPreview() {
    if (IsPlaying())
        Stop();
}

CAudioPreview::Item CAudioPreview::ItemOf(CAudioListEntry& entry, int trackNumber) {
    Item item;
    // Three digits, as the track static shows them; a track number never reaches the thousands
    // that the locale would group.
    item.label.Format("%03d", trackNumber);
    item.path = entry.GetPath(nullptr);
    item.blocks = entry.m_dwLength;
    return item;
}

MCIERROR CAudioPreview::Send(const CString& command, CString* answer) {
    char buffer[256] = {};
    const MCIERROR result =
        mciSendString(command, buffer, 255, m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr);
    if (answer)
        *answer = buffer;
    return result;
}

void CAudioPreview::Play(const std::vector<Item>& selected) {
    BOOL skipped = FALSE;
    if (m_list.empty()) {
        m_list = selected;
    } else {
        Send("close test wait");
        m_list.erase(m_list.begin());
        skipped = TRUE;
    }
    if (!StartNext() && skipped)
        Stop();
}

MCIERROR CAudioPreview::StartItem(const Item& item) {
    CString answer;
    if (const MCIERROR e = Send("open \"" + item.path + "\" alias test wait", &answer))
        return e;
    m_device = mciGetDeviceID("test");
    if (const MCIERROR e = Send("set test time format milliseconds wait"))
        return e;
    // The file must still be the one that was added: a file cut short or replaced would play
    // something else than the disc will hold.
    if (item.blocks != 0 && Send("status test length wait", &answer) == 0) {
        const long blocks = std::atol(answer) * 75 / 1000;
        if (std::labs(blocks - static_cast<long>(item.blocks)) > kLengthSlackBlocks)
            return kFileChanged;
    }
    return Send("play test notify");
}

BOOL CAudioPreview::StartNext() {
    while (!m_list.empty()) {
        const Item item = m_list.front();
        const MCIERROR error = StartItem(item);
        if (error == 0) {
            if (CAudioViewPanel* panel = m_findPanel ? m_findPanel() : nullptr)
                panel->SetTrack(item.label);
            if (m_pOwner && m_pOwner->m_hWnd)
                m_pOwner->SetTimer(kPreviewTimer, 25);
            return TRUE;
        }
        Send("close test wait");
        m_device = 0;
        m_list.erase(m_list.begin());
        Complain(item, error);
    }
    return FALSE;
}

void CAudioPreview::Complain(const Item& item, MCIERROR error) {
    CString text;
    if (error == kFileChanged) {
        CString format;
        format.LoadString(IDS_PREVIEW_FILE_CHANGED);
        text.Format(format, static_cast<LPCSTR>(item.path));
    } else {
        char message[256] = {};
        if (!mciGetErrorString(error, message, sizeof message))
            return;
        // The text of the error says what went wrong, the path which track it was.
        text = CString(message) + "\n\n" + item.path;
    }
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CAudioPreview::OnTimer() {
    if (!IsPlaying())
        return;
    CString answer;
    if (Send("status test position wait", &answer) != 0)
        return;
    const long blocks = std::atol(answer) * 75 / 1000;
    if (CAudioViewPanel* panel = m_findPanel ? m_findPanel() : nullptr)
        panel->SetPlayingTime(FormatBlocksMSF(blocks, TRUE));
}

void CAudioPreview::OnNotify(WPARAM code, LPARAM device) {
    if (!IsPlaying() || static_cast<MCIDEVICEID>(device) != m_device)
        return;
    // The preview closes or skips its own device only after it has let go of its id: a play of
    // the current device aborted was ended from outside (the index editor's preview took the
    // alias), and the preview ends with it, leaving the alias to the other.
    if (code == MCI_NOTIFY_ABORTED) {
        // The alias is the other preview's now: it is left open.
        if (m_pOwner && m_pOwner->m_hWnd)
            m_pOwner->KillTimer(kPreviewTimer);
        m_device = 0;
        m_list.clear();
        ShowIdle();
        return;
    }
    Send("close test wait");
    m_device = 0;
    const Item ended = m_list.front();
    // A play that ended on a fault (the file went away or was cut while it played) is named.
    if (code == MCI_NOTIFY_FAILURE)
        Complain(ended, MCIERR_INVALID_FILE);
    if (m_list.size() > 1) {
        m_list.erase(m_list.begin());
        if (StartNext())
            return;
    }
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->KillTimer(kPreviewTimer);
    Stop();
}

void CAudioPreview::Stop() {
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->KillTimer(kPreviewTimer);
    Send("close test wait");
    m_device = 0;
    m_list.clear();
    ShowIdle();
}

void CAudioPreview::ShowIdle() {
    if (CAudioViewPanel* panel = m_findPanel ? m_findPanel() : nullptr) {
        panel->SetPlayingTime(FormatBlocksMSF(0, TRUE));
        panel->SetTrack("0");
    }
}
