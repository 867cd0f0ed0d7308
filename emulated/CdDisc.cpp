#include "emulated/CdDisc.h"

#include "codec/SectorCodec.h"
#include "emulated/DiscImage.h"
#include "formats/Bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace aspi {

// The image behind a pressed disc's tracks. Reads go to the file in runs of blocks, so a drive
// reading the disc front to back costs one read for many blocks, and nothing but that run is
// held in memory whatever the size of the image. Tracks copied from a disc share it.
class CCdImageFile {
public:
    static constexpr std::uint32_t kRunBlocks = 128;

    explicit CCdImageFile(std::unique_ptr<CDiscImage> image) : m_image(std::move(image)) {}

    std::uint32_t Blocks() const { return m_image->Blocks(); }
    const std::string& Path() const { return m_image->Path(); }

    // count blocks from block on straight into out, past the run; false when the file cannot
    // be read there.
    bool ReadDirect(std::uint32_t block, std::uint32_t count, BYTE* out) const {
        return m_image->Read(block, count,
                             std::span<BYTE>(out, std::size_t(count) * CDiscImage::kBlockBytes));
    }
    // The 2048 bytes of block into out; false when the file cannot be read there.
    bool Read(std::uint32_t block, BYTE* out) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (block < m_first || block >= m_first + m_count) {
            std::uint32_t count = std::min(kRunBlocks, Blocks() - std::min(block, Blocks()));
            m_run.resize(std::size_t(kRunBlocks) * CDiscImage::kBlockBytes);
            m_count = 0;
            if (count == 0 || !m_image->Read(block, count, m_run))
                return false;
            m_first = block;
            m_count = count;
        }
        memcpy(out, &m_run[std::size_t(block - m_first) * CDiscImage::kBlockBytes],
               CDiscImage::kBlockBytes);
        return true;
    }

private:
    std::unique_ptr<CDiscImage> m_image;
    mutable std::mutex m_mutex;
    mutable std::vector<BYTE> m_run;
    mutable std::uint32_t m_first = 0;
    mutable std::uint32_t m_count = 0;
};

