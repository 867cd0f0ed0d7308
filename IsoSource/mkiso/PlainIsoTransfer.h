// A transfer that writes the ISO data track into a plain image file of 2048-byte sectors (the
// data area, as an ISO reader expects it) instead of a recorder: KeloMkIso's fast road, and the
// recording double through which the generator's tests check what it sends. Only the ISO track
// operations are served; the others answer -2.
//
// Data goes out in blocks of 1 MiB: memory sectors are copied into them and small files are
// read straight into them, so they cost one read each and the output is written in big pieces,
// by a thread of its own while the next blocks fill. Small files of the folder on disk are
// opened in order and read into their places by a few reader threads ahead of the writer. Large
// files on disk are passed through by the kernel (copy_file_range) without passing a block.
// A file of the folder on disk is opened once by its name in its open folder and read to its
// size: open, status, its reads and close, nothing more. A file whose size is no longer the one
// the layout gave it fails the run, named (a small file's failure may show at a later call, when
// its block is handed over, or at the end of the track).
//
// A run that fails says why in words that name the file (GetFailure). The file is written where
// it is: the caller that must not leave half an image under the user's name hands it a file of
// the run's own (KeloMkIso writes beside the image and renames it when whole).
#pragma once

#include "interfaces/Transfer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PFile;
class CBackgroundWriter;
class CFileReadAhead;
struct COutputBlock;
struct CFolderHandle;

class CPlainIsoTransfer : public CTransfer {
public:
    // Sector n of the track lands at byte (n - first sector) x 2048, or at n x 2048 when
    // absolute is set (to place a later session behind the earlier ones in one disc file).
    // Failures name the image as shownAs (the path when empty): the file written may be one
    // that takes the image's name later.
    CPlainIsoTransfer(const std::string& path, bool absolute, const std::string& shownAs = {});
    ~CPlainIsoTransfer() override;

    // Whether the output could be opened (GetFailure says why not).
    bool IsOpen() const { return m_fd >= 0; }

    // Results of the ISO operations beside 0.
    static constexpr int kWriteFailed = 3; // the image could not be written
    static constexpr int kReadFailed = 4;  // a source file could not be read
    static constexpr int kShortSource = 5; // a source file ended before the size it was listed with
    static constexpr int kGrownSource =
        6; // a source file is larger than the size it was listed with

    // The first failure of the run in words, naming the file and the reason; empty while nothing
    // failed.
    const std::string& GetFailure() const { return m_failure; }
    // The file that ended before its size while it was copied (it changed during the run); its
    // IsoWriteFile failed with kShortSource. Empty when there was none.
    const std::string& GetShortFile() const { return m_shortFile; }

    // What the generator did, for tests.
    struct Call {
        std::string op;
        unsigned long a = 0, b = 0;
    };
    const std::vector<Call>& GetCalls() const { return m_calls; }
    void SetRecordCalls(bool on) { m_recordCalls = on; }
    // The submode byte of every sector written with XA on (indexed by absolute sector).
    const std::vector<std::uint8_t>& GetSubmodes() const { return m_submodes; }
    const std::vector<int>& GetReportedErrors() const { return m_reported; }
    // The files that could not be opened, by path (or item name): their sectors are zeros.
    const std::vector<std::string>& GetFilesNotOpened() const { return m_filesNotOpened; }
    unsigned long GetSectorsWritten() const { return m_sectorsWritten; }

