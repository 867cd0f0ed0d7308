#include "kelocdr/DaoRecords.h"

namespace daorecords {

bool AllZero(const char* text, std::size_t length) {
    if (!text)
        return true;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] != 0)
            return false;
    return true;
}

int TrackRecords(const DAOINFO* info) {
    int tracks = int(info->lastTrack) - int(info->firstTrack) + 1;
    if (tracks <= 0)
        return 0;
    const std::size_t stated = GetDaoBE32(info->size);
    if (stated != 0 && stated < kDaoHeaderBytes + kDaoTrackBytes * std::size_t(tracks))
        return -1;
    return tracks;
}

} // namespace daorecords
