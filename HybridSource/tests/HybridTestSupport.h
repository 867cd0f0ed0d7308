// Shared by the hybrid generator's tests: an ISO compilation made from a folder with an HFS volume
// attached and a progress interface that records and can cancel. The HFS volume images and the
// hfsutils commands come from testing/HfsVolumes.h.
#pragma once

#include "IsoSource/mkiso/MkIsoCompilation.h"
#include "base/PFile.h"
#include "interfaces/CompilationInterfaces.h"
#include "testing/HfsVolumes.h"
#include "testing/NullProgress.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hybridtest {

namespace fs = std::filesystem;

// A small tree: nested folders, an empty file and a file of several sectors.
inline void MakeTree(const fs::path& root) {
    fs::create_directories(root / "docs" / "deep");
    fs::create_directories(root / "empty");
    kelotest::WriteFileText(root / "readme.txt", "Kelo hybrid disc\n");
    kelotest::WriteFileText(root / "docs" / "none.dat", "");
    std::vector<unsigned char> data(20000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 13 + 1);
    kelotest::WriteFileBytes(root / "docs" / "deep" / "data.bin", data.data(), data.size());
}

// The ISO compilation of a folder whose hybrid HFS volume the test chooses (null = none).
class CHybridCompilation : public mkiso::CMkIsoCompilation {
public:
    CHybridCompilation(const fs::path& folder, PFile* volume, bool multiSessionInfo = false)
        : CMkIsoCompilation(Options(folder, multiSessionInfo)), m_volume(volume) {}

    PFile* GetHybridPartition() override { return m_volume; }
    void SetVolume(PFile* volume) { m_volume = volume; }

private:
    static mkiso::MkIsoOptions Options(const fs::path& folder, bool multiSessionInfo) {
        mkiso::MkIsoOptions options;
        options.source = folder.string();
        options.volumeId = "KELO_HYBRID";
        options.date = 1700000000;
        options.multiSessionInfo = multiSessionInfo;
        options.multiSessionNumber = 0x1234;
        return options;
    }

    PFile* m_volume;
};

// A compilation of another kind.
class CAudioCompilation : public CCompilationInterface {
public:
    int IsKind(int kind) override { return kind == kCompilationAudio; }
    const char* GetTypeName() override { return "AUDIO"; }
};

class CTestProgress : public kelotest::NullProgress {
public:
    std::vector<std::string> items;
    std::string cancelAt; // the name of the item whose report answers 1

    int StartItem(CItemKind* item) override {
        items.push_back(item && item->GetName() ? item->GetName() : "");
        return !cancelAt.empty() && items.back() == cancelAt ? 1 : 0;
    }
};

using kelotest::Hfs;
using kelotest::MakeHfsVolume;

} // namespace hybridtest
