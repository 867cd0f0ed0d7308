#include "platform/afx/CArchive.h"
#include "formats/Bytes.h"
#include "platform/win32/Utf8.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

namespace {

// Object tags of the archive's object form.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;

// Strings are read in pieces of this size, so that a damaged length allocates no more than the
// file really holds.
constexpr UINT kReadPiece = 64 * 1024;

constexpr UINT kMinBuffer = 128;

// Objects nest at most this deep while they load. Each level is a Serialize that reads the next,
// so an archive of objects nested tens of thousands deep would otherwise overflow the stack.
constexpr int kMaxObjectDepth = 2048;
thread_local int t_objectDepth = 0;

struct ObjectDepthGuard {
    ObjectDepthGuard() { ++t_objectDepth; }
    ~ObjectDepthGuard() { --t_objectDepth; }
    ObjectDepthGuard(const ObjectDepthGuard&) = delete;
    ObjectDepthGuard& operator=(const ObjectDepthGuard&) = delete;
};

} // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pDocument(nullptr), m_pFile(pFile), m_nMode(nMode), m_bClosed(FALSE), m_nBufPos(0),
      m_nBufLen(0), m_nObjectSchema(static_cast<UINT>(-1)), m_nMapCount(1) {
    (void)lpBuf; // the archive keeps a buffer of its own
    m_buffer.resize(std::max<UINT>(kMinBuffer, nBufSize > 0 ? static_cast<UINT>(nBufSize) : 0));
    m_loadArray.push_back(LoadEntry{nullptr, nullptr, 0}); // index 0: the null object
}

CArchive::~CArchive() {
    if (m_bClosed || m_pFile == nullptr)
        return;
    if (m_nMode & bNoFlushOnDelete) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

void CArchive::ThrowArchive(int cause) const {
    CString name;
    if (m_pFile != nullptr)
        name = m_pFile->GetFilePath();
    AfxThrowArchiveException(cause, name.IsEmpty() ? nullptr : static_cast<LPCSTR>(name));
}

UINT CArchive::GetObjectSchema() {
    UINT nResult = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1); // may be read once
    return nResult;
}

BOOL CArchive::IsBufferEmpty() const {
    if (!IsLoading() || m_pFile == nullptr)
        return TRUE;
    if (m_nBufPos < m_nBufLen)
        return FALSE;
    // Look at the file as well: the buffer ends at every fill.
    CArchive* self = const_cast<CArchive*>(this);
    self->m_nBufPos = self->m_nBufLen = 0;
    self->m_nBufLen = m_pFile->Read(self->m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    return m_nBufLen == 0;
}

void CArchive::FillBuffer(UINT nBytesNeeded) {
    if (!IsLoading())
        ThrowArchive(CArchiveException::writeOnly);
    UINT avail = m_nBufLen - m_nBufPos;
    if (avail >= nBytesNeeded)
        return;
    if (nBytesNeeded > m_buffer.size())
        m_buffer.resize(nBytesNeeded);
    std::memmove(m_buffer.data(), m_buffer.data() + m_nBufPos, avail);
    m_nBufPos = 0;
    m_nBufLen = avail;
    while (m_nBufLen < nBytesNeeded) {
        UINT n = m_pFile->Read(m_buffer.data() + m_nBufLen,
                               static_cast<UINT>(m_buffer.size()) - m_nBufLen);
        if (n == 0)
            ThrowArchive(CArchiveException::endOfFile);
        m_nBufLen += n;
    }
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!IsLoading())
        ThrowArchive(CArchiveException::writeOnly);
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    // A file may return fewer bytes than asked before its end: read until it says 0.
    while (done < nMax) {
        UINT avail = m_nBufLen - m_nBufPos;
        if (avail > 0) {
            UINT n = std::min(avail, nMax - done);
            std::memcpy(out + done, m_buffer.data() + m_nBufPos, n);
            m_nBufPos += n;
            done += n;
            continue;
        }
        // The buffer is empty: large reads go straight to the file, small ones through it.
        if (nMax - done >= m_buffer.size()) {
            UINT n = m_pFile->Read(out + done, nMax - done);
            if (n == 0)
                break;
            done += n;
            continue;
        }
        m_nBufPos = 0;
        m_nBufLen = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
        if (m_nBufLen == 0)
            break;
    }
    return done;
}

