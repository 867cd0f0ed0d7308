// The tracks of an audio compilation in disc order. The list owns its entries and keeps their
// derived values consistent: start and end positions, the caching decision, the disc-at-once
// flag and the chain of next links that CTrack::GetNext follows.
#pragma once

#include "platform/afx/Arrays.h"

class CArchive;
class CAudioListEntry;
class CBurnSettings;
class CPathTree;

class CAudioList : public CObArray {
    DECLARE_DYNAMIC(CAudioList)
public:
    CAudioList() = default;
    ~CAudioList() override = default;

    CAudioListEntry* GetEntry(int index) const;
    // Appends when position is -1 or behind the last entry, else inserts before position.
    void InsertEntry(int position, CAudioListEntry* entry, int count = 1);
    // Starts and ends in blocks from the first pause, caching and disc-at-once flags from the
    // settings, next links.
    void UpdatePositions(const CBurnSettings* settings);
    // A 16-bit count and one record per entry. Loading replaces the entries (the list must be
    // empty) and looks every folder up in tree.
    void SerializeTracks(CArchive& ar, CPathTree* tree);
    // Deletes every entry and empties the list.
    void DeleteAll();
};
