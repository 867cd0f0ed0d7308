#include "VideoCDSource/VideoCdGenerator.h"

#include "VideoCDSource/VideoCdError.h"
#include "base/PFile.h"
#include "codec/SectorCodec.h"
#include "formats/Bytes.h"
#include "interfaces/Capabilities.h"
#include "interfaces/IsoCompilation.h"
#include "interfaces/Transfer.h"
#include "interfaces/VideoCd.h"
#include "mpeg/MpegPackReader.h"

#include <cstring>
#include <new>
#include <span>
#include <string>

namespace {

constexpr int kBlockBytes = 2336;
constexpr int kSubHeaderBytes = 8;
constexpr int kEdcAt = kBlockBytes - 4;
// Absolute sectors count the 150 before track 1; the last an MSF can name is 99:59:74.
constexpr long kLeadBlocks = 150;
constexpr long kLastSector = 100L * 60 * 75 - 1 - kLeadBlocks;
constexpr int kSessionFormatXa = 0x20;
constexpr int kVcdMaxMpegTracks = 98;

// The sub-headers of the MPEG tracks: file number (the track's, from 1), channel, sub-mode,
// coding. A pack of video (or the system header of the video stream), a pack of audio (or the
// audio stream's system header), an empty sector of the margins; the last pack ends the record,
// the last sector of the rear margin the file.
constexpr unsigned char kVideoChannel = 1, kVideoMode = 0x62, kVideoCoding = 0x0F;
constexpr unsigned char kAudioChannel = 1, kAudioMode = 0x64, kAudioCoding = 0x7F;
constexpr unsigned char kEmptyMode = 0x60;
constexpr unsigned char kForm2 = 0x20;
constexpr unsigned char kEndOfRecord = 0x01;
constexpr unsigned char kEndOfFile = 0x80;

CMPEGTrack* AsMpeg(CTrack* track) {
    return track && track->IsKind(kTrackMpeg) ? static_cast<CMPEGTrack*>(track) : nullptr;
}

// The MPEG file's name for a record.
std::string FileNameOf(PFile* file) {
    char name[MAX_PATH] = {};
    return file && file->GetName(name) ? std::string(name) : std::string("?");
}

// Every child of a folder, collected before anything walks into them (the cursor is single).
std::vector<CIsoItem*> ChildrenOf(CIsoItem* folder) {
    std::vector<CIsoItem*> children;
    const int count = folder->GetChildCount();
    CIsoItem* child = folder->GetFirstChild();
    for (int i = 0; child && i < count; ++i) {
        children.push_back(child);
        child = folder->GetNextChild(child);
    }
    return children;
}

// The files of the tree with the given placement, depth first in child order (the AVSEQ files
// come in MPEG list order).
void FilesPlaced(CIsoItem* folder, int placement, std::vector<CIsoItem*>& out) {
    for (CIsoItem* child : ChildrenOf(folder)) {
        CIsoFileItem* file = child->GetFileItem();
        if (!file)
            FilesPlaced(child, placement, out);
        else if (file->GetPlacement() == placement)
            out.push_back(child);
    }
}

} // namespace

// The sectors of an MPEG stream on the disc, in order: one a pack, and the empty sectors that a
// stream laid out sector by sector keeps between its packs and behind the last to hold its rate
// of 75 sectors a second (a stream without audio or without video has a sector's worth of zeros
// where the other stream's packs would be). Every 2324 zero bytes beyond the room left in the
// sector before are one empty sector; fewer are that sector's padding.
class CVcdSectorWalk {
public:
    explicit CVcdSectorWalk(CMpegPackReader::ReadFn read)
        : m_reader(std::move(read), kVcdPackBytes) {}

