#include "IsoSource/mkiso/IsoNames.h"
#include "formats/Bytes.h"
#include "platform/win32/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

namespace mkiso {

namespace {

// The d-characters: digits, capital letters and "_".
bool IsDCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Decodes one UTF-8 character at text[i]; a byte that starts no character (see DecodeUtf8) is
// taken on its own, as Latin-1.
char32_t NextCodePoint(const std::string& text, size_t& i) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(std::string_view(text).substr(i), &cp);
    if (length == 0)
        return static_cast<unsigned char>(text[i++]);
    i += length;
    return cp;
}

// One byte per character: characters beyond ASCII become "_".
std::string ToNarrow(const std::string& text) {
    if (IsAscii(text))
        return text;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        out += cp < 0x80 ? static_cast<char>(cp) : '_';
    }
    return out;
}

// The digits of the number a name's nth use carries (n - 1), which its stem makes room for: a
// folder of more than 1000 names alike numbers on with four digits and more.
int SuffixDigits(int number) {
    int digits = 0;
    for (int suffix = number - 1; suffix > 0; suffix /= 10)
        ++digits;
    return digits;
}

} // namespace

bool IsValidIsoName(std::string& name, int level, bool folder) {
    const long n = static_cast<long>(name.size());
    const size_t firstDot = name.find('.');
    const size_t lastDot = name.rfind('.');
    const long last = lastDot == std::string::npos ? -1 : static_cast<long>(lastDot);
    if (firstDot != lastDot)
        return false;
    if (level == kLevel1) {
        if (folder) {
            if (n > 8 || last >= 0)
                return false;
        } else if (n > 12 || last > 8 || n - last > 4) {
            return false;
        }
    } else {
        if (n > 31 || (folder && last >= 0))
            return false;
    }
    for (char& c : name)
        c = Upper(c);
    for (char c : name)
        if (c != '.' && !IsDCharacter(c))
            return false;
    return true;
}

std::string FitIsoName(const std::string& name, int number, int level, bool folder) {
    int limit = (level == kLevel1 ? 8 : 31) - SuffixDigits(number);
    std::string base = name;
    std::string ext;
    size_t dot = name.rfind('.');
    if (!folder && dot != std::string::npos) {
        base = name.substr(0, dot);
        ext = name.substr(dot);
    }
    int b = static_cast<int>(base.size());
    int e = static_cast<int>(ext.size());
    int room = limit;
    if (!ext.empty()) {
        if (level == kLevel1) {
            if (e > 4)
                ext.resize(4);
        } else if (e >= limit || (b + e > limit && e > b)) {
            int keep = std::max(4, limit - b);
            if (e > keep)
                ext.resize(static_cast<size_t>(keep));
            room = limit - keep;
        } else {
            room = limit - e;
        }
    }
    if (room < 1)
        room = 1;
    if (b > room) {
        // Keep the head and the tail of the base.
        int middle = level == kLevel1 ? 4 : room / 2;
        int head, tail;
        if (room < 4) {
            head = room;
            tail = 0;
        } else if (middle + 4 <= room) {
            head = middle;
            tail = room - middle;
        } else {
            head = room - 4;
            tail = 4;
        }
        base = base.substr(0, static_cast<size_t>(head)) +
               base.substr(static_cast<size_t>(b - tail), static_cast<size_t>(tail));
    }
    if (number > 1)
        base += std::to_string(number - 1);
    return base + ext;
}

namespace {

// The ISO name of a long name as the level makes it, a dot of an empty extension included.
std::string FittedIsoName(const std::string& longName, int number, int level, bool folder) {
    std::string name = ToNarrow(longName);
    // A name of dots alone would leave an empty identifier (a folder's) or "." (a file's, which
    // readers show as the folder itself): it is named "_".
    if (name.find_first_not_of('.') == std::string::npos)
        return FitIsoName("_", number, level, folder);
    std::string check = name;
    if (IsValidIsoName(check, level, folder))
        return FitIsoName(check, number, level, folder);
    for (char& c : name)
        c = Upper(c);
    // Only the last dot stays.
    size_t last = name.rfind('.');
    std::string kept;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] != '.' || i == last)
            kept += name[i];
    name = kept;
    for (char& c : name)
        if (c != '.' && !IsDCharacter(c))
            c = '_';
    if (folder)
        name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
    return FitIsoName(name, number, level, folder);
}

} // namespace

// A file's identifier holds the dot even without an extension ("NAME.;1"), so "NAME." and
// "NAME" are one name to readers: a name whose extension is empty is kept without its dot, and
// meets the other where the folder's names are made unique.
std::string MakeIsoName(const std::string& longName, int number, int level, bool folder) {
    std::string name = FittedIsoName(longName, number, level, folder);
    if (!folder && name.size() > 1 && name.back() == '.')
        name.pop_back();
    return name;
}

CNameTable::CNameTable(size_t expected)
    : m_slots(std::bit_ceil(std::max<size_t>(16, expected * 2))) {}

size_t CNameTable::SlotOf(std::string_view name) const {
    // FNV-1a: the names are short.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    const size_t mask = m_slots.size() - 1;
    size_t at = static_cast<size_t>(hash) & mask;
    while (m_slots[at].used && m_slots[at].name != name)
        at = (at + 1) & mask;
    return at;
}

int* CNameTable::Find(std::string_view name) {
    Slot& slot = m_slots[SlotOf(name)];
    return slot.used ? &slot.number : nullptr;
}

bool CNameTable::Insert(std::string_view name, int number) {
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    Slot& slot = m_slots[SlotOf(name)];
    if (slot.used)
        return false;
    slot = {name, number, true};
    ++m_count;
    return true;
}

