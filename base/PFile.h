// The system's one file abstraction. PFile objects cross deliverables (generators and the
// transfer engine read compilation files through them), so the order of the virtual operations
// is fixed for the whole system: never insert, remove or reorder one. Results are int error
// codes, 0 for success. Positions and sizes are 32-bit (files up to 2 GB).
//
// Every implementation derives from PFile as a virtual base. A PFile belongs to whoever created
// or cloned it and is deleted, through the virtual destructor, by the deliverable that made it.
#pragma once

class PFile {
public:
    virtual ~PFile() = default;                                              // slot 0
    virtual PFile* Clone() = 0;                                              // slot 1
    virtual int Write(const void* buf, unsigned len, unsigned* written) = 0; // slot 2
    virtual int Read(void* buf, unsigned len, unsigned* read) = 0;           // slot 3
    virtual int GetError() = 0;                                              // slot 4
    virtual int GetPosition(int* pos) = 0;                                   // slot 5
    // origin 0: no move; 1 from the start; 2 from the end; 3 from the current position.
    virtual int Seek(int origin, int offset) = 0; // slot 6
    virtual int Close() = 0;                      // slot 7
    // Copies the name into buf, which holds MAX_PATH characters; returns buf (null for null).
    virtual char* GetName(char* buf) = 0; // slot 8
    virtual int GetSize(int* size) = 0;   // slot 9
    virtual int SetEndOfFile() = 0;       // slot 10
    virtual int Delete() = 0;             // slot 11

protected:
    PFile() = default;
    PFile(const PFile&) = default;
    PFile& operator=(const PFile&) = default;
};

// Seek origins.
constexpr int kPFileNoMove = 0;
constexpr int kPFileBegin = 1;
constexpr int kPFileEnd = 2;
constexpr int kPFileCurrent = 3;