    // 1 with the next sector (a pack, or empty set for an empty sector), 0 at the end of the
    // stream, -1 at a fault (the reader's Fault).
    int Next(MpegPack& pack, bool& empty) {
        empty = false;
        if (m_empty == 0 && !m_held && !m_ended) {
            const int result = m_reader.Next(m_pack);
            if (result < 0)
                return result;
            m_ended = result == 0;
            m_held = !m_ended;
            m_empty = EmptyBefore(m_ended ? m_reader.Position() : m_pack.offset);
        }
        if (m_empty > 0) {
            --m_empty;
            empty = true;
        } else if (m_held) {
            m_held = false;
            m_end = m_pack.offset + static_cast<long long>(m_pack.bytes.size());
            m_room = static_cast<long long>(kVcdPackBytes - m_pack.bytes.size());
            pack = std::move(m_pack);
        } else {
            return 0;
        }
        ++m_sectors;
        return 1;
    }
    const CMpegPackReader& Reader() const { return m_reader; }
    long Sectors() const { return m_sectors; }

private:
    long long EmptyBefore(long long offset) const {
        const long long zeros = offset - m_end - m_room;
        return zeros > 0 ? zeros / static_cast<long long>(kVcdPackBytes) : 0;
    }

    CMpegPackReader m_reader;
    MpegPack m_pack;
    bool m_held = false;  // m_pack is the next pack, behind m_empty empty sectors
    bool m_ended = false; // the reader is at the end; m_empty are the stream's last sectors
    long long m_empty = 0;
    long long m_end = 0;  // where the last pack handed out ends
    long long m_room = 0; // the bytes its sector has left
    long m_sectors = 0;
};

// One MPEG track as the disc holds it: 2336-byte Mode 2 Form 2 blocks (sub-header, 2324 bytes,
// EDC) of the front margin, the packs and the rear margin.
class CVcdSequenceTrack final : public CTrack {
public:
    // fileNumber: the track's among the MPEG tracks, from 1; streamSectors: the stream's
    // sectors (CVcdSectorWalk).
    CVcdSequenceTrack(CMPEGTrack* source, long streamSectors, int fileNumber)
        : m_source(source), m_streamSectors(streamSectors), m_fileNumber(fileNumber) {}
    int FileNumber() const { return m_fileNumber; }

    // The sectors of the track's AVSEQ file: the margins and the stream's.
    long Sectors() const { return kVcdFrontMargin + m_streamSectors + kVcdRearMargin; }
    // The track's sectors from index 1 on: the file's, and behind the last track of the disc the
    // postgap that a data track before the lead-out has.
    long TrackSectors() const { return Sectors() + (m_last ? kVcdPostgap : 0); }
    void SetLast(bool last) { m_last = last; }
    void SetNext(CTrack* next) { m_next = next; }
    void SetWriteMode(int mode) { m_writeMode = mode; }

    int IsKind(int kind) override { return kind == kTrackMpeg; }
    const char* GetName() override { return m_source->GetName(); }
    int Open() override {
        m_file.reset(m_source->OpenFile());
        if (!m_file)
            return -1;
        PFile* file = m_file.get();
        m_walk = std::make_unique<CVcdSectorWalk>(
            [file](void* buf, unsigned len, unsigned* got) { return file->Read(buf, len, got); });
        m_index = -kVcdPregap;
        m_used = kBlockBytes;
        return 0;
    }
    int Read(void* buffer, unsigned bytes, unsigned* got) override {
        *got = 0;
        auto* out = static_cast<unsigned char*>(buffer);
        while (*got < bytes) {
            if (m_used == kBlockBytes) {
                if (m_index == TrackSectors())
                    break;
                if (!NextBlock())
                    return -1;
            }
            const unsigned n = std::min<unsigned>(bytes - *got, kBlockBytes - m_used);
            std::memcpy(out + *got, m_block + m_used, n);
            m_used += static_cast<int>(n);
            *got += n;
        }
        return 0;
    }
    int Close() override {
        m_walk.reset();
        m_file.reset();
        return 0;
    }
    int GetTrackInfo(TRACKINFO* info) override {
        InitTrackInfo(info);
        info->control = 4;
        info->sourceMode = TRM_DATA_MODE2_2336;
        info->writeMode = m_writeMode;
        info->blockSize = kBlockBytes;
        info->indexCount = 1;
        info->indexLength[0] = kVcdPregap;
        info->indexLength[1] = static_cast<LONG>(TrackSectors());
        // The track gives its pregap itself: empty Form 2 sectors, as the track is.
        info->sourceHasPregap = 1;
        return 0;
    }
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override { return m_next; }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 0; }