    int BuildDAOLayout(CTrack*, const char*, unsigned char, int, DAOINFO**, CUESHEET**,
                       unsigned long*) override {
        return 0;
    }
    void FreeDAOLayout(void*) override {}
    void SetDriver(CDRDriver*) override {}
    int GetOption(int option, unsigned long* value) override;
    int SetOption(int option, unsigned long value) override;
    void RecordError(const char* file, int line, int code) override;
    int StartDisk(CBurnProgress*) override { return 0; }
    int StartSessionDAO(CBurnProgress*, DAOINFO*, CUESHEET*, int) override { return -2; }
    int StartSessionTAO(CBurnProgress*, int, int, int) override { return -2; }
    int StartTrack(CBurnProgress*, TRACKINFO*, CTrack*) override { return -2; }
    int WriteTrack(CBurnProgress*, CTrack*) override { return -2; }
    int EndTrack(CBurnProgress*, int) override { return -2; }
    int EndSession(CBurnProgress*) override { return 0; }
    int EndDisk(CBurnProgress*) override { return 0; }
    int Reserved15(int) override { return 0; }
    int IsoStartTrack(unsigned long firstSector, unsigned long imageBytes, int sessionFormat,
                      int discArgument) override;
    int IsoWrite(const void* data, unsigned long bytes, CBurnProgress* progress, unsigned long,
                 unsigned long) override;
    int IsoWriteFile(CIsoFileItem* file, int openMode, unsigned long bytes, CBurnProgress* progress,
                     unsigned long, unsigned long) override;
    int IsoWriteInterleaved(int count, CIsoFileItem** items, int unit, int span) override;
    int IsoEndTrack(int result, CBurnProgress* progress) override;
    void ReportError(const char* file, int line, int code) override;

private:
    // Hands the buffer to the writer thread and goes on with the other one.
    int Flush();
    // Waits until the writer thread has written what it was handed; kWriteFailed (the failure
    // noted) when it could not.
    int Drain();
    // Copies up to bytes of a large file on disk straight into the output; answers the bytes
    // copied (fewer when the file ended), -1 when the file cannot be passed through (the caller
    // reads it instead), or -2 when the copy failed part-way (the failure is noted).
    long long PassThrough(PFile* source, unsigned long bytes);
    long long PassThrough(int fd, const std::string& path, unsigned long bytes);
    // Writes a file on disk of the listed size into sectors bytes long: a small one is read
    // ahead (and opened as any other source when it cannot be opened there); -1 when a large one
    // cannot be opened or is no regular file (the caller then opens it as any other source).
    int WriteDiskFile(CIsoFileItem* file, const std::string& folder, const std::string& name,
                      long long listed, unsigned long bytes);
    // A source opened by its item, or null (named among the files not opened).
    PFile* OpenSource(CIsoFileItem* file, int openMode);
    // The bytes the source must deliver into total bytes of sectors.
    static unsigned long Expected(CIsoFileItem* file, int openMode, unsigned long total);
    // The source read into total bytes at `at` (zeros after it, or all zeros when it cannot be
    // opened).
    int CopySource(CIsoFileItem* file, int openMode, unsigned char* at, unsigned long total);
    // The source written into total bytes of sectors, passed through when it can be.
    int StreamSource(CIsoFileItem* file, int openMode, unsigned long total);
    // The run's failures for a file of another size than listed, one that ended early and one
    // that could not be read; each answers its result.
    int FailResized(const std::string& path, long long size, long long listed);
    int FailShort(const std::string& path, unsigned long got, unsigned long of);
    int FailRead(const std::string& path, int error);
    // Keeps the first failure only: later ones follow from it.
    void Fail(const std::string& text);
    // Room for at least one sector in the buffer.
    int Reserve(unsigned long bytes);
    void NoteSectors(unsigned long count);

    std::string m_shownAs;
    int m_fd = -1;
    // The folder of the last file read from disk, open, so that the files of one folder are
    // opened by their names alone and the path to them is not looked up for each again.
    std::string m_folderPath;
    std::shared_ptr<CFolderHandle> m_folder;
    bool m_absolute;
    std::string m_failure;
    std::string m_shortFile;
    bool m_trackOpen = false;
    unsigned long m_firstSector = 0;
    unsigned long m_imageBytes = 0;
    unsigned long m_sectorsWritten = 0;
    std::uint64_t m_fileOffset = 0;
    // The image goes out in blocks: one is filled, up to kReadAhead more wait for the reads of
    // their files, and the writer writes the ones handed to it. Block n is
    // m_blocks[n % kBlocks]; blocks before m_handed went to the writer, block m_filling is being
    // filled.
    static constexpr unsigned kBlocks = 4;
    static constexpr unsigned kReadAhead = 2;
    COutputBlock& Block() { return *m_blocks[m_filling % kBlocks]; }
    // Hands the oldest block whose reads were queued to the writer once they are done; the first
    // file that failed in it fails the run, named.
    int HandOver();
    // Hands over the block being filled and every one before it.
    int HandOverAll();
    // Whether a block not handed over yet has files to read.
    bool ReadsPending();
    // Empties the block being filled; its reads were not queued.
    void DropBlock();
    // Waits for every queued read: nothing may touch a block or a file after this.
    void StopReads();
    std::unique_ptr<CFileReadAhead> m_readers;
    std::unique_ptr<CBackgroundWriter> m_writer;
    std::unique_ptr<COutputBlock> m_blocks[kBlocks];
    std::uint64_t m_filling = 0;
    std::uint64_t m_handed = 0;

    bool m_xa = false;
    bool m_zeroSubHeaders = false;
    CSubHeaderProvider* m_subHeaders = nullptr;
    std::vector<std::uint8_t> m_submodes;

    bool m_recordCalls = false;
    std::vector<Call> m_calls;
    std::vector<int> m_reported;
    std::vector<std::string> m_filesNotOpened;
};
