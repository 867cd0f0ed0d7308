#include "platform/win32/Registry.h"

#include "platform/win32/Environment.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FolderFile.h"
#include "platform/win32/ReplacementFile.h"
#include "platform/win32/SettingsFolder.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The store file of a root key:
//
//   KELO-REGISTRY 1
//   [Software\Maker\Kelo]
//   Name=1:text%00
//   =1:default value%00
//
// A key line names the key's full path; the value lines below it belong to it, each the value
// name, '=', the type as a decimal number, ':' and the data bytes. Names and data escape every
// byte outside printable ASCII and the characters % = [ ] as %XX, so each line reads back to
// exactly the bytes that were stored.

namespace {

constexpr const char* kHeader = "KELO-REGISTRY 1";

// Keys nest at most this deep. Reading, writing and freeing a tree recurse along its depth, so a
// store that names a key thousands of levels down would otherwise exhaust the stack.
constexpr size_t kMaxDepth = 512;

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

struct Key {
    std::string name;
    std::vector<std::shared_ptr<Key>> children;
    std::vector<Value> values;
    Key* parent = nullptr;
    bool deleted = false;
    FILETIME lastWrite{};
};

// A tree laid flat: each key by its path in lower case, with its values by their names in
// lower case. Two of them compare key by key and value by value, whatever order the keys and
// values were made in.
struct FlatKey {
    std::string path; // as the key's names are spelled
    std::map<std::string, Value> values;
};
using FlatTree = std::map<std::string, FlatKey>;

struct Root {
    const char* fileName;
    std::shared_ptr<Key> tree;
    bool loaded = false;
    bool corrupt = false; // an unreadable store is left alone rather than overwritten
    bool changed = false; // changed in memory since it was read or last written
    FlatTree base = {};   // the tree as the file held it when it was read or last written
};

struct OpenKey {
    int root;
    std::shared_ptr<Key> key;
};

struct Store {
    std::mutex lock;
    std::string folder; // the folder the roots were read from
    Root roots[4] = {{"HKEY_CLASSES_ROOT.reg", nullptr},
                     {"HKEY_CURRENT_USER.reg", nullptr},
                     {"HKEY_LOCAL_MACHINE.reg", nullptr},
                     {"HKEY_USERS.reg", nullptr}};
    std::map<std::uintptr_t, OpenKey> open;
    std::uintptr_t next = 0x1000;
};

Store& TheStore() {
    static auto* store = new Store;
    return *store;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Escape(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7F || c == '%' || c == '=' || c == '[' || c == ']') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}

FILETIME Now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return ft;
}

std::vector<std::string> SplitPath(const char* path) {
    std::vector<std::string> parts;
    if (!path)
        return parts;
    std::string current;
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
            if (!*p)
                break;
        } else {
            current += *p;
        }
    }
    return parts;
}

std::shared_ptr<Key> FindChild(const Key& key, const std::string& name) {
    for (const auto& child : key.children)
        if (EqualNoCase(child->name, name))
            return child;
    return nullptr;
}

std::shared_ptr<Key> AddChild(Key& key, const std::string& name) {
    auto child = std::make_shared<Key>();
    child->name = name;
    child->parent = &key;
    child->lastWrite = Now();
    key.children.push_back(child);
    return child;
}

Value* FindValue(Key& key, const char* name) {
    std::string wanted = name ? name : "";
    for (auto& v : key.values)
        if (EqualNoCase(v.name, wanted))
            return &v;
    return nullptr;
}

bool ParseStore(const std::string& data, Key& tree) {
    size_t start = 0;
    bool first = true;
    Key* current = nullptr;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            if (line != kHeader)
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                return false;
            std::string path;
            if (!Unescape(line.substr(1, line.size() - 2), path))
                return false;
            current = &tree;
            std::vector<std::string> parts = SplitPath(path.c_str());
            if (parts.size() > kMaxDepth)
                return false;
            for (const auto& part : parts) {
                auto child = FindChild(*current, part);
                current = child ? child.get() : AddChild(*current, part).get();
            }
            continue;
        }
        auto eq = line.find('=');
        auto colon = eq == std::string::npos ? std::string::npos : line.find(':', eq);
        if (!current || colon == std::string::npos)
            return false;
        Value v;
        std::string type = line.substr(eq + 1, colon - eq - 1);
        if (type.empty() || type.find_first_not_of("0123456789") != std::string::npos ||
            type.size() > 10 || std::stoull(type) > 0xFFFFFFFFull ||
            !Unescape(line.substr(0, eq), v.name) || !Unescape(line.substr(colon + 1), v.data))
            return false;
        v.type = static_cast<DWORD>(std::stoull(type));
        if (Value* existing = FindValue(*current, v.name.c_str()))
            *existing = v;
        else
            current->values.push_back(v);
    }
    return !first || data.empty();
}

