#include "testing/TransferDoubles.h"

#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstring>

namespace pumptest {

RecordingDriver::RecordingDriver() = default;

RecordingDriver::~RecordingDriver() {
    for (auto& [buffer, memory] : m_buffers)
        delete buffer;
}

void RecordingDriver::SetMode(int mode, int blockSize, int taoFormat, int daoFormat, int taoFlags,
                              int daoFlags) {
    m_modeCaps[CDRCAP_BLOCKSIZE][mode] = blockSize;
    m_modeCaps[CDRCAP_TAOWRITEMODE][mode] = taoFormat;
    m_modeCaps[CDRCAP_DAOWRITEMODE][mode] = daoFormat;
    m_modeCaps[CDRCAP_TAOWRITEFLAGS][taoFormat] = taoFlags;
    m_modeCaps[CDRCAP_DAOWRITEFLAGS][daoFormat] = daoFlags;
}

int RecordingDriver::Note(const char* name, long a, long b) {
    calls.push_back({name, a, b});
    return 0;
}

int RecordingDriver::Count(const std::string& name) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const DriverCall& c) { return c.name == name; }));
}

std::string RecordingDriver::CallNames() const {
    std::string names;
    for (const DriverCall& c : calls) {
        if (!names.empty())
            names += ' ';
        names += c.name;
    }
    return names;
}

std::vector<Bytes> RecordingDriver::Blocks() const {
    std::vector<Bytes> blocks;
    for (const DriverWrite& w : writes) {
        if (w.blocks == 0)
            continue;
        size_t size = w.bytes / w.blocks;
        for (unsigned i = 0; i < w.blocks; ++i)
            blocks.emplace_back(w.data.begin() + static_cast<long>(i * size),
                                w.data.begin() + static_cast<long>((i + 1) * size));
    }
    return blocks;
}

int RecordingDriver::LogError(const char*, int, int code) {
    logged.push_back(code);
    return 0;
}

int RecordingDriver::GetCapability(int id, CAPVALUE* value) {
    auto modes = m_modeCaps.find(id);
    if (modes != m_modeCaps.end()) {
        auto answer = modes->second.find(*value);
        if (answer == modes->second.end())
            return -15;
        *value = answer->second;
        return 0;
    }
    auto plain = m_plain.find(id);
    if (plain == m_plain.end())
        return -15;
    *value = plain->second;
    return 0;
}

int RecordingDriver::GetCapacity(int* blocks) {
    *blocks = 359849;
    return 0;
}

int RecordingDriver::FirstWriteableAddress(int, int* lba) {
    *lba = 0;
    return 0;
}

int RecordingDriver::StartDisc(int sessionFormat, int reserved) {
    return Note("StartDisc", sessionFormat, reserved);
}

int RecordingDriver::StartTrack(int size, TRACKINFO* info) {
    Note("StartTrack", size);
    if (startTrackResult != 0)
        return startTrackResult;
    info->pregapToSend = pregapToSend;
    startedTracks.push_back(*info);
    return 0;
}

int RecordingDriver::EndTrack() {
    Note("EndTrack");
    return endTrackResult;
}

int RecordingDriver::Fixation(int size, FIXINFO* info) {
    Note("Fixation", size);
    fixations.push_back(*info);
    return fixationResult;
}

int RecordingDriver::StartDAO(int cueBytes, DAOINFO*, CUESHEET* cue) {
    Note("StartDAO", cueBytes);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(cue);
    cueSheet.assign(p, p + cueBytes);
    return 0;
}

int RecordingDriver::WriteTrack(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    return Write(false, buffer, bytes, blocks);
}

int RecordingDriver::WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    return Write(true, buffer, bytes, blocks);
}

int RecordingDriver::Write(bool dao, CBuffer* buffer, unsigned bytes, unsigned blocks) {
    int index = static_cast<int>(writes.size());
    Note(dao ? "WriteDAO" : "WriteTrack", static_cast<long>(bytes), static_cast<long>(blocks));
    DriverWrite w;
    w.dao = dao;
    w.bytes = bytes;
    w.blocks = blocks;
    auto it = m_buffers.find(buffer);
    if (it != m_buffers.end())
        w.data.assign(it->second->begin(),
                      it->second->begin() + std::min<size_t>(bytes, it->second->size()));
    writes.push_back(std::move(w));
    Release(buffer); // the buffer belongs to the driver now
    return index == failWriteAt ? -1013 : 0;
}

