/*
 * Turns one pass of an ISO generator into a track that can be read back block by block. Render
 * gives the generator a CIsoCapture where it expects a transfer, and the capture writes each
 * sector to a temporary file, as plain data or as an XA block. The block count of that pass
 * becomes the track length, and Open and Read then serve the same file. Render has to succeed
 * before the track is opened or described, because the file, the block count and the XA flag all
 * come from it.
 */
#include "IsoSource/IsoImageTrack.h"

#include "IsoSource/IsoGenerator.h"
#include "IsoSource/IsoGeneratorError.h"
#include "base/PFile.h"
#include "base/TempPFile.h"
#include "codec/SectorCodec.h"
#include "formats/Bytes.h"
#include "interfaces/Capabilities.h"
#include "interfaces/IsoItems.h"
#include "interfaces/Transfer.h"
#include "platform/win32/FileApi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

namespace {

constexpr int kDataBytes = 2048;
constexpr int kXaBlockBytes = 2336;
constexpr int kRawBytes = 2352;
constexpr int kPregapBlocks = 150;
// A whole number of sectors, 32 * 2048 = 65536 bytes, so IsoWriteFile can step through a chunk
// sector by sector without a sector crossing the end of the buffer.
constexpr unsigned kFileChunk = 32 * kDataBytes;
// The volume space size of a volume descriptor (both byte orders).
constexpr std::size_t kVolumeSpaceSize = 80;

// The transfer the generator writes its image into: the ISO operations, each 2048-byte sector
// as one block of the image file. Everything else of a transfer is refused.
class CIsoCapture final : public CTransfer {
public:
    CIsoCapture(PFile& out, bool xa, CBurnProgress* progress, long volumeBlocks)
        : m_out(out), m_xa(xa), m_progress(progress), m_volumeBlocks(volumeBlocks) {}

    long Blocks() const { return m_blocks; }

    int GetOption(int option, unsigned long* value) override {
        switch (option) {
        case TRFOPT_VERSION:
            *value = kTransferInterfaceVersion;
            return 0;
        case TRFOPT_MINISOTRACK:
        case TRFOPT_MINAUDIOTRACK:
            *value = 300;
            return 0;
        default:
            return kTransferUnknownOption;
        }
    }
    // The sub-header provider arrives as a pointer carried in the integer value. It is kept
    // without ownership, so it has to stay alive while sectors are written. Options unknown here
    // are accepted without effect.
    int SetOption(int option, unsigned long value) override {
        switch (option) {
        case TRFOPT_SUBHEADERS:
            m_subHeaders = reinterpret_cast<CSubHeaderProvider*>(value);
            return 0;
        case TRFOPT_ZEROSUBHEADERS:
            m_zeroSubHeaders = value != 0;
            return 0;
        default:
            return 0;
        }
    }
    int IsoStartTrack(unsigned long firstSector, unsigned long imageBytes, int, int) override {
        // Starts can nest. Only the outermost one sets the first sector and the image length, so
        // an inner start cannot reset the position in the middle of the image.
        if (m_depth++ == 0) {
            m_sector = m_firstSector = static_cast<long>(firstSector);
            m_imageBlocks = static_cast<long>(imageBytes / kDataBytes);
        }
        return 0;
    }
    // Takes whole sectors only: 4096 bytes become two Put calls, and a remainder below 2048 bytes
    // would not be written. Callers therefore pass multiples of the sector size.
    int IsoWrite(const void* data, unsigned long bytes, CBurnProgress*, unsigned long,
                 unsigned long) override {
        const auto* p = static_cast<const unsigned char*>(data);
        for (unsigned long at = 0; at + kDataBytes <= bytes; at += kDataBytes)
            if (int result = Put(p + at))
                return result;
        return 0;
    }
    // A nonzero openMode reads the item's data, zero its associated part. The opened source
    // belongs to this call and is deleted on every way out.
    int IsoWriteFile(CIsoFileItem* file, int openMode, unsigned long bytes, CBurnProgress*,
                     unsigned long, unsigned long) override {
        std::unique_ptr<PFile> source(openMode ? file->OpenData() : file->OpenAssociated());
        if (!source || source->GetError() != 0)
            return -1;
        std::vector<unsigned char> chunk(kFileChunk);
        unsigned long left = bytes;
        while (left > 0) {
            const unsigned want = static_cast<unsigned>(std::min<unsigned long>(left, kFileChunk));
            unsigned got = 0;
            // The buffer is cleared before each read because a short read leaves the rest
            // untouched, and bytes of the previous chunk would otherwise reach the image.
            std::fill(chunk.begin(), chunk.end(), 0);
            if (source->Read(chunk.data(), want, &got) != 0)
                return -1;
            // A file shorter than its extent ends in zeros.
            for (unsigned at = 0; at < want; at += kDataBytes)
                if (int result = Put(chunk.data() + at))
                    return result;
            left -= want;
            // A cancel is noticed between chunks, so at most 64 KB more are written after it. The
            // result 1 tells a cancel from a failure, which is -1.
            if (m_progress && m_progress->IsCancelled())
                return 1;
        }
        return 0;
    }
    // Only the end that matches the outermost start pads, and only after success. Zero sectors
    // then fill the image up to the length announced at the start: 270 blocks written of 280
    // announced give 10 more.
    int IsoEndTrack(int result, CBurnProgress*) override {
        if (--m_depth > 0 || result != 0)
            return 0;
        static const unsigned char kZero[kDataBytes] = {};
        while (m_blocks < m_imageBlocks)
            if (int padded = Put(kZero))
                return padded;
        return 0;
    }
    void ReportError(const char*, int, int) override {}
    void RecordError(const char*, int, int) override {}