void WriteKey(const Key& key, const std::string& path, std::string& out) {
    if (!path.empty() || !key.values.empty()) {
        out.append(1, '[').append(Escape(path)).append("]\n");
        for (const auto& v : key.values)
            out += Escape(v.name) + "=" + std::to_string(v.type) + ":" + Escape(v.data) + "\n";
    }
    for (const auto& child : key.children)
        WriteKey(*child, path.empty() ? child->name : path + "\\" + child->name, out);
}

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void Flatten(const Key& key, const std::string& path, FlatTree& out) {
    FlatKey& flat = out[Lower(path)];
    flat.path = path;
    for (const auto& v : key.values)
        flat.values[Lower(v.name)] = v;
    for (const auto& child : key.children)
        Flatten(*child, path.empty() ? child->name : path + "\\" + child->name, out);
}

FlatTree Flatten(const Key& tree) {
    FlatTree out;
    Flatten(tree, "", out);
    return out;
}

bool SameValue(const Value* a, const Value* b) {
    if (!a || !b)
        return a == b;
    return a->type == b->type && a->data == b->data;
}

const Value* FlatValue(const FlatTree& tree, const std::string& path, const std::string& name) {
    auto key = tree.find(path);
    if (key == tree.end())
        return nullptr;
    auto value = key->second.values.find(name);
    return value == key->second.values.end() ? nullptr : &value->second;
}

Key* FindPath(Key& tree, const std::string& path) {
    Key* node = &tree;
    for (const auto& part : SplitPath(path.c_str())) {
        auto child = FindChild(*node, part);
        if (!child)
            return nullptr;
        node = child.get();
    }
    return node;
}

Key* MakePath(Key& tree, const std::string& path) {
    Key* node = &tree;
    for (const auto& part : SplitPath(path.c_str())) {
        auto child = FindChild(*node, part);
        node = child ? child.get() : AddChild(*node, part).get();
    }
    return node;
}

// Takes into the tree what another writer (another running Kelo) put in the file since this one
// read or wrote it: a key or value this process left as it found it takes the file's state; one
// it made, changed or deleted keeps this process's. Without this, the last program to end would
// write back its own old copy of everything and lose the other's changes.
void TakeInOtherChanges(Key& tree, const FlatTree& base, const FlatTree& theirs) {
    const FlatTree ours = Flatten(tree);
    std::map<std::string, std::string> paths; // every key of the three, lower case -> spelling
    for (const FlatTree* flat : {&theirs, &base, &ours})
        for (const auto& [lower, key] : *flat)
            paths[lower] = key.path;
    std::vector<std::string> gone;
    for (const auto& [lower, spelling] : paths) {
        const bool inBase = base.count(lower) != 0;
        const bool inOurs = ours.count(lower) != 0;
        const bool inTheirs = theirs.count(lower) != 0;
        std::map<std::string, bool> names;
        for (const FlatTree* flat : {&theirs, &base, &ours})
            if (auto key = flat->find(lower); key != flat->end())
                for (const auto& [name, value] : key->second.values)
                    names[name] = true;
        bool valueOfOurs = false;
        Key* node = inOurs ? FindPath(tree, spelling) : nullptr;
        for (const auto& [name, unused] : names) {
            const Value* b = FlatValue(base, lower, name);
            const Value* o = FlatValue(ours, lower, name);
            const Value* t = FlatValue(theirs, lower, name);
            if (!SameValue(o, b)) {
                valueOfOurs = valueOfOurs || o;
                continue;
            }
            if (SameValue(o, t))
                continue;
            if (!node && t)
                node = MakePath(tree, spelling);
            if (!node)
                continue;
            if (Value* v = FindValue(*node, t ? t->name.c_str() : o->name.c_str()); v && t)
                *v = *t;
            else if (t)
                node->values.push_back(*t);
            else if (v)
                node->values.erase(node->values.begin() + (v - node->values.data()));
        }
        const bool keep = inOurs != inBase ? inOurs : inTheirs || valueOfOurs;
        if (keep && !node)
            MakePath(tree, spelling);
        else if (!keep && inOurs && !lower.empty())
            gone.push_back(spelling);
    }
    // Deepest first, and only a key left empty: one that still holds a key or value of this
    // process stays.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        Key* node = FindPath(tree, *it);
        if (!node || !node->children.empty() || !node->values.empty() || !node->parent)
            continue;
        auto& siblings = node->parent->children;
        for (auto child = siblings.begin(); child != siblings.end(); ++child)
            if (child->get() == node) {
                node->deleted = true;
                siblings.erase(child);
                break;
            }
    }
}

