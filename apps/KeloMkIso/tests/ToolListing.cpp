/*
 * Runs disc image tools as shell commands and parses what they print into Listing maps keyed by
 * path. The parsers share one course: run the tool, stop with *error set on a nonzero exit code,
 * then store a ListedEntry for each line or block they recognise. Lines that fit no pattern are
 * skipped silently, so a changed output format shows up as missing entries. *error must point to a
 * string and stays untouched on success, so callers start with an empty one.
 */
#include "apps/KeloMkIso/tests/ToolListing.h"

#include "platform/win32/Module.h"
#include "testing/TestSupport.h"

#include <regex>
#include <sstream>

namespace isotest {

namespace {

// Empty lines are kept, because SevenZipListing ends an entry at one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Dates as the tools print them, with runs of blanks made one.
std::string Squeeze(const std::string& text) {
    std::string out;
    // A blank is dropped only after another blank: "Jan  5 2024" becomes "Jan 5 2024".
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

// Cuts at the last semicolon: "README.TXT;1" gives "README.TXT".
std::string StripVersion(const std::string& name) {
    size_t semicolon = name.rfind(';');
    return semicolon == std::string::npos ? name : name.substr(0, semicolon);
}

} // namespace

std::string ToolEnv() {
    // The trailing blank lets a command name follow directly.
    return "TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 ";
}

int RunMkIso(const std::string& arguments, std::string* output) {
    std::string tool = GetProgramFolder() + "/KeloMkIso";
    // Only the program's path is quoted here; callers quote the paths in their arguments.
    kelotest::ToolResult r = kelotest::RunTool(kelotest::Quote(tool) + " " + arguments);
    if (output)
        *output = r.output;
    return r.exitCode;
}

Listing XorrisoListing(const std::string& image, const std::string& extra, std::string* error) {
    // xorriso carries out its commands in order, so extra, such as a -load, must stand before the
    // -indev it affects. Dropping stderr keeps messages out of the parsed lines.
    kelotest::ToolResult r =
        kelotest::RunTool(ToolEnv() + "xorriso " + extra + " -indev " + kelotest::Quote(image) +
                          " -find / -exec lsdl 2>/dev/null");
    Listing listing;
    if (r.exitCode != 0) {
        *error = "xorriso: " + r.output;
        return listing;
    }
    static const std::regex line(
        R"(^([d-])\S+\s+\d+\s+\S+\s+\S+\s+(\d+)\s+(\w{3}\s+\d+\s+\S+)\s+'(.*)'$)");
    for (const std::string& l : Lines(r.output)) {
        std::smatch m;
        // The root is no entry of its own. For the others substr(1) drops the leading slash:
        // "/first.txt" is stored as "first.txt".
        if (!std::regex_match(l, m, line) || m[4] == "/")
            continue;
        ListedEntry e;
        e.folder = m[1] == "d";
        e.size = std::stoull(m[2]);
        e.date = Squeeze(m[3]);
        listing[m[4].str().substr(1)] = e;
    }
    return listing;
}

Listing IsoinfoListing(const std::string& image, const std::string& options, std::string* error) {
    kelotest::ToolResult r = kelotest::RunTool(ToolEnv() + "isoinfo " + options + " -l -i " +
                                               kelotest::Quote(image) + " 2>&1");
    Listing listing;
    if (r.exitCode != 0) {
        *error = "isoinfo: " + r.output;
        return listing;
    }
    static const std::regex header(R"(^Directory listing of /(.*)$)");
    static const std::regex line(
        R"(^([d-])\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+(\w{3}\s+\d+\s+\d+)\s+\[\s*\d+\s+\d+\]\s\s(.*?) ?$)");
    // Carries the folder from a heading to the entries below it: "Directory listing of /sub/"
    // gives the prefix "sub/", the root's heading an empty one.
    std::string folder;
    for (const std::string& l : Lines(r.output)) {
        std::smatch m;
        if (std::regex_match(l, m, header)) {
            folder = m[1];
            continue;
        }
        if (!std::regex_match(l, m, line) || m[4] == "." || m[4] == "..")
            continue;
        ListedEntry e;
        e.folder = m[1] == "d";
        e.size = std::stoull(m[2]);
        e.date = Squeeze(m[3]);
        std::string path = folder + StripVersion(m[4]);
        // Joliet names come out in Latin-1 (the tool knows no UTF-8).
        if (options.find("iso8859-1") != std::string::npos) {
            std::string utf8;
            for (unsigned char c : path) {
                if (c < 0x80) {
                    utf8 += static_cast<char>(c);
                } else {
                    // Two bytes for 0x80 and above: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
                    // 0xA9.
                    utf8 += static_cast<char>(0xC0 | (c >> 6));
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                }
            }
            path = utf8;
        }
        listing[path] = e;
    }
    return listing;
}

Listing BsdtarListing(const std::string& image, std::string* error) {
    kelotest::ToolResult r =
        kelotest::RunTool(ToolEnv() + "bsdtar -tvf " + kelotest::Quote(image) + " 2>&1");
    Listing listing;
    if (r.exitCode != 0) {
        *error = "bsdtar: " + r.output;
        return listing;
    }
    static const std::regex line(
        R"(^([d-])\S+\s+\d+\s+\S+\s+\S+\s+(\d+)\s+(\w{3}\s+\d+\s+\S+)\s(.*)$)");
    for (const std::string& l : Lines(r.output)) {
        std::smatch m;
        if (!std::regex_match(l, m, line) || m[4] == ".")
            continue;
        ListedEntry e;
        e.folder = m[1] == "d";
        e.size = std::stoull(m[2]);
        e.date = Squeeze(m[3]);
        listing[m[4]] = e;
    }
    return listing;
}

Listing SevenZipListing(const std::string& image, std::string* error) {
    kelotest::ToolResult r =
        kelotest::RunTool(ToolEnv() + "7zz l -slt " + kelotest::Quote(image) + " 2>&1");
    Listing listing;
    if (r.exitCode != 0) {
        *error = "7zz: " + r.output;
        return listing;
    }
    // Entries follow the "----------" line, one block of "Key = value" lines each.
    bool entries = false;
    std::string path;
    ListedEntry e;
    // Stores the finished block and resets both variables, so no size or date leaks into the next
    // entry. With an empty path nothing is stored, which makes repeated blank lines harmless.
    auto flush = [&]() {
        if (!path.empty())
            listing[path] = e;
        path.clear();
        e = ListedEntry{};
    };
    for (const std::string& l : Lines(r.output)) {
        // What comes before this line describes the archive itself and must not become an entry.
        if (l == "----------") {
            entries = true;
            continue;
        }
        if (!entries)
            continue;
        if (l.empty()) {
            flush();
            continue;
        }
        // Splits at the first " = ", so a value may contain that text itself.
        size_t eq = l.find(" = ");
        std::string key = eq == std::string::npos ? l : l.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : l.substr(eq + 3);
        if (key == "Path")
            path = value;
        else if (key == "Folder")
            e.folder = value == "+";
        else if (key == "Size" && !value.empty())
            e.size = std::stoull(value);
        else if (key == "Modified")
            e.date = value;
    }
    // The last block may end without a blank line after it.
    flush();
    return listing;
}

} // namespace isotest
