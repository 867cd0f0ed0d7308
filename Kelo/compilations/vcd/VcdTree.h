// The items of the fixed file tree of a Video-CD, built when a write starts: the folders VCD, CDI
// and MPEGAV; INFO.VCD and ENTRIES.VCD in VCD (at the fixed disc blocks 300 and 301, absolute
// sectors counted with the 150 before track 1); the two CDI files beside the program, when
// present; one AVSEQnn.DAT per MPEG track in MPEGAV, a directory entry for data that lies in the
// MPEG tracks. The generator walks them through the ISO item interfaces like any ISO tree.
//
// Every item answers kind 34, and its kind data (CItemKind::GetName) is its name, by which the
// ISO part finds the folders and ENTRIES.VCD. An item has one name for both name kinds.
#pragma once

#include "Kelo/compilations/vcd/VcdInfoFiles.h"
#include "items/CompDirItem.h"

#include <memory>
#include <string>

class CMPEGCompilation;

// The disc blocks of the two information files.
constexpr int kInfoVcdBlock = 300;
constexpr int kEntriesVcdBlock = 301;
// The folder beside the program that holds the optional CD-i files.
inline constexpr char kCdiSourceFolder[] = "CDI";

// A name holder over a text the item owns.
class CVcdName : public CIsoName {
public:
    explicit CVcdName(std::string text) : m_text(std::move(text)) {}
    const char* GetText() override { return m_text.c_str(); }
    int GetLength() override { return static_cast<int>(m_text.size()); }
    int GetType() override { return kIsoNameIso; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// A folder or file of the tree with its own name.
class CVcdTreeItem : public CCompDirItem {
public:
    explicit CVcdTreeItem(const char* name);
    const char* GetName() override { return m_holder.GetText(); }
    CIsoName* GetName(int) override { return &m_holder; }
    CIsoItem* Clone() override { return CCompDirItem::Clone(); }

private:
    CVcdName m_holder;
};

class CVCDFileEntry;

class CVCDFolder : public CVcdTreeItem {
public:
    CVCDFolder() : CVcdTreeItem("VCD") {}
    // Adds INFO.VCD, then ENTRIES.VCD; the folder, or null.
    CVCDFolder* Fill();
    // INFO.VCD once the folder is filled, or null.
    CVCDFileEntry* GetInfoFile();
};

// The PAL flags of the MPEG tracks: a track whose stream's picture is PAL (352 x 288 at 25
// frames a second) has its bit. A file that cannot be read leaves its bit clear.
VcdPalFlags PalFlagsOf(CMPEGCompilation* mpeg);

class CCDIFolder : public CVcdTreeItem {
public:
    CCDIFolder() : CVcdTreeItem("CDI") {}
    // Adds CDI_VCD.APP and CDI_ALL.RTF from the CDI folder below programFolder, each when it is
    // there; the folder, or null.
    CCDIFolder* Fill(const std::string& programFolder);
};

class CMPEGAVFolder : public CVcdTreeItem {
public:
    CMPEGAVFolder() : CVcdTreeItem("MPEGAV") {}
    // One AVSEQnn.DAT per MPEG track, in list order; the folder, or null (also without list).
    CMPEGAVFolder* Fill(CMPEGCompilation* mpeg);
};

// INFO.VCD or ENTRIES.VCD.
class CVCDFileEntry : public CVcdTreeItem {
public:
    enum Variant { kInfo, kEntries };
    explicit CVCDFileEntry(Variant variant);

    CIsoFileItem* GetFileItem() override { return this; }
    int GetSize() override { return kVcdSectorBytes; }
    int GetPlacement() override { return kPlaceFixed; }
    // INFO.VCD: a new information file; ENTRIES.VCD: a copy of the entries file as it stands.
    // The caller deletes it.
    PFile* OpenData() override;

    // The entries file the item owns (ENTRIES.VCD), which the ISO part fills in place; null for
    // INFO.VCD.
    CVCDEntriesFile* GetEntriesFile() { return m_entries.get(); }
    // The PAL flags INFO.VCD is made with.
    void SetPalFlags(const VcdPalFlags& flags) { m_palFlags = flags; }

private:
    Variant m_variant;
    std::unique_ptr<CVCDEntriesFile> m_entries;
    VcdPalFlags m_palFlags{};
};

// AVSEQnn.DAT: its data lies in an MPEG track, behind the ISO track's own data.
class CMPEGAVFileEntry : public CVcdTreeItem {
public:
    CMPEGAVFileEntry(const char* name, int size) : CVcdTreeItem(name), m_size(size) {}

    CIsoFileItem* GetFileItem() override { return this; }
    int GetSize() override { return m_size; }
    int GetPlacement() override { return kPlaceBehindFiles; }

private:
    int m_size;
};