bool ReadWhole(const std::string& path, std::string& data, bool& missing) {
    const int error = ReadWholeFile(path, data);
    missing = error == ENOENT;
    return error == 0 || missing;
}

LONG WriteAll(Store& s);

// Makes sure the roots belong to the current configuration folder.
void Refresh(Store& s) {
    std::string folder = GetSettingsFolder();
    if (folder == s.folder)
        return;
    WriteAll(s); // what changed belongs to the folder it was read from
    s.folder = folder;
    s.open.clear(); // keys of another store
    for (auto& root : s.roots) {
        root.loaded = false;
        root.tree.reset();
        root.corrupt = false;
        root.changed = false;
    }
}

Root& LoadedRoot(Store& s, int index) {
    Root& root = s.roots[index];
    if (!root.loaded) {
        root.tree = std::make_shared<Key>();
        std::string data;
        bool missing = s.folder.empty(); // no home: nothing kept, nothing read
        if ((!missing && !ReadWhole(s.folder + "/" + root.fileName, data, missing)) ||
            (!missing && !ParseStore(data, *root.tree))) {
            root.corrupt = true;
            root.tree = std::make_shared<Key>();
        }
        root.base = Flatten(*root.tree);
        root.loaded = true;
    }
    return root;
}

// Writes a root that changed since it was read or written, whole, in place of its file.
LONG WriteRoot(Store& s, Root& root) {
    if (!root.changed || !root.loaded || root.corrupt)
        return ERROR_SUCCESS;
    if (s.folder.empty())
        return ERROR_CANTWRITE;
    std::string parent = s.folder.substr(0, s.folder.find_last_of('/'));
    mkdir(parent.c_str(), 0700);
    mkdir(s.folder.c_str(), 0700);
    std::string path = s.folder + "/" + root.fileName;
    // Running Kelos write the folder's files one at a time, each reading what the one before it
    // wrote: the lock on the folder is dropped with its descriptor, however the process ends.
    const int folder = ::open(s.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
        while (flock(folder, LOCK_EX) != 0 && errno == EINTR) {
        }
    std::string onDisc;
    bool missing = false;
    auto theirs = std::make_shared<Key>();
    if (ReadWhole(path, onDisc, missing) && !missing && ParseStore(onDisc, *theirs))
        TakeInOtherChanges(*root.tree, root.base, Flatten(*theirs));
    std::string data = std::string(kHeader) + "\n";
    WriteKey(*root.tree, "", data);
    const bool written = ReplaceFileContents(path, data, 0600);
    if (folder >= 0)
        ::close(folder);
    if (!written)
        return ERROR_CANTWRITE;
    root.base = Flatten(*root.tree);
    root.changed = false;
    return ERROR_SUCCESS;
}

LONG WriteAll(Store& s) {
    LONG result = ERROR_SUCCESS;
    for (auto& root : s.roots)
        if (LONG rc = WriteRoot(s, root); rc != ERROR_SUCCESS)
            result = rc;
    return result;
}

void WriteAllAtExit() {
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    WriteAll(s);
}

// A change is kept in memory and written with every other change of the run at once: when the
// process ends, on RegFlushKey, or before the store is read from another folder. A start and
// close of the program that changes forty values writes the file once, not forty times.
LONG SaveRoot(Store& s, int index) {
    if (s.folder.empty())
        return ERROR_CANTWRITE;
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(WriteAllAtExit); });
    s.roots[index].changed = true;
    return ERROR_SUCCESS;
}

int PredefinedIndex(HKEY key) {
    auto value = reinterpret_cast<std::uintptr_t>(key);
    if (value >= 0x80000000u && value <= 0x80000003u)
        return static_cast<int>(value - 0x80000000u);
    return -1;
}

