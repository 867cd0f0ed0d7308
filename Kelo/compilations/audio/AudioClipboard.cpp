#include "Kelo/compilations/audio/AudioClipboard.h"

#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/foundation/ui/ClipboardBlock.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "platform/afx/wnd/AfxWnd.h"

#include <memory>

namespace {

// The fixed fields and the four lengths with their zeros: what a record of empty texts takes.
constexpr std::size_t kRecordFixed = 4 * 2 + 4 + 4 + 2 + 4 + 4 + 4 + 4;
// What the block sets aside per track beyond its texts.
constexpr std::size_t kRecordRoom = 38;
// The texts of an ISRC are at most this long.
constexpr int kIsrcLength = 12;

std::size_t TextLength(const CString& text) {
    return text.Str().size();
}

bool WriteRecord(ClipWriter& w, const CString& folder, CAudioListEntry* e) {
    return w.Name(folder) && w.Name(e->m_strFileName) && w.Name(e->m_strTitle) &&
           w.Name(e->m_strISRC) && w.U32(e->m_dwLength) && w.U16(e->m_wPause) &&
           w.U32(e->m_dwIndexCount) && w.U32(e->m_bCopyPermitted) && w.U32(e->m_bPreemphasis) &&
           w.U32(static_cast<DWORD>(e->GetReservedWord()));
}

bool ReadRecord(ClipReader& r, CAudioClipRecord& rec) {
    WORD pause = 0;
    if (!r.Name(rec.folder) || !r.Name(rec.name) || !r.Name(rec.title) || !r.Name(rec.isrc) ||
        !r.U32(rec.length) || !r.U16(pause) || !r.U32(rec.indexCount) ||
        !r.U32(rec.copyPermitted) || !r.U32(rec.preemphasis) || !r.U32(rec.reserved))
        return false;
    rec.pause = pause;
    // A track names a file in a folder; an ISRC is never longer than its twelve characters.
    return !rec.name.IsEmpty() && rec.isrc.GetLength() <= kIsrcLength;
}

} // namespace

std::vector<BYTE> MakeAudioClipboardBlock(CAudioDoc& doc,
                                          const std::vector<CAudioListEntry*>& entries) {
    std::vector<CString> folders;
    std::size_t size = 0;
    for (CAudioListEntry* e : entries) {
        folders.push_back(doc.GetFolders().GetNodePath(e->m_pFolder));
        size += kRecordRoom + TextLength(folders.back()) + TextLength(e->m_strFileName) +
                TextLength(e->m_strTitle) + TextLength(e->m_strISRC);
    }
    if (entries.empty() || entries.size() > 0xFFFF)
        return {};
    std::vector<BYTE> block(size, 0);
    ClipWriter w(block.data(), block.data() + block.size());
    if (!w.U16(static_cast<WORD>(entries.size())))
        return {};
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!WriteRecord(w, folders[i], entries[i]))
            return {};
    return block;
}

bool ReadAudioClipboardBlock(const BYTE* data, std::size_t size,
                             std::vector<CAudioClipRecord>& records) {
    records.clear();
    if (!data)
        return false;
    ClipReader r(data, data + size);
    WORD count = 0;
    // No more records than the bytes could hold, before anything is allocated for them.
    if (!r.U16(count) || count == 0 || count > r.Left() / kRecordFixed)
        return false;
    std::vector<CAudioClipRecord> read(count);
    for (CAudioClipRecord& rec : read)
        if (!ReadRecord(r, rec))
            return false;
    records = std::move(read);
    return true;
}

int PasteAudioRecords(CAudioDoc& doc, const std::vector<CAudioClipRecord>& records, int position) {
    CAudioList& tracks = doc.GetTracks();
    for (int i = 0; i < tracks.GetSize(); ++i)
        tracks.GetEntry(i)->m_bSelected = 0;
    int pasted = 0;
    for (const CAudioClipRecord& rec : records) {
        if (tracks.GetSize() >= kMaxAudioTracks) {
            AfxMessageBox("The maximum number of entries in the audio compilation is 99!",
                          MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        auto entry = std::make_unique<CAudioListEntry>();
        entry->m_pFolder = doc.GetFolders().AddPath(rec.folder, 1);
        entry->m_pDoc = &doc;
        entry->m_strFileName = rec.name;
        entry->m_strTitle = rec.title;
        entry->m_strISRC = rec.isrc;
        entry->m_dwLength = rec.length;
        entry->m_wPause = rec.pause;
        entry->m_dwIndexCount = rec.indexCount;
        entry->m_bCopyPermitted = rec.copyPermitted;
        entry->m_bPreemphasis = rec.preemphasis;
        entry->m_bSelected = 1;
        // The reserved word has no field of its own here: the entry answers 0 for it.
        tracks.InsertEntry(position < 0 || position >= tracks.GetSize() ? -1 : position,
                           entry.release());
        if (position >= 0)
            ++position;
        ++pasted;
    }
    return pasted;
}

BOOL CopyTracksToClipboard(CAudioDoc& doc, const std::vector<CAudioListEntry*>& entries) {
    return PutClipboardBlock(kAudioClipboardFormat, MakeAudioClipboardBlock(doc, entries));
}

int PasteTracksFromClipboard(CAudioDoc& doc, int position) {
    const std::vector<BYTE> block = TakeClipboardBlock(kAudioClipboardFormat);
    std::vector<CAudioClipRecord> records;
    if (block.empty() || !ReadAudioClipboardBlock(block.data(), block.size(), records))
        return -1;
    return PasteAudioRecords(doc, records, position);
}
