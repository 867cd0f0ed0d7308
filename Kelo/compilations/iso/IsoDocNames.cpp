// The ISO 9660 and Joliet name rules of the ISO document. The rules count and test characters
// of the ANSI code page: a name is turned into those bytes first and back into UTF-8 at the end;
// the names handed to the generator are the bytes themselves (in the ASCII set those of the OEM
// code page).
#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoEntryVisitor.h"
#include "Kelo/compilations/iso/IsoNameChars.h"
#include "Kelo/compilations/iso/IsoText.h"
#include "Kelo/compilations/iso/MakeJolietNamesError.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

using CharSet = std::array<bool, 256>;

CharSet SetOf(const char* characters) {
    CharSet set{};
    for (const char* p = characters; *p; ++p)
        set[static_cast<unsigned char>(*p)] = true;
    return set;
}

CharSet WithHighBytes(CharSet set) {
    set[0x83] = true;
    for (int b = 0xA0; b <= 0xFF; ++b)
        set[b] = true;
    return set;
}

const CharSet& DCharacters() {
    static const CharSet set = SetOf("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    return set;
}
const CharSet& ACharacters() {
    static const CharSet set = SetOf(" !\"%&'()*+,-./:;<=>?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    return set;
}
const CharSet& DosNameSet() {
    static const CharSet set = SetOf(" !#$%&'()+,-.0123456789=@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`"
                                     "abcdefghijklmnopqrstuvwxyz{}~");
    return set;
}
const CharSet& PrintableSet() {
    static const CharSet set = [] {
        CharSet s{};
        for (int b = 0x20; b <= 0x7E; ++b)
            s[b] = true;
        return s;
    }();
    return set;
}
const CharSet& ExtendedNameSet() {
    static const CharSet set = WithHighBytes(DosNameSet());
    return set;
}
const CharSet& ExtendedPrintableSet() {
    static const CharSet set = WithHighBytes(PrintableSet());
    return set;
}

const CharSet& NameSetOf(int charSet) {
    return charSet == kCharSetIso   ? DCharacters()
           : charSet == kCharSetDos ? DosNameSet()
                                    : ExtendedNameSet();
}

bool In(const CharSet& set, char c) {
    return set[static_cast<unsigned char>(c)];
}

void UpperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    // The search goes on behind each replacement, so that a pair whose replacement contains
    // its own text cannot loop.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

void ApplyUserList(std::string& ansi) {
    for (const auto& [from, to] : GetIsoAnsiConversionLists().user)
        ReplaceFirst(ansi, from, to);
}

void ApplyBuiltInList(std::string& ansi) {
    for (const auto& [from, to] : GetIsoAnsiConversionLists().builtIn)
        ReplaceAll(ansi, from, to);
}

// Longer texts keep their first n - n/2 and last n/2 characters.
void Shorten(std::string& text, size_t n) {
    if (text.size() > n)
        text = text.substr(0, n - n / 2) + text.substr(text.size() - n / 2);
}

int DigitsOf(int value) {
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

class CLambdaVisitor : public CIsoEntryVisitor {
public:
    explicit CLambdaVisitor(std::function<int(CIsoListEntry*, CIsoListEntry*)> f)
        : m_f(std::move(f)) {}
    int Visit(CIsoListEntry* parent, CIsoListEntry* entry) override { return m_f(parent, entry); }

private:
    std::function<int(CIsoListEntry*, CIsoListEntry*)> m_f;
};

} // namespace

// ---- ISO names

namespace {

// The validity test on ANSI bytes; the ISO 9660 set upper-cases name on the way.
bool ValidAnsi(std::string& name, bool folder, int level, int charSet) {
    const auto n = static_cast<long>(name.size());
    const size_t first = name.find('.');
    const size_t lastDot = name.rfind('.');
    const long last = lastDot == std::string::npos ? -1 : static_cast<long>(lastDot);
    const bool iso = charSet == kCharSetIso;
    if (iso && first != lastDot)
        return false;
    if (level == kIsoLevel1) {
        if (folder) {
            if (n > 8 || (iso && last >= 0))
                return false;
        } else if (n > 12 || last > 8 || n - last > 4) {
            return false;
        }
    } else if (n > 31 || (folder && iso && last >= 0)) {
        return false;
    }
    if (iso)
        UpperAscii(name);
    const CharSet& allowed = NameSetOf(charSet);
    for (char c : name)
        if (c != '.' && !In(allowed, c))
            return false;
    return true;
}

} // namespace

namespace {

// The shortening of a name (a string of one-byte or two-byte characters) to limit characters,
// the number suffix taken into account: a file keeps its extension where it fits, the base
// keeps its head and tail. Level 1 cuts an extension to a dot and three characters and keeps a
// head of four. With trimEnd the shortened base and the name lose trailing blanks and dots.
template <class Text>
Text FitName(const Text& name, int number, bool folder, int maxLength, bool level1, bool trimEnd) {
    using Char = typename Text::value_type;
    const int limit = maxLength - (number > 1 ? DigitsOf(number - 1) : 0);
    Text base = name;
    Text ext;
    const size_t dot = name.rfind(Char('.'));
    if (!folder && dot != Text::npos) {
        base = name.substr(0, dot);
        ext = name.substr(dot);
    }
    const int b = static_cast<int>(base.size());
    const int e = static_cast<int>(ext.size());
    int room = limit;
    if (!ext.empty()) {
        if (level1) {
            if (e > 4)
                ext.resize(4);
        } else if (e >= limit || (b + e > limit && e > b)) {
            const int keep = std::max(4, limit - b);
            if (e > keep)
                ext.resize(static_cast<size_t>(keep));
            room = limit - keep;
        } else {
            room = limit - e;
        }
    }
    room = std::max(room, 1);
    if (b > room) {
        const int m = level1 ? 4 : room / 2;
        int head = m;
        int tail = room - m;
        if (m + 4 > room) {
            head = room - 4;
            tail = 4;
        }
        if (head < 0) {
            // Too little room for a head and a tail: the head alone keeps to the length.
            head = room;
            tail = 0;
        }
        base = base.substr(0, static_cast<size_t>(head)) +
               base.substr(static_cast<size_t>(b - tail), static_cast<size_t>(tail));
    }
    auto trim = [&](Text& text) {
        while (trimEnd && !text.empty() && (text.back() == Char(' ') || text.back() == Char('.')))
            text.pop_back();
    };
    trim(base);
    if (number > 1)
        for (char digit : std::to_string(number - 1))
            base += Char(digit);
    Text fitted = base + ext;
    trim(fitted);
    return fitted;
}

} // namespace

std::string CIsoDoc::FitIsoName(const std::string& ansiName, int number, BOOL folder) const {
    const bool level1 = m_settings.m_nIsoLevel == kIsoLevel1;
    return FitName(ansiName, number, folder != FALSE, level1 ? 8 : 31, level1, false);
}

std::string CIsoDoc::IsoNameOf(const CString& utf8, short number, bool folder) {
    // A file's identifier holds the dot even without an extension ("NAME.;1"), so "NAME." and
    // "NAME" are one name to readers: a name whose extension is empty is kept without its dot,
    // and meets the other where the folder's names are numbered.
    std::string name = FittedIsoNameOf(utf8, number, folder);
    if (!folder && name.size() > 1 && name.back() == '.')
        name.pop_back();
    return name;
}

// The ISO name as the level and the character set make it, a dot of an empty extension included.
std::string CIsoDoc::FittedIsoNameOf(const CString& utf8, short number, bool folder) {
    std::string name = Utf8ToAnsi(utf8.Str());
    // A name of dots alone would leave an empty identifier (a folder's) or "." (a file's, which
    // readers show as the folder itself): it is named "_".
    if (name.find_first_not_of('.') == std::string::npos)
        return FitIsoName("_", number, folder);
    std::string test = name;
    if (ValidAnsi(test, folder, m_settings.m_nIsoLevel, m_settings.m_nCharSet))
        return FitIsoName(test, number, folder);
    ApplyUserList(name);
    const bool iso = m_settings.m_nCharSet == kCharSetIso;
    if (iso || m_settings.m_nCharSet == kCharSetDos)
        ApplyBuiltInList(name);
    if (iso) {
        UpperAscii(name);
        const size_t last = name.rfind('.');
        std::string kept;
        for (size_t i = 0; i < name.size(); ++i)
            if (name[i] != '.' || i == last)
                kept += name[i];
        name = kept;
    }
    const CharSet& allowed = NameSetOf(m_settings.m_nCharSet);
    for (char& c : name)
        if (c != '.' && !In(allowed, c))
            c = '_';
    if (iso && folder) {
        const size_t last = name.rfind('.');
        if (last != std::string::npos)
            name.erase(last, 1);
    }
    return FitIsoName(name, number, folder);
}

void CIsoDoc::MakeIsoName(CString& name, short number, BOOL folder) {
    name = CString(AnsiToUtf8(IsoNameOf(name, number, folder != FALSE)));
}

BOOL CIsoDoc::IsValidIsoName(CString& name, BOOL folder) {
    std::string ansi = Utf8ToAnsi(name.Str());
    const bool valid =
        ValidAnsi(ansi, folder != FALSE, m_settings.m_nIsoLevel, m_settings.m_nCharSet);
    if (m_settings.m_nCharSet == kCharSetIso)
        name = CString(AnsiToUtf8(ansi));
    return valid ? TRUE : FALSE;
}

void CIsoDoc::MakeVolumeLabel(CString& label) {
    std::string ansi = Utf8ToAnsi(label.Str());
    if (m_settings.m_nCharSet == kCharSetIso)
        UpperAscii(ansi);
    if (m_settings.m_nCharSet != kCharSetAscii)
        ApplyBuiltInList(ansi);
    const CharSet& allowed = NameSetOf(m_settings.m_nCharSet);
    for (char& c : ansi)
        if (!In(allowed, c))
            c = '_';
    Shorten(ansi, 32);
    label = CString(AnsiToUtf8(ansi));
}

void CIsoDoc::SanitizeDescriptorField(CString& text, int width, BOOL dCharacters, BOOL allowDot,
                                      BOOL allowSemicolon, BOOL toOem) {
    CharSet allowed = m_settings.m_nCharSet == kCharSetIso
                          ? (dCharacters ? DCharacters() : ACharacters())
                      : m_settings.m_nCharSet == kCharSetDos
                          ? (dCharacters ? DosNameSet() : PrintableSet())
                          : (dCharacters ? ExtendedNameSet() : ExtendedPrintableSet());
    if (dCharacters) {
        allowed[static_cast<unsigned char>('.')] =
            allowed[static_cast<unsigned char>('.')] || allowDot;
        allowed[static_cast<unsigned char>(';')] =
            allowed[static_cast<unsigned char>(';')] || allowSemicolon;
    }
    std::string ansi = Utf8ToAnsi(text.Str());
    if (m_settings.m_nCharSet == kCharSetIso)
        UpperAscii(ansi);
    if (m_settings.m_nCharSet != kCharSetAscii)
        ApplyBuiltInList(ansi);
    for (char& c : ansi)
        if (!In(allowed, c))
            c = '_';
    Shorten(ansi, static_cast<size_t>(std::max(width, 0)));
    if (m_settings.m_nCharSet == kCharSetAscii && toOem)
        ansi = AnsiToOem(ansi);
    // The bytes of the volume descriptor, not UTF-8.
    text = CString(ansi);
}

void CIsoDoc::GetIsoName(CIsoListEntry* entry, CString& out, int view) {
    if (view == 0)
        view = m_settings.m_nNameView;
    if (view == kViewLongNames) {
        // The names as the desktop shows them: a renamed entry from disk under its new name.
        out = entry == m_pRoot ? entry->GetLongName() : JolietSourceOf(entry);
        return;
    }
    GetIsoName(entry, out);
}

void CIsoDoc::GetIsoName(CIsoListEntry* entry, CString& out) {
    out = entry->GetOverride().IsEmpty() ? entry->GetLongName() : entry->GetOverride();
    if (entry == m_pRoot)
        MakeVolumeLabel(out);
    else
        MakeIsoName(out, static_cast<short>(std::max<int>(1, entry->GetDuplicateNumber())),
                    entry->IsFolder());
}

void CIsoDoc::NumberDuplicateNames(CIsoList* children) {
    NumberDuplicateNames(children, nullptr);
}

void CIsoDoc::NumberDuplicateNames(CIsoList* children, std::vector<std::string>* firstNames) {
    // Names are compared in their disc form, so that no two entries of a folder ever get the
    // same name on the disc: a base name that equals a numbered name made earlier is numbered
    // too, as is a numbered candidate that equals an earlier base name.
    auto disc = [&](const std::string& ansi) {
        return m_settings.m_nCharSet == kCharSetAscii ? AnsiToOem(ansi) : ansi;
    };
    // Every disc name taken in the folder; a base name's value is the last number it gave, a
    // numbered name's is kNumberedOnly.
    constexpr int kNumberedOnly = 0;
    std::unordered_map<std::string, int> taken;
    const int count = children->GetSize();
    taken.reserve(static_cast<size_t>(count));
    if (firstNames)
        firstNames->assign(static_cast<size_t>(count), std::string());
    for (int i = 0; i < count; ++i) {
        CIsoListEntry* e = children->GetEntry(i);
        const CString& source = e->GetOverride().IsEmpty() ? e->GetLongName() : e->GetOverride();
        const std::string base = IsoNameOf(source, 1, e->IsFolder());
        auto [slot, fresh] = taken.try_emplace(disc(base), 1);
        if (fresh) {
            e->SetDuplicateNumber(1);
            if (firstNames)
                (*firstNames)[static_cast<size_t>(i)] = slot->first;
            continue;
        }
        int n = slot->second == kNumberedOnly ? 1 : slot->second;
        std::string candidate;
        do {
            ++n;
            candidate = disc(FitIsoName(base, n, e->IsFolder()));
        } while (n < 0xFFFF && taken.count(candidate));
        slot->second = n;
        taken.try_emplace(std::move(candidate), kNumberedOnly);
        e->SetDuplicateNumber(static_cast<WORD>(n));
    }
}

std::uint64_t CIsoDoc::GenerateFolderNames(CIsoList* folder, int& done, int total,
                                           int& lastPercent) {
    if (m_pStatusDlg && m_pStatusDlg->GetCancel())
        return 0;
    const int percent =
        total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 0;
    if (percent != lastPercent) {
        lastPercent = percent;
        if (m_pStatusDlg && m_pStatusDlg->GetProgress())
            m_pStatusDlg->GetProgress()->Progress(percent, 100);
    }
    // The disc names of the entries that kept their own name come with the numbering.
    std::vector<std::string> firstNames;
    NumberDuplicateNames(folder, &firstNames);
    std::uint64_t sum = 0;
    std::uint64_t records = 0;
    for (int i = 0; i < folder->GetSize(); ++i) {
        CIsoListEntry* e = folder->GetEntry(i);
        ++done;
        std::string name;
        if (e->GetDuplicateNumber() == 1) {
            name = std::move(firstNames[static_cast<size_t>(i)]);
        } else {
            const CString& source =
                e->GetOverride().IsEmpty() ? e->GetLongName() : e->GetOverride();
            name = IsoNameOf(source, static_cast<short>(e->GetDuplicateNumber()), e->IsFolder());
            if (m_settings.m_nCharSet == kCharSetAscii)
                name = AnsiToOem(name);
        }
        records += name.size() + 36;
        e->IsoName().Set(std::move(name));
        if (e->GetChildren())
            sum += GenerateFolderNames(e->GetChildren(), done, total, lastPercent);
        else
            sum += e->GetSize64();
    }
    return sum + std::max<std::uint64_t>(records, 2048);
}

std::uint64_t CIsoDoc::GenerateIsoNames(CIsoList* folder) {
    int done = 0;
    int lastPercent = -1;
    if (folder)
        return GenerateFolderNames(folder, done, 0, lastPercent);
    const int total = CountEntries();
    if (total == 0)
        return 0;
    return GenerateFolderNames(GetRootList(), done, total, lastPercent);
}

void CIsoDoc::ClearIsoNames(CIsoList* folder) {
    CLambdaVisitor clear([](CIsoListEntry*, CIsoListEntry* e) {
        e->IsoName().Clear();
        return 1;
    });
    if (!folder) {
        m_pRoot->Walk(clear);
        return;
    }
    for (int i = 0; i < folder->GetSize(); ++i) {
        folder->GetEntry(i)->IsoName().Clear();
        folder->GetEntry(i)->Walk(clear);
    }
}

// ---- Joliet names

namespace {

std::u16string UnitsOf(const std::string& joliet) {
    std::u16string units;
    for (size_t i = 0; i + 1 < joliet.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(joliet[i]) << 8 |
                                       static_cast<unsigned char>(joliet[i + 1]));
    return units;
}

std::string BytesOf(const std::u16string& units) {
    std::string bytes;
    for (char16_t u : units) {
        bytes += static_cast<char>(u >> 8);
        bytes += static_cast<char>(u & 0xFF);
    }
    return bytes;
}

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

// A cut may part the halves of a pair: a half on its own becomes "_".
void MendSurrogates(std::u16string& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]))
            ++i;
        else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i]))
            units[i] = u'_';
    }
}