void CNameTable::Grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    for (const Slot& slot : old)
        if (slot.used)
            m_slots[SlotOf(slot.name)] = slot;
}

std::vector<std::string> MakeFolderIsoNames(const std::vector<NameRequest>& entries, int level) {
    // The tables look at the names where they are kept: the results in place (room made for
    // all of them at once) and the base names in a list of their own.
    std::vector<std::string> result;
    result.reserve(entries.size());
    std::vector<std::string> bases;
    bases.reserve(entries.size());
    CNameTable counters(entries.size());
    CNameTable taken(entries.size());
    for (const NameRequest& entry : entries) {
        std::string base = MakeIsoName(entry.longName, 1, level, entry.folder);
        int number = 1;
        if (int* counted = counters.Find(base)) {
            int counter = *counted + 1;
            while (counters.Find(FitIsoName(base, counter, level, entry.folder)))
                ++counter;
            *counted = counter;
            number = counter;
        } else {
            bases.push_back(base);
            counters.Insert(bases.back(), 1);
        }
        std::string name = number > 1 ? FitIsoName(base, number, level, entry.folder) : base;
        // A numbered name may meet a later base name: number on until the folder has no such
        // name yet.
        while (taken.Find(name)) {
            ++number;
            name = FitIsoName(base, number, level, entry.folder);
        }
        result.push_back(std::move(name));
        taken.Insert(result.back(), 0);
    }
    return result;
}

namespace {

// Characters the Joliet rules keep out of file identifiers.
bool IsJolietForbidden(char32_t cp) {
    return cp < 0x20 || cp == '*' || cp == '/' || cp == ':' || cp == ';' || cp == '?' || cp == '\\';
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        char32_t v = cp - 0x10000;
        out += static_cast<char16_t>(0xD800 + (v >> 10));
        out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// A Joliet name of at most 64 units with digits after its stem: a file keeps its extension, so
// that what opens it still knows it; a name that is nearly all extension (or begins with its
// only dot) is cut at its end, never between the units of one character.
std::u16string FitJolietUnits(const std::u16string& units, const std::string& digits, bool folder) {
    const size_t dot = folder ? std::u16string::npos : units.rfind(u'.');
    std::u16string ext;
    if (dot != std::u16string::npos && dot > 0 &&
        units.size() - dot + digits.size() < kJolietMaxCharacters)
        ext = units.substr(dot);
    std::u16string stem = units.substr(0, units.size() - ext.size());
    const size_t room = kJolietMaxCharacters - ext.size() - digits.size();
    if (stem.size() > room) {
        stem.resize(room);
        if (!stem.empty() && IsHighSurrogate(stem.back()))
            stem.pop_back();
    }
    for (char digit : digits)
        stem += static_cast<char16_t>(digit);
    return stem + ext;
}

// UCS-2 units as the disc holds them, big-endian.
std::string BigEndianBytes(const std::u16string& units) {
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t unit : units) {
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

} // namespace

std::string MakeJolietName(const std::string& longName, bool folder, bool* cut) {
    const size_t limit = kJolietMaxCharacters;
    // A name of dots alone is no name to the readers of Joliet names (they take "..." for a
    // path that climbs, or drop the trailing dots): its dots become "_".
    if (!longName.empty() && longName.find_first_not_of('.') == std::string::npos)
        return MakeJolietName(std::string(longName.size(), '_'), folder, cut);
    if (longName.size() <= limit && IsAscii(longName)) {
        // One unit per character, nothing to cut.
        if (cut)
            *cut = false;
        std::string out(longName.size() * 2, '\0');
        for (size_t i = 0; i < longName.size(); ++i)
            out[2 * i + 1] =
                IsJolietForbidden(static_cast<unsigned char>(longName[i])) ? '_' : longName[i];
        return out;
    }
    std::u16string units;
    for (size_t i = 0; i < longName.size();) {
        char32_t cp = NextCodePoint(longName, i);
        AppendUtf16(units, IsJolietForbidden(cp) ? U'_' : cp);
    }
    if (cut)
        *cut = units.size() > limit;
    if (units.size() > limit)
        units = FitJolietUnits(units, "", folder);
    return BigEndianBytes(units);
}

std::string NumberJolietName(const std::string& joliet, int number, bool folder) {
    std::u16string units;
    for (size_t i = 0; i + 1 < joliet.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(joliet[i]) << 8 |
                                       static_cast<unsigned char>(joliet[i + 1]));
    return BigEndianBytes(FitJolietUnits(units, std::to_string(number), folder));
}

std::string ToJolietName(const std::string& utf8, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, i);
        // UCS-2 big-endian; a character beyond it as a surrogate pair.
        unsigned char unit[4];
        std::size_t unitBytes = 2;
        bool ok = false;
        if (cp >= 0x10000) {
            char32_t v = cp - 0x10000;
            ok = PutBE16(unit, 0, 0xD800 + (v >> 10)) && PutBE16(unit, 2, 0xDC00 + (v & 0x3FF));
            unitBytes = 4;
        } else {
            ok = PutBE16(unit, 0, cp);
        }
        if (!ok || out.size() + unitBytes > maxBytes)
            break;
        out.append(reinterpret_cast<const char*>(unit), unitBytes);
    }
    return out;
}

std::string FromJolietName(const std::string& ucs2) {
    std::string out;
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(ucs2.data()),
                                               ucs2.size());
    std::uint16_t unit = 0;
    for (size_t i = 0; ReadBE16(bytes, i, unit); i += 2) {
        char32_t cp = unit;
        std::uint16_t lo = 0;
        if (cp >= 0xD800 && cp < 0xDC00 && ReadBE16(bytes, i + 2, lo) && lo >= 0xDC00 &&
            lo < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00u);
            i += 2;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace mkiso
