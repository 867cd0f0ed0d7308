#include "testing/Ecma119Order.h"

#include "formats/Bytes.h"

#include <deque>
#include <fstream>
#include <map>
#include <span>

namespace isotest {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAt(std::ifstream& in, std::uint64_t offset, std::uint32_t length) {
    Bytes bytes(length);
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    if (static_cast<std::uint32_t>(in.gcount()) != length)
        bytes.clear();
    return bytes;
}

// Byte values, the shorter side padded with spaces.
int ComparePadded(const std::string& a, const std::string& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0x20;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0x20;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// A file identifier in its parts: file name, separator ".", extension, separator ";",
// version (7.5.1); a directory identifier is all name.
struct Identifier {
    std::string name;
    std::string extension;
    long version = 0;
};

Identifier Split(const std::string& id, bool directory) {
    Identifier parts;
    if (directory) {
        parts.name = id;
        return parts;
    }
    std::string rest = id;
    if (size_t semicolon = rest.find(';'); semicolon != std::string::npos) {
        parts.version = std::strtol(rest.c_str() + semicolon + 1, nullptr, 10);
        rest.resize(semicolon);
    }
    size_t dot = rest.find('.');
    parts.name = rest.substr(0, dot);
    if (dot != std::string::npos)
        parts.extension = rest.substr(dot + 1);
    return parts;
}

// Negative when a must come before b in a directory.
int CompareRecords(const IsoDirRecord& a, const IsoDirRecord& b) {
    Identifier x = Split(a.id, a.flags & 0x02);
    Identifier y = Split(b.id, b.flags & 0x02);
    if (int r = ComparePadded(x.name, y.name))
        return r;
    if (int r = ComparePadded(x.extension, y.extension))
        return r;
    if (x.version != y.version)
        return x.version > y.version ? -1 : 1;
    const bool ax = a.flags & 0x04, ay = b.flags & 0x04;
    if (ax != ay)
        return ax ? -1 : 1;
    return 0;
}

std::string Shown(const std::string& id) {
    if (id.size() == 1 && (id[0] == 0 || id[0] == 1))
        return id[0] == 0 ? "\\0" : "\\1";
    return id;
}

struct PathRecord {
    std::uint32_t extent = 0;
    std::uint32_t parent = 0;
    std::string name;
};

// The records of one path table; big-endian numbers in a type M table.
std::vector<PathRecord> ReadPathTable(const Bytes& table, bool bigEndian,
                                      std::vector<std::string>& faults) {
    std::vector<PathRecord> records;
    std::span<const std::uint8_t> b(table);
    size_t pos = 0;
    while (pos < table.size()) {
        PathRecord r;
        const size_t nameLength = table[pos];
        std::uint16_t parent = 0;
        const bool read = bigEndian
                              ? ReadBE32(b, pos + 2, r.extent) && ReadBE16(b, pos + 6, parent)
                              : ReadLE32(b, pos + 2, r.extent) && ReadLE16(b, pos + 6, parent);
        if (nameLength == 0 || !read || pos + 8 + nameLength > table.size()) {
            faults.push_back("path table record at byte " + std::to_string(pos) + " is damaged");
            break;
        }
        r.parent = parent;
        r.name.assign(reinterpret_cast<const char*>(table.data() + pos + 8), nameLength);
        records.push_back(r);
        pos += 8 + nameLength + (nameLength & 1);
    }
    return records;
}

} // namespace

IsoOrderReport CheckEcma119Order(const std::filesystem::path& image, long descriptorSector) {
    IsoOrderReport report;
    auto& faults = report.faults;
    std::ifstream in(image, std::ios::binary);
    const Bytes vd = ReadAt(in, static_cast<std::uint64_t>(descriptorSector) * 2048, 2048);
    if (vd.size() != 2048 || std::string(vd.begin() + 1, vd.begin() + 6) != "CD001") {
        faults.push_back("no volume descriptor in sector " + std::to_string(descriptorSector));
        return report;
    }
    std::span<const std::uint8_t> d(vd);
    std::uint32_t rootExtent = 0, rootSize = 0, tableSize = 0, tableL = 0, tableM = 0;
    if (!Read733(d, 156 + 2, rootExtent) || !Read733(d, 156 + 10, rootSize) ||
        !Read733(d, 132, tableSize) || !ReadLE32(d, 140, tableL) || !ReadBE32(d, 148, tableM)) {
        faults.push_back("the volume descriptor is damaged");
        return report;
    }

    // The tree, directory by directory, breadth first.
    struct Pending {
        std::string path;
        std::uint32_t extent, size;
    };
    std::map<std::string, std::uint32_t> treeDirectories{{"", rootExtent}};
    std::deque<Pending> pending{{"", rootExtent, rootSize}};
    while (!pending.empty() && faults.size() < 100) {
        Pending dir = pending.front();
        pending.pop_front();
        ++report.directories;
        const Bytes data = ReadAt(in, static_cast<std::uint64_t>(dir.extent) * 2048, dir.size);
        if (data.size() != dir.size || dir.size > (16u << 20)) {
            faults.push_back("/" + dir.path + ": its extent cannot be read");
            continue;
        }
        std::vector<IsoDirRecord> records;
        for (size_t pos = 0; pos < data.size();) {
            const size_t length = data[pos];
            if (length == 0) {
                pos = (pos / 2048 + 1) * 2048;
                continue;
            }
            std::span<const std::uint8_t> r(data.data() + pos, data.size() - pos);
            IsoDirRecord record;
            record.path = dir.path;
            if (length < 34 || length > r.size() || 33u + r[32] > length ||
                !Read733(r, 2, record.extent) || !Read733(r, 10, record.size)) {
                faults.push_back("/" + dir.path + ": a damaged record at byte " +
                                 std::to_string(pos));
                break;
            }
            record.flags = r[25];
            std::copy(r.begin() + 18, r.begin() + 25, record.date.begin());
            record.id.assign(reinterpret_cast<const char*>(r.data() + 33), r[32]);
            records.push_back(record);
            pos += length;
        }
        if (records.size() < 2 || records[0].id != std::string(1, '\0') ||
            records[1].id != std::string(1, '\1')) {
            faults.push_back("/" + dir.path + ": does not begin with its \".\" and \"..\"");
            continue;
        }
        for (size_t i = 3; i < records.size(); ++i)
            if (CompareRecords(records[i - 1], records[i]) >= 0)
                faults.push_back("/" + dir.path + ": \"" + Shown(records[i - 1].id) +
                                 "\" comes before \"" + Shown(records[i].id) + "\"");
        for (size_t i = 2; i < records.size(); ++i)
            if (records[i].flags & 0x02) {
                std::string path =
                    dir.path.empty() ? records[i].id : dir.path + "/" + records[i].id;
                treeDirectories[path] = records[i].extent;
                pending.push_back({path, records[i].extent, records[i].size});
            }
        report.records.insert(report.records.end(), records.begin(), records.end());
    }

    // The path tables.
    const Bytes bytesL = ReadAt(in, static_cast<std::uint64_t>(tableL) * 2048, tableSize);
    const Bytes bytesM = ReadAt(in, static_cast<std::uint64_t>(tableM) * 2048, tableSize);
    if (bytesL.size() != tableSize || bytesM.size() != tableSize) {
        faults.push_back("the path tables cannot be read");
        return report;
    }
    std::vector<PathRecord> typeL = ReadPathTable(bytesL, false, faults);
    std::vector<PathRecord> typeM = ReadPathTable(bytesM, true, faults);
    report.pathTableRecords = static_cast<int>(typeL.size());
    if (typeL.size() != typeM.size())
        faults.push_back("the type L and type M tables hold different numbers of records");
    for (size_t i = 0; i < std::min(typeL.size(), typeM.size()); ++i)
        if (typeL[i].extent != typeM[i].extent || typeL[i].parent != typeM[i].parent ||
            typeL[i].name != typeM[i].name)
            faults.push_back("path table record " + std::to_string(i + 1) +
                             " differs between type L and type M");
    if (typeL.empty() || typeL[0].name != std::string(1, '\0') || typeL[0].parent != 1) {
        faults.push_back("the path table does not begin with the root");
        return report;
    }
    std::vector<int> level{1};
    std::vector<std::string> paths{""};
    std::map<std::string, std::uint32_t> tableDirectories{{"", typeL[0].extent}};
    for (size_t i = 1; i < typeL.size(); ++i) {
        const PathRecord& r = typeL[i];
        if (r.parent < 1 || r.parent > i) {
            faults.push_back("path table record " + std::to_string(i + 1) + " (" + r.name +
                             ") names parent " + std::to_string(r.parent) +
                             ", which does not come before it");
            return report;
        }
        level.push_back(level[r.parent - 1] + 1);
        const std::string& parentPath = paths[r.parent - 1];
        paths.push_back(parentPath.empty() ? r.name : parentPath + "/" + r.name);
        tableDirectories[paths.back()] = r.extent;
        const PathRecord& before = typeL[i - 1];
        const int order = level[i - 1] != level[i]    ? (level[i - 1] < level[i] ? -1 : 1)
                          : before.parent != r.parent ? (before.parent < r.parent ? -1 : 1)
                                                      : ComparePadded(before.name, r.name);
        if (order >= 0)
            faults.push_back("path table: \"" + paths[i - 1] + "\" (level " +
                             std::to_string(level[i - 1]) + ") comes before \"" + paths[i] +
                             "\" (level " + std::to_string(level[i]) + ")");
    }
    if (tableDirectories != treeDirectories)
        faults.push_back("the path table and the directory tree name different directories or "
                         "extents");
    return report;
}

} // namespace isotest
