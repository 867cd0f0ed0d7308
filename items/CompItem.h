// The item of one local file: a folder item part (shared through virtual inheritance) that
// answers as a file, opens its source for reading and names itself with one name for both
// kinds.
#pragma once

#include "items/CompDirItem.h"
#include "platform/win32/FileApi.h"

#include <string>

class CCompItem : public virtual CCompDirItem {
public:
    // The source path, the file's find data (its size, low 32 bits) and the name; the item's
    // time is the moment it is made.
    CCompItem(const char* sourcePath, const WIN32_FIND_DATA& findData, const char* name);
    ~CCompItem() override;

    const std::string& GetSourcePath() const { return m_sourcePath; }

    // CItemKind: the file's name is what the write-status dialog shows.
    const char* GetName() override { return m_name.c_str(); }

    // CIsoItem
    // A folder item copied from the item's folder part: no path, no size.
    CIsoItem* Clone() override;
    // The same name holder for both kinds.
    CIsoName* GetName(int kind) override;
    CIsoFileItem* GetFileItem() override { return this; }

    // CIsoFileItem
    int GetSize() override { return static_cast<int>(m_size); }
    // A new WinPFile on the source, opened for reading; null when it cannot be made.
    PFile* OpenData() override;

private:
    // The name holder over the item's own text.
    class CNameHolder : public CIsoName {
    public:
        explicit CNameHolder(int type) : m_type(type) {}
        void Set(const std::string& text) {
            m_text = text.data();
            m_length = static_cast<int>(text.size());
        }
        const char* GetText() override { return m_text; }
        int GetLength() override { return m_length; }
        int GetType() override { return m_type; }

    private:
        const char* m_text = nullptr;
        int m_length = 0;
        int m_type;
    };

    std::string m_sourcePath;
    unsigned m_size;
    CNameHolder m_nameHolder;
};
