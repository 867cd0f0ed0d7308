#include "Kelo/compilations/audio/AudioFolders.h"

#include "Kelo/foundation/ui/PathTree.h"

#include <string>
#include <vector>

CString TreePathOfFolder(const char* folder) {
    std::string path = folder ? folder : "";
    if (path.empty() || path.back() != '/')
        path += '/';
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return CString(path.c_str());
}

CString FolderOfNode(const CPathTreeNode* node) {
    std::vector<const char*> names;
    for (; node; node = node->GetParent())
        names.push_back(node->GetName());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += *it;
        path += '/';
    }
    return CString(path.c_str());
}

void SplitFilePath(const char* path, CString& folder, CString& name) {
    const std::string text = path ? path : "";
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        folder = "";
        name = text.c_str();
        return;
    }
    folder = text.substr(0, slash + 1).c_str();
    name = text.substr(slash + 1).c_str();
}
