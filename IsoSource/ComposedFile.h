// A file assembled from segments of other files without copying them: each segment serves a
// range of positions [start, end) from its file, beginning at an offset into that file. Later
// segments replace what they overlap; touching or overlapping segments that continue one file
// without a jump become one. Positions that no segment covers read as zeros; where a segment's
// file ends before the segment does, a read ends short and the size ends. The composed file never
// owns the files of its segments.
#pragma once

#include "base/PFile.h"

#include <string>
#include <vector>

class CComposedFile : public virtual PFile {
public:
    struct Segment {
        int start;
        int end; // exclusive
        PFile* file;
        int offset; // the file's byte served at start
    };

    CComposedFile() = default;

    // A segment of size bytes at the current end (0 without segments); size 0 takes the whole
    // file, whose GetSize error is returned. 0 otherwise, -1 when the end would pass 2 GB.
    int Append(PFile* file, int size);
    // The same at an explicit start.
    int Insert(PFile* file, int start, int size);

    const std::vector<Segment>& GetSegments() const { return m_segments; }
    // The name GetName gives (a clone's too): that of the file the data comes from, for the
    // records of its readers. Without one it is "COMPOSEDFILE".
    void SetName(const char* name) { m_name = name ? name : ""; }

    PFile* Clone() override;
    int Write(const void* buf, unsigned len, unsigned* written) override;
    int Read(void* buf, unsigned len, unsigned* read) override;
    int GetError() override;
    int GetPosition(int* pos) override;
    int Seek(int origin, int offset) override;
    int Close() override;
    char* GetName(char* buf) override;
    int GetSize(int* size) override;
    // Removes everything from the position to the end; -1 without segments.
    int SetEndOfFile() override;
    int Delete() override { return -1; }

private:
    // The segment's file position of a composed position.
    static int FileOffset(const Segment& s, int position) {
        return s.offset + (position - s.start);
    }
    // Segments of one file that continue each other without a jump.
    static bool Continues(const Segment& a, const Segment& b) {
        return a.file == b.file && a.offset - a.start == b.offset - b.start;
    }
    void Add(Segment segment);
    void RemoveRange(int start, int end);
    // Reads (or writes) the range [position, position + len) segment by segment.
    int Transfer(unsigned char* buf, unsigned len, unsigned* done, bool write);

    std::vector<Segment> m_segments; // ordered, never overlapping
    std::string m_name;
    int m_position = 0;
};
