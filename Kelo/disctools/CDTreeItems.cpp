/*
 * Builds the lines of the disc tree from the numbers its objects hold and from string resources.
 * The texts are composed anew on each GetText call, so after a value changes the tree has to be
 * told through UpdateObject. The size helpers are shared with the dialog's totals, which keeps
 * both on the same block sizes and rounding.
 */
#include "Kelo/disctools/CDTreeItems.h"

#include "Kelo/devices/Recorder.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/foundation/LoadSubString.h"

namespace {

constexpr int kIllegalMode = 14;

CString Load(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

DWORD TreeBlockSize(int mode) {
    static const DWORD kSizes[] = {2048, 2056, 2048, 2336, 0, 2352, 2352, 2352, 2352};
    if (mode >= 0 && mode < int(std::size(kSizes)))
        return kSizes[mode];
    return mode == kIllegalMode ? 0 : 2048;
}

unsigned long long TreeMegabytes(unsigned long long bytes) {
    // Rounding up twice makes a single byte count as 1 MB: 1,048,577 bytes become 1025 KB and then
    // 2 MB, while 0 stays 0.
    return ((bytes + 1023) / 1024 + 1023) / 1024;
}

CString CCDTextItem::GetText() const {
    return Load(m_nStringId);
}

CString CCDDiscItem::GetText() const {
    CString text;
    LoadSubString(text, IDS_DISC_KINDS, m_nKind);
    return text;
}

CString CCDSessionItem::GetText() const {
    CString size = "?";
    if (m_bSizeKnown)
        size.Format("%llu", TreeMegabytes(m_nBytes));
    CString text;
    text.Format(Load(IDS_SESSION_LINE), m_nNumber, (LPCTSTR)size);
    return text;
}

CString CCDTrackItem::GetText() const {
    CString size;
    if (!IsAudio()) {
        if (m_nMode == kIllegalMode)
            size = "?";
        else
            size.Format("%llu",
                        TreeMegabytes((unsigned long long)m_nLength * TreeBlockSize(m_nMode)));
        size += Load(IDS_TREE_MB);
    }
    CString start = FormatBlockCount(m_nStart, kBlocksLeadIn);
    CString length = FormatBlockCount(m_nLength, kBlocksTime);
    CString kind, mode;
    LoadSubString(kind, IDS_CONTENT_KINDS, m_nContent);
    // The mode texts list modes 0 to 8, then the text of a mode that is none of them.
    LoadSubString(mode, IDS_TRACK_MODES, m_nMode >= 0 && m_nMode <= 8 ? m_nMode : 9);
    CString text;
    // Both line formats receive the same arguments in the same order, so the audio text has to
    // accept the size too, which is empty there.
    text.Format(Load(IsAudio() ? IDS_TRACK_AUDIO_LINE : IDS_TRACK_DATA_LINE), m_nNumber,
                (LPCTSTR)start, (LPCTSTR)length, (LPCTSTR)size, (LPCTSTR)kind, (LPCTSTR)mode);
    return text;
}
