// The byte records the compilation windows put on the clipboard, and the clipboard's blocks of
// a named format. A writer packs little-endian numbers and zero-terminated texts with a u16
// length into a buffer of fixed size; a reader takes them back bounded by the bytes it holds.
// Blocks come whole from other processes: the readers never look past their end.
#pragma once

#include "formats/Bytes.h"
#include "platform/afx/CString.h"
#include "platform/win32/Clock.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

class ClipWriter {
public:
    ClipWriter(BYTE* p, const BYTE* end) : m_span(p, static_cast<std::size_t>(end - p)) {}
    bool U16(std::uint32_t v) { return Put(PutLE16(m_span, m_at, static_cast<WORD>(v)), 2); }
    bool U32(std::uint32_t v) { return Put(PutLE32(m_span, m_at, v), 4); }
    bool Time(const FILETIME& t) { return U32(t.dwLowDateTime) && U32(t.dwHighDateTime); }
    // The text's length with its zero as a u16, then the text and the zero.
    bool Name(const CString& name) {
        const std::size_t length = name.Str().size() + 1;
        if (length > 0xFFFF || !U16(static_cast<WORD>(length)) || m_at + length > m_span.size())
            return false;
        std::memcpy(m_span.data() + m_at, name.Str().c_str(), length);
        m_at += length;
        return true;
    }
    std::size_t Written() const { return m_at; }

private:
    bool Put(bool ok, std::size_t width) {
        if (ok)
            m_at += width;
        return ok;
    }
    std::span<BYTE> m_span;
    std::size_t m_at = 0;
};

class ClipReader {
public:
    ClipReader(const BYTE* p, const BYTE* end) : m_span(p, static_cast<std::size_t>(end - p)) {}
    bool U16(WORD& v) { return Take(ReadLE16(m_span, m_at, v), 2); }
    bool U32(DWORD& v) { return Take(ReadLE32(m_span, m_at, v), 4); }
    bool Time(FILETIME& t) { return U32(t.dwLowDateTime) && U32(t.dwHighDateTime); }
    // A name holds its terminator and no other zero byte.
    bool Name(CString& name) {
        WORD length = 0;
        if (!U16(length) || length == 0 || length > Left())
            return false;
        const char* text = reinterpret_cast<const char*>(m_span.data() + m_at);
        if (text[length - 1] != '\0' || std::memchr(text, 0, length - 1) != nullptr)
            return false;
        name = CString(std::string(text, length - 1));
        m_at += length;
        return true;
    }
    std::size_t Left() const { return m_span.size() - m_at; }
    std::size_t Read() const { return m_at; }

private:
    bool Take(bool ok, std::size_t width) {
        if (ok)
            m_at += width;
        return ok;
    }
    std::span<const BYTE> m_span;
    std::size_t m_at = 0;
};

// Empties the clipboard and puts block there under the registered format name; FALSE when the
// clipboard cannot be opened or there is no memory for the block.
BOOL PutClipboardBlock(const char* formatName, const std::vector<BYTE>& block);
// A copy of the whole block of that format; empty when the clipboard cannot be opened or holds
// none.
std::vector<BYTE> TakeClipboardBlock(const char* formatName);
