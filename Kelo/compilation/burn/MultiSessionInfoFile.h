// The multisession information file: the compilation file of an ISO document as it stood at the
// time of a burn, written onto the disc as one extra file of the new session's root so that a
// later run that continues the disc finds the compilation again. As an item of the ISO tree it
// keeps the serialised compilation in a temporary file beside the cache folder and serves it to
// the generator like any other file; the temporary file lives exactly as long as the item.
//
// The document side is CInfoFileSource: the document sets its information-file flag while it
// writes the disc's copy (and leaves out what does not belong there).
#pragma once

#include "items/CompDirItem.h"
#include "platform/win32/Clock.h"

#include <string>

class CArchive;

class CInfoFileSource {
public:
    // 1 while the disc's copy of the compilation is written, 0 afterwards.
    virtual void SetInfoFileFlag(int on) = 0;
    // Writes the compilation file into the archive (the document's own serialisation).
    virtual void SerializeCompilation(CArchive& ar) = 0;

protected:
    ~CInfoFileSource() = default;
};

class CMultiSessionInfoFile : public CCompDirItem {
public:
    enum Exception {
        kNoTempName = 0,  // no temporary file name could be made
        kWriteFailed = 1, // archive or file error while writing the contents
        kNoMemory = 2,    // out of memory while writing
    };

    // The attribute word of the entry.
    static constexpr int kAttributes = 387;

    // Creates the temporary file and its first contents; throws Exception.
    explicit CMultiSessionInfoFile(CInfoFileSource& document);
    // Deletes the temporary file.
    ~CMultiSessionInfoFile() override;
    CMultiSessionInfoFile(const CMultiSessionInfoFile&) = delete;
    CMultiSessionInfoFile& operator=(const CMultiSessionInfoFile&) = delete;

    // Rewrites the temporary file from the document; throws Exception. The document's flag is
    // cleared in every case.
    void Update(CInfoFileSource& document);

    // The name on the disc: the same text as ISO, Joliet (as UCS-2 big-endian) and long name.
    void SetNames(const char* name);
    const std::string& GetTempPath() const { return m_strTempPath; }
    const std::string& GetLongName() const { return m_strLongName; }
    int GetAttributes() const { return m_nAttributes; }
    const FILETIME& GetFileTime(int which) const { return m_times[which]; }

    // The entry's state: the low 2 bits of a 16-bit flag word, and a separate status.
    int GetState() const { return m_wFlags & 3; }
    // Replaces the state bits; returns the old word.
    int SetState(int state);
    // Clears the bits and sets them again when on; returns the new word.
    int SetFlags(int on, int bits);
    int TestFlags(int bits) const { return (m_wFlags & bits) != 0; }
    int GetStatus() const { return m_nStatus; }
    void SetStatus(int status) { m_nStatus = status; }

    // CItemKind: the name the write-status dialog shows.
    const char* GetName() override { return m_strLongName.c_str(); }

    // CIsoItem
    // Copies of the entry are plain folder items, as with every item of this model.
    CIsoName* GetName(int kind) override;
    CIsoFileItem* GetFileItem() override { return this; }

    // CIsoFileItem
    int GetSize() override { return m_nSize; }
    // A new file on the contents, opened for reading; null when it cannot be made.
    PFile* OpenData() override;

private:
    class CName : public CIsoName {
    public:
        CName(const std::string& text, int type) : m_text(text), m_type(type) {}
        const char* GetText() override { return m_text.data(); }
        int GetLength() override { return static_cast<int>(m_text.size()); }
        int GetType() override { return m_type; }

    private:
        const std::string& m_text;
        int m_type;
    };

    std::string m_strTempPath;
    std::string m_strIsoName;
    std::string m_strJolietName; // UCS-2 big-endian
    std::string m_strLongName;
    int m_nSize = 0;
    int m_nAttributes = 0;
    FILETIME m_times[3] = {};
    unsigned short m_wFlags = 0;
    int m_nStatus = 0;
    CName m_isoName{m_strIsoName, kIsoNameIso};
    CName m_jolietName{m_strJolietName, kIsoNameJoliet};
};
