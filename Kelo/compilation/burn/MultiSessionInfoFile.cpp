#include "Kelo/compilation/burn/MultiSessionInfoFile.h"

#include "Kelo/compilation/burn/AppServices.h"
#include "base/WinPFile.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CFile.h"
#include "platform/win32/FileApi.h"

#include <new>

namespace {

// Create and truncate, exclusive, binary, not inherited by child processes.
constexpr UINT kInfoFileOpenFlags = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive |
                                    CFile::modeNoInherit | CFile::typeBinary;
static_assert(kInfoFileOpenFlags == 0x9091);
constexpr int kArchiveBuffer = 4096;

// The folder of the temporary file: the cache folder cut before its last backslash.
std::string InfoFileFolder() {
    CString cache;
    DWORD reserve = 0;
    GetBurnCacheFolder(cache, reserve);
    std::string folder = static_cast<LPCSTR>(cache);
    const size_t cut = folder.rfind('\\');
    if (cut != std::string::npos)
        folder.resize(cut);
    if (folder.empty()) {
        // No cache folder: the system's temporary folder rather than wherever we are.
        char temp[MAX_PATH] = {};
        const DWORD length = GetTempPath(sizeof temp, temp);
        if (length > 0 && length < sizeof temp)
            folder = temp;
    }
    return folder;
}

} // namespace

CMultiSessionInfoFile::CMultiSessionInfoFile(CInfoFileSource& document) {
    char path[MAX_PATH] = {};
    if (GetTempFileName(InfoFileFolder().c_str(), "KELO", 0, path) == 0)
        throw kNoTempName;
    m_strTempPath = path;
    try {
        Update(document);
    } catch (...) {
        DeleteFile(m_strTempPath.c_str());
        throw;
    }
}

CMultiSessionInfoFile::~CMultiSessionInfoFile() {
    if (!m_strTempPath.empty())
        DeleteFile(m_strTempPath.c_str());
}

void CMultiSessionInfoFile::Update(CInfoFileSource& document) {
    CFile* file = nullptr;
    try {
        file = new CFile(m_strTempPath.c_str(), kInfoFileOpenFlags);
        document.SetInfoFileFlag(1);
        try {
            CArchive ar(file, CArchive::store, kArchiveBuffer);
            document.SerializeCompilation(ar);
            ar.Close();
        } catch (...) {
            document.SetInfoFileFlag(0);
            throw;
        }
        document.SetInfoFileFlag(0);
        const DWORD length = file->GetLength();
        file->Close();
        delete file;
        file = nullptr;
        m_nSize = static_cast<int>(length);
        m_nAttributes = kAttributes;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        for (FILETIME& t : m_times)
            t = now;
    } catch (CMemoryException* e) {
        e->Delete();
        if (file)
            file->Abort();
        delete file;
        throw kNoMemory;
    } catch (std::bad_alloc&) {
        if (file)
            file->Abort();
        delete file;
        throw kNoMemory;
    } catch (CException* e) {
        e->Delete();
        if (file)
            file->Abort();
        delete file;
        throw kWriteFailed;
    }
}

void CMultiSessionInfoFile::SetNames(const char* name) {
    m_strIsoName = name ? name : "";
    m_strLongName = m_strIsoName;
    m_name = m_strLongName;
    // The name is plain ASCII: each character becomes one big-endian UCS-2 unit.
    m_strJolietName.clear();
    for (char c : m_strIsoName) {
        m_strJolietName.push_back('\0');
        m_strJolietName.push_back(c);
    }
}

int CMultiSessionInfoFile::SetState(int state) {
    const int old = m_wFlags;
    m_wFlags = static_cast<unsigned short>((m_wFlags & ~3) | (state & 3));
    return old;
}

int CMultiSessionInfoFile::SetFlags(int on, int bits) {
    m_wFlags = static_cast<unsigned short>(m_wFlags & ~bits);
    if (on)
        m_wFlags = static_cast<unsigned short>(m_wFlags | bits);
    return m_wFlags;
}

CIsoName* CMultiSessionInfoFile::GetName(int kind) {
    if (kind == kIsoNameIso)
        return &m_isoName;
    if (kind == kIsoNameJoliet)
        return &m_jolietName;
    return nullptr;
}

PFile* CMultiSessionInfoFile::OpenData() {
    return new (std::nothrow) WinPFile(m_strTempPath.c_str(), kPFileRead);
}
