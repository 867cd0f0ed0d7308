#include "Kelo/disctools/TrackDump.h"

#include "platform/afx/wnd/WinUser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr long kLeadIn = 150;
constexpr int kThumbRange = 10000;
constexpr long kPage = 16;

BYTE Bcd(int value) {
    return BYTE(((value / 10) << 4) | (value % 10));
}

} // namespace

CString BlockTimeText(long block) {
    long b = block + kLeadIn;
    if (b < 0)
        b = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld.%02ld", b / 4500, (b % 4500) / 75, b % 75);
    return CString(text);
}

std::vector<CString> DumpLines(const BYTE* bytes, std::size_t size) {
    std::vector<CString> lines;
    for (std::size_t offset = 0; offset < size; offset += 16) {
        std::size_t n = std::min<std::size_t>(16, size - offset);
        std::string line;
        char cell[8];
        std::snprintf(cell, sizeof cell, "%04X:", unsigned(offset));
        line += cell;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(cell, sizeof cell, "\t%02X", bytes[offset + i]);
            line += cell;
        }
        line += ' ';
        for (std::size_t i = 0; i < n; ++i) {
            BYTE c = bytes[offset + i];
            line += '\t';
            line += c < 32 ? '.' : char(c);
        }
        // The list takes lines of at most 255 characters; a line of 16 bytes has 68.
        if (line.size() > 255)
            line.resize(255);
        lines.emplace_back(line.c_str());
    }
    return lines;
}

CString DumpDisplayText(const CString& line) {
    // The hex part runs up to the " " before the first character cell.
    std::string in = line.Str();
    std::size_t split = in.find(" \t");
    std::string hex = in.substr(0, split);
    std::string out;
    for (char c : hex)
        out += c == '\t' ? ' ' : c;
    if (split != std::string::npos) {
        // Fill a short last line to the place of the character column.
        std::size_t cells = std::size_t(std::count(hex.begin(), hex.end(), '\t'));
        out.append((16 - std::min<std::size_t>(16, cells)) * 3, ' ');
        out += "   ";
        // Bytes from 127 up are no characters of the list's text: a dot stands for them, as it
        // does for control bytes.
        for (std::size_t i = split + 1; i < in.size(); ++i)
            if (in[i] != '\t')
                out += static_cast<unsigned char>(in[i]) >= 127 ? '.' : in[i];
    }
    return CString(out.c_str());
}

void BuildRawMode2Sector(const BYTE* block2336, long block, BYTE* sector) {
    static const BYTE kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(sector, kSync, sizeof kSync);
    long b = block + kLeadIn;
    sector[12] = Bcd(int(b / 4500 % 100));
    sector[13] = Bcd(int((b % 4500) / 75));
    sector[14] = Bcd(int(b % 75));
    sector[15] = 2;
    std::memcpy(sector + 16, block2336, 2336);
}

DisplayScroll ScrollDisplay(UINT code, int thumb, long position, long d) {
    switch (code) {
    case SB_LINELEFT:
        return {std::max(0L, position - 1), false};
    case SB_LINERIGHT:
        return {std::min(d, position + 1), false};
    case SB_PAGELEFT:
        return {position > kPage ? position - kPage : 0, false};
    case SB_PAGERIGHT:
        return {std::min(position + kPage, d), false};
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        int t = std::clamp(thumb, 0, kThumbRange);
        long p = std::min(d, long(double(t) * 0.0001 * double(d)));
        return {p, code == SB_THUMBTRACK};
    }
    case SB_LEFT:
        return {0, false};
    case SB_RIGHT:
        return {d, false};
    default:
        return {position, false};
    }
}

int DisplayThumb(long position, long d) {
    if (d <= 0)
        return 0;
    return int(std::min<double>(kThumbRange, double(position) / double(d) * kThumbRange));
}

long MsfJumpPosition(long msfValue, long first, long last) {
    if (msfValue < kLeadIn)
        return -1;
    long block = msfValue - kLeadIn;
    if (block < first || block > last)
        return -1;
    return block - first;
}

long RelativeJumpPosition(long block, long d) {
    return block < 0 || block > d ? -1 : block;
}

bool ParseRelativeJump(const std::string& text, long shown, long* position) {
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return false;
    std::string t = text.substr(begin, end - begin + 1);
    int sign = 0;
    if (t[0] == '+' || t[0] == '-') {
        sign = t[0] == '+' ? 1 : -1;
        t.erase(0, 1);
    }
    // No track holds more blocks than seven digits count.
    if (t.empty() || t.size() > 7 || t.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long value = std::stol(t);
    *position = sign == 0 ? value : shown + sign * value;
    return true;
}
