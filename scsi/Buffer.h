// Data of SCSI commands travels in CBuffer slices: an address, a size and a lock count. A slice
// wraps memory its caller owns (GetBuffer) or is cut from a CBufferSource, a ring over one large
// block that a recorder driver makes once (GetBufferSource). Neighbouring slices can be split
// and merged, so a driver can cut chunks into whole-block writes and glue them back together.
//
// Slices of one source form a chain from oldest to newest; space is reused only as the oldest
// slices are deleted. The source owns its block; each slice object belongs to whoever holds it,
// and leaves the chain when it is deleted. Objects are deleted through their virtual
// destructors; one thread uses them at a time.
#pragma once

#include "scsi/ScsiCmd.h"

class CBufferSource;

// Status codes of a buffer source
enum : int {
    BUFSRC_OK = 0,
    BUFSRC_NO_MEMORY = 1,
    BUFSRC_ALLOCATED = 2, // a block is already allocated
    BUFSRC_NO_BLOCK = 3,  // no block to free
    BUFSRC_NO_ROOM = 4,   // no room for the slice
    BUFSRC_LOCKED = 5,    // a slice is still locked
};

class KELOSCSI_API CBuffer {
public:
    // Inline: every library that makes or deletes slices (the SCSI layer, the image recorder,
    // the programs and tests that link neither) has the type's information as one shared copy.
    virtual ~CBuffer() = default;
    // Lock count + 1; the first byte.
    virtual BYTE* Lock() = 0;
    virtual void Unlock() = 0;
    // The source the slice was cut from, or null.
    virtual CBufferSource* GetSource() = 0;
    // Joins other into this slice and deletes other when the two touch (either way round);
    // returns this, or null (nothing changed) when other is null or they do not touch.
    virtual CBuffer* Merge(CBuffer* other) = 0;
    // Cuts the last n bytes off into a new slice right after this one; null (nothing changed)
    // when the size is 0 or smaller than n, or no memory is left.
    virtual CBuffer* Split(unsigned long n) = 0;
    virtual unsigned long GetSize() = 0;
    // Unused; answers 0.
    virtual int Reserved(int value) = 0;
};

class KELOSCSI_API CBufferSource {
public:
    virtual ~CBufferSource();
    // Allocates a zero-filled block: 5 while a slice is locked, 2 when a block exists, 1 when
    // no memory, else 0.
    virtual int Alloc(unsigned long bytes) = 0;
    // 3 without a block; else every slice is deleted and the block freed, and the result is 5
    // when a slice was still locked, 0 if not.
    virtual int Free() = 0;
    // A new newest slice of n bytes in *out (allocating the default 20000000 bytes first when
    // no block exists); 4 with *out null when the ring has no room.
    virtual int GetSlice(unsigned long n, CBuffer** out) = 0;
    // Deletes every slice, oldest first; returns how many.
    virtual int ClearSlices() = 0;
};

extern "C" {
// A slice over the caller's memory, with no source; null when no memory.
KELOSCSI_API CBuffer* GetBuffer(void* address, unsigned long size);
// A source with a block of size bytes in *out; on failure *out is null and the status says why.
KELOSCSI_API int GetBufferSource(CBufferSource** out, unsigned long size);
}