private:
    bool NextBlock() {
        std::memset(m_block, 0, sizeof m_block);
        unsigned char kind[4] = {static_cast<unsigned char>(m_fileNumber), 0, kEmptyMode, 0};
        const long sector = m_index - kVcdFrontMargin;
        if (m_index < 0 || m_index >= Sectors()) {
            // The pregap and the postgap belong to no file and to no real-time stream.
            kind[0] = 0;
            kind[2] = kForm2;
        } else if (sector >= 0 && sector < m_streamSectors) {
            MpegPack read;
            bool empty = false;
            // The file was read through in Prepare; one that changed since is not written: it
            // must give the sectors counted there, and end behind the last of them (packs added
            // since would be left off the disc).
            MpegPack beyond;
            bool beyondEmpty = false;
            if (!m_walk || m_walk->Next(read, empty) != 1 || read.bytes.size() > kVcdPackBytes ||
                (sector == m_streamSectors - 1 && m_walk->Next(beyond, beyondEmpty) != 0)) {
                const std::string detail = FileNameOf(m_file.get()) + " changed since it was read";
                new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdBadMpeg, detail.c_str());
                return false;
            }
            if (!empty)
                std::memcpy(m_block + kSubHeaderBytes, read.bytes.data(), read.bytes.size());
            // A pack that carries a stream's system header belongs to that stream: a reader of
            // the disc takes it as part of the stream, and the stream comes back whole.
            const bool video = !empty && (read.videoPackets > 0 ||
                                          (read.audioPackets == 0 && read.systemHeaderVideo));
            const bool audio =
                !empty && !video && (read.audioPackets > 0 || read.systemHeaderAudio);
            if (video) {
                kind[1] = kVideoChannel;
                kind[2] = kVideoMode;
                kind[3] = kVideoCoding;
            } else if (audio) {
                kind[1] = kAudioChannel;
                kind[2] = kAudioMode;
                kind[3] = kAudioCoding;
            }
            if (sector == m_streamSectors - 1)
                kind[2] |= kEndOfRecord;
        } else if (m_index == Sectors() - 1) {
            kind[2] |= kEndOfFile;
        }
        std::memcpy(m_block, kind, 4);
        std::memcpy(m_block + 4, kind, 4);
        unsigned long edc = 0;
        ComputeEDC(m_block, kEdcAt, &edc);
        if (!PutLE32(std::span(m_block, kBlockBytes), kEdcAt, static_cast<std::uint32_t>(edc)))
            return false;
        ++m_index;
        m_used = 0;
        return true;
    }

    CMPEGTrack* m_source;
    long m_streamSectors;
    int m_fileNumber;
    bool m_last = false;
    int m_writeMode = TRM_DATA_MODE2_2336;
    CTrack* m_next = nullptr;
    std::unique_ptr<PFile> m_file;
    std::unique_ptr<CVcdSectorWalk> m_walk;
    long m_index = 0; // from -kVcdPregap: the pregap, then the margins and the stream
    int m_used = kBlockBytes;
    unsigned char m_block[kBlockBytes] = {};
};

CVideoCdGenerator::CVideoCdGenerator() = default;
CVideoCdGenerator::~CVideoCdGenerator() {
    // The compilation's tree may be gone by now (the document deletes it when the burn ends):
    // its words are given back in Cleanup, not here.
    m_fixed.clear();
    Release();
}

void CVideoCdGenerator::Release() {
    m_iso.Cleanup(nullptr);
    m_iso.SetStreamFiles({});
    for (const FixedItem& f : m_fixed)
        *f.item->GetDiscBlockWord() = f.discBlock;
    m_fixed.clear();
    m_tracks.clear();
    m_starts.clear();
    m_isoBlocks = 0;
    m_prepared = false;
    m_vcd = nullptr;
    m_isoPart = nullptr;
}

