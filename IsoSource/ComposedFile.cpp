/*
 * Presents ranges of several files as one file. The segments are kept sorted by start and free of
 * overlaps; Add and RemoveRange maintain this, and Append, Transfer and GetSize rely on it to find
 * the end and to walk the data in one pass. Clone copies the list and the position but not the
 * files, so these must outlive each composed file that refers to them. Transfer seeks in a file
 * before it reads or writes, which lets clones with different positions take turns on the same
 * files.
 */
#include "IsoSource/ComposedFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

// Cutting 100 to 200 out of a segment 0 to 300 leaves 0 to 100 and 200 to 300, the latter still
// read from its old place in the file. The new list is built aside and swapped in at the end, so
// running out of memory leaves the old one intact.
void CComposedFile::RemoveRange(int start, int end) {
    if (start >= end)
        return;
    std::vector<Segment> kept;
    std::vector<Segment> remainders;
    for (const Segment& x : m_segments) {
        if (x.end <= start || x.start >= end) {
            kept.push_back(x);
            continue;
        }
        // The parts in front of and behind the range stay, each at its own file offset.
        if (x.start < start)
            remainders.push_back({x.start, start, x.file, x.offset});
        if (x.end > end)
            remainders.push_back({end, x.end, x.file, FileOffset(x, end)});
    }
    kept.insert(kept.end(), remainders.begin(), remainders.end());
    std::sort(kept.begin(), kept.end(),
              [](const Segment& a, const Segment& b) { return a.start < b.start; });
    m_segments.swap(kept);
}

void CComposedFile::Add(Segment n) {
    if (n.start >= n.end)
        return;
    // Segments that continue the new one and touch or overlap it become part of it.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
            if (it->end < n.start || it->start > n.end || !Continues(*it, n))
                continue;
            int start = std::min(n.start, it->start);
            n = {start, std::max(n.end, it->end), n.file, FileOffset(n, start)};
            // The erase invalidates the iterator, and the grown range may now touch a segment it
            // missed before, so the search starts again until a pass finds nothing.
            m_segments.erase(it);
            grew = true;
            break;
        }
    }
    RemoveRange(n.start, n.end);
    auto at =
        std::lower_bound(m_segments.begin(), m_segments.end(), n,
                         [](const Segment& a, const Segment& b) { return a.start < b.start; });
    m_segments.insert(at, n);
}

