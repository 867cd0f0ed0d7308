// kelorc: compiles a resource script into a C++ source that holds the module's resource tables
// and registers them when the module is loaded.
//
//   kelorc [-I dir]... [-D name[=value]]... [--header ids.h] [--depfile file] -o out.cpp script.rc

#include "platform/afx/rc/RcParser.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::cerr << "usage: kelorc [-I dir]... [-D name[=value]]... [--header ids.h] "
                 "[--depfile file] -o out.cpp script.rc\n";
    return 2;
}

std::string DepfileWord(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

std::string Literal(const std::string& text) {
    return "\"" + kelorc::CxxLiteral(text) + "\"";
}

// The name fields of a resource: its number, or 0 and its string name.
std::string NameFields(const kelorc::ResName& n) {
    if (n.name.empty())
        return std::to_string(n.id) + "u, nullptr";
    return "0u, " + Literal(n.name);
}

template <class T> void SortByName(std::vector<T>& v) {
    std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) {
        if (a.name.name.empty() != b.name.name.empty())
            return a.name.name.empty();
        return a.name.name.empty() ? a.name.id < b.name.id : a.name.name < b.name.name;
    });
}

std::string Generate(const std::string& scriptPath, kelorc::Script script) {
    SortByName(script.dialogs);
    SortByName(script.menus);
    SortByName(script.accelerators);
    SortByName(script.toolbars);
    std::vector<kelorc::FileResource> bitmaps, icons;
    for (const kelorc::FileResource& f : script.files)
        (f.type == "BITMAP" ? bitmaps : icons).push_back(f);
    SortByName(bitmaps);
    SortByName(icons);

    std::ostringstream cpp;
    cpp << "// Resource tables compiled by kelorc from " << scriptPath << ". Do not edit.\n"
        << "#include \"platform/afx/Resources.h\"\n\n"
        << "namespace {\n\n";
    if (!script.strings.empty()) {
        cpp << "const AfxStringResource kStrings[] = {\n";
        for (const kelorc::StringEntry& e : script.strings) {
            cpp << "    {" << e.id << "u, " << e.text.size() << "u, \""
                << kelorc::CxxLiteral(e.text) << "\"},\n";
        }
        cpp << "};\n\n";
    }
    for (size_t i = 0; i < script.dialogs.size(); ++i) {
        const kelorc::Dialog& d = script.dialogs[i];
        if (d.items.empty())
            continue;
        cpp << "const AfxDialogItemResource kDialog" << i << "Items[] = {\n";
        for (const kelorc::DialogItem& it : d.items)
            cpp << "    {" << Literal(it.cls) << ", " << Literal(it.text) << ", " << it.id << ", 0x"
                << std::hex << it.style << "u, 0x" << it.exStyle << "u" << std::dec << ", " << it.x
                << ", " << it.y << ", " << it.cx << ", " << it.cy << "},\n";
        cpp << "};\n";
    }
    if (!script.dialogs.empty()) {
        cpp << "const AfxDialogResource kDialogs[] = {\n";
        for (size_t i = 0; i < script.dialogs.size(); ++i) {
            const kelorc::Dialog& d = script.dialogs[i];
            cpp << "    {" << NameFields(d.name) << ", 0x" << std::hex << d.style << "u, 0x"
                << d.exStyle << "u" << std::dec << ", " << d.x << ", " << d.y << ", " << d.cx
                << ", " << d.cy << ", " << Literal(d.caption) << ", " << Literal(d.font) << ", "
                << d.fontSize << ", " << (d.menu.empty() ? std::string("nullptr") : Literal(d.menu))
                << ", "
                << (d.items.empty() ? std::string("nullptr")
                                    : "kDialog" + std::to_string(i) + "Items")
                << ", " << d.items.size() << "u},\n";
        }
        cpp << "};\n\n";
    }
    for (size_t i = 0; i < script.menus.size(); ++i) {
        cpp << "const AfxMenuItemResource kMenu" << i << "Items[] = {\n";
        for (const kelorc::MenuItem& it : script.menus[i].items)
            cpp << "    {0x" << std::hex << it.flags << std::dec << "u, " << it.id << "u, "
                << Literal(it.text) << "},\n";
        if (script.menus[i].items.empty())
            cpp << "    {0x80u, 0u, \"\"},\n";
        cpp << "};\n";
    }
    if (!script.menus.empty()) {
        cpp << "const AfxMenuResource kMenus[] = {\n";
        for (size_t i = 0; i < script.menus.size(); ++i)
            cpp << "    {" << NameFields(script.menus[i].name) << ", kMenu" << i << "Items, "
                << script.menus[i].items.size() << "u},\n";
        cpp << "};\n\n";
    }
    for (size_t i = 0; i < script.accelerators.size(); ++i) {
        cpp << "const AfxAccelResource kAccel" << i << "[] = {\n";
        for (const kelorc::Accel& a : script.accelerators[i].entries)
            cpp << "    {" << unsigned(a.fVirt) << ", " << a.key << ", " << a.cmd << "},\n";
        if (script.accelerators[i].entries.empty())
            cpp << "    {0, 0, 0},\n";
        cpp << "};\n";
    }
    if (!script.accelerators.empty()) {
        cpp << "const AfxAccelTableResource kAccelerators[] = {\n";
        for (size_t i = 0; i < script.accelerators.size(); ++i)
            cpp << "    {" << NameFields(script.accelerators[i].name) << ", kAccel" << i << ", "
                << script.accelerators[i].entries.size() << "u},\n";
        cpp << "};\n\n";
    }
    auto files = [&](const char* prefix, const std::vector<kelorc::FileResource>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            cpp << "const unsigned char k" << prefix << i << "Data[] = {";
            for (size_t b = 0; b < list[i].bytes.size(); ++b)
                cpp << (b % 24 == 0 ? "\n    " : "") << unsigned(list[i].bytes[b]) << ",";
            if (list[i].bytes.empty())
                cpp << "0";
            cpp << "\n};\n";
        }
        if (!list.empty()) {
            cpp << "const AfxBinaryResource k" << prefix << "s[] = {\n";
            for (size_t i = 0; i < list.size(); ++i)
                cpp << "    {" << NameFields(list[i].name) << ", k" << prefix << i << "Data, "
                    << list[i].bytes.size() << "u},\n";
            cpp << "};\n\n";
        }
    };
    files("Bitmap", bitmaps);
    files("Icon", icons);
    for (size_t i = 0; i < script.toolbars.size(); ++i) {
        cpp << "const UINT kToolBar" << i << "Ids[] = {";
        for (std::uint32_t id : script.toolbars[i].ids)
            cpp << id << "u, ";
        if (script.toolbars[i].ids.empty())
            cpp << "0u";
        cpp << "};\n";
    }
    if (!script.toolbars.empty()) {
        cpp << "const AfxToolBarResource kToolBars[] = {\n";
        for (size_t i = 0; i < script.toolbars.size(); ++i)
            cpp << "    {" << NameFields(script.toolbars[i].name) << ", "
                << script.toolbars[i].width << ", " << script.toolbars[i].height << ", kToolBar"
                << i << "Ids, " << script.toolbars[i].ids.size() << "u},\n";
        cpp << "};\n\n";
    }
    if (script.version.present) {
        const kelorc::VersionInfo& v = script.version;
        if (!v.strings.empty()) {
            cpp << "const AfxVersionString kVersionStrings[] = {\n";
            for (const auto& [k, val] : v.strings)
                cpp << "    {" << Literal(k) << ", " << Literal(val) << "},\n";
            cpp << "};\n";
        }
        cpp << "const AfxVersionResource kVersion = {" << v.fileMS << "u, " << v.fileLS << "u, "
            << v.productMS << "u, " << v.productLS << "u, " << v.fileFlags << "u, " << v.fileOS
            << "u, " << v.fileType << "u, " << (v.strings.empty() ? "nullptr" : "kVersionStrings")
            << ", " << v.strings.size() << "u, " << v.translation << "u};\n\n";
    }
    auto table = [&](bool present, const char* name, size_t count) {
        cpp << "    " << (present ? name : "nullptr") << ",\n    " << count << "u,\n";
    };
    cpp << "const AfxResourceTables kTables = {\n"
        << "    sizeof(AfxResourceTables),\n"
        << "    KELO_RESOURCE_TABLES_VERSION,\n"
        << "    " << (script.strings.empty() ? "nullptr" : "kStrings") << ",\n"
        << "    " << script.strings.size() << "u,\n";
    table(!script.dialogs.empty(), "kDialogs", script.dialogs.size());
    table(!script.menus.empty(), "kMenus", script.menus.size());
    table(!script.accelerators.empty(), "kAccelerators", script.accelerators.size());
    table(!bitmaps.empty(), "kBitmaps", bitmaps.size());
    table(!icons.empty(), "kIcons", icons.size());
    table(!script.toolbars.empty(), "kToolBars", script.toolbars.size());
    cpp << "    " << (script.version.present ? "&kVersion" : "nullptr") << ",\n"
        << "};\n\n"
        << "const AfxResourceRegistration kRegistration(&kTables, &kTables);\n\n"
        << "} // namespace\n\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) const AfxResourceTables*\n"
        << "KeloResourceTables()\n"
        << "{\n"
        << "    return &kTables;\n"
        << "}\n";
    return cpp.str();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines;
    std::string header, depfile, output, script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "-I") {
            if (!value(v))
                return Usage();
            includeDirs.push_back(v);
        } else if (arg.rfind("-I", 0) == 0) {
            includeDirs.push_back(arg.substr(2));
        } else if (arg == "-D" || arg.rfind("-D", 0) == 0) {
            if (arg == "-D") {
                if (!value(v))
                    return Usage();
            } else {
                v = arg.substr(2);
            }
            size_t eq = v.find('=');
            defines.emplace_back(v.substr(0, eq), eq == std::string::npos ? "1" : v.substr(eq + 1));
        } else if (arg == "--header") {
            if (!value(header))
                return Usage();
        } else if (arg == "--depfile") {
            if (!value(depfile))
                return Usage();
        } else if (arg == "-o") {
            if (!value(output))
                return Usage();
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else if (script.empty()) {
            script = arg;
        } else {
            return Usage();
        }
    }
    if (script.empty() || output.empty())
        return Usage();

    kelorc::RcParser parser(includeDirs);
    for (const auto& d : defines)
        parser.Define(d.first, d.second);
    kelorc::Script result;
    if ((!header.empty() && !parser.ReadHeader(header, result)) || !parser.Parse(script, result)) {
        std::cerr << parser.Error() << "\n";
        return 1;
    }

    // Write beside and rename, so that a failed run never leaves half a source behind.
    std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << Generate(script, result);
        out.close();
        if (!out) {
            std::cerr << output << ": error: cannot write the output\n";
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::cerr << output << ": error: cannot write the output\n";
        std::remove(temp.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::ofstream dep(depfile, std::ios::trunc);
        dep << DepfileWord(output) << ":";
        for (const std::string& d : result.dependencies)
            dep << " \\\n  " << DepfileWord(d);
        dep << "\n";
    }
    return 0;
}