int CVideoCdGenerator::Prepare(CBurnProgress* progress, CCompilationInterface* compilation,
                               CTransfer* transfer, unsigned long capacity) {
    Release();
    if (!compilation || !compilation->IsKind(kCompilationIso) ||
        !compilation->IsKind(kCompilationMpeg) ||
        std::strcmp(compilation->GetTypeName(), kVcdCompilationTypeName) != 0) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdNotVideoCd);
        return kVcdNotVideoCd;
    }
    m_vcd = static_cast<CVCDCompilationBase*>(compilation);
    CCompilationInterface* iso = m_vcd->GetPart(kCompilationIso);
    if (!iso || !iso->IsKind(kCompilationIso)) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdNotVideoCd);
        return kVcdNotVideoCd;
    }
    m_isoPart = static_cast<CIsoCompilationInterface*>(iso);
    // A disc has 99 tracks, the first of them the ISO track.
    if (m_vcd->GetTrackCount(kCompilationMpeg) > kVcdMaxMpegTracks) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdTooManyTracks);
        return kVcdTooManyTracks;
    }

    // Every MPEG file is read through once: it must be an MPEG-1 system stream whose packs fit
    // a sector each, and its sectors (packs and empty sectors) are its track's length.
    for (CTrack* track = m_vcd->GetFirstTrack(kCompilationMpeg); track;
         track = m_vcd->GetNextTrack(kCompilationMpeg, track)) {
        CMPEGTrack* mpeg = AsMpeg(track);
        std::unique_ptr<PFile> file(mpeg ? mpeg->OpenFile() : nullptr);
        if (!file) {
            new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdBadMpeg,
                              mpeg ? mpeg->GetName() : nullptr);
            return kVcdBadMpeg;
        }
        PFile* f = file.get();
        const std::string name = FileNameOf(f);
        int size = -1;
        f->GetSize(&size);
        long sectors = 0;
        for (const ReadStream& read : m_read)
            if (read.track == mpeg && read.size == size && read.size >= 0 && read.name == name)
                sectors = read.sectors;
        if (sectors == 0) {
            CVcdSectorWalk walk(
                [f](void* buf, unsigned len, unsigned* got) { return f->Read(buf, len, got); });
            MpegPack pack;
            bool empty = false;
            bool media = false;
            int result = 0;
            // A long file keeps the window answering, and the run can be cancelled while it is
            // read.
            while ((result = walk.Next(pack, empty)) == 1) {
                media = media || (!empty && (pack.videoPackets > 0 || pack.audioPackets > 0));
                if (progress && (walk.Sectors() & 1023) == 0) {
                    progress->PumpMessages();
                    if (progress->IsCancelled())
                        return kVcdUserAbort;
                }
            }
            // A stream of headers and padding alone would be a track with nothing to play.
            if (result != 0 || !media) {
                const MpegFault fault = result != 0 ? walk.Reader().Fault() : MpegFault::kNoMedia;
                const std::string detail = name + " " + MpegFaultText(fault);
                new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdBadMpeg, detail.c_str());
                return kVcdBadMpeg;
            }
            sectors = walk.Sectors();
            m_read.push_back({mpeg, name, size, sectors});
        }
        auto sequence = std::make_unique<CVcdSequenceTrack>(mpeg, sectors,
                                                            static_cast<int>(m_tracks.size()) + 1);
        if (!m_tracks.empty()) {
            m_tracks.back()->SetNext(sequence.get());
            m_tracks.back()->SetLast(false);
        }
        sequence->SetLast(true);
        m_tracks.push_back(std::move(sequence));
    }
    const int result = Layout(progress, transfer, capacity);
    m_prepared = result == 0;
    return result;
}