    // Nothing else belongs to an ISO image.
    int BuildDAOLayout(CTrack*, const char*, unsigned char, int, DAOINFO**, CUESHEET**,
                       unsigned long*) override {
        return 0;
    }
    void FreeDAOLayout(void*) override {}
    void SetDriver(CDRDriver*) override {}
    int StartDisk(CBurnProgress*) override { return -2; }
    int StartSessionDAO(CBurnProgress*, DAOINFO*, CUESHEET*, int) override { return -2; }
    int StartSessionTAO(CBurnProgress*, int, int, int) override { return -2; }
    int StartTrack(CBurnProgress*, TRACKINFO*, CTrack*) override { return -2; }
    int WriteTrack(CBurnProgress*, CTrack*) override { return -2; }
    int EndTrack(CBurnProgress*, int) override { return -2; }
    int EndSession(CBurnProgress*) override { return -2; }
    int EndDisk(CBurnProgress*) override { return -2; }
    int Reserved15(int) override { return 0; }
    int IsoWriteInterleaved(int, CIsoFileItem**, int, int) override { return -2; }

private:
    // Stores one 2048-byte sector: patches the volume size where needed, wraps the data for XA,
    // writes the block and moves the position on. All image data passes through here, so the block
    // count stays right.
    int Put(const unsigned char* data) {
        unsigned char sector[kRawBytes];
        unsigned char descriptor[kDataBytes];
        // The primary and supplementary descriptors, from sector 16 up to the terminator.
        const long index = m_sector - m_firstSector;
        if (m_volumeBlocks > 0 && index >= 16 && !m_descriptorsEnded) {
            // The search ends for good at the terminator or at the first sector without the CD001
            // mark. File data that happens to begin with 1 or 2 is thus left alone, while a
            // descriptor of type 0 passes unchanged and the search goes on.
            if (data[0] == 255 || std::memcmp(data + 1, "CD001", 5) != 0) {
                m_descriptorsEnded = true;
            } else if (data[0] == 1 || data[0] == 2) {
                // The patch goes into a copy, since the data belongs to the caller and is const.
                std::memcpy(descriptor, data, kDataBytes);
                if (!Put733(std::span(descriptor, kDataBytes), kVolumeSpaceSize,
                            static_cast<std::uint32_t>(m_volumeBlocks)))
                    return -1;
                data = descriptor;
            }
        }
        const unsigned char* block = data;
        unsigned blockBytes = kDataBytes;
        if (m_xa) {
            static const unsigned char kZeroSubHeader[8] = {};
            // Every XA block needs eight sub-header bytes. Zeros stand in when no provider is set,
            // when zero sub-headers were requested, or when the provider has none for this sector.
            const unsigned char* subHeader =
                m_zeroSubHeaders || !m_subHeaders ? kZeroSubHeader : m_subHeaders->Get(m_sector);
            const unsigned char header[4] = {0, 0, 0, 2};
            if (EncodeMode2Form1Sector(data, header, subHeader ? subHeader : kZeroSubHeader, sector,
                                       0) != 1)
                return -1;
            // The encoder builds a raw sector of 2352 bytes. Its first 16 bytes, sync and header,
            // are not part of the track's block, which leaves 2336.
            block = sector + 16;
            blockBytes = kXaBlockBytes;
        }
        unsigned written = 0;
        if (m_out.Write(block, blockBytes, &written) != 0 || written != blockBytes)
            return -1;
        // Both counters move only after a complete write, so Blocks counts just what is in the
        // file.
        ++m_sector;
        ++m_blocks;
        return 0;
    }