void RecordingDriver::Release(CBuffer* buffer) {
    auto it = m_buffers.find(buffer);
    if (it == m_buffers.end())
        return;
    delete it->first;
    m_buffers.erase(it);
    --alive;
}

unsigned long RecordingDriver::GetLength(CBuffer* buffer) {
    auto it = m_buffers.find(buffer);
    return it == m_buffers.end() ? 0 : it->second->size();
}

CBuffer* RecordingDriver::AllocBuffer(unsigned long bytes) {
    auto memory = std::make_unique<Bytes>(bytes, 0xCC);
    CBuffer* buffer = GetBuffer(memory->data(), bytes);
    if (!buffer)
        return nullptr;
    m_buffers[buffer] = std::move(memory);
    ++alive;
    ++allocated;
    return buffer;
}

int RecordingDriver::DiscardBuffer(CBuffer* buffer) {
    Note("DiscardBuffer");
    Release(buffer);
    return -1;
}

unsigned char* RecordingDriver::LockBuffer(CBuffer* buffer) {
    auto it = m_buffers.find(buffer);
    if (it == m_buffers.end())
        return nullptr;
    if (m_locks++ == failLockAt)
        return nullptr;
    ++locked;
    return it->second->data();
}

int RecordingDriver::UnlockBuffer(CBuffer* buffer) {
    if (!buffer)
        return -1;
    --locked;
    return 0;
}

int FakeTrack::Open() {
    ++opens;
    m_pos = 0;
    return openResult;
}

int FakeTrack::Read(void* buffer, unsigned bytes, unsigned* got) {
    ++reads;
    *got = 0;
    size_t n = std::min<size_t>({bytes, maxPerRead, data.size() - std::min(m_pos, data.size())});
    if (failReadAt >= 0 && static_cast<size_t>(failReadAt) >= m_pos &&
        static_cast<size_t>(failReadAt) < m_pos + std::max<size_t>(n, 1))
        return -1;
    std::memcpy(buffer, data.data() + m_pos, n);
    m_pos += n;
    *got = static_cast<unsigned>(n);
    return 0;
}

PFile* DiskFileItem::OpenData() {
    ++opens;
    return new WinPFile(path.c_str(), kPFileRead);
}

const unsigned char* CountingSubHeaders::Get(int sector) {
    asked.push_back(sector);
    const unsigned char value[4] = {static_cast<unsigned char>(sector & 0xFF), 1, 0x08, 0};
    std::memcpy(m_answer, value, 4);
    std::memcpy(m_answer + 4, value, 4);
    return m_answer;
}

TRACKINFO MakeTrackInfo(int sourceMode, int writeMode, int control,
                        const std::vector<int>& indexLengths) {
    TRACKINFO info;
    InitTrackInfo(&info);
    info.sourceMode = sourceMode;
    info.writeMode = writeMode;
    info.control = static_cast<BYTE>(control);
    info.indexCount = static_cast<LONG>(indexLengths.size()) - 1;
    for (size_t i = 0; i < indexLengths.size(); ++i)
        info.indexLength[i] = indexLengths[i];
    return info;
}

Bytes Pattern(size_t bytes, int seed) {
    Bytes data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<unsigned char>((static_cast<size_t>(seed) + i * 7) & 0xFF);
    return data;
}

unsigned QCrcByDivision(const unsigned char* q) {
    // 96 bits: the message, then room for the remainder.
    std::vector<int> bits;
    for (int i = 0; i < 10; ++i)
        for (int b = 7; b >= 0; --b)
            bits.push_back((q[i] >> b) & 1);
    bits.resize(96, 0);
    const int generator[17] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i + 16 < 96; ++i)
        if (bits[static_cast<size_t>(i)])
            for (int k = 0; k < 17; ++k)
                bits[static_cast<size_t>(i + k)] ^= generator[k];
    unsigned remainder = 0;
    for (int i = 80; i < 96; ++i)
        remainder = (remainder << 1) | static_cast<unsigned>(bits[static_cast<size_t>(i)]);
    return ~remainder & 0xFFFF;
}

std::vector<int> ErrorCodes() {
    std::vector<int> codes;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        codes.push_back(e->GetError());
    return codes;
}

} // namespace pumptest