int CVideoCdGenerator::Layout(CBurnProgress* progress, CTransfer* transfer,
                              unsigned long capacity) {
    CIsoItem* root = m_isoPart->GetRootItem();
    if (!root) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdLayout);
        return kVcdLayout;
    }
    std::vector<CIsoItem*> fixed;
    std::vector<CIsoItem*> avseq;
    FilesPlaced(root, kPlaceFixed, fixed);
    FilesPlaced(root, kPlaceBehindFiles, avseq);
    if (avseq.size() != m_tracks.size()) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdLayout);
        return kVcdLayout;
    }
    // The part names the fixed files' places as absolute sectors with the 150 before track 1;
    // the ISO layout counts from the first sector of track 1.
    // They go back to the part's values when the run ends (Release).
    for (CIsoItem* item : fixed)
        m_fixed.push_back({item, item->GetDiscBlock()});
    auto reset = [&](const std::vector<long>& avseqWords) {
        m_vcd->ClearFileBlocks();
        for (const FixedItem& f : m_fixed)
            *f.item->GetDiscBlockWord() = f.discBlock - static_cast<int>(kLeadBlocks);
        for (std::size_t i = 0; i < avseq.size(); ++i)
            *avseq[i]->GetDiscBlockWord() = static_cast<int>(avseqWords[i]);
    };

    // The AVSEQ files are Form 2 files of the MPEG tracks' sectors, from the front margin to the
    // rear margin, each with its track's file number.
    IsoStreamFiles streams;
    for (std::size_t i = 0; i < avseq.size(); ++i)
        streams[avseq[i]] = {m_tracks[i]->FileNumber(),
                             static_cast<std::uint32_t>(m_tracks[i]->Sectors())};
    m_iso.SetStreamFiles(std::move(streams));

    // A dry run gives the ISO track's length and the sector right behind its files, from which
    // the layout counts the AVSEQ extents.
    reset(std::vector<long>(avseq.size(), 0));
    unsigned long blocks = 0;
    if (m_iso.GetSizeInBlocks(transfer, m_isoPart, &blocks) != 0) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdLayout);
        return kVcdLayout;
    }
    m_isoBlocks = static_cast<long>(blocks) - kLeadBlocks;
    const long behindFiles = avseq.empty() ? 0 : avseq[0]->GetDiscBlock();

    long sector = m_isoBlocks;
    for (const auto& track : m_tracks) {
        sector += kVcdPregap;
        m_starts.push_back(sector);
        sector += track->TrackSectors();
    }
    if (sector - 1 > kLastSector) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdTooLong);
        return kVcdTooLong;
    }

    std::vector<long> words;
    for (long start : m_starts)
        words.push_back(start - behindFiles);
    reset(words);
    int result = m_iso.Prepare(progress, m_isoPart, transfer, capacity);
    if (result != 0)
        return result;
    if (static_cast<long>(m_iso.GetImageBlocks()) != m_isoBlocks) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdLayout);
        return kVcdLayout;
    }
    for (std::size_t i = 0; i < avseq.size(); ++i)
        if (avseq[i]->GetDiscBlock() != m_starts[i]) {
            new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdLayout);
            return kVcdLayout;
        }

    // The entries name each track's start, where its AVSEQ file begins, as an absolute sector.
    for (std::size_t i = 0; i < avseq.size(); ++i)
        *avseq[i]->GetDiscBlockWord() = static_cast<int>(m_starts[i] + kLeadBlocks);
    const int entries = m_vcd->BuildEntriesTable(1);
    for (std::size_t i = 0; i < avseq.size(); ++i)
        *avseq[i]->GetDiscBlockWord() = static_cast<int>(m_starts[i]);
    if (entries != 1) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdEntries);
        return kVcdEntries;
    }
    return 0;
}