    PFile& m_out;
    bool m_xa;
    CBurnProgress* m_progress;
    CSubHeaderProvider* m_subHeaders = nullptr;
    bool m_zeroSubHeaders = false;
    long m_volumeBlocks;
    bool m_descriptorsEnded = false;
    int m_depth = 0;
    long m_firstSector = 0;
    long m_sector = 0;
    long m_imageBlocks = 0;
    long m_blocks = 0;
};

} // namespace

CIsoImageTrack::CIsoImageTrack() = default;
CIsoImageTrack::~CIsoImageTrack() = default;

int CIsoImageTrack::Render(CIsoGenerator& generator, CBurnProgress* progress, bool xa,
                           const std::string& folder) {
    // The previous rendering is dropped first, so a failed pass leaves a block count of 0 and not
    // the old length.
    m_file.reset();
    m_blocks = 0;
    m_xa = xa;
    char temp[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    if (folder.empty() && GetTempPath(sizeof temp, temp) == 0)
        return -1;
    // With 0 as the unique number, GetTempFileName picks a free name and also creates the file.
    if (GetTempFileName(folder.empty() ? temp : folder.c_str(), "iso", 0, path) == 0) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    auto* file = new (std::nothrow) CScratchPFile(path);
    if (!file || file->GetError() != 0) {
        delete file;
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    // Ownership passes to the member only after the error check; until then a failure has to
    // delete the object by hand.
    m_file.reset(file);
    CIsoCapture capture(*m_file, xa, progress, m_volumeBlocks);
    const int result = generator.Generate(progress, &capture, 1, 1);
    if (result != 0)
        return result;
    // Taken over only after success, with the padding of IsoEndTrack included.
    m_blocks = capture.Blocks();
    return 0;
}

// Rewinds to the first block, so the track can be read more than once. Without a rendered file
// this and Read return -1.
int CIsoImageTrack::Open() {
    return m_file ? m_file->Seek(kPFileBegin, 0) : -1;
}

int CIsoImageTrack::Read(void* buffer, unsigned bytes, unsigned* got) {
    return m_file ? m_file->Read(buffer, bytes, got) : -1;
}

int CIsoImageTrack::GetTrackInfo(TRACKINFO* info) {
    InitTrackInfo(info);
    info->control = 4;
    info->sourceMode = info->writeMode = m_xa ? TRM_DATA_MODE2_2336 : TRM_DATA_MODE1;
    // Only the write mode is replaced. The source mode and block size go on describing the blocks
    // in the file.
    if (m_writeMode >= 0)
        info->writeMode = m_writeMode;
    info->blockSize = GetBlockSize();
    info->indexCount = 1;
    info->indexLength[0] = kPregapBlocks;
    info->indexLength[1] = static_cast<LONG>(m_blocks);
    return 0;
}