namespace {

constexpr char kMagic[8] = {'K', 'E', 'L', 'O', 'C', 'D', '0', '1'};
constexpr std::uint32_t kMaxTracks = 99;
constexpr std::uint64_t kMaxTrackBytes = 900ull * 1024 * 1024;
// Every address and length of a saved disc lies within 100 minutes either side of 0: a disc
// holds no more, and sums of them (a track's end, a session's lead-out end) stay in an int.
constexpr int kAddressLimit = 100 * 60 * 75;

bool IsAddress(int value) {
    return value >= -kAddressLimit && value <= kAddressLimit;
}
bool IsLength(int value) {
    return value >= 0 && value <= kAddressLimit;
}

// CRC of the Q sub-channel: CCITT polynomial x^16 + x^12 + x^5 + 1 over the ten data bytes,
// stored inverted.
WORD QCrc(const BYTE* q) {
    WORD crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc ^= WORD(q[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? WORD((crc << 1) ^ 0x1021) : WORD(crc << 1);
    }
    return WORD(~crc);
}

// A little reader over a saved disc that never reads past its end.
class CDiscReader {
public:
    explicit CDiscReader(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
    bool U32(std::uint32_t& value) {
        if (!ReadBE32(m_bytes, m_pos, value))
            return false;
        m_pos += 4;
        return true;
    }
    bool I32(int& value) {
        std::uint32_t raw = 0;
        if (!U32(raw))
            return false;
        value = static_cast<int>(raw);
        return true;
    }
    bool Bytes(std::size_t n, std::vector<BYTE>& out) {
        if (n > m_bytes.size() - m_pos)
            return false;
        out.assign(m_bytes.begin() + std::ptrdiff_t(m_pos),
                   m_bytes.begin() + std::ptrdiff_t(m_pos + n));
        m_pos += n;
        return true;
    }
    bool Text(std::string& text, std::size_t limit) {
        std::uint32_t n = 0;
        std::vector<BYTE> bytes;
        if (!U32(n) || n > limit || !Bytes(n, bytes))
            return false;
        text.assign(bytes.begin(), bytes.end());
        return true;
    }

private:
    std::vector<BYTE> m_bytes;
    std::size_t m_pos = sizeof(kMagic);
};

void PutU32(std::vector<BYTE>& out, std::uint32_t value) {
    std::array<BYTE, 4> field{};
    if (PutBE32(field, 0, value))
        out.insert(out.end(), field.begin(), field.end());
}

void PutText(std::vector<BYTE>& out, const std::string& text) {
    PutU32(out, std::uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The whole of a saved disc, read in one go (a disc file is at most a few hundred MB).
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok)
        bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ok = false;
        else
            done += std::size_t(got);
    }
    close(fd);
    return ok;
}

// Minutes, seconds and frames of a count of blocks as sector headers and Q carry them, in BCD:
// a count below 0 reads as 0 and the minutes stop at 99.
void PutBcdMsf(BYTE* out, int blocks) {
    blocks = std::max(blocks, 0);
    Msf msf = BlocksToMsf(std::uint32_t(blocks));
    out[0] = ToBcd(unsigned(std::min(blocks / kBlocksPerMinute, 99)));
    out[1] = ToBcd(msf.second);
    out[2] = ToBcd(msf.frame);
}

} // namespace

std::uint32_t CdFormBytes(CdBlockForm form) {
    switch (form) {
    case CdBlockForm::Mode1:
        return 2048;
    case CdBlockForm::Mode2:
        return 2336;
    case CdBlockForm::Raw:
        return 2352;
    }
    return 2352;
}

int CCdTrack::IndexAt(int lba) const {
    if (lba < start)
        return 0;
    int index = 1;
    for (int each : indexStarts)
        if (lba >= each)
            ++index;
    return index;
}

std::unique_ptr<CCdDisc> CCdDisc::Blank(CdMedium medium, int capacity) {
    std::unique_ptr<CCdDisc> disc(new CCdDisc);
    disc->m_medium = medium;
    disc->m_capacity = capacity;
    return disc;
}

std::unique_ptr<CCdDisc> CCdDisc::FromIsoImage(const std::string& path,
                                               const std::vector<int>& sessionStarts,
                                               std::string* error) {
    std::unique_ptr<CDiscImage> opened = CDiscImage::Open(path, error);
    if (!opened)
        return nullptr;
    auto image = std::make_shared<const CCdImageFile>(std::move(opened));
    std::size_t blocks = image->Blocks();
    if (blocks == 0 || blocks > 400000) {
        *error = path + " has no size a CD could hold";
        return nullptr;
    }
    std::vector<int> starts = sessionStarts.empty() ? std::vector<int>{0} : sessionStarts;
    std::unique_ptr<CCdDisc> disc(new CCdDisc);
    disc->m_medium = CdMedium::CdRom;
    for (std::size_t s = 0; s < starts.size(); ++s) {
        int start = starts[s];
        int end = s + 1 < starts.size() ? starts[s + 1] : int(blocks);
        if (start < 0 || end <= start || end > int(blocks)) {
            *error = "session starts do not fit the image";
            return nullptr;
        }
        CCdTrack track;
        track.number = int(s) + 1;
        track.session = int(s) + 1;
        track.control = 4;
        track.dataMode = 1;
        track.form = CdBlockForm::Mode1;
        track.pregapStart = start;
        track.dataStart = start;
        track.start = start;
        track.length = end - start;
        track.complete = true;
        track.image = image;
        track.imageFirst = std::uint32_t(start);
        disc->m_tracks.push_back(std::move(track));
        CCdSession session;
        session.number = int(s) + 1;
        session.closed = true;
        session.leadOutStart = end;
        session.leadOutLength = s == 0 ? 6750 : 2250;
        disc->m_sessions.push_back(session);
    }
    disc->m_finalized = true;
    return disc;
}

int CCdDisc::Status() const {
    if (m_tracks.empty())
        return 0;
    return m_finalized ? 2 : 1;
}

CCdSession* CCdDisc::OpenSession() {
    if (m_sessions.empty() || m_sessions.back().closed)
        return nullptr;
    return &m_sessions.back();
}

const CCdTrack* CCdDisc::Track(int number) const {
    for (const CCdTrack& track : m_tracks)
        if (track.number == number)
            return &track;
    return nullptr;
}

CCdTrack* CCdDisc::Track(int number) {
    return const_cast<CCdTrack*>(static_cast<const CCdDisc*>(this)->Track(number));
}

const CCdTrack* CCdDisc::TrackAt(int lba) const {
    for (const CCdTrack& track : m_tracks)
        if (lba >= track.pregapStart && lba < track.End())
            return &track;
    return nullptr;
}

int CCdDisc::NextSessionStart() const {
    if (m_sessions.empty() || m_tracks.empty())
        return 0;
    const CCdSession& last = m_sessions.back();
    // Lead-out of the closed session, lead-in of the next one and its first pregap.
    return last.leadOutStart + last.leadOutLength + kBlocksPerMinute + kMsfOffset;
}

void CCdDisc::Erase() {
    m_tracks.clear();
    m_sessions.clear();
    m_catalog.clear();
    m_finalized = false;
    m_unreadable.clear();
    m_damage.clear();
    m_badQ.clear();
}

std::span<const BYTE> CCdDisc::StoredBlock(const CCdTrack& track, int lba,
                                           std::array<BYTE, 2352>& buffer) const {
    std::uint32_t size = CdFormBytes(track.form);
    if (lba < track.dataStart)
        return {};
    if (track.image) {
        if (track.form != CdBlockForm::Mode1 || lba >= track.End() ||
            !track.image->Read(track.imageFirst + std::uint32_t(lba - track.dataStart),
                               buffer.data()))
            return {};
        return std::span<const BYTE>(buffer).first(size);
    }
    std::size_t offset = std::size_t(lba - track.dataStart) * size;
    if (offset + size > track.data.size())
        return {};
    return std::span<const BYTE>(track.data).subspan(offset, size);
}

bool CCdDisc::ReadUserData(const CCdTrack& track, int lba, std::uint32_t count, BYTE* out) const {
    if (track.form != CdBlockForm::Mode1 || lba < track.dataStart ||
        count > std::uint32_t(std::max(track.End() - lba, 0)))
        return false;
    if (track.image)
        return track.image->ReadDirect(track.imageFirst + std::uint32_t(lba - track.dataStart),
                                       count, out);
    std::size_t offset = std::size_t(lba - track.dataStart) * 2048;
    std::size_t bytes = std::size_t(count) * 2048;
    std::size_t held = offset < track.data.size() ? std::min(bytes, track.data.size() - offset) : 0;
    if (held)
        memcpy(out, track.data.data() + offset, held);
    memset(out + held, 0, bytes - held);
    return true;
}

bool CCdDisc::RawSector(int lba, std::array<BYTE, 2352>& sector) const {
    const CCdTrack* track = TrackAt(lba);
    if (!track)
        return false;
    std::array<BYTE, 2352> buffer;
    std::span<const BYTE> stored = StoredBlock(*track, lba, buffer);
    sector.fill(0);
    if (!(track->control & 4)) {
        if (!stored.empty())
            memcpy(sector.data(), stored.data(), std::min<std::size_t>(stored.size(), 2352));
        return true;
    }
    BYTE header[4];
    PutBcdMsf(header, lba + kMsfOffset);
    header[3] = BYTE(track->dataMode == 2 ? 2 : 1);
    switch (track->form) {
    case CdBlockForm::Mode1: {
        static const BYTE kZero[2048] = {};
        EncodeMode1Sector(stored.empty() ? kZero : stored.data(), header, sector.data(), 0);
        return true;
    }
    // Addresses as absolute times: the first pregap lies before block 0.
    case CdBlockForm::Mode2:
        if (stored.empty())
            return BuildRawSector(sector.data(), 6, std::uint32_t(lba + kMsfOffset), 1) != 0;
        if (BuildRawSector(sector.data(), 6, std::uint32_t(lba + kMsfOffset), 1) == 0)
            return false;
        memcpy(sector.data() + 16, stored.data(), 2336);
        return true;
    case CdBlockForm::Raw:
        if (stored.empty())
            return BuildRawSector(sector.data(), track->dataMode == 2 ? 6 : 5,
                                  std::uint32_t(lba + kMsfOffset), 1) != 0;
        memcpy(sector.data(), stored.data(), 2352);
        return true;
    }
    return false;
}

std::array<BYTE, 12> CCdDisc::SubchannelQ(int lba) const {
    std::array<BYTE, 12> q{};
    const CCdTrack* track = TrackAt(lba);
    if (!track) {
        q[0] = 0x01;
        q[1] = 0xAA;
        q[2] = 0x01;
    } else {
        q[0] = BYTE((track->control << 4) | 0x01);
        q[1] = ToBcd(unsigned(track->number));
        q[2] = ToBcd(unsigned(track->IndexAt(lba)));
        // The time within the track counts down through the pregap.
        int relative = lba >= track->start ? lba - track->start : track->start - lba;
        PutBcdMsf(&q[3], relative);
    }
    PutBcdMsf(&q[7], lba + kMsfOffset);
    std::uint16_t crc = QCrc(q.data());
    if (m_badQ.count(lba))
        crc ^= 0x5A5A; // a damaged Q: its check no longer matches
    if (!PutBE16(q, 10, crc))
        q.fill(0);
    return q;
}

bool CCdDisc::RawSectorAsRead(int lba, std::array<BYTE, 2352>& sector) const {
    if (!RawSector(lba, sector))
        return false;
    auto damage = m_damage.find(lba);
    if (damage != m_damage.end())
        for (const auto& [offset, value] : damage->second)
            if (offset >= 0 && offset < 2352)
                sector[std::size_t(offset)] ^= value;
    return true;
}

bool CCdDisc::Save(const std::string& path, std::string* error) const {
    const std::string part = path + ".part";
    std::error_code ignored;
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    auto failed = [&]() {
        file.close();
        std::filesystem::remove(part, ignored);
        *error = "cannot write " + path;
        return false;
    };
    if (!file)
        return failed();
    std::vector<BYTE> out(kMagic, kMagic + sizeof(kMagic));
    PutU32(out, std::uint32_t(m_medium));
    PutU32(out, std::uint32_t(m_capacity));
    PutU32(out, std::uint32_t(m_leadInStart));
    PutU32(out, m_finalized ? 1 : 0);
    PutText(out, m_catalog);
    PutU32(out, std::uint32_t(m_sessions.size()));
    for (const CCdSession& s : m_sessions) {
        PutU32(out, std::uint32_t(s.number));
        PutU32(out, std::uint32_t(s.format));
        PutU32(out, s.closed ? 1 : 0);
        PutU32(out, std::uint32_t(s.leadOutStart));
        PutU32(out, std::uint32_t(s.leadOutLength));
    }
    PutU32(out, std::uint32_t(m_tracks.size()));
    for (const CCdTrack& t : m_tracks) {
        PutU32(out, std::uint32_t(t.number));
        PutU32(out, std::uint32_t(t.session));
        PutU32(out, t.control);
        PutU32(out, std::uint32_t(t.dataMode));
        PutU32(out, std::uint32_t(t.form));
        PutU32(out, std::uint32_t(t.pregapStart));
        PutU32(out, std::uint32_t(t.dataStart));
        PutU32(out, std::uint32_t(t.start));
        PutU32(out, std::uint32_t(t.length));
        PutU32(out, (t.complete ? 1 : 0) | (t.damaged ? 2 : 0));
        PutText(out, t.isrc);
        PutU32(out, std::uint32_t(t.indexStarts.size()));
        for (int index : t.indexStarts)
            PutU32(out, std::uint32_t(index));
        if (!t.image) {
            PutU32(out, std::uint32_t(t.data.size()));
            out.insert(out.end(), t.data.begin(), t.data.end());
            continue;
        }
        // A pressed track's blocks go from its image to the file a run at a time.
        std::uint32_t blocks = std::uint32_t(t.End() - t.dataStart);
        PutU32(out, blocks * 2048);
        if (!file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size())))
            return failed();
        out.clear();
        std::array<BYTE, 2048> block{};
        for (std::uint32_t b = 0; b < blocks; ++b) {
            if (!t.image->Read(t.imageFirst + b, block.data())) {
                *error = "cannot read " + t.image->Path();
                std::filesystem::remove(part, ignored);
                return false;
            }
            if (!file.write(reinterpret_cast<const char*>(block.data()), 2048))
                return failed();
        }
    }
    if (!file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size())) ||
        !file.flush())
        return failed();
    file.close();
    // The disc may still read from the file it replaces (a pressed image saved over itself):
    // it keeps reading the old one, which the rename leaves open to it.
    std::filesystem::rename(part, path, ignored);
    if (ignored) {
        std::filesystem::remove(part, ignored);
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

std::unique_ptr<CCdDisc> CCdDisc::Load(const std::string& path, std::string* error) {
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(path, bytes)) {
        *error = "cannot open " + path;
        return nullptr;
    }
    if (bytes.size() < sizeof(kMagic) || memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
        *error = path + " is not a saved disc";
        return nullptr;
    }
    CDiscReader in(std::move(bytes));
    std::unique_ptr<CCdDisc> disc(new CCdDisc);
    std::uint32_t medium = 0, finalized = 0, sessions = 0, tracks = 0;
    auto damaged = [&]() {
        *error = path + " is damaged";
        return nullptr;
    };
    if (!in.U32(medium) || medium > 2 || !in.I32(disc->m_capacity) ||
        !in.I32(disc->m_leadInStart) || !in.U32(finalized) || !in.Text(disc->m_catalog, 13) ||
        !in.U32(sessions) || sessions > kMaxTracks || !IsLength(disc->m_capacity) ||
        !IsAddress(disc->m_leadInStart))
        return damaged();
    disc->m_medium = CdMedium(medium);
    disc->m_finalized = finalized != 0;
    for (std::uint32_t i = 0; i < sessions; ++i) {
        CCdSession s;
        std::uint32_t closed = 0;
        if (!in.I32(s.number) || !in.I32(s.format) || !in.U32(closed) || !in.I32(s.leadOutStart) ||
            !in.I32(s.leadOutLength) || !IsAddress(s.leadOutStart) || !IsLength(s.leadOutLength))
            return damaged();
        s.closed = closed != 0;
        disc->m_sessions.push_back(s);
    }
    if (!in.U32(tracks) || tracks > kMaxTracks)
        return damaged();
    for (std::uint32_t i = 0; i < tracks; ++i) {
        CCdTrack t;
        std::uint32_t control = 0, form = 0, flags = 0, indices = 0, size = 0;
        if (!in.I32(t.number) || !in.I32(t.session) || !in.U32(control) || !in.I32(t.dataMode) ||
            !in.U32(form) || form > 2 || !in.I32(t.pregapStart) || !in.I32(t.dataStart) ||
            !in.I32(t.start) || !in.I32(t.length) || !in.U32(flags) || !in.Text(t.isrc, 12) ||
            !in.U32(indices) || indices > 98 || !IsAddress(t.pregapStart) ||
            !IsAddress(t.dataStart) || !IsAddress(t.start) || !IsLength(t.length))
            return damaged();
        t.control = BYTE(control & 0x0F);
        t.form = CdBlockForm(form);
        t.complete = flags & 1;
        t.damaged = flags & 2;
        for (std::uint32_t k = 0; k < indices; ++k) {
            int index = 0;
            if (!in.I32(index) || !IsAddress(index))
                return damaged();
            t.indexStarts.push_back(index);
        }
        if (!in.U32(size) || size > kMaxTrackBytes || !in.Bytes(size, t.data) || t.length < 0 ||
            t.start < t.pregapStart || t.dataStart < t.pregapStart)
            return damaged();
        disc->m_tracks.push_back(std::move(t));
    }
    return disc;
}

} // namespace aspi
