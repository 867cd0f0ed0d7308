// A small ISO compilation built in code for the generator's tests: folders and files held in
// memory, each with its ISO and Joliet name, and switches for every query the generator makes.
// GenerateImage runs the generator once, as the burn routine does, into a plain image file.
#pragma once

#include "IsoSource/IsoGenerator.h"
#include "IsoSource/IsoLayout.h"
#include "IsoSource/mkiso/IsoNames.h"
#include "IsoSource/mkiso/MkIsoItems.h"
#include "IsoSource/mkiso/PlainIsoTransfer.h"
#include "formats/Bytes.h"
#include "interfaces/IsoCompilation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace isotest {

// A file in memory whose every answer a test may change.
class CTestFile : public mkiso::CMemoryFileItem {
public:
    CTestFile(const std::string& name, const std::string& contents)
        : CMemoryFileItem(name, contents) {}
    int placement = kPlaceAllocate;
    int assocPlacement = kPlaceAllocate;
    int unit = 0;
    int gap = 0;
    int assocSize = -1;
    int sizeOverride = -2; // -2: the contents' size
    std::uint32_t fileType = 0;
    std::uint32_t creator = 0;
    int flags = 0;
    char version = 0;

    int GetPlacement() override { return placement; }
    int GetAssociatedPlacement() override { return assocPlacement; }
    int GetInterleaveUnit() override { return unit; }
    int GetInterleaveGap() override { return gap; }
    int GetAssociatedSize() override { return assocSize; }
    int GetSize() override {
        return sizeOverride == -2 ? CMemoryFileItem::GetSize() : sizeOverride;
    }
    std::uint32_t GetFileType() override { return fileType; }
    std::uint32_t GetCreator() override { return creator; }
    int GetFlags() override { return flags; }
    char GetVersion() override { return version; }
};

class CTestCompilation : public CIsoCompilationInterface {
public:
    CTestCompilation() : m_root(std::make_unique<mkiso::CFolderItem>("ROOT")) {}

    bool kind8 = true;
    bool joliet = false;
    bool xa = false;
    int sessionStart = 0;
    unsigned char* catalog = nullptr;
    PFile* bootImage = nullptr;
    std::string bootText;
    CIsoFileItem* infoFile = nullptr;
    std::string volumeId = "TEST";
    ISOTM creation{0, 0, 12, 3, 1, 101, 0, 0, 0}; // 2001-02-03 12:00:00

    mkiso::CFolderItem* Root() { return m_root.get(); }

    // A folder below parent (null: the root), its ISO name upper-cased from the name.
    mkiso::CFolderItem* AddFolder(const std::string& name, mkiso::CFolderItem* parent = nullptr) {
        auto* folder = new mkiso::CFolderItem(name);
        folder->SetNames(Upper(name), mkiso::ToJolietName(name));
        (parent ? parent : Root())->AddChild(folder);
        return folder;
    }
    // A file with the given ISO name (and a Joliet name, the same text unless given), linked
    // at the end of the write list.
    CTestFile* AddFile(const std::string& iso, const std::string& contents,
                       mkiso::CFolderItem* parent = nullptr, const std::string& jolietText = "") {
        auto* file = new CTestFile(iso, contents);
        file->SetNames(iso, mkiso::ToJolietName(jolietText.empty() ? iso : jolietText));
        (parent ? parent : Root())->AddChild(file);
        Link(file);
        return file;
    }
    void Link(CIsoFileItem* file) {
        file->SetNextItem(nullptr);
        if (m_last)
            m_last->SetNextItem(file);
        else
            m_first = file;
        m_last = file;
    }

    int IsKind(int kind) override { return kind8 && kind == kCompilationIso; }
    const char* GetTypeName() override { return "ISO9660COMPILATION"; }
    CIsoItem* GetRootItem() override { return m_root.get(); }
    CIsoFileItem* GetFirstWriteItem() override { return m_first; }
    CIsoFileItem* GetFirstExtraItem() override { return nullptr; }
    CIsoFileItem* GetMultiSessionInfoItem() override { return infoFile; }
    void FillISOInfoRec(ISOInfoRec* r) override {
        r->nSessionStart = sessionStart;
        r->cVersion = '1';
        r->creation = creation;
        r->modification = creation;
        std::memcpy(r->szStandard, "CD001", 5);
        std::memset(r->szVolumeId, 0, sizeof r->szVolumeId);
        std::memcpy(r->szVolumeId, volumeId.data(), std::min<size_t>(volumeId.size(), 32));
        std::memset(r->szApplication, 0, sizeof r->szApplication);
        std::memcpy(r->szApplication, "KELO TEST", 9);
    }
    void FillJolietInfoRec(JolietInfoRec* r) override {
        r->bJoliet = joliet ? 1 : 0;
        if (!joliet)
            return;
        m_jolietVolume = mkiso::ToJolietName(volumeId);
        m_volumeName = std::make_unique<CIsoNameRef>(
            m_jolietVolume.data(), static_cast<int>(m_jolietVolume.size()), kIsoNameJoliet);
        r->pVolumeId = m_volumeName.get();
    }
    unsigned char* GetBootCatalog() override { return catalog; }
    PFile* GetBootImageFile() override { return bootImage; }
    const char* GetBootText() override { return bootText.c_str(); }
    PFile* GetHybridPartition() override { return nullptr; }
    int IsXA() override { return xa ? 1 : 0; }

    static std::string Upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return s;
    }

private:
    std::unique_ptr<mkiso::CFolderItem> m_root;
    CIsoFileItem* m_first = nullptr;
    CIsoFileItem* m_last = nullptr;
    std::string m_jolietVolume;
    std::unique_ptr<CIsoNameRef> m_volumeName;
};

// One run as the burn routine makes it: size, prepare, generate, clean up. Answers the first
// failing result; the image is in the file.
struct RunResult {
    int sizeResult = 0;
    unsigned long blocks = 0;
    int prepare = 0;
    int generate = 0;
    CIsoLayout::Plan plan; // of the prepared layout
};
RunResult GenerateImage(CTestCompilation& compilation, const std::filesystem::path& image,
                        CPlainIsoTransfer** keepTransfer = nullptr);

std::vector<unsigned char> ReadSector(const std::filesystem::path& image, long sector);

// A number of an image's bytes, read back through the byte toolkit; a test failure, and 0, when
// it lies outside them.
inline std::uint32_t LE32At(std::span<const unsigned char> bytes, std::size_t at) {
    std::uint32_t value = 0;
    EXPECT_TRUE(ReadLE32(bytes, at, value)) << "no 32 bits at " << at;
    return value;
}
inline std::uint32_t BE32At(std::span<const unsigned char> bytes, std::size_t at) {
    std::uint32_t value = 0;
    EXPECT_TRUE(ReadBE32(bytes, at, value)) << "no 32 bits at " << at;
    return value;
}

// The CD-ROM EDC (CRC-32 with the polynomial 0x8001801B, reflected, start 0, no final
// inversion), computed bit by bit: the test's own, independent of the codec's tables.
std::uint32_t Crc32CdromEdc(const unsigned char* data, size_t length);

} // namespace isotest
