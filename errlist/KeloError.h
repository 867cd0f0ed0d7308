// The process-wide error list. Every deliverable reports a failure by constructing a record of
// its own error class (derived from CKeloError) on the heap; the record links itself in at the
// newest end and unlinks itself when it is deleted. The list owns its records and deletes them
// through their virtual destructor, so each record is freed by the code that made it.
//
// A caller that retries a step, or handles a failure itself, takes GetLast() as a mark before
// the step and rolls the list back to it afterwards:
//
//     CKeloError* mark = CKeloError::GetLast();
//     ...
//     CKeloError::RollbackTo(mark);
//
// RollbackTo also takes a null mark (the list was empty) and a mark whose record has since been
// trimmed away; mark->Rollback() is only for a mark known to be in the list.
#pragma once

#include <cstdio>
#include <string>

#define KELOERR_API __attribute__((visibility("default")))

// One row of a module's message table. Row 0 is the fallback for codes without a row.
struct ERRMSGENTRY {
    int nCode;
    int nFatal;
    int nIcon; // 32513 error, 32515 warning, 32516 information, or an icon of the main program
    const char* pszText;
};

// The system icons that error rows name.
constexpr int kIconError = 32513;       // IDI_HAND
constexpr int kIconWarning = 32515;     // IDI_EXCLAMATION
constexpr int kIconInformation = 32516; // IDI_ASTERISK

class KELOERR_API CKeloError {
public:
    virtual ~CKeloError();

    // The record's type name; also its section in the message file.
    virtual const char* GetTypeName() const = 0;
    // Description line `line` (0 upward, empty beyond the last). With detail 0 purely
    // technical records give nothing; the base ignores the flag.
    virtual int GetDescriptionLine(int line, int detail, char* buf, int size) const;
    // The base gives line 0 from the message file and nothing else.
    virtual int GetDescriptionLine(int line, char* buf, int size) const;
    virtual int Fatal() const;
    // A system icon id (kIconError, ...) or an icon resource of the main program.
    virtual int GetErrorIcon() const;
    // "<type> - Error occured in file <name> line <n> at hh:mm:ss" and the description lines.
    virtual void Write(FILE* f) const;
    // The record on one line for a command-line tool's output: "<type> <code> (<file> line <n>)"
    // and its description lines with their details, separated by " | ".
    std::string Describe() const;

    int GetError() const { return m_nError; }
    long GetTime() const { return m_lTime; }
    const char* GetErrorFile() const { return m_pszFile; }
    int GetLine() const { return m_nLine; }
    CKeloError* GetNext() const { return m_pNext; }
    CKeloError* GetPrevious() const { return m_pPrevious; }
    // A number no other record of the process has had, rising with each new record. A list
    // that remembers records it has seen tells them apart by it: a freed record's memory, and so
    // its address, is soon given to a new one.
    unsigned long long GetSerial() const { return m_nSerial; }
    // Records from this one to the newest, this one included.
    int GetNumber() const;

    // Deletes every record newer than this one. Only for a record that is in the list.
    void Rollback();
    // Deletes every record newer than mark. A null mark (taken while the list was empty) and a
    // mark that is no longer in the list (trimmed as the oldest, so older than every record
    // now present) both empty the list. The mark is compared, never dereferenced.
    static void RollbackTo(const CKeloError* mark);

    // Line 0 from the message file: section = type name, key = the code in decimal, or as
    // "%04x" when the type name begins with a lower-case letter. Returns the length; 0 when
    // no message file is set or it lacks the section or key.
    int MessageFileLine(char* buf, int size) const;

    static CKeloError* GetFirst() { return m_pFirst; }
    static CKeloError* GetLast() { return m_pLast; }
    static unsigned GetErrorCount() { return m_nErrors; }
    static void ClearErrors();
    // n = 0 removes the limit; otherwise the NEWEST records go until at most n remain.
    static void SetMaxErrors(unsigned n);
    static void WriteAll(FILE* f);
    static int GetDirtyBit() { return m_bDirty; }
    static void ClearDirtyBit() { m_bDirty = 0; }

    // The clock that stamps new records (seconds since 1970); null restores time().
    // Tests use it to make written logs repeatable.
    using TimeSource = long (*)();
    static void SetTimeSource(TimeSource source);

protected:
    CKeloError(const char* file, int line, int code);
    // A copy carries code, time stamp, source file and line but is not a member of the list.
    CKeloError(const CKeloError& other);
    CKeloError& operator=(const CKeloError& other);

private:
    bool InList() const;

    int m_nError;
    long m_lTime;
    const char* m_pszFile; // kept, not copied: callers pass string constants
    int m_nLine;
    unsigned long long m_nSerial;
    CKeloError* m_pNext = nullptr;     // newer
    CKeloError* m_pPrevious = nullptr; // older

    static CKeloError* m_pFirst;
    static CKeloError* m_pLast;
    static unsigned m_nErrors;
    static unsigned m_nMaxErrors;
    static int m_bDirty;
    static unsigned long long m_nLastSerial;
};

// A free text (up to 199 characters) and a number, type "Debug".
class KELOERR_API CDebugInfo : public CKeloError {
public:
    CDebugInfo(const char* file, int line, const char* text, int number);
    CDebugInfo(const CDebugInfo& other);
    CDebugInfo& operator=(const CDebugInfo& other);
    ~CDebugInfo() override;

    const char* GetTypeName() const override { return "Debug"; }
    // Line 0: "text: value", or the text alone when the value is 0.
    int GetDescriptionLine(int line, int detail, char* buf, int size) const override;
    using CKeloError::GetDescriptionLine;

    const char* GetText() const { return m_szText; }
    int GetValue() const { return m_nValue; }

private:
    char m_szText[200];
    int m_nValue;
};

extern "C" {
// Sets the message file; null or empty clears it. A path that does not fit the 260-character
// buffer (259 characters and the terminator) is refused and clears the setting too, so a cut
// path can never name some other file.
KELOERR_API void SetMsgFileName(const char* path);
KELOERR_API void ERRClearErrors();
KELOERR_API unsigned ERRGetErrorCount();
}
