#include "Kelo/compilation/burn/tests/FolderCompilation.h"

#include "Kelo/compilation/burn/UniqueFileNameInDir.h"
#include "base/PFile.h"
#include "platform/afx/CArchive.h"
#include "platform/win32/FileApi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace burntest {

CItemNames::CItemNames(const std::string& name) : m_iso(name) {
    for (char c : name) {
        m_joliet.push_back('\0');
        m_joliet.push_back(c);
    }
}

CIsoName* CItemNames::NameOf(int kind) {
    if (kind == kIsoNameIso)
        return &m_isoHolder;
    if (kind == kIsoNameJoliet)
        return &m_jolietHolder;
    return nullptr;
}

CPreviousFileItem::CPreviousFileItem(const std::string& name, int discBlock, int size)
    : m_names(name), m_nSize(size) {
    SetItemName(name);
    m_discBlock = discBlock;
}

CFolderCompilation::CFolderCompilation(std::function<int()> sessionStart)
    : m_sessionStart(std::move(sessionStart)) {}

void CFolderCompilation::AddTree(const std::filesystem::path& folder, bool cache) {
    Scan(folder, &m_root, cache);
    Link();
}

void CFolderCompilation::Scan(const std::filesystem::path& folder, CCompDirItem* into, bool cache) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const auto& path : entries) {
        const std::string name = path.filename().string();
        if (std::filesystem::is_directory(path)) {
            auto* child = new CTestFolderItem(name);
            into->AddChild(child);
            Scan(path, child, cache);
            continue;
        }
        WIN32_FIND_DATA data{};
        HANDLE search = FindFirstFile(path.string().c_str(), &data);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        auto* file = new CTestFileItem(path.string(), data, name, cache);
        file->SetTime(data.ftLastWriteTime);
        into->AddChild(file);
    }
}

void CFolderCompilation::AddPrevious(const std::string& name, int discBlock, int size) {
    m_root.AddChild(new CPreviousFileItem(name, discBlock, size));
    Link();
}

void CFolderCompilation::SetInfoFile(CMultiSessionInfoFile* info) {
    if (m_pInfo) {
        for (int i = 0; i < m_root.CCompItemList::GetSize(); ++i)
            if (m_root.GetAt(i) == m_pInfo) {
                m_root.RemoveAt(i);
                break;
            }
    }
    m_pInfo = info;
    if (info)
        m_root.AddChild(info);
    Link();
}

CCompDirItem* CFolderCompilation::Child(const std::string& name) {
    for (int i = 0; i < m_root.CCompItemList::GetSize(); ++i)
        if (m_root.GetAt(i)->GetItemName() == name)
            return m_root.GetAt(i);
    return nullptr;
}

// Files in write order: depth first, each folder's files before its subfolders'.
void CFolderCompilation::Link() {
    std::vector<CIsoFileItem*> files;
    std::vector<CCompDirItem*> folders{&m_root};
    while (!folders.empty()) {
        CCompDirItem* folder = folders.front();
        folders.erase(folders.begin());
        for (int i = 0; i < folder->CCompItemList::GetSize(); ++i) {
            CCompDirItem* child = folder->GetAt(i);
            CIsoFileItem* file = child->GetFileItem();
            if (!file)
                folders.push_back(child);
            else if (file->GetPlacement() != kPlacePreviousSession)
                files.push_back(file);
        }
    }
    m_pFirst = files.empty() ? nullptr : files.front();
    for (size_t i = 0; i < files.size(); ++i)
        files[i]->SetNextItem(i + 1 < files.size() ? files[i + 1] : nullptr);
}

void CFolderCompilation::FillISOInfoRec(ISOInfoRec* r) {
    std::memset(r, 0, sizeof *r);
    r->nSessionStart = m_sessionStart();
    r->cVersion = '1';
    r->creation = ISOTM{0, 30, 12, 24, 11, 125, 3, 357, 0}; // 2025-12-24 12:30:00
    r->modification = r->creation;
    r->expiration.tm_mon = -1;
    r->effective.tm_mon = -1;
    std::memcpy(r->szStandard, "CD001", 5);
    std::strcpy(r->szVolumeId, "KELOBURN");
    std::strcpy(r->szApplication, "KELO BURN TESTS");
}

void CFolderCompilation::FillJolietInfoRec(JolietInfoRec* record) {
    std::memset(record, 0, sizeof *record);
    record->bJoliet = 1;
}

// ---- document ----

CFolderDoc::CFolderDoc(CFolderCompilation& compilation, bool multisession)
    : m_compilation(compilation), m_bMultisession(multisession) {
    generatorName = "ISOSOURCE.DLL";
}

CFolderDoc::~CFolderDoc() {
    m_compilation.SetInfoFile(nullptr);
    delete m_pInfo;
}

const char* CFolderDoc::GetGeneratorName() {
    if (m_bMultisession) {
        try {
            CUniqueFileNameInDir name(m_compilation.Root());
            m_pInfo = new CMultiSessionInfoFile(*this);
            infoName.assign(name.GetText(), static_cast<size_t>(name.GetLength()));
            m_pInfo->SetNames(infoName.c_str());
            m_compilation.SetInfoFile(m_pInfo);
        } catch (...) {
            return nullptr;
        }
    }
    return CTestDoc::GetGeneratorName();
}

int CFolderDoc::UpdateMultiSessionInfo() {
    CTestDoc::UpdateMultiSessionInfo();
    if (!m_pInfo)
        return updateResult;
    try {
        m_pInfo->Update(*this);
    } catch (CMultiSessionInfoFile::Exception) {
        return 0;
    }
    ++infoUpdates;
    // What the disc will carry.
    std::unique_ptr<PFile> data(m_pInfo->OpenData());
    infoContents.assign(static_cast<size_t>(m_pInfo->GetSize()), '\0');
    unsigned got = 0;
    if (data)
        data->Read(infoContents.data(), static_cast<unsigned>(infoContents.size()), &got);
    return updateResult;
}

void CFolderDoc::OnBurnFinished(int written) {
    CTestDoc::OnBurnFinished(written);
    m_compilation.SetInfoFile(nullptr);
    delete m_pInfo;
    m_pInfo = nullptr;
}

void CFolderDoc::SerializeCompilation(CArchive& ar) {
    ar.WriteString(m_bInfoFlag ? "KELO compilation, disc copy\n" : "KELO compilation\n");
    Serialize(ar);
}

} // namespace burntest