int CVideoCdGenerator::Generate(CBurnProgress* progress, CTransfer* transfer, int, int) {
    if (!m_prepared || !transfer) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdUnknown);
        return kVcdUnknown;
    }
    // The volume covers the whole disc: the AVSEQ files lie in the MPEG tracks.
    long discBlocks = m_isoBlocks;
    for (const auto& track : m_tracks)
        discBlocks += kVcdPregap + track->TrackSectors();
    m_isoTrack.SetVolumeBlocks(discBlocks);
    int result = m_isoTrack.Render(m_iso, progress, true, std::string());
    if (result != 0)
        return result;
    if (m_isoTrack.GetBlocks() != m_isoBlocks) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdLayout);
        return kVcdLayout;
    }
    m_isoTrack.SetNext(m_tracks.empty() ? nullptr : m_tracks.front().get());
    result = ChooseWriteMode(transfer);
    if (result != 0)
        return result;

    DAOINFO* info = nullptr;
    CUESHEET* cue = nullptr;
    unsigned long cueBytes = 0;
    if (!transfer->BuildDAOLayout(&m_isoTrack, nullptr, kSessionFormatXa, 1, &info, &cue,
                                  &cueBytes)) {
        new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdDaoLayout);
        return kVcdDaoLayout;
    }
    auto fail = [&result](int line, int code) {
        if (result == 0) {
            new CVideoCdError(kVideoCdSourceName, line, code);
            result = code;
        }
    };
    if (transfer->StartDisk(progress) != 0)
        fail(__LINE__, kVcdStartDisk);
    if (result == 0 &&
        transfer->StartSessionDAO(progress, info, cue, static_cast<int>(cueBytes)) != 0)
        fail(__LINE__, kVcdStartDisk);
    unsigned long total = 0;
    if (GetSizeInBlocks(nullptr, nullptr, &total) == 0)
        transfer->SetOption(TRFOPT_TOTALBLOCKS, total);
    transfer->SetOption(TRFOPT_BLOCKSDONE, 0);
    for (CTrack* track = &m_isoTrack; result == 0 && track; track = track->GetNext()) {
        if (progress && progress->StartItem(track) != 0) {
            result = kVcdUserAbort;
            break;
        }
        const int written = transfer->WriteTrack(progress, track);
        if (written == kVcdUserAbort)
            result = kVcdUserAbort;
        else if (written != 0)
            fail(__LINE__, kVcdWrite);
    }
    if (transfer->EndSession(progress) != 0)
        fail(__LINE__, kVcdEndDisk);
    if (transfer->EndDisk(progress) != 0)
        fail(__LINE__, kVcdEndDisk);
    transfer->FreeDAOLayout(info);
    transfer->FreeDAOLayout(cue);
    return result;
}

// A recorder that takes Mode 2 disc-at-once only as raw sectors gets them so: the transfer puts
// the sync and header in front of each 2336-byte block (and scrambles it when the recorder asks).
// A transfer or driver that does not say keeps the 2336-byte blocks.
int CVideoCdGenerator::ChooseWriteMode(CTransfer* transfer) {
    unsigned long format = (1ul << 16) | TRM_DATA_MODE2_2336;
    int mode = TRM_DATA_MODE2_2336;
    if (transfer->GetOption(TRFOPT_WRITEFORMAT, &format) == 0) {
        if (format != TRM_DATA_MODE2_2336 && format != TRM_DATA_RAW_MODE2) {
            new CVideoCdError(kVideoCdSourceName, __LINE__, kVcdNoWriteFormat);
            return kVcdNoWriteFormat;
        }
        mode = static_cast<int>(format);
    }
    m_isoTrack.SetWriteMode(mode);
    for (const auto& track : m_tracks)
        track->SetWriteMode(mode);
    return 0;
}

int CVideoCdGenerator::Cleanup(CBurnProgress*) {
    Release();
    return 0;
}

int CVideoCdGenerator::GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                                       unsigned long* blocks) {
    // Without a compilation: the prepared run's size.
    if (compilation) {
        const int result = Prepare(nullptr, compilation, transfer, 360000);
        if (result != 0) {
            Release();
            return result;
        }
    }
    if (!m_prepared)
        return kVcdUnknown;
    long total = kLeadBlocks + m_isoBlocks;
    for (const auto& track : m_tracks)
        total += kVcdPregap + track->TrackSectors();
    if (blocks)
        *blocks = static_cast<unsigned long>(total);
    if (compilation)
        Release();
    return 0;
}

int CVideoCdGenerator::GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                                      unsigned long* bytes) {
    unsigned long blocks = 0;
    const int result = GetSizeInBlocks(transfer, compilation, &blocks);
    if (bytes)
        *bytes = result == 0 ? (blocks - kLeadBlocks) * 2048 : 0;
    return result;
}

int CVideoCdGenerator::GetFirstTrackMode(CCompilationInterface*, int*) {
    return TRM_DATA_MODE2_2336;
}
