// The names KeloMkIso puts on the disc for a local file or folder, made by the ISO compilation's
// rules: ISO 9660 names in the ISO 9660 character set at Level 1 (8 + 3) or Level 2 (31
// characters), numbered where they collide in a folder; Joliet names as big-endian UCS-2 without
// the characters Joliet forbids, cut to 64 characters with the extension kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mkiso {

constexpr int kLevel1 = 1;
constexpr int kLevel2 = 3; // the stored value of Level 2

// Whether the name already obeys the level and the ISO 9660 set; upper-cases it on the way.
bool IsValidIsoName(std::string& name, int level, bool folder);
// Cuts the name to the level's length and appends number - 1 when number is above 1.
std::string FitIsoName(const std::string& name, int number, int level, bool folder);
// The ISO name of a long name (UTF-8).
std::string MakeIsoName(const std::string& longName, int number, int level, bool folder);

// The names of one folder, each with a number: a table of open addressing made once to the
// folder's size, for the many lookups of short names that naming a folder makes. It holds views:
// the names themselves must stay where they are while the table is used.
class CNameTable {
public:
    explicit CNameTable(size_t expected);
    // The number of the name, or null when the table does not hold it.
    int* Find(std::string_view name);
    // Adds the name with its number; false (and nothing changed) when it is there already.
    bool Insert(std::string_view name, int number);

private:
    struct Slot {
        std::string_view name;
        int number = 0;
        bool used = false;
    };
    size_t SlotOf(std::string_view name) const;
    void Grow();
    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// ISO names of the entries of one folder, in list order, each unique in the folder.
struct NameRequest {
    std::string longName;
    bool folder;
};
std::vector<std::string> MakeFolderIsoNames(const std::vector<NameRequest>& entries, int level);

// UTF-8 to big-endian UCS-2 (UTF-16 for characters beyond the basic plane), at most maxBytes.
std::string ToJolietName(const std::string& utf8, size_t maxBytes = 128);

// A Joliet file identifier holds at most 64 characters.
constexpr int kJolietMaxCharacters = 64;
// The Joliet name of a local file or folder (UTF-8): the characters Joliet forbids in names
// (* / : ; ? \ and the control characters) become "_"; a longer name is cut to 64 characters,
// a file's in its stem so that the extension (from its last dot) stays. *cut (when given) says
// whether it was cut. A surrogate pair is never split. A name of dots alone has "_" for each.
std::string MakeJolietName(const std::string& longName, bool folder, bool* cut = nullptr);
// A Joliet name (big-endian UCS-2) with a number: the digits of number go before a file's
// extension, the stem cut so that the whole keeps to 64 characters.
std::string NumberJolietName(const std::string& joliet, int number, bool folder);
// Big-endian UCS-2 back to UTF-8.
std::string FromJolietName(const std::string& ucs2);

} // namespace mkiso