void CArchive::ReadExact(void* lpBuf, UINT nCount) {
    if (Read(lpBuf, nCount) != nCount)
        ThrowArchive(CArchiveException::endOfFile);
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (IsLoading())
        ThrowArchive(CArchiveException::readOnly);
    if (nMax == 0)
        return;
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    UINT room = static_cast<UINT>(m_buffer.size()) - m_nBufLen;
    if (nMax <= room) {
        std::memcpy(m_buffer.data() + m_nBufLen, in, nMax);
        m_nBufLen += nMax;
        return;
    }
    Flush();
    if (nMax >= m_buffer.size()) {
        m_pFile->Write(in, nMax);
        return;
    }
    std::memcpy(m_buffer.data(), in, nMax);
    m_nBufLen = nMax;
}

void CArchive::Flush() {
    if (m_pFile == nullptr)
        return;
    if (IsLoading()) {
        // Give back what was read ahead, so that the file stands where the archive does.
        UINT unread = m_nBufLen - m_nBufPos;
        m_nBufPos = m_nBufLen = 0;
        if (unread > 0)
            m_pFile->Seek(-static_cast<LONG>(unread), CFile::current);
        return;
    }
    if (m_nBufLen > 0) {
        UINT n = m_nBufLen;
        m_nBufLen = 0; // a failed write is not retried from the destructor
        m_pFile->Write(m_buffer.data(), n);
    }
}

void CArchive::Close() {
    if (m_bClosed)
        return;
    m_bClosed = TRUE;
    try {
        Flush();
    } catch (...) {
        m_pFile = nullptr;
        throw;
    }
    m_pFile = nullptr;
}

void CArchive::Abort() {
    m_bClosed = TRUE;
    m_nBufPos = m_nBufLen = 0;
    m_pFile = nullptr;
}

// ---- text lines

