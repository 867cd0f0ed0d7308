// The items KeloMkIso builds from a folder: the compilation file-system items with the names
// that go onto the disc (an ISO and a Joliet name each) and, for files, the file's own time.
// Files of an earlier session and the multisession information file are items of their own.
#pragma once

#include "IsoSource/IsoNameRef.h"
#include "items/CompItem.h"

#include <string>
#include <utility>

namespace mkiso {

// The disc names of one item (its long name is the item's own name).
class CNames {
public:
    CNames() = default;
    virtual ~CNames() = default;
    CNames(const CNames&) = delete;
    CNames& operator=(const CNames&) = delete;

    const std::string& IsoName() const { return m_iso; }
    const std::string& JolietName() const { return m_joliet; }
    void SetNames(std::string iso, std::string joliet) {
        m_iso = std::move(iso);
        m_joliet = std::move(joliet);
        m_isoHolder = CIsoNameRef(m_iso.data(), static_cast<int>(m_iso.size()), kIsoNameIso);
        m_jolietHolder =
            CIsoNameRef(m_joliet.data(), static_cast<int>(m_joliet.size()), kIsoNameJoliet);
    }
    CIsoName* NameOf(int kind) {
        if (kind == kIsoNameIso)
            return &m_isoHolder;
        if (kind == kIsoNameJoliet)
            return &m_jolietHolder;
        return nullptr;
    }

private:
    std::string m_iso;
    std::string m_joliet;
    CIsoNameRef m_isoHolder{nullptr, 0, kIsoNameIso};
    CIsoNameRef m_jolietHolder{nullptr, 0, kIsoNameJoliet};
};

class CFolderItem : public CCompDirItem, public CNames {
public:
    explicit CFolderItem(const std::string& longName) { SetItemName(longName); }
    CIsoName* GetName(int kind) override { return NameOf(kind); }
    const char* GetName() override { return GetItemName().c_str(); }
    // The folder on disk its files are read from (empty for a folder of an earlier session).
    const std::string& GetSourceFolder() const { return m_sourceFolder; }
    void SetSourceFolder(const std::string& path) { m_sourceFolder = path; }

private:
    std::string m_sourceFolder;
};

// A local file. Its path is its folder's path and its name, so the path is kept once a folder.
class CFileItem : public CCompItem, public CNames {
public:
    CFileItem(const CFolderItem& folder, const WIN32_FIND_DATA& data, const std::string& longName)
        : CCompItem("", data, longName.c_str()), m_folder(folder) {}
    CIsoName* GetName(int kind) override { return NameOf(kind); }
    const char* GetName() override { return GetItemName().c_str(); }
    PFile* OpenData() override;
    // Where its data lies, as the folder listed it.
    std::string GetSourcePath() const { return m_folder.GetSourceFolder() + "/" + GetItemName(); }
    const std::string& GetSourceFolder() const { return m_folder.GetSourceFolder(); }

private:
    const CFolderItem& m_folder;
};

// A file whose data lies in an earlier session: its disc block is kept.
class CPreviousFileItem : public CCompDirItem, public CNames {
public:
    CPreviousFileItem(const std::string& longName, int discBlock, int size) : m_size(size) {
        SetItemName(longName);
        m_discBlock = discBlock;
    }
    CIsoName* GetName(int kind) override { return NameOf(kind); }
    const char* GetName() override { return GetItemName().c_str(); }
    CIsoFileItem* GetFileItem() override { return this; }
    int GetSize() override { return m_size; }
    int GetPlacement() override { return kPlacePreviousSession; }

private:
    int m_size;
};

// A file whose contents KeloMkIso holds in memory (the multisession information file).
class CMemoryFileItem : public CCompDirItem, public CNames {
public:
    CMemoryFileItem(const std::string& longName, std::string contents)
        : m_contents(std::move(contents)) {
        SetItemName(longName);
    }
    CIsoName* GetName(int kind) override { return NameOf(kind); }
    const char* GetName() override { return GetItemName().c_str(); }
    CIsoFileItem* GetFileItem() override { return this; }
    int GetSize() override { return static_cast<int>(m_contents.size()); }
    PFile* OpenData() override;

private:
    std::string m_contents;
};

} // namespace mkiso
