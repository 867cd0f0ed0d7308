// Text is UTF-8 in memory; readers of stored formats that hold other character sets (UCS-2 names,
// wide archive strings, resource scripts) convert each character with this at the boundary.
// Header-only, so that the build-host resource compiler can use it without the layer's library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends code point cp as UTF-8. The caller passes a valid code point (at most 0x10FFFF);
// surrogates are not checked here but replaced or paired by the reader that met them.
inline void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The UTF-8 character at the start of text: its code point goes to *cp and its length in bytes
// is returned. 0 when the bytes there begin no character: a continuation byte, a sequence cut
// short, the longer form of a shorter character, a surrogate or a value past 0x10FFFF (whose
// halves in UTF-16 would be no text either). What such a byte stands for is the caller's choice.
inline std::size_t DecodeUtf8(std::string_view text, char32_t* cp) {
    if (text.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t value = 0, least = 0;
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
        return 0;
    *cp = value;
    return length;
}