// Names the desktop tells apart: Latin letters compare without case.
std::u16string DesktopKey(const std::string& joliet) {
    std::u16string key = UnitsOf(joliet);
    for (char16_t& u : key)
        if (u >= u'a' && u <= u'z')
            u = static_cast<char16_t>(u - u'a' + u'A');
    return key;
}

} // namespace

const CString& CIsoDoc::JolietSourceOf(const CIsoListEntry* entry) {
    // A rename of an entry from disk keeps its long name (the source file's name) and goes into
    // the override, which is the name the desktop shows.
    return entry->GetOverride().IsEmpty() ? entry->GetLongName() : entry->GetOverride();
}

bool CIsoDoc::MakeJolietName(CIsoListEntry* entry, int number) {
    const std::string source = JolietSourceOf(entry).Str();
    // A name of dots alone is no name to the readers of Joliet names (they take "..." for a
    // path that climbs, or drop the trailing dots): its dots become "_" below.
    const bool onlyDots = !source.empty() && source.find_first_not_of('.') == std::string::npos;
    std::string joliet = Utf8ToJoliet(source);
    if (onlyDots)
        for (size_t i = 1; i < joliet.size(); i += 2)
            joliet[i] = '_';
    // A name from disk may hold characters that Joliet keeps out of names (the controls,
    // * : ; ? \): each becomes "_", as the reader of a disc and the in-place rename treat them.
    // Such a name, like one of bytes that are no UTF-8 (each read as U+FFFD), then counts as
    // changed, so that it is numbered where it meets another.
    for (size_t i = 0; i + 1 < joliet.size(); i += 2)
        if (joliet[i] == 0 && IsJolietForbidden(static_cast<unsigned char>(joliet[i + 1])))
            joliet[i + 1] = '_';
    const bool changed = JolietToUtf8(joliet) != JolietSourceOf(entry).Str();
    if (joliet.size() <= static_cast<size_t>(kJolietNameBytes) && number <= 1) {
        entry->JolietName().Set(std::move(joliet));
        return changed;
    }
    // Shortened (or numbered) as ISO names are, to 64 characters.
    std::u16string units =
        FitName(UnitsOf(joliet), number, entry->IsFolder(), kJolietNameBytes / 2, false, true);
    MendSurrogates(units);
    if (units.empty())
        units = u"_";
    entry->JolietName().Set(BytesOf(units));
    return true;
}

