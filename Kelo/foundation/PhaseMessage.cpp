#include "Kelo/foundation/PhaseMessage.h"

#include "errlist/ErrorTable.h"
#include "formats/Bytes.h"

#include <cstdio>
#include <string>

namespace {

// clang-format off
const ERRMSGENTRY kPhaseRows[] = {
    {20, 0, kIconInformation, "Start of read CD"},
    {21, 0, kIconInformation, "Read CD done"},
    {22, 1, kIconError,       "Read CD failed"},
    {23, 1, kIconWarning,     "Read CD aborted"},
    {24, 0, kIconInformation, "Start of caching files"},
    {25, 0, kIconInformation, "Caching files completed"},
    {26, 1, kIconError,       "Caching of files failed"},
    {27, 1, kIconWarning,     "Caching of files aborted"},
    {28, 0, kIconInformation, "Start of speed measurement"},
    {29, 0, kIconInformation, "Speed measurement done: %dx (%d KB/s)"},
    {30, 1, kIconError,       "Speed measurement failed"},
    {31, 1, kIconWarning,     "Speed measurement aborted"},
    {32, 0, kIconInformation, "Start of simulation at %dx (%d KB/s)"},
    {33, 0, kIconInformation, "Simulation done successfully at %dx (%d KB/s)"},
    {34, 1, kIconError,       "Simulation failed at %dx (%d KB/s)"},
    {35, 1, kIconWarning,     "Simulation aborted"},
    {36, 0, kIconInformation, "Start of burnprocess at %dx (%d KB/s)"},
    {37, 0, kIconInformation, "Burnprocess done successfully at %dx (%d KB/s)"},
    {38, 1, kIconError,       "Burnprocess failed at %dx (%d KB/s)"},
    {39, 1, kIconWarning,     "Burnprocess aborted"},
    {40, 1, kIconError,       "User aborted"},
    {41, 1, kIconError,       "Compilation will not fit onto a blank CD"},
    {48, 0, kIconInformation, "Analyse CD"},
    {56, 0, kIconError,       "Unspecified Error. Burnprocess failed"},
};
// clang-format on

} // namespace

int FormatSpeedText(char* buf, int size, const char* text, int first, int second) {
    if (!buf || size <= 0)
        return 0;
    std::string out;
    const int values[2] = {first, second};
    int used = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 'd' && used < 2) {
            out += std::to_string(values[used++]);
            ++p;
        } else {
            out += *p;
        }
    }
    return ERRCopyLine(buf, size, out.c_str());
}

CPhaseMessage::CPhaseMessage(const char* file, int line, int code, int value)
    : CKeloError(file, line, code), m_nValue(value) {}

int CPhaseMessage::GetDescriptionLine(int line, int /*detail*/, char* buf, int size) const {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (line != 0)
        return 0;
    char text[512];
    ERRTableLine(*this, ERRFindEntry(kPhaseRows, GetError()), text, sizeof text);
    return FormatSpeedText(buf, size, text, m_nValue / static_cast<int>(kUserKBpsPerSpeed),
                           m_nValue);
}

int CPhaseMessage::Fatal() const {
    return ERRFindEntry(kPhaseRows, GetError()).nFatal;
}

int CPhaseMessage::GetErrorIcon() const {
    return ERRFindEntry(kPhaseRows, GetError()).nIcon;
}
