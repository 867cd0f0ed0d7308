// The contract of every generator library: two exported functions and one object with the
// virtual interface CTrackGenerator. The burn routine loads the library by the name that the
// compilation document gives ("ISOSOURCE.DLL", ...), looks up OpenGenerator and CloseGenerator,
// drives the object through one burn and unloads the library.
//
// Calls of one burn: GetFirstTrackMode, GetSizeInBlocks, GetSizeInBytes, Prepare, Generate once
// per pass, Cleanup, CloseGenerator. Results are 0 for success, 1 for a cancel by the user and
// negative module codes otherwise. The slot order is fixed for the whole system.
#pragma once

class CBurnProgress;
class CCompilationInterface;
class CTransfer;

#define GENERATOR_API __attribute__((visibility("default")))

class CTrackGenerator {
public:
    // 0
    virtual ~CTrackGenerator() = default;
    // 1: capacity is the free space of the disc in 2048-byte blocks.
    virtual int Prepare(CBurnProgress* progress, CCompilationInterface* compilation,
                        CTransfer* transfer, unsigned long capacity) = 0;
    // 2: one pass; the burn routine gives 1 and 1 as the last two arguments.
    virtual int Generate(CBurnProgress* progress, CTransfer* transfer, int, int) = 0;
    // 3
    virtual int Cleanup(CBurnProgress* progress) = 0;
    // 4: a hook through which a generator may be told of a failure.
    virtual int ReportError(const char* sourceFile, int line, int code) = 0;
    // 5, 6: dry runs that size the compilation.
    virtual int GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                               unsigned long* bytes) = 0;
    virtual int GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                                unsigned long* blocks) = 0;
    // 7: the track mode of the first track (TRM_DATA_MODE1 = 0, ...).
    virtual int GetFirstTrackMode(CCompilationInterface* compilation, int* startAddress) = 0;
};

extern "C" {
// The library's generator, or null when it cannot be allocated.
GENERATOR_API CTrackGenerator* OpenGenerator();
// Deletes a generator of this library; null is ignored.
GENERATOR_API void CloseGenerator(CTrackGenerator* generator);
}

using PFN_OpenGenerator = CTrackGenerator* (*)();
using PFN_CloseGenerator = void (*)(CTrackGenerator*);
