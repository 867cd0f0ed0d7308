/*
 * Assembles the data of a boot image as a list of pieces. The constructor runs Build, which checks
 * the media type and the size and then either appends the user's image alone or lets BuildHardDisk
 * put a boot record, a gap and padding around it. Failed checks throw an Exception value that
 * Build turns into the error state, so a caller must look at GetErrorState before using the data.
 * OpenData hands out clones of the assembled file, while Clone builds a whole new item from the
 * same image.
 */
#include "IsoSource/BootImageItem.h"

#include "IsoSource/ComposedFile.h"
#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/MasterBootRecord.h"
#include "IsoSource/NullFile.h"
#include "IsoSource/Patch.h"
#include "base/MemPFile.h"
#include "formats/Bytes.h"
#include "formats/IsoFormat.h"
#include "interfaces/IsoCompilation.h"

#include <climits>
#include <cstring>
#include <new>
#include <span>

namespace {

const char kIsoText[] = "BOOTIMAG";
const char kJolietText[] = {0, 'B', 0, 'O', 0, 'O', 0, 'T', 0, 'I', 0, 'M', 0, 'A', 0, 'G'};

constexpr int kMaxTextCharacters = 80;
constexpr int kPatchOffset = 24;

// A CHS address of a partition entry: head; sector with cylinder bits 8-9 in bits 6-7;
// cylinder bits 0-7.
void PutChs(unsigned char* p, int cylinder, int head, int sector) {
    p[0] = static_cast<unsigned char>(head);
    p[1] = static_cast<unsigned char>((sector & 0x3F) | ((cylinder >> 2) & 0xC0));
    p[2] = static_cast<unsigned char>(cylinder);
}

} // namespace

CBootImageItem::CBootImageItem(PFile* image, const unsigned char* defaultEntry,
                               const char* bootText, bool quiet)
    : m_isoName(kIsoText, 8, kIsoNameIso), m_jolietName(kJolietText, 16, kIsoNameJoliet),
      m_image(image), m_mediaType(defaultEntry ? defaultEntry[kBootEntryMedia] : 0),
      m_bootText(bootText ? bootText : "") {
    Build(quiet);
}

CBootImageItem::~CBootImageItem() {
    delete m_assembled;
    delete m_mbrFile;
    delete m_gap;
    delete m_padding;
    delete m_patched;
}

int CBootImageItem::FloppyBytes(int mediaType) {
    switch (mediaType) {
    case kBootMedia12M:
        return 1228800;
    case kBootMedia144M:
        return 1474560;
    case kBootMedia288M:
        return 2949120;
    default:
        return 0;
    }
}

void CBootImageItem::Build(bool quiet) {
    try {
        m_assembled = new (std::nothrow) CComposedFile;
        if (!m_assembled)
            throw kNoObject;
        if (!m_image)
            throw kImageFailed;
        if (m_mediaType < kBootMediaNone || m_mediaType > kBootMediaHardDisk)
            throw kBadMediaType;
        if (m_image->GetSize(&m_imageBytes) != 0 || m_imageBytes < 0)
            throw kImageFailed;
        // Comes before the empty check, so an image of no bytes under floppy emulation reports
        // kWrongFloppySize, and kEmptyImage is left to the other media types.
        if (FloppyBytes(m_mediaType) != 0 && m_imageBytes != FloppyBytes(m_mediaType))
            throw kWrongFloppySize;
        if (m_imageBytes == 0)
            throw kEmptyImage;
        if (m_mediaType != kBootMediaHardDisk) {
            if (m_assembled->Append(m_image, m_imageBytes) != 0)
                throw kNoObject;
        } else {
            BuildHardDisk(quiet);
        }
        if (m_assembled->GetSize(&m_size) != 0)
            throw kImageFailed;
        // A reader that fails names the user's image, not the pieces it is assembled from.
        char name[260] = "";
        m_assembled->SetName(m_image->GetName(name));
    } catch (Exception e) {
        m_errorState = e;
    } catch (const std::bad_alloc&) {
        m_errorState = kNoObject;
    }
}

