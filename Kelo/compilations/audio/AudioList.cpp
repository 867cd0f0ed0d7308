#include "Kelo/compilations/audio/AudioList.h"

#include "Kelo/compilation/burn/BurnSettings.h"
#include "Kelo/compilations/audio/AudioFolders.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "platform/afx/CArchive.h"
#include "platform/win32/Volume.h"

#include <string>

IMPLEMENT_DYNAMIC(CAudioList, CObArray)

namespace {

// Whether the transfer engine reads the track into its cache file before writing: small files
// when the settings say so, and files of network and floppy drives, which cannot keep up with a
// recorder.
bool NeedsCache(const CAudioListEntry& entry, const CBurnSettings& settings) {
    if (settings.m_bCacheSmallFiles &&
        static_cast<long long>(entry.m_dwLength) * kAudioBlockBytes < settings.m_nSmallFileLimit)
        return true;
    if (!settings.m_bCacheNetFiles)
        return false;
    const std::string folder = static_cast<LPCSTR>(FolderOfNode(entry.m_pFolder));
    const char letter = DriveLetterOfPath(folder);
    if (!letter)
        return false;
    const char root[] = {letter, ':', '\\', 0};
    const UINT type = GetDriveType(root);
    return type == DRIVE_REMOTE || (type == DRIVE_REMOVABLE && (letter == 'A' || letter == 'B'));
}

} // namespace

CAudioListEntry* CAudioList::GetEntry(int index) const {
    return index >= 0 && index < GetSize() ? static_cast<CAudioListEntry*>(GetAt(index)) : nullptr;
}

void CAudioList::InsertEntry(int position, CAudioListEntry* entry, int count) {
    if (position < 0 || position >= GetSize())
        for (int i = 0; i < count; ++i)
            Add(entry);
    else
        InsertAt(position, entry, count);
}

void CAudioList::UpdatePositions(const CBurnSettings* settings) {
    const int count = static_cast<int>(GetSize());
    for (int i = 0; i < count; ++i) {
        CAudioListEntry* entry = GetEntry(i);
        CAudioListEntry* previous = i > 0 ? GetEntry(i - 1) : nullptr;
        entry->m_dwStart = previous ? previous->m_dwEnd : 0;
        entry->m_dwStart += entry->m_wPause;
        entry->m_dwEnd = entry->m_dwStart + entry->m_dwLength;
        if (settings) {
            entry->m_bCaching = NeedsCache(*entry, *settings) ? 1 : 0;
            entry->m_bDiscAtOnce = settings->m_bDiscAtOnce ? 1 : 0;
        }
        entry->m_pNext = i + 1 < count ? GetEntry(i + 1) : nullptr;
    }
}

void CAudioList::SerializeTracks(CArchive& ar, CPathTree* tree) {
    if (ar.IsStoring()) {
        ar << static_cast<WORD>(GetSize());
        for (int i = 0; i < GetSize(); ++i)
            GetEntry(i)->SerializeTrack(ar, tree);
        return;
    }
    WORD count = 0;
    ar >> count;
    // Entries are made as their records are read; a count that the file does not hold ends in
    // the archive's end-of-file error with the entries read so far kept for deletion.
    for (WORD i = 0; i < count; ++i) {
        auto* entry = new CAudioListEntry;
        Add(entry);
        entry->SerializeTrack(ar, tree);
    }
}

void CAudioList::DeleteAll() {
    for (int i = 0; i < GetSize(); ++i)
        delete GetEntry(i);
    RemoveAll();
}