void CArchive::WriteString(LPCTSTR lpsz) {
    if (lpsz != nullptr)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

LPTSTR CArchive::ReadString(LPTSTR lpsz, UINT nMax) {
    if (lpsz == nullptr || nMax == 0)
        return nullptr;
    UINT nRead = 0;
    bool any = false;
    while (nRead + 1 < nMax) {
        char ch;
        if (Read(&ch, 1) != 1)
            break;
        any = true;
        if (ch == '\n')
            break;
        if (ch == '\r') {
            char next;
            if (Read(&next, 1) == 1 && next != '\n')
                --m_nBufPos; // not a line end after all: the byte was read through the buffer
            break;
        }
        lpsz[nRead++] = ch;
    }
    lpsz[nRead] = '\0';
    return any ? lpsz : nullptr;
}

BOOL CArchive::ReadString(CString& rString) {
    std::string line;
    bool any = false;
    for (;;) {
        char ch;
        if (Read(&ch, 1) != 1)
            break;
        any = true;
        if (ch == '\n')
            break;
        line += ch;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    rString = CString(line);
    return any;
}

// ---- numbers

CArchive& CArchive::operator<<(BYTE by) {
    Write(&by, 1);
    return *this;
}

// Numbers are stored little-endian, whatever the machine.
CArchive& CArchive::operator<<(WORD w) {
    BYTE b[2];
    if (!PutLE16(b, 0, w))
        ThrowArchive(CArchiveException::generic);
    Write(b, 2);
    return *this;
}

CArchive& CArchive::operator<<(LONG l) {
    return *this << static_cast<DWORD>(l);
}

CArchive& CArchive::operator<<(DWORD dw) {
    BYTE b[4];
    if (!PutLE32(b, 0, dw))
        ThrowArchive(CArchiveException::generic);
    Write(b, 4);
    return *this;
}

CArchive& CArchive::operator<<(float f) {
    DWORD dw;
    static_assert(sizeof dw == sizeof f);
    std::memcpy(&dw, &f, sizeof dw);
    return *this << dw;
}

CArchive& CArchive::operator<<(double d) {
    std::uint64_t q;
    static_assert(sizeof q == sizeof d);
    std::memcpy(&q, &d, sizeof q);
    *this << static_cast<DWORD>(q);
    return *this << static_cast<DWORD>(q >> 32);
}

CArchive& CArchive::operator>>(BYTE& by) {
    ReadExact(&by, 1);
    return *this;
}

CArchive& CArchive::operator>>(WORD& w) {
    BYTE b[2];
    ReadExact(b, 2);
    if (!ReadLE16(b, 0, w))
        ThrowArchive(CArchiveException::generic);
    return *this;
}

CArchive& CArchive::operator>>(LONG& l) {
    DWORD dw;
    *this >> dw;
    l = static_cast<LONG>(dw);
    return *this;
}

CArchive& CArchive::operator>>(DWORD& dw) {
    BYTE b[4];
    ReadExact(b, 4);
    if (!ReadLE32(b, 0, dw))
        ThrowArchive(CArchiveException::generic);
    return *this;
}

CArchive& CArchive::operator>>(short& s) {
    WORD w;
    *this >> w;
    s = static_cast<short>(w);
    return *this;
}

CArchive& CArchive::operator>>(char& ch) {
    BYTE by;
    *this >> by;
    ch = static_cast<char>(by);
    return *this;
}

CArchive& CArchive::operator>>(signed char& ch) {
    BYTE by;
    *this >> by;
    ch = static_cast<signed char>(by);
    return *this;
}

CArchive& CArchive::operator>>(float& f) {
    DWORD dw;
    *this >> dw;
    std::memcpy(&f, &dw, sizeof f);
    return *this;
}

CArchive& CArchive::operator>>(double& d) {
    DWORD lo, hi;
    *this >> lo >> hi;
    std::uint64_t q = (static_cast<std::uint64_t>(hi) << 32) | lo;
    std::memcpy(&d, &q, sizeof d);
    return *this;
}

// ---- counts and strings

void CArchive::WriteCount(DWORD dwCount) {
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
    } else {
        *this << static_cast<WORD>(0xFFFF) << dwCount;
    }
}

DWORD CArchive::ReadCount() {
    WORD wCount;
    *this >> wCount;
    if (wCount != 0xFFFF)
        return wCount;
    DWORD dwCount;
    *this >> dwCount;
    return dwCount;
}

void CArchive::WriteCString(const CString& s) {
    DWORD n = static_cast<DWORD>(s.GetLength());
    if (n < 0xFF) {
        *this << static_cast<BYTE>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
    }
    Write(static_cast<LPCSTR>(s), n);
}

CString CArchive::ReadCString() {
    bool wide = false;
    DWORD n = 0;
    for (int pass = 0;; ++pass) {
        BYTE bLen;
        *this >> bLen;
        if (bLen < 0xFF) {
            n = bLen;
            break;
        }
        WORD wLen;
        *this >> wLen;
        if (wLen == 0xFFFE) {
            // The wide form: a marker, then the length again in characters.
            if (pass > 0)
                ThrowArchive(CArchiveException::generic);
            wide = true;
            continue;
        }
        if (wLen == 0xFFFF) {
            *this >> n;
        } else {
            n = wLen;
        }
        break;
    }

    std::string bytes;
    unsigned long long total = wide ? 2ull * n : n;
    if (total > 0x7FFFFFFFull)
        ThrowArchive(CArchiveException::generic); // no CString can be that long
    while (bytes.size() < total) {
        size_t piece = std::min<unsigned long long>(kReadPiece, total - bytes.size());
        size_t old = bytes.size();
        bytes.resize(old + piece);
        ReadExact(bytes.data() + old, static_cast<UINT>(piece));
    }
    if (!wide)
        return CString(bytes);

    // UTF-16, little-endian.
    const std::span<const BYTE> units(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    std::string utf8;
    WORD unit = 0;
    for (size_t i = 0; ReadLE16(units, i, unit); i += 2) {
        DWORD cu = unit;
        WORD lo = 0;
        if (cu >= 0xD800 && cu < 0xDC00 && ReadLE16(units, i + 2, lo)) {
            if (lo >= 0xDC00 && lo < 0xE000) {
                AppendUtf8(utf8, 0x10000 + ((cu - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (cu >= 0xD800 && cu < 0xE000)
            cu = 0xFFFD; // an unpaired surrogate
        AppendUtf8(utf8, cu);
    }
    return CString(utf8);
}

// ---- objects

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    if (pClassRef == nullptr || pClassRef->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException(); // only serial classes have an archive form
    if (!IsStoring())
        ThrowArchive(CArchiveException::readOnly);
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        DWORD nClassIndex = it->second;
        if (nClassIndex < kBigObjectTag) {
            *this << static_cast<WORD>(kClassTag | nClassIndex);
        } else {
            *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | nClassIndex);
        }
        return;
    }
    *this << kNewClassTag;
    pClassRef->Store(*this);
    if (m_nMapCount >= kMaxMapCount)
        ThrowArchive(CArchiveException::badIndex);
    m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb) {
    if (!IsStoring())
        ThrowArchive(CArchiveException::readOnly);
    if (pOb == nullptr) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        DWORD nObIndex = it->second;
        if (nObIndex < kBigObjectTag) {
            *this << static_cast<WORD>(nObIndex);
        } else {
            *this << kBigObjectTag << nObIndex;
        }
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    if (m_nMapCount >= kMaxMapCount)
        ThrowArchive(CArchiveException::badIndex);
    m_storeMap[pOb] = m_nMapCount++;
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema,
                                   DWORD* pObTag) {
    if (!IsLoading())
        ThrowArchive(CArchiveException::writeOnly);
    WORD wTag;
    *this >> wTag;
    DWORD obTag;
    if (wTag == kBigObjectTag) {
        *this >> obTag;
    } else {
        obTag = (static_cast<DWORD>(wTag & kClassTag) << 16) | (wTag & ~kClassTag);
    }
    if (!(obTag & kBigClassTag)) {
        // An object reference where only a class may stand.
        if (pObTag == nullptr)
            ThrowArchive(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClassRef;
    UINT nSchema;
    if (wTag == kNewClassTag) {
        pClassRef = CRuntimeClass::Load(*this, &nSchema);
        if (pClassRef == nullptr)
            ThrowArchive(CArchiveException::badClass);
        if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != nSchema &&
            !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
            ThrowArchive(CArchiveException::badSchema);
        if (m_nMapCount >= kMaxMapCount)
            ThrowArchive(CArchiveException::badIndex);
        m_loadArray.push_back(LoadEntry{nullptr, pClassRef, nSchema});
        ++m_nMapCount;
    } else {
        DWORD nClassIndex = obTag & ~kBigClassTag;
        // The index must name a class read before, not an object.
        if (nClassIndex == 0 || nClassIndex >= m_loadArray.size() ||
            m_loadArray[nClassIndex].cls == nullptr)
            ThrowArchive(CArchiveException::badIndex);
        pClassRef = m_loadArray[nClassIndex].cls;
        nSchema = m_loadArray[nClassIndex].schema;
    }

    if (pClassRefRequested != nullptr && !pClassRef->IsDerivedFrom(pClassRefRequested))
        ThrowArchive(CArchiveException::badClass);
    if (pSchema != nullptr)
        *pSchema = nSchema;
    else
        m_nObjectSchema = nSchema;
    if (pObTag != nullptr)
        *pObTag = obTag;
    return pClassRef;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);

    if (pClassRef == nullptr) {
        // A reference to an object read before (0: null). It must not name a class.
        if (obTag >= m_loadArray.size())
            ThrowArchive(CArchiveException::badIndex);
        const LoadEntry& entry = m_loadArray[obTag];
        if (obTag != 0 && entry.object == nullptr)
            ThrowArchive(CArchiveException::badIndex);
        if (entry.object != nullptr && pClassRefRequested != nullptr &&
            !entry.object->IsKindOf(pClassRefRequested))
            ThrowArchive(CArchiveException::badClass);
        return entry.object;
    }

    ObjectDepthGuard depth;
    if (t_objectDepth > kMaxObjectDepth)
        ThrowArchive(CArchiveException::generic);
    CObject* pOb = pClassRef->CreateObject();
    if (pOb == nullptr)
        ThrowArchive(CArchiveException::badClass); // a class without dynamic creation
    if (m_nMapCount >= kMaxMapCount) {
        delete pOb;
        ThrowArchive(CArchiveException::badIndex);
    }
    // Registered before its contents, so that they may refer back to it.
    size_t index = m_loadArray.size();
    m_loadArray.push_back(LoadEntry{pOb, nullptr, nSchema});
    ++m_nMapCount;

    UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // Nobody else holds the half-read object yet: free it and forget its index.
        m_loadArray[index].object = nullptr;
        delete pOb;
        throw;
    }
    m_nObjectSchema = nSchemaSave;
    return pOb;
}

CObject* AFXAPI AfxReadObjectFrom(CArchive& ar, const CRuntimeClass* pClass) {
    return ar.ReadObject(pClass);
}

// ---- free operators

CArchive& AFXAPI operator<<(CArchive& ar, const CString& string) {
    ar.WriteCString(string);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, CString& string) {
    string = ar.ReadCString();
    return ar;
}

CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb) {
    ar.WriteObject(pOb);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb) {
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb) {
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& AFXAPI operator<<(CArchive& ar, CTime time) {
    return ar << static_cast<DWORD>(static_cast<std::uint64_t>(time.GetTime()));
}

CArchive& AFXAPI operator>>(CArchive& ar, CTime& rtime) {
    LONG l;
    ar >> l;
    rtime = CTime(static_cast<time_t>(l));
    return ar;
}

CArchive& AFXAPI operator<<(CArchive& ar, CTimeSpan timeSpan) {
    return ar << static_cast<DWORD>(static_cast<std::uint64_t>(timeSpan.m_timeSpan));
}

CArchive& AFXAPI operator>>(CArchive& ar, CTimeSpan& rtimeSpan) {
    LONG l;
    ar >> l;
    rtimeSpan = CTimeSpan(static_cast<time_t>(l));
    return ar;
}
