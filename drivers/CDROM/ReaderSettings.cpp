#include "drivers/CDROM/ReaderSettings.h"

#include "interfaces/Capabilities.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

struct NamedId {
    int id;
    const char* name;
};

// clang-format off
constexpr NamedId kCapabilityNames[] = {
    {CDRCAP_MAXREADSPEED,          "CDRCAP_MAXREADSPEED"},
    {CDRCAP_MAXREADDASPEED,        "CDRCAP_MAXREADDASPEED"},
    {CDRCAP_EJECT,                 "CDRCAP_EJECT"},
    {CDRCAP_LOAD,                  "CDRCAP_LOAD"},
    {CDRCAP_SELFTEST,              "CDRCAP_SELFTEST"},
    {CDRCAP_WRITE,                 "CDRCAP_WRITE"},
    {CDRCAP_TRACKINFO,             "CDRCAP_TRACKINFO"},
    {CDRCAP_SESSIONINFO,           "CDRCAP_SESSIONINFO"},
    {CDRCAP_DISKINFO,              "CDRCAP_DISKINFO"},
    {CDRCAP_CAN_READ_WAVE,         "CDRCAP_CAN_READ_WAVE"},
    {CDRCAP_CAN_JITTER_CORRECTION, "CDRCAP_CAN_JITTER_CORRECTION"},
    {CDRCAP_CAN_READDA_WITHSUB,    "CDRCAP_CAN_READDA_WITHSUB"},
};

constexpr NamedId kTrackModeNames[] = {
    {TRM_DATA_MODE1,             "TRM_DATA_MODE1"},
    {TRM_DATA_MODE2_FORM1_SUB,   "TRM_DATA_MODE2_FORM1_SUB"},
    {TRM_DATA_MODE2_FORM1_NOSUB, "TRM_DATA_MODE2_FORM1_NOSUB"},
    {TRM_DATA_MODE2_2336,        "TRM_DATA_MODE2_2336"},
    {TRM_DATA_IDENTIFY_MODE1OR2, "TRM_DATA_IDENTIFY_MODE1OR2"},
    {TRM_DATA_RAW_MODE1,         "TRM_DATA_RAW_MODE1"},
    {TRM_DATA_RAW_MODE2,         "TRM_DATA_RAW_MODE2"},
    {TRM_AUDIO_NOPRE,            "TRM_AUDIO_NOPRE"},
    {TRM_AUDIO_PRE,              "TRM_AUDIO_PRE"},
    {TRM_ILLEGAL_MODE,           "TRM_ILLEGAL_MODE"},
};
// clang-format on

// A C library's decimal conversion over [text, end), cut to a 16-bit word.
WORD DecimalWord(const char* text, const char* end) {
    const char* p = text;
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    unsigned long value = 0;
    for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p)
        value = (value * 10 + unsigned(*p - '0')) & 0xFFFFFFFFul;
    return WORD(negative ? 0u - value : value);
}

} // namespace

const char* ReaderCapabilityName(int id) {
    for (const NamedId& entry : kCapabilityNames)
        if (entry.id == id)
            return entry.name;
    return nullptr;
}

const char* TrackModeName(int mode) {
    for (const NamedId& entry : kTrackModeNames)
        if (entry.id == mode)
            return entry.name;
    return nullptr;
}

int TrackModeOfName(const char* name, std::size_t length) {
    for (const NamedId& entry : kTrackModeNames)
        if (strlen(entry.name) == length && strncasecmp(entry.name, name, length) == 0)
            return entry.id;
    return -1;
}

bool ParseTrackModeLine(const char* line, WORD (&words)[kTrackModeLineValues]) {
    if (!line)
        return false;
    WORD parsed[kTrackModeLineValues] = {};
    const char* p = line;
    for (int position = 1; position <= kTrackModeLineValues; ++position) {
        const char* comma = strchr(p, ',');
        // Only the last value may end the line without a comma.
        if (!comma && position < kTrackModeLineValues)
            return false;
        const char* end = comma ? comma : p + strlen(p);
        if (position >= 2 && position <= 5) {
            int mode = TrackModeOfName(p, std::size_t(end - p));
            if (mode < 0)
                return false;
            parsed[position - 1] = WORD(mode);
        } else {
            parsed[position - 1] = DecimalWord(p, end);
        }
        p = comma ? comma + 1 : end;
    }
    std::memcpy(words, parsed, sizeof(parsed));
    return true;
}
