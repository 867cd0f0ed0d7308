#include "errlist/KeloError.h"

#include "errlist/ErrorTable.h"
#include "platform/win32/Profile.h"

#include <cstring>
#include <ctime>

CKeloError* CKeloError::m_pFirst = nullptr;
CKeloError* CKeloError::m_pLast = nullptr;
unsigned CKeloError::m_nErrors = 0;
unsigned CKeloError::m_nMaxErrors = 200;
int CKeloError::m_bDirty = 0;
unsigned long long CKeloError::m_nLastSerial = 0;

namespace {

// The message file; empty when none is set.
char g_szMsgFile[MAX_PATH] = "";

long SystemTime() {
    return static_cast<long>(time(nullptr));
}

CKeloError::TimeSource g_timeSource = SystemTime;

} // namespace

CKeloError::CKeloError(const char* file, int line, int code)
    : m_nError(code), m_lTime(g_timeSource()), m_pszFile(file), m_nLine(line),
      m_nSerial(++m_nLastSerial) {
    if (m_pLast) {
        m_pLast->m_pNext = this;
        m_pPrevious = m_pLast;
        m_pLast = this;
    } else {
        m_pFirst = m_pLast = this;
    }
    ++m_nErrors;
    if (m_nMaxErrors != 0 && m_nErrors > m_nMaxErrors)
        delete m_pFirst; // the oldest; never this one, since the limit is at least 1
    m_bDirty = 1;
}

CKeloError::CKeloError(const CKeloError& other)
    : m_nError(other.m_nError), m_lTime(other.m_lTime), m_pszFile(other.m_pszFile),
      m_nLine(other.m_nLine), m_nSerial(++m_nLastSerial) {}

CKeloError& CKeloError::operator=(const CKeloError& other) {
    m_nError = other.m_nError;
    m_lTime = other.m_lTime;
    m_pszFile = other.m_pszFile;
    m_nLine = other.m_nLine;
    return *this;
}

bool CKeloError::InList() const {
    // A copy has no links and is not the only record either.
    return m_pPrevious || m_pNext || m_pFirst == this;
}

CKeloError::~CKeloError() {
    if (!InList())
        return;
    if (m_pPrevious)
        m_pPrevious->m_pNext = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrevious = m_pPrevious;
    if (m_pFirst == this)
        m_pFirst = m_pNext;
    if (m_pLast == this)
        m_pLast = m_pPrevious;
    m_bDirty = 1;
    --m_nErrors;
}

int CKeloError::MessageFileLine(char* buf, int size) const {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (g_szMsgFile[0] == '\0')
        return 0;
    const char* section = GetTypeName();
    if (!section)
        return 0;
    // Modules whose type name begins with a lower-case letter key their texts in hex.
    char key[16];
    if (static_cast<signed char>(section[0]) >= 0x60)
        snprintf(key, sizeof key, "%04x", static_cast<unsigned>(m_nError));
    else
        snprintf(key, sizeof key, "%d", m_nError);
    return static_cast<int>(
        GetPrivateProfileString(section, key, "", buf, static_cast<DWORD>(size), g_szMsgFile));
}

int CKeloError::GetDescriptionLine(int line, char* buf, int size) const {
    if (line != 0)
        return ERRCopyLine(buf, size, "");
    return MessageFileLine(buf, size);
}

int CKeloError::GetDescriptionLine(int line, int /*detail*/, char* buf, int size) const {
    return GetDescriptionLine(line, buf, size);
}

int CKeloError::Fatal() const {
    return m_nError != 0 ? 1 : 0;
}

int CKeloError::GetErrorIcon() const {
    return kIconError;
}