void CIsoDoc::ClearJolietNames() {
    CLambdaVisitor clear([](CIsoListEntry*, CIsoListEntry* e) {
        e->JolietName().Clear();
        return 1;
    });
    m_pRoot->Walk(clear);
}

BOOL CIsoDoc::CheckJolietNames() {
    CMakeJolietNamesError* shortened = nullptr;
    std::function<void(CIsoList*, const CString&)> check = [&](CIsoList* children,
                                                               const CString& path) {
        const int n = children->GetSize();
        std::vector<bool> cut(static_cast<size_t>(n));
        std::unordered_set<std::u16string> taken;
        // The whole names as they are: two entries may show one name (an entry renamed to the
        // name of a file added beside it later), and the second is numbered as a shortened one
        // is. Names that differ only in case stay as they are.
        std::unordered_set<std::string> whole;
        // The last number given to a shortened name, by its unnumbered form.
        std::unordered_map<std::u16string, int> numbers;
        for (int i = 0; i < n; ++i) {
            CIsoListEntry* e = children->GetEntry(i);
            cut[static_cast<size_t>(i)] = MakeJolietName(e);
            if (!cut[static_cast<size_t>(i)] && !whole.insert(e->JolietName().Bytes()).second)
                cut[static_cast<size_t>(i)] = true;
            if (!cut[static_cast<size_t>(i)])
                taken.insert(DesktopKey(e->JolietName().Bytes()));
        }
        // A shortened name is numbered until no other name of the folder equals it.
        for (int i = 0; i < n; ++i) {
            CIsoListEntry* e = children->GetEntry(i);
            if (!cut[static_cast<size_t>(i)])
                continue;
            const std::u16string unnumbered = DesktopKey(e->JolietName().Bytes());
            if (taken.count(unnumbered)) {
                int& number = numbers[unnumbered];
                number = std::max(number, 1);
                do
                    MakeJolietName(e, ++number);
                while (taken.count(DesktopKey(e->JolietName().Bytes())) && number < 0xFFFF);
            }
            taken.insert(DesktopKey(e->JolietName().Bytes()));
            if (!shortened)
                shortened = new CMakeJolietNamesError(__FILE__, __LINE__,
                                                      CMakeJolietNamesError::kShortened);
            shortened->AddShortened(path + "\\" + JolietSourceOf(e),
                                    JolietToUtf8(e->JolietName().Bytes()));
        }
        for (int i = 0; i < n; ++i) {
            CIsoListEntry* e = children->GetEntry(i);
            if (e->GetChildren())
                check(e->GetChildren(), path + "\\" + JolietSourceOf(e));
        }
    };
    check(GetRootList(), "");
    return TRUE;
}

