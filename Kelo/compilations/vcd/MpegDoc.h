// The MPEG part of a Video-CD compilation: CVCDMpegItem (one MPEG file, a track of kind 35),
// CMPEGCompilation (the ordered list of items, the kind-32 interface the generator walks) and
// CMPEGDoc (the part document that the Video-CD document owns, adds files to and asks for sizes).
// The part has no template, view or file of its own.
#pragma once

#include "Kelo/compilation/CompilationDoc.h"
#include "base/ItemArray.h"
#include "interfaces/TrackRecords.h"
#include "interfaces/VideoCd.h"
#include "platform/afx/CString.h"

#include <string>

class PFile;
class CMPEGCompilation;

// The most MPEG tracks a Video-CD takes.
constexpr int kMaxMpegTracks = 99;
// What the item's constructor throws: the file cannot be opened, or its size cannot be read.
enum EXMPEGITEM : int { kMpegItemOpenFailed = 0, kMpegItemNoSize = 1 };

// The list of the MPEG part; deletes its items with itself.
class COwningItemArray : public CItemArray<class CVCDMpegItem*> {
public:
    ~COwningItemArray() override;
};

class CVCDMpegItem : public CMPEGTrack {
public:
    // folder ends with a slash; opens folder + name for reading and fills the description.
    // Throws EXMPEGITEM.
    CVCDMpegItem(const CString& folder, const CString& fileName);
    ~CVCDMpegItem() override;
    CVCDMpegItem(const CVCDMpegItem&) = delete;
    CVCDMpegItem& operator=(const CVCDMpegItem&) = delete;

    // CTrack
    const char* GetName() override { return "MPEG ITEM"; }
    int Open() override;
    int Read(void* buffer, unsigned bytes, unsigned* got) override;
    int Close() override { return 0; }
    int GetTrackInfo(TRACKINFO* info) override;
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override;
    void SetTrackInfo(const TRACKINFO* info) override;
    int SetPregap(int) override { return 1; }
    // CMPEGTrack
    int QueryFlagA() override { return 0; }
    int QueryCode() override { return -1; }
    int SetUserValue(int) override { return 0; }
    int GetUserValue(int*) override { return 0; }
    int QueryFlagB() override { return 0; }
    int QueryFlagC() override { return 0; }
    PFile* OpenFile() override;
    int CheckFile(int) override { return 1; }
    int ReadFileSize(int* size) override;
    int GetFileSize(int* size) override;
    int GetBlockSize() override { return m_info.blockSize; }
    void SetBlockSize(int size) override { m_info.blockSize = size; }
    int GetPause() override { return m_nPause; }

    std::string GetPath() const;
    // How long the file plays: one disc sector, 1/75 second, per 2324-byte pack of the stream.
    long GetPlayBlocks() const;

    COwningItemArray* m_pOwner = nullptr;
    // The document whose write-status dialog keeps the records of a failed OpenFile.
    CCompilationDoc* m_pDoc = nullptr;
    CString m_strTitle;
    CString m_strFileName;
    std::string m_folder;
    CString m_strISRC;
    int m_nPause = 150;
    int m_nFileSize = 0;

private:
    PFile* m_pFile = nullptr;
    TRACKINFO m_info;
};

class CMPEGCompilation : public CMPEGCompilationBase, public COwningItemArray {
public:
    CTrack* GetFirstTrack() override { return GetSize() > 0 ? GetAt(0) : nullptr; }
    virtual ~CMPEGCompilation() = default;
};

class CMPEGDoc : public CCompilationDoc {
public:
    CMPEGDoc();
    ~CMPEGDoc() override;

    // CCompilationDoc
    const char* GetGeneratorName() override { return nullptr; }
    void OnBurnFinished(int) override {}
    // The sum of the files' sizes; the first size that cannot be read ends the sum with its
    // code.
    int GetSizeInBytes(int* bytes) override;
    // The byte sum divided once by 2352.
    int GetSizeInBlocks(int* blocks) override;
    int IsEmpty() override { return 1; }
    void CopySettingsFrom(CCompilationDoc*) override {}
    void AddPropertyPages(CNewDlog*, int) override {}

    CTrack* GetFirstTrack();
    // The item after track; null for null, the last item and an item not in the list.
    CTrack* GetNextTrack(CTrack* track);
    int GetTrackCount();
    CMPEGCompilation* GetCompilation() { return m_pCompilation; }
    // The document whose write-status dialog keeps the records of the items' failed opens (the
    // Video-CD document; the part itself until one is set).
    void SetStatusOwner(CCompilationDoc* owner) { m_pStatusOwner = owner; }

    // Adds the MPEG file at path before 1-based position (on an empty list it is appended).
    // 0 when the list is full (message 4007) or the file cannot be opened or measured, which
    // stops a drop; 1 otherwise, also when nothing was added (no such file, a position the list
    // refuses, or a file that is no MPEG-1 system stream, which a message names).
    BOOL AddFile(int position, const char* path);

private:
    CMPEGCompilation* m_pCompilation = nullptr;
    CCompilationDoc* m_pStatusOwner = nullptr;
};
