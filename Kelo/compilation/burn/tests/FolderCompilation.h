// A folder compilation for the burn tests: the compilation file-system items (folders and local
// files) with the ISO and Joliet names that go onto the disc, files of an earlier session that
// keep their blocks, and the multisession information file; and the document that burns it
// with ISOSOURCE.DLL, adding the information file for a multisession run.
#pragma once

#include "Kelo/compilation/burn/MultiSessionInfoFile.h"
#include "Kelo/compilation/burn/tests/BurnDoubles.h"
#include "interfaces/IsoCompilation.h"
#include "items/CompItem.h"

#include <filesystem>
#include <functional>
#include <string>

namespace burntest {

// The names of an item: ISO and Joliet (big-endian UCS-2 of the same ASCII text).
class CItemNames {
public:
    explicit CItemNames(const std::string& name);
    CIsoName* NameOf(int kind);
    const std::string& Text() const { return m_iso; }

private:
    class CHolder : public CIsoName {
    public:
        CHolder(const std::string& text, int type) : m_text(text), m_type(type) {}
        const char* GetText() override { return m_text.data(); }
        int GetLength() override { return static_cast<int>(m_text.size()); }
        int GetType() override { return m_type; }

    private:
        const std::string& m_text;
        int m_type;
    };
    std::string m_iso;
    std::string m_joliet;
    CHolder m_isoHolder{m_iso, kIsoNameIso};
    CHolder m_jolietHolder{m_joliet, kIsoNameJoliet};
};

class CTestFolderItem : public CCompDirItem {
public:
    explicit CTestFolderItem(const std::string& name) : m_names(name) { SetItemName(name); }
    CIsoName* GetName(int kind) override { return m_names.NameOf(kind); }
    const char* GetName() override { return GetItemName().c_str(); }

private:
    CItemNames m_names;
};

class CTestFileItem : public CCompItem {
public:
    CTestFileItem(const std::string& path, const WIN32_FIND_DATA& data, const std::string& name,
                  bool cache)
        : CCompItem(path.c_str(), data, name.c_str()), m_names(name), m_bCache(cache) {}
    CIsoName* GetName(int kind) override { return m_names.NameOf(kind); }
    int NeedsCaching() override { return m_bCache ? 1 : 0; }

private:
    CItemNames m_names;
    bool m_bCache;
};

// A file of the session before: its data stays where it is on the disc.
class CPreviousFileItem : public CCompDirItem {
public:
    CPreviousFileItem(const std::string& name, int discBlock, int size);
    CIsoName* GetName(int kind) override { return m_names.NameOf(kind); }
    const char* GetName() override { return GetItemName().c_str(); }
    CIsoFileItem* GetFileItem() override { return this; }
    int GetSize() override { return m_nSize; }
    int GetPlacement() override { return kPlacePreviousSession; }

private:
    CItemNames m_names;
    int m_nSize;
};

class CFolderCompilation : public CIsoCompilationInterface {
public:
    // The session starts where sessionStart says (the document's start address).
    explicit CFolderCompilation(std::function<int()> sessionStart);

    // Adds the files and folders of a folder below the root; names are used as they are (the
    // tests give ISO-valid ones). cache marks every file for the cache pass.
    void AddTree(const std::filesystem::path& folder, bool cache);
    void AddPrevious(const std::string& name, int discBlock, int size);
    // The information file joins the root and the write list (null takes it out again; the
    // caller keeps it).
    void SetInfoFile(CMultiSessionInfoFile* info);
    CCompDirItem* Root() { return &m_root; }
    // A file item of the root by name, or null.
    CCompDirItem* Child(const std::string& name);

    int IsKind(int kind) override { return kind == kCompilationIso; }
    const char* GetTypeName() override { return "ISO9660COMPILATION"; }
    CIsoItem* GetRootItem() override { return &m_root; }
    CIsoFileItem* GetFirstWriteItem() override { return m_pFirst; }
    CIsoFileItem* GetFirstExtraItem() override { return nullptr; }
    CIsoFileItem* GetMultiSessionInfoItem() override { return m_pInfo; }
    void FillISOInfoRec(ISOInfoRec* record) override;
    void FillJolietInfoRec(JolietInfoRec* record) override;
    unsigned char* GetBootCatalog() override { return nullptr; }
    PFile* GetBootImageFile() override { return nullptr; }
    const char* GetBootText() override { return ""; }
    PFile* GetHybridPartition() override { return nullptr; }
    int IsXA() override { return 0; }

private:
    void Scan(const std::filesystem::path& folder, CCompDirItem* into, bool cache);
    void Link();

    std::function<int()> m_sessionStart;
    CTestFolderItem m_root{""};
    CIsoFileItem* m_pFirst = nullptr;
    CMultiSessionInfoFile* m_pInfo = nullptr;
};

// A document of a folder compilation written by the ISO generator. With multisession set, each
// burn carries the information file, named uniquely in the root.
class CFolderDoc : public CTestDoc, public CInfoFileSource {
public:
    explicit CFolderDoc(CFolderCompilation& compilation, bool multisession = false);
    ~CFolderDoc() override;

    const char* GetGeneratorName() override;
    int UpdateMultiSessionInfo() override;
    void OnBurnFinished(int written) override;
    int GetBlockSize() override { return 2048; }

    void SetInfoFileFlag(int on) override { m_bInfoFlag = on; }
    void SerializeCompilation(CArchive& ar) override;

    // The information file's name and contents of the last burn.
    std::string infoName;
    std::string infoContents;
    // Called at the end of every multisession update (a test may break the update).
    int infoUpdates = 0;

private:
    CFolderCompilation& m_compilation;
    bool m_bMultisession;
    int m_bInfoFlag = 0;
    CMultiSessionInfoFile* m_pInfo = nullptr;
};

} // namespace burntest
