/*
 * Makes a local file appear as an item whose name, size and data come from its path and find data.
 */
#include "items/CompItem.h"

#include "base/WinPFile.h"

#include <new>

CCompItem::CCompItem(const char* sourcePath, const WIN32_FIND_DATA& findData, const char* name)
    : m_sourcePath(sourcePath ? sourcePath : ""), m_size(findData.nFileSizeLow),
      m_nameHolder(kIsoNameIso) {
    m_name = name ? name : "";
    // The holder keeps a pointer into m_name's characters, so m_name is assigned first.
    m_nameHolder.Set(m_name);
}

CCompItem::~CCompItem() = default;

CIsoItem* CCompItem::Clone() {
    return new (std::nothrow) CCompDirItem(static_cast<const CCompDirItem&>(*this));
}

CIsoName* CCompItem::GetName(int /*kind*/) {
    return &m_nameHolder;
}

PFile* CCompItem::OpenData() {
    return new (std::nothrow) WinPFile(m_sourcePath.c_str(), kPFileRead);
}