void CKeloError::Write(FILE* f) const {
    // Only the file name and extension of the source; both separators count.
    const char* name = m_pszFile ? m_pszFile : "";
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            name = p + 1;
    const char* dot = strrchr(name, '.');
    size_t stemLength = dot ? static_cast<size_t>(dot - name) : strlen(name);
    const char* extension = dot ? dot : "";

    time_t stamp = static_cast<time_t>(m_lTime);
    struct tm local {};
    localtime_r(&stamp, &local);

    fprintf(f, "%s - Error occured in file %.*s%s line %d at %2.2d:%2.2d:%2.2d\n", GetTypeName(),
            static_cast<int>(stemLength), name, extension, m_nLine, local.tm_hour, local.tm_min,
            local.tm_sec);
    char text[100];
    for (int line = 0;; ++line) {
        text[0] = '\0';
        if (GetDescriptionLine(line, text, sizeof text) <= 0 || text[0] == '\0')
            break;
        fprintf(f, "%s\n", text);
    }
}

std::string CKeloError::Describe() const {
    std::string text = std::string(GetTypeName()) + " " + std::to_string(m_nError) + " (" +
                       (m_pszFile ? m_pszFile : "") + " line " + std::to_string(m_nLine) + ")";
    // A line may name a path of the longest a system call takes, and more.
    char line[8192];
    for (int n = 0; n < 8; ++n) {
        line[0] = '\0';
        if (GetDescriptionLine(n, 1, line, sizeof line) <= 0 || line[0] == '\0')
            break;
        text += n == 0 ? ": " : " | ";
        text += line;
    }
    return text;
}

int CKeloError::GetNumber() const {
    int number = 0;
    for (const CKeloError* e = this; e; e = e->m_pNext)
        ++number;
    return number;
}

void CKeloError::Rollback() {
    RollbackTo(this);
}

void CKeloError::RollbackTo(const CKeloError* mark) {
    bool present = false;
    if (mark) {
        for (const CKeloError* e = m_pLast; e; e = e->m_pPrevious) {
            if (e == mark) {
                present = true;
                break;
            }
        }
    }
    if (!present) {
        ClearErrors();
        return;
    }
    while (m_pLast && m_pLast != mark)
        delete m_pLast;
}

void CKeloError::ClearErrors() {
    while (m_pFirst)
        delete m_pFirst;
}

void CKeloError::SetMaxErrors(unsigned n) {
    m_nMaxErrors = n;
    if (n == 0)
        return;
    while (m_nErrors > n && m_pLast)
        delete m_pLast;
}

void CKeloError::WriteAll(FILE* f) {
    fprintf(f, "******* Start Error Log *******\n");
    for (const CKeloError* e = m_pLast; e; e = e->m_pPrevious) {
        fprintf(f, "\n");
        e->Write(f);
        fprintf(f, "\n*\n");
    }
    fprintf(f, "\n*******  End Error Log *******\n");
}

void CKeloError::SetTimeSource(TimeSource source) {
    g_timeSource = source ? source : SystemTime;
}

CDebugInfo::CDebugInfo(const char* file, int line, const char* text, int number)
    : CKeloError(file, line, number), m_nValue(number) {
    ERRCopyLine(m_szText, sizeof m_szText, text);
}

CDebugInfo::CDebugInfo(const CDebugInfo& other) : CKeloError(other), m_nValue(other.m_nValue) {
    memcpy(m_szText, other.m_szText, sizeof m_szText);
}

CDebugInfo& CDebugInfo::operator=(const CDebugInfo& other) {
    CKeloError::operator=(other);
    memcpy(m_szText, other.m_szText, sizeof m_szText);
    m_nValue = other.m_nValue;
    return *this;
}

CDebugInfo::~CDebugInfo() = default;

int CDebugInfo::GetDescriptionLine(int line, int /*detail*/, char* buf, int size) const {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (line != 0)
        return 0;
    if (m_nValue != 0)
        snprintf(buf, static_cast<size_t>(size), "%s: %d", m_szText, m_nValue);
    else
        snprintf(buf, static_cast<size_t>(size), "%s", m_szText);
    return static_cast<int>(strlen(buf));
}

extern "C" {

void SetMsgFileName(const char* path) {
    if (!path || strlen(path) >= sizeof g_szMsgFile) {
        g_szMsgFile[0] = '\0';
        return;
    }
    strcpy(g_szMsgFile, path);
}

void ERRClearErrors() {
    CKeloError::ClearErrors();
}

unsigned ERRGetErrorCount() {
    return CKeloError::GetErrorCount();
}

} // extern "C"