// The root index and key of a handle, or an error code; the store first takes in what other
// writers changed on disc.
LONG Resolve(Store& s, HKEY key, int& rootIndex, std::shared_ptr<Key>& node) {
    Refresh(s);
    int predefined = PredefinedIndex(key);
    if (predefined >= 0) {
        Root& root = LoadedRoot(s, predefined);
        if (root.corrupt)
            return ERROR_BADDB;
        rootIndex = predefined;
        node = root.tree;
        return ERROR_SUCCESS;
    }
    auto it = s.open.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == s.open.end())
        return ERROR_INVALID_HANDLE;
    if (it->second.key->deleted)
        return ERROR_KEY_DELETED;
    rootIndex = it->second.root;
    node = it->second.key;
    Root& root = LoadedRoot(s, rootIndex);
    if (root.corrupt)
        return ERROR_BADDB;
    return ERROR_SUCCESS;
}

HKEY NewHandle(Store& s, int root, std::shared_ptr<Key> node) {
    std::uintptr_t id = s.next;
    s.next += 4;
    s.open[id] = OpenKey{root, std::move(node)};
    return reinterpret_cast<HKEY>(id);
}

LONG OpenOrCreate(HKEY key, LPCSTR subKey, bool create, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    int root = 0;
    std::shared_ptr<Key> node;
    if (LONG rc = Resolve(s, key, root, node); rc != ERROR_SUCCESS)
        return rc;
    bool created = false;
    size_t depth = 0;
    for (const Key* k = node.get(); k->parent; k = k->parent)
        ++depth;
    for (const auto& part : SplitPath(subKey)) {
        if (part.size() > 255 || ++depth > kMaxDepth)
            return ERROR_INVALID_PARAMETER;
        auto child = FindChild(*node, part);
        if (!child) {
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            child = AddChild(*node, part);
            created = true;
        }
        node = child;
    }
    if (created)
        if (LONG rc = SaveRoot(s, root); rc != ERROR_SUCCESS)
            return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(s, root, node);
    return ERROR_SUCCESS;
}

LONG CopyName(const std::string& name, LPSTR out, LPDWORD size) {
    if (!out || !size)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *size)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*className*/,
                    DWORD /*options*/, REGSAM /*samDesired*/, LPSECURITY_ATTRIBUTES /*security*/,
                    PHKEY result, LPDWORD disposition) {
    return OpenOrCreate(key, subKey, true, result, disposition);
}

LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result) {
    return OpenOrCreate(key, subKey, true, result, nullptr);
}

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM /*samDesired*/, PHKEY result) {
    return OpenOrCreate(key, subKey, false, result, nullptr);
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result) {
    return OpenOrCreate(key, subKey, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
    if (PredefinedIndex(key) >= 0)
        return ERROR_SUCCESS;
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    return s.open.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                               : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize) {
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    int root = 0;
    std::shared_ptr<Key> node;
    if (LONG rc = Resolve(s, key, root, node); rc != ERROR_SUCCESS)
        return rc;
    Value* v = FindValue(*node, valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    DWORD needed = static_cast<DWORD>(v->data.size());
    if (!dataSize)
        return ERROR_SUCCESS;
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, v->data.data(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                   DWORD dataSize) {
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    int root = 0;
    std::shared_ptr<Key> node;
    if (LONG rc = Resolve(s, key, root, node); rc != ERROR_SUCCESS)
        return rc;
    std::string bytes(reinterpret_cast<const char*>(data), dataSize);
    // Text always reads back terminated, even when the caller counted without the zero.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && (bytes.empty() || bytes.back() != '\0'))
        bytes += '\0';
    Value* v = FindValue(*node, valueName);
    if (!v) {
        node->values.push_back(Value{valueName ? valueName : "", type, {}});
        v = &node->values.back();
    }
    v->type = type;
    v->data = std::move(bytes);
    node->lastWrite = Now();
    return SaveRoot(s, root);
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD /*dataSize*/) {
    if (type != REG_SZ || !data)
        return ERROR_INVALID_PARAMETER;
    HKEY target = nullptr;
    if (LONG rc = RegCreateKey(key, subKey, &target); rc != ERROR_SUCCESS)
        return rc;
    LONG rc = RegSetValueEx(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                            static_cast<DWORD>(std::strlen(data) + 1));
    RegCloseKey(target);
    return rc;
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR data, LPLONG dataSize) {
    HKEY target = nullptr;
    if (LONG rc = RegOpenKey(key, subKey, &target); rc != ERROR_SUCCESS)
        return rc;
    DWORD type = REG_NONE;
    DWORD size = dataSize && *dataSize > 0 ? static_cast<DWORD>(*dataSize) : 0;
    LONG rc = RegQueryValueEx(target, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data),
                              dataSize ? &size : nullptr);
    RegCloseKey(target);
    if (rc == ERROR_FILE_NOT_FOUND) {
        // A key without a default value reads as the empty text.
        if (dataSize) {
            if (data && *dataSize >= 1)
                data[0] = '\0';
            else if (data)
                return ERROR_MORE_DATA;
            *dataSize = 1;
        }
        return ERROR_SUCCESS;
    }
    if (dataSize)
        *dataSize = static_cast<LONG>(size);
    return rc;
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName) {
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    int root = 0;
    std::shared_ptr<Key> node;
    if (LONG rc = Resolve(s, key, root, node); rc != ERROR_SUCCESS)
        return rc;
    Value* v = FindValue(*node, valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    node->values.erase(node->values.begin() + (v - node->values.data()));
    node->lastWrite = Now();
    return SaveRoot(s, root);
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    auto parts = SplitPath(subKey);
    if (parts.empty())
        return ERROR_INVALID_PARAMETER;
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    int root = 0;
    std::shared_ptr<Key> node;
    if (LONG rc = Resolve(s, key, root, node); rc != ERROR_SUCCESS)
        return rc;
    std::shared_ptr<Key> target = node;
    for (const auto& part : parts) {
        target = FindChild(*target, part);
        if (!target)
            return ERROR_FILE_NOT_FOUND;
    }
    if (!target->children.empty())
        return ERROR_ACCESS_DENIED;
    Key* parent = target->parent;
    auto& siblings = parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (*it == target) {
            siblings.erase(it);
            break;
        }
    target->deleted = true;
    parent->lastWrite = Now();
    return SaveRoot(s, root);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD /*reserved*/,
                  LPSTR className, LPDWORD classNameSize, PFILETIME lastWriteTime) {
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    int root = 0;
    std::shared_ptr<Key> node;
    if (LONG rc = Resolve(s, key, root, node); rc != ERROR_SUCCESS)
        return rc;
    if (index >= node->children.size())
        return ERROR_NO_MORE_ITEMS;
    const Key& child = *node->children[index];
    if (LONG rc = CopyName(child.name, name, nameSize); rc != ERROR_SUCCESS)
        return rc;
    if (className && classNameSize && *classNameSize > 0) {
        className[0] = '\0';
        *classNameSize = 0;
    }
    if (lastWriteTime)
        *lastWriteTime = child.lastWrite;
    return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
    return RegEnumKeyEx(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize,
                  LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    int root = 0;
    std::shared_ptr<Key> node;
    if (LONG rc = Resolve(s, key, root, node); rc != ERROR_SUCCESS)
        return rc;
    if (index >= node->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = node->values[index];
    if (LONG rc = CopyName(v.name, valueName, valueNameSize); rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = v.type;
    if (dataSize) {
        DWORD needed = static_cast<DWORD>(v.data.size());
        if (data && *dataSize < needed) {
            *dataSize = needed;
            return ERROR_MORE_DATA;
        }
        if (data)
            std::memcpy(data, v.data.data(), needed);
        *dataSize = needed;
    }
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    int root = 0;
    std::shared_ptr<Key> node;
    if (LONG rc = Resolve(s, key, root, node); rc != ERROR_SUCCESS)
        return rc;
    return WriteRoot(s, s.roots[root]);
}

std::string DamagedRegistryStore(HKEY root) {
    const int index = PredefinedIndex(root);
    if (index < 0)
        return {};
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    Refresh(s);
    const Root& loaded = LoadedRoot(s, index);
    return loaded.corrupt ? s.folder + "/" + loaded.fileName : std::string();
}

LONG FlushRegistry() {
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    return WriteAll(s);
}

void ResetRegistryForTesting() {
    auto& s = TheStore();
    std::lock_guard guard(s.lock);
    WriteAll(s);
    s.folder.clear();
    for (auto& root : s.roots) {
        root.loaded = false;
        root.tree.reset();
        root.corrupt = false;
        root.changed = false;
    }
    s.open.clear();
}
