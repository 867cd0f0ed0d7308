// The source folders of audio tracks in the document's folder tree. The tree keeps paths in the
// compilation file's form, names each followed by a backslash; a POSIX folder "/a/b/" is kept as
// the names "", "a", "b" and comes back the same way.
#pragma once

#include "platform/afx/CString.h"

class CPathTreeNode;

// "/a/b/" (or "/a/b") as the tree's path "\a\b\".
CString TreePathOfFolder(const char* folder);
// The folder of a node as a POSIX path with its trailing slash; "" for null.
CString FolderOfNode(const CPathTreeNode* node);
// Splits a file path at its last slash: the folder with the slash, and the name.
void SplitFilePath(const char* path, CString& folder, CString& name);