int CComposedFile::Insert(PFile* file, int start, int size) {
    if (!file)
        return -1;
    // Size 0 asks for the whole file. If the file is empty too, Add ignores the range and the call
    // still returns 0.
    if (size == 0) {
        int result = file->GetSize(&size);
        if (result != 0)
            return result;
    }
    // Written as a subtraction because start + size could itself overflow an int.
    if (size < 0 || start < 0 || start > INT_MAX - size)
        return -1;
    try {
        Add({start, start + size, file, 0});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int CComposedFile::Append(PFile* file, int size) {
    return Insert(file, m_segments.empty() ? 0 : m_segments.back().end, size);
}

PFile* CComposedFile::Clone() {
    CComposedFile* copy = new (std::nothrow) CComposedFile;
    if (!copy)
        return nullptr;
    try {
        copy->m_segments = m_segments;
        copy->m_name = m_name;
    } catch (const std::bad_alloc&) {
        delete copy;
        return nullptr;
    }
    copy->m_position = m_position;
    return copy;
}

int CComposedFile::Transfer(unsigned char* buf, unsigned len, unsigned* done, bool write) {
    *done = 0;
    if (m_segments.empty() || len == 0)
        return 0;
    long long from = m_position;
    // A transfer ends at the last segment, so a write does not lengthen the file, and from a
    // position at or past the end nothing is moved and the result is 0.
    long long to = std::min<long long>(from + len, m_segments.back().end);
    long long at = from;
    int result = 0;
    bool ended = false;
    for (const Segment& s : m_segments) {
        if (at >= to)
            break;
        if (s.end <= at)
            continue;
        // A gap in front of the segment reads as zeros.
        long long gapEnd = std::min<long long>(s.start, to);
        if (at < gapEnd) {
            if (!write)
                std::memset(buf + (at - from), 0, static_cast<size_t>(gapEnd - at));
            at = gapEnd;
        }
        if (at >= to)
            break;
        long long overlapEnd = std::min<long long>(s.end, to);
        // With segments 0 to 512 and 512 to 16384, 100 bytes read from position 500 take 12 from
        // the first file and 88 from the second.
        unsigned want = static_cast<unsigned>(overlapEnd - at);
        unsigned got = 0;
        result = s.file->Seek(kPFileBegin, FileOffset(s, static_cast<int>(at)));
        if (result == 0)
            result = write ? s.file->Write(buf + (at - from), want, &got)
                           : s.file->Read(buf + (at - from), want, &got);
        // A failed part is not counted: done and the position stop in front of it, so a repeated
        // call begins there.
        if (result != 0)
            break;
        // A file that ends before its segment does has changed since it was appended: the
        // read ends there, short, so that the reader sees the data lost rather than zeros in
        // its place.
        if (got < want && !write) {
            at += got;
            ended = true;
            break;
        }
        at = overlapEnd;
    }
    if (result == 0 && at < to && !write && !ended) {
        std::memset(buf + (at - from), 0, static_cast<size_t>(to - at));
        at = to;
    }
    *done = static_cast<unsigned>(at - from);
    m_position += static_cast<int>(*done);
    return result;
}

int CComposedFile::Read(void* buf, unsigned len, unsigned* read) {
    unsigned done = 0;
    int result = buf ? Transfer(static_cast<unsigned char*>(buf), len, &done, false) : -1;
    if (read)
        *read = done;
    return result;
}

int CComposedFile::Write(const void* buf, unsigned len, unsigned* written) {
    unsigned done = 0;
    int result =
        buf ? Transfer(static_cast<unsigned char*>(const_cast<void*>(buf)), len, &done, true) : -1;
    if (written)
        *written = done;
    return result;
}

int CComposedFile::GetError() {
    for (const Segment& s : m_segments)
        if (int error = s.file->GetError())
            return error;
    return 0;
}

int CComposedFile::GetPosition(int* pos) {
    if (pos)
        *pos = m_position;
    return 0;
}

int CComposedFile::Seek(int origin, int offset) {
    switch (origin) {
    case kPFileNoMove:
        return 0;
    case kPFileBegin:
        m_position = offset;
        return 0;
    case kPFileEnd:
        if (m_segments.empty())
            return -1;
        // The offset counts back from the end: 10 in a file of 100 bytes gives position 90.
        m_position = m_segments.back().end - offset;
        return 0;
    case kPFileCurrent:
        m_position += offset;
        return 0;
    default:
        return -1;
    }
}

int CComposedFile::Close() {
    for (const Segment& s : m_segments)
        if (int result = s.file->Close())
            return result;
    return 0;
}

char* CComposedFile::GetName(char* buf) {
    if (!buf)
        return nullptr;
    // buf holds MAX_PATH (260) characters.
    const std::string& name = m_name.empty() ? std::string("COMPOSEDFILE") : m_name;
    const std::size_t length = std::min<std::size_t>(name.size(), 259);
    std::memcpy(buf, name.data(), length);
    buf[length] = '\0';
    return buf;
}

int CComposedFile::GetSize(int* size) {
    if (m_segments.empty())
        return -1;
    // Where a read would end: at the first segment whose file no longer holds its part. A file
    // that closed its handle opens it again on a seek that does not move; one that cannot be
    // sized is taken as whole (its read says what is wrong).
    int end = m_segments.back().end;
    for (const Segment& s : m_segments) {
        int bytes = 0;
        if (s.file->Seek(kPFileNoMove, 0) != 0 || s.file->GetSize(&bytes) != 0)
            continue;
        // Negative when the file now ends before the segment's offset, in which case the end
        // becomes the segment's start. A segment of 1000 bytes at 512 whose file has 400 bytes
        // left gives a size of 912.
        const long long held = static_cast<long long>(bytes) - s.offset;
        if (held < s.end - s.start) {
            end = s.start + static_cast<int>(std::max(0LL, held));
            break;
        }
    }
    if (size)
        *size = end;
    return 0;
}

// Cuts the list, not the files behind it. At position 600 a segment from 512 to 16384 shrinks to
// 512 to 600; at or past the end nothing changes.
int CComposedFile::SetEndOfFile() {
    if (m_segments.empty())
        return -1;
    try {
        RemoveRange(m_position, m_segments.back().end);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}
