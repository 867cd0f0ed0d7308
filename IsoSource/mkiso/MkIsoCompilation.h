// An ISO compilation made from a folder on disk, as KeloMkIso hands it to the ISO generator: the
// item tree with ISO and Joliet names, the write list, the volume records, and optionally a boot
// image, CD-ROM XA, a previous session to continue and the multisession information file.
#pragma once

#include "IsoSource/mkiso/IsoNames.h"
#include "IsoSource/mkiso/MkIsoItems.h"
#include "interfaces/IsoCompilation.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CFolderLister;

namespace mkiso {

struct MkIsoOptions {
    std::string source; // the folder whose contents become the root; may be empty
    int level = kLevel2;
    bool joliet = true;
    bool deepPaths = false; // folders deeper than the 8 levels of ISO 9660 without a warning
    bool xa = false;
    int sessionStart = 0;
    std::string previousImage; // a disc image (sector n at byte n x 2048) to continue
    int previousStart = 0;     // first sector of the session to import from it
    bool multiSessionInfo = false;
    int multiSessionNumber = -1; // the name's number; -1 takes it from the clock
    std::string bootImage;
    int bootMedia = 2; // 0 no emulation, 1-3 floppies, 4 hard disk
    int loadSegment = 0x7C0;
    int sectorCount = 1;
    std::string bootText;
    std::time_t date = -1; // creation and modification date; -1 = now
    std::string volumeId = "CDROM";
    std::string systemId;
    std::string volumeSet;
    std::string publisher;
    std::string preparer;
    std::string application = "KELOMKISO";
    std::string copyright;
    std::string abstract;
    std::string bibliographic;
};

// Whether the load segment and sector count fit the boot catalog; false with a message naming
// the option otherwise.
bool BootFieldsFit(const MkIsoOptions& options, std::string* error);

// The warnings in the error list (records that are not fatal and carry the warning icon), as
// Describe gives them, each once, in the order recorded: what a run that succeeded says of what
// it wrote (a hard-disk boot image whose boot sector names no FAT type boots nothing).
std::vector<std::string> RecordedWarnings();

class CMkIsoCompilation : public CIsoCompilationInterface {
public:
    explicit CMkIsoCompilation(MkIsoOptions options);
    ~CMkIsoCompilation();
    CMkIsoCompilation(const CMkIsoCompilation&) = delete;
    CMkIsoCompilation& operator=(const CMkIsoCompilation&) = delete;

    // Scans the folder, imports the previous session, names everything and links the write
    // list; false with a message.
    bool Build(std::string* error);
    // What Build skipped or changed on the way, one message each: entries that are not files
    // or folders, links that lead back to a folder above them, Joliet names that had to be
    // cut, folders beyond the depth ISO 9660 allows.
    const std::vector<std::string>& GetWarnings() const { return m_warnings; }

    int GetFileCount() const { return m_files; }
    // The sectors the files take in the file area, with room to spare.
    unsigned long GetNeededBlocks() const { return m_neededBlocks + 4096; }
    int GetFolderCount() const { return m_folders; }
    CFolderItem* GetRoot() { return m_root.get(); }
    CMemoryFileItem* GetInfoFile() { return m_infoFile; }

    // CCompilationInterface
    int IsKind(int kind) override { return kind == kCompilationIso; }
    const char* GetTypeName() override { return "ISO9660COMPILATION"; }

    // CIsoCompilationInterface
    CIsoItem* GetRootItem() override { return m_root.get(); }
    CIsoFileItem* GetFirstWriteItem() override { return m_firstWrite; }
    CIsoFileItem* GetFirstExtraItem() override { return nullptr; }
    CIsoFileItem* GetMultiSessionInfoItem() override { return m_infoFile; }
    void FillISOInfoRec(ISOInfoRec* record) override;
    void FillJolietInfoRec(JolietInfoRec* record) override;
    unsigned char* GetBootCatalog() override;
    PFile* GetBootImageFile() override { return m_bootFile; }
    const char* GetBootText() override { return m_options.bootText.c_str(); }
    PFile* GetHybridPartition() override { return nullptr; }
    int IsXA() override { return m_options.xa ? 1 : 0; }

private:
    // The identity of a folder on disk (device and inode), to find links that lead back.
    struct FolderId {
        unsigned long volume = 0, high = 0, low = 0;
        bool operator==(const FolderId&) const = default;
    };
    bool ScanFolder(const std::string& path, CFolderItem* folder, std::vector<FolderId>& above,
                    std::string* error);
    bool ImportSession(std::string* error);
    // A local name as the previous session's tree (Joliet or ISO 9660) shows it.
    std::string PreviousSessionName(const std::string& name, bool folder) const;
    bool AssignNames(CCompDirItem* folder, const std::string& discPath, std::string* error);
    void WarnAboutDepth(CCompDirItem* folder, const std::string& discPath, int level);
    void LinkWriteList();

    MkIsoOptions m_options;
    // Lists the folders ahead of ScanFolder while a scan runs.
    CFolderLister* m_lister = nullptr;
    std::unique_ptr<CFolderItem> m_root;
    CMemoryFileItem* m_infoFile = nullptr;
    CIsoFileItem* m_firstWrite = nullptr;
    PFile* m_bootFile = nullptr;
    unsigned char m_catalog[kBootCatalogBytes] = {};
    int m_files = 0;
    int m_folders = 0;
    // Whether the previous session's names are its Joliet names.
    bool m_previousJoliet = false;
    unsigned long m_neededBlocks = 0;
    // The nine Joliet descriptor names.
    std::vector<std::string> m_jolietTexts;
    std::vector<std::unique_ptr<CIsoName>> m_jolietNames;
    std::vector<std::string> m_warnings;
};

} // namespace mkiso