void CBootImageItem::BuildHardDisk(bool quiet) {
    unsigned char record[mbr::kBytes];
    mbr::BuildDefault(record);

    int heads = 64, sectors = 32;
    const int imageBytes = m_imageBytes;
    const long long imageBlocks = imageBytes / 512;
    // The partition entry holds cylinders 0 to 1023. With 64 heads and 32 sectors a cylinder is
    // 2048 sectors, so from 2097120 image blocks on the larger geometry of 16065 sectors per
    // cylinder takes over.
    if ((sectors + imageBlocks) / (heads * sectors) > 1023) {
        heads = 255;
        sectors = 63;
    }
    // The image starts one track into the disk, hence the added sectors. An image of 204800 blocks
    // (100 MB) gives 204832 / 2048 + 1 = 101 cylinders and a last sector of 206847.
    const long long cylinders = (sectors + imageBlocks) / (heads * sectors) + 1;
    const long long lastLba = cylinders * heads * sectors - 1;
    // The disk with the image's part of a sector behind it.
    if ((lastLba + 1) * 512 + imageBytes % 512 > INT_MAX)
        throw kDiskTooLarge;
    m_heads = heads;
    m_sectors = sectors;
    m_cylinders = static_cast<int>(cylinders);

    unsigned char* entry = record + mbr::kPartitionTable;
    entry[0] = 0x80;
    PutChs(entry + 1, 0, 1, 1);
    PutChs(entry + 5, static_cast<int>(cylinders - 1), heads - 1, sectors);
    const std::span<unsigned char> table = std::span(record).subspan(mbr::kPartitionTable);
    if (!PutLE32(table, 8, static_cast<std::uint32_t>(sectors)) ||
        !PutLE32(table, 12, static_cast<std::uint32_t>(lastLba - sectors + 1)))
        throw kNoObject;

    // The boot text replaces the title: at most 80 characters, CR, LF, LF and a zero, in code
    // page 437.
    record[mbr::kTextSelector] = static_cast<unsigned char>(~record[mbr::kTextSelector]);
    const std::string converted = mbr::ToCodePage437(m_bootText, kMaxTextCharacters);
    unsigned char* text = record + mbr::kBootText;
    std::memcpy(text, converted.data(), converted.size());
    std::memcpy(text + converted.size(), "\r\n\n", 4);

    // The partition type from the image's boot sector.
    unsigned char boot[512] = {};
    unsigned got = 0;
    if (m_image->Seek(kPFileBegin, 0) != 0 || m_image->Read(boot, sizeof boot, &got) != 0)
        throw kImageFailed;
    if (std::memcmp(boot + 54, "FAT", 3) == 0) {
        if (std::memcmp(boot + 57, "12", 2) == 0)
            m_partitionType = 0x01;
        else if (std::memcmp(boot + 57, "16", 2) == 0)
            m_partitionType = 0x04;
    } else if (std::memcmp(boot + 82, "FAT32", 5) == 0) {
        m_partitionType = 0x0B;
    }
    entry[4] = static_cast<unsigned char>(m_partitionType);

    MemPFile* mbrFile = new (std::nothrow) MemPFile(record, sizeof record);
    m_mbrFile = mbrFile;
    if (!mbrFile || mbrFile->GetError() != 0)
        throw kNoObject;
    m_gap = new (std::nothrow) CNullFile(static_cast<unsigned>((sectors - 1) * 512));
    if (!m_gap)
        throw kNoObject;
    // In the 100 MB example the partition has 206847 - 32 + 1 = 206816 sectors, of which the image
    // fills 204800, so 2016 sectors or 1032192 bytes of zeros follow.
    const long long padding = (lastLba - sectors + 1) * 512 - imageBlocks * 512;
    if (padding != 0) {
        m_padding = new (std::nothrow) CNullFile(static_cast<unsigned>(padding));
        if (!m_padding)
            throw kNoObject;
    }

    PFile* image = m_image;
    if (m_partitionType != 0) {
        // Sectors per track, heads and hidden sectors of the boot sector, little-endian.
        unsigned char patch[8];
        // For 64 heads and 32 sectors the patch is 20 00 40 00 20 00 00 00. The hidden sectors
        // equal one track, the distance from the start of the disk to the partition.
        if (!PutLE16(patch, 0, static_cast<std::uint32_t>(sectors)) ||
            !PutLE16(patch, 2, static_cast<std::uint32_t>(heads)) ||
            !PutLE32(patch, 4, static_cast<std::uint32_t>(sectors)))
            throw kNoObject;
        m_patched = new (std::nothrow) CPatch(m_image);
        if (!m_patched || !m_patched->AddPatch(kPatchOffset, patch, sizeof patch))
            throw kNoObject;
        image = m_patched;
    } else if (!quiet) {
        new CBootImageWarning("BootImageItem", __LINE__);
    }

    // The order is the disk layout. With 32 sectors per track, 512 bytes of record and 31 * 512 of
    // gap put the image at byte 16384, sector 32, which is where the partition entry points.
    if (m_assembled->Append(m_mbrFile, mbr::kBytes) != 0 ||
        m_assembled->Append(m_gap, (sectors - 1) * 512) != 0 ||
        m_assembled->Append(image, imageBytes) != 0 ||
        (m_padding && m_assembled->Append(m_padding, static_cast<int>(padding)) != 0))
        throw kNoObject;
}

// The clone refers to the same pieces, which this item deletes, so it must not be read after the
// item is gone.
PFile* CBootImageItem::OpenData() {
    return m_assembled ? m_assembled->Clone() : nullptr;
}

// Built quietly, so that the warning about the partition type is not recorded a second time. The
// image is read again, so the copy can come back with an error state of its own.
CIsoItem* CBootImageItem::Clone() {
    unsigned char entry[32] = {};
    entry[kBootEntryMedia] = static_cast<unsigned char>(m_mediaType);
    CBootImageItem* copy =
        new (std::nothrow) CBootImageItem(m_image, entry, m_bootText.c_str(), true);
    if (!copy)
        return nullptr;
    copy->m_location = m_location;
    copy->m_discBlock = m_discBlock;
    return copy;
}

CIsoName* CBootImageItem::GetName(int kind) {
    if (kind == kIsoNameIso)
        return &m_isoName;
    if (kind == kIsoNameJoliet)
        return &m_jolietName;
    return nullptr;
}

int CBootImageItem::GetDate(ISOTM* date) {
    if (date) {
        std::memset(date, 0, sizeof *date);
        date->tm_mon = -1;
    }
    return 0;
}