// ---- new folder and rename

CIsoListEntry* CIsoDoc::CreateNewFolder(CIsoList* children, int position) {
    CString name = "NEW";
    for (int counter = 1; children->IndexOfName(name) >= 0; ++counter)
        name.Format("%s%d", "NEW", counter);
    auto* entry = new CIsoListEntry(this);
    entry->SetAttributes(FILE_ATTRIBUTE_DIRECTORY);
    entry->m_ftCreation = entry->m_ftWrite = entry->m_ftAdded;
    entry->MakeChildList();
    entry->SetLongName(name);
    int answer = kAnswerReplaceAll;
    if (!children->Add(std::max(position, 0), entry, kSortNone, &answer, TRUE))
        return nullptr;
    return entry;
}

BOOL CIsoDoc::RenameEntry(CIsoListEntry* entry, CIsoList* siblings, const CString& newName) {
    CString name = newName;
    name.TrimLeft(' ');
    name.TrimRight(" .");
    if (name.IsEmpty() || name[0] == '.')
        return FALSE;
    if (entry != m_pRoot && m_settings.m_nNameView == kViewLevel1 && name.Find('.') < 0 &&
        Utf8ToAnsi(name.Str()).size() > 8)
        return FALSE;
    if (siblings)
        for (int i = 0; i < siblings->GetSize(); ++i) {
            CIsoListEntry* other = siblings->GetEntry(i);
            if (other == entry)
                continue;
            CString shown;
            GetIsoName(other, shown, 0);
            if (SameLongName(name, other->GetLongName()) ||
                SameLongName(name, other->GetOverride()) || SameLongName(name, shown))
                return FALSE;
        }
    ClearUndo();
    UndoRecord record;
    record.entry = entry;
    record.saved = std::make_unique<CIsoListEntry>(this);
    record.saved->CopyFrom(*entry);
    record.kind = 3;
    m_undo.push_back(std::move(record));
    if (!entry->GetSourceFolder())
        entry->SetLongName(name);
    entry->SetOverride(name);
    UpdateAllViews(nullptr, kHintRepaint, nullptr);
    SetModifiedFlag();
    return TRUE;
}
