// The boot image of an El Torito CD as the ISO layout writes it: a file item whose data the
// layout places on the disc and points the boot catalog's default entry at. For hard-disk
// emulation the user's image of one FAT partition becomes the image of a whole disc: a master
// boot record with a partition table, zero sectors up to the partition, the image with the
// geometry fields of its boot sector patched, and zeros to the end of the partition. For the
// other media types the data is the user's image unchanged. Nothing is copied but the 512-byte
// record and the 8-byte patch. The user's image is read, never deleted.
#pragma once

#include "IsoSource/IsoNameRef.h"
#include "interfaces/IsoItems.h"

#include <string>

class CComposedFile;
class CNullFile;
class CPatch;
class PFile;

class CBootImageItem : public virtual CItemKind,
                       public virtual CIsoItem,
                       public virtual CIsoFileItem {
public:
    // kBadMediaType: the entry names no media type of El Torito (0 to 4); kWrongFloppySize: a
    // floppy emulation over an image that is not exactly that floppy's size, which the BIOS
    // would read past or short of; kEmptyImage: an image of no bytes, which boots nothing;
    // kDiskTooLarge: a hard-disk image whose emulated disk (the image rounded up to whole
    // cylinders) does not fit the 2 GB an item holds.
    enum Exception {
        kNone = 0,
        kNoObject = 1,
        kImageFailed = 2,
        kBadMediaType = 3,
        kWrongFloppySize = 4,
        kEmptyImage = 5,
        kDiskTooLarge = 6
    };
    // The byte size a floppy emulation (media type 1, 2 or 3) needs; 0 for other types.
    static int FloppyBytes(int mediaType);

    // Builds the data at once; a failure becomes the error state. defaultEntry is the catalog's
    // default entry (only its media type is read); bootText is zero-terminated (null = empty).
    // quiet leaves the warning about an image without a FAT type unrecorded.
    CBootImageItem(PFile* image, const unsigned char* defaultEntry, const char* bootText,
                   bool quiet = false);
    ~CBootImageItem() override;
    CBootImageItem(const CBootImageItem&) = delete;
    CBootImageItem& operator=(const CBootImageItem&) = delete;

    int GetErrorState() const { return m_errorState; }
    int GetMediaType() const { return m_mediaType; }
    // The size of the user's image (known once it was asked for; -1 before).
    int GetImageBytes() const { return m_imageBytes; }
    // Geometry and partition type of a hard-disk image (0 before building one).
    int GetHeads() const { return m_heads; }
    int GetSectorsPerTrack() const { return m_sectors; }
    int GetCylinders() const { return m_cylinders; }
    int GetPartitionType() const { return m_partitionType; }

    // CItemKind
    int IsKind(int kind) override { return kind == kItemBootImage; }
    const char* GetName() override { return "BOOTIMAGE"; }

    // CIsoFileItem
    CIsoFileItem* GetNextItem() override { return nullptr; }
    int GetAssociatedSize() override { return -1; }
    int GetSize() override { return m_size; }
    char GetVersion() override { return 0; }
    int GetPlacement() override { return 0; }
    int GetAssociatedPlacement() override { return 0; }
    int NeedsCaching() override { return m_size < 3145728 ? 1 : 0; }
    int GetInterleaveUnit() override { return 0; }
    int GetInterleaveGap() override { return 0; }
    PFile* OpenData() override;
    PFile* OpenAssociated() override { return nullptr; }
    int SetNextItem(CIsoFileItem*) override { return 0; }

    // CIsoItem
    // A new item built again from the same image: it owns its own pieces.
    CIsoItem* Clone() override;
    int GetChildCount() override { return 0; }
    CIsoItem* GetFirstChild() override { return nullptr; }
    CIsoItem* GetNextChild(CIsoItem*) override { return nullptr; }
    CIsoName* GetName(int kind) override;
    void ReleaseName(int) override {}
    int GetDate(ISOTM* date) override;
    int GetLocation() override { return 0; }
    int* GetLocationWord() override { return &m_location; }
    int GetDiscBlock() override { return m_discBlock; }
    int* GetDiscBlockWord() override { return &m_discBlock; }
    std::uint32_t GetFileType() override { return 0; }
    std::uint32_t GetCreator() override { return 0; }
    int GetFlags() override { return kIsoItemHidden; }
    CIsoFileItem* GetFileItem() override { return this; }

private:
    void Build(bool quiet);
    void BuildHardDisk(bool quiet);

    CIsoNameRef m_isoName;
    CIsoNameRef m_jolietName;
    int m_location = 0;
    int m_discBlock = 0;
    int m_size = 0;
    int m_errorState = kNone;

    PFile* m_image;
    int m_mediaType;
    int m_imageBytes = -1;
    std::string m_bootText;
    int m_heads = 0;
    int m_sectors = 0;
    int m_cylinders = 0;
    int m_partitionType = 0;

    CComposedFile* m_assembled = nullptr;
    PFile* m_mbrFile = nullptr;
    CNullFile* m_gap = nullptr;
    CNullFile* m_padding = nullptr;
    CPatch* m_patched = nullptr;
};
