#include "Kelo/compilations/iso/IsoText.h"

#include "platform/win32/Utf8.h"

#include <algorithm>
#include <array>
#include <regex>

namespace {

// Code points of Windows-1252 bytes 0x80-0x9F; 0 = unassigned. Bytes 0xA0-0xFF are U+00A0-U+00FF.
// clang-format off
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code points of code page 437, bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kOemHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// One code point of UTF-8 at text[i], advancing i; a broken sequence gives U+FFFD and moves on
// by one byte.
char32_t NextCodePoint(const std::string& text, size_t& i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c & 0xC0) == 0x80 || c >= 0xF8 || i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return 0xFFFD;
    return cp;
}

char32_t AnsiCodePoint(unsigned char b) {
    if (b < 0x80 || b >= 0xA0)
        return b;
    return kAnsiHigh[b - 0x80];
}

char AnsiOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (size_t k = 0; k < kAnsiHigh.size(); ++k)
        if (kAnsiHigh[k] != 0 && kAnsiHigh[k] == cp)
            return static_cast<char>(0x80 + k);
    return '_';
}

} // namespace

std::string Utf8ToAnsi(const std::string& utf8) {
    if (std::all_of(utf8.begin(), utf8.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return utf8; // ASCII is the same in both
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
        out += AnsiOf(NextCodePoint(utf8, i));
    return out;
}

std::u32string Utf8ToCodePoints(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();)
        out += NextCodePoint(utf8, i);
    return out;
}

std::string AnsiToUtf8(const std::string& ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        const char32_t cp = AnsiCodePoint(static_cast<unsigned char>(c));
        if (cp == 0)
            out += '_';
        else
            AppendUtf8(out, cp);
    }
    return out;
}

std::string AnsiToOem(const std::string& ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        const char32_t cp = AnsiCodePoint(static_cast<unsigned char>(c));
        if (cp != 0 && cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        char oem = '_';
        for (size_t k = 0; k < kOemHigh.size(); ++k)
            if (cp != 0 && kOemHigh[k] == cp) {
                oem = static_cast<char>(0x80 + k);
                break;
            }
        out += oem;
    }
    return out;
}

std::string Utf8ToJoliet(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto unit = [&](char32_t u) {
        out += static_cast<char>((u >> 8) & 0xFF);
        out += static_cast<char>(u & 0xFF);
    };
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

std::string JolietToUtf8(const std::string& joliet) {
    std::string out;
    const size_t units = joliet.size() / 2;
    auto at = [&](size_t k) -> char32_t {
        return (static_cast<unsigned char>(joliet[2 * k]) << 8) |
               static_cast<unsigned char>(joliet[2 * k + 1]);
    };
    for (size_t k = 0; k < units; ++k) {
        const char32_t u = at(k);
        if (u >= 0xD800 && u < 0xDC00 && k + 1 < units && at(k + 1) >= 0xDC00 &&
            at(k + 1) < 0xE000) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (at(k + 1) - 0xDC00));
            ++k;
        } else if (u >= 0xD800 && u < 0xE000) {
            out += '_';
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

void ToJolietName(CString& text) {
    text = CString(Utf8ToJoliet(text.Str()));
}

void FromJolietName(CString& text) {
    text = CString(JolietToUtf8(text.Str()));
}

bool CutJolietName(std::string& joliet) {
    if (joliet.size() <= static_cast<size_t>(kJolietNameBytes))
        return false;
    size_t keep = kJolietNameBytes;
    // The last unit kept must not be the first half of a pair.
    const auto high = static_cast<unsigned char>(joliet[keep - 2]);
    if (high >= 0xD8 && high < 0xDC)
        keep -= 2;
    joliet.resize(keep);
    return true;
}

CString SingularFileCounts(const CString& message) {
    static const std::regex one("(^|[^0-9])1 ([Ff])iles have been");
    return CString(std::regex_replace(message.Str(), one, "$011 $2ile has been").c_str());
}
