#pragma once

// Record store of the label engine: variable-sized records addressed by an
// integer id, kept in fixed-size memory blocks. When more blocks are needed
// than may stay in memory, the least recently used block is written to the
// store's temporary spill file and its memory reused; a block on disk is read
// back when one of its records is asked for.
//
// Record ids are byte offsets in the store's running total. A pointer from
// MEM_put or MEM_get stays valid only until the next call on the same store.

#include <cstdint>

// Temporary-name callback: writes into out (room for size bytes) the path of
// a file to create for the given prefix and extension; returns 0 on success.
// The path may hold the six characters "XXXXXX": they are replaced by a unique
// part when the file is created (mkstemps, mode 0600). A path without them is
// created exclusively (it must not exist yet; links are not followed).
typedef int (*MemTempNameFunc)(const char* prefix, const char* extension, char* out, int size);

// Input/output seam of a store (tests make the Nth write or read fail).
// Each function transfers exactly size bytes at offset and returns 0 on
// success, non-zero on failure.
struct MemIoHooks {
    int (*write)(void* ctx, int fd, const void* data, int32_t size, int64_t offset);
    int (*read)(void* ctx, int fd, void* data, int32_t size, int64_t offset);
    void* ctx;
};

// One block of the store.
struct MemBlockEntry {
    int32_t start;      // first id in the block
    int32_t end;        // one past the last id in use
    int32_t bufferSize; // bytes of buffer
    char* buffer;       // null while the block lives only in the spill file
    int32_t fileOffset; // -1 until the block is first written
};

struct _MemHandleRec {
    MemBlockEntry* blocks; // most recently used first
    int32_t count;         // entries in use
    int32_t capacity;      // entries allocated
    int32_t inMemory;      // block buffers allocated so far
    int32_t memLimit;      // most block buffers allowed
    int32_t blockSize;     // bytes per block
    int32_t total;         // bytes handed out so far; the next record's id
    int32_t current;       // first id of the block open for new records, or -1
    int fd;                // spill file, -1 when none
    int64_t fileEnd;       // bytes written to the spill file
    bool failed;           // a request failed: the store may only be closed
    MemIoHooks io;
    char fileName[260];
};

// Opens a store. A null callback means MEM_callBackStandardTempFileName.
// Returns null when the sizes are not positive or memory, the name or the
// spill file cannot be had (nothing is left behind).
_MemHandleRec* MEM_open(int blockSize, int memLimit, MemTempNameFunc tempName);

// Reserves size bytes (size > 0) and stores the record's id in *id. Returns
// the record's storage (zero in a new block, left over in a reused one), or
// null on failure; after a failure every later request returns null.
void* MEM_put(_MemHandleRec* h, int size, int* id);

// Storage of the record holding id, or null (unknown id, failed read).
void* MEM_get(_MemHandleRec* h, int id);

// Takes the buffer of the least recently used block in memory, writing that
// block to the spill file first when it was never written. *size is the size
// wanted and receives the size given. Null on failure.
char* MEM_writeDisk(_MemHandleRec* h, int* size);

// Moves the entry to the front of the entry array.
void MEM_moveTop(_MemHandleRec* h, MemBlockEntry* entry);

// Bytes MEM_close counts for each block entry and for the handle: the sizes
// of the store's records in the record format (pointers and streams of 32
// bits), not those of this build's structures.
enum { kMemEntryFigure = 20, kMemHandleFigure = 296 };

// Closes and deletes the spill file and frees the store. Returns the bytes
// the store held: kMemEntryFigure per entry allocated, kMemHandleFigure for
// the handle, and the size of every block buffer still in memory; 0 for a
// null handle.
int MEM_close(_MemHandleRec* h);

// Sets the seam of a store; null restores the plain file functions.
void MEM_setIoHooks(_MemHandleRec* h, const MemIoHooks* hooks);

// Directory of the standard temporary names ("/var/tmp" unless configured).
// Set it at start-up, before engines run.
// A null or empty dir restores the default. The getter copies the directory
// into out and returns 0, or 1 when it does not fit.
void MEM_setTempDirectory(const char* dir);
int MEM_getTempDirectory(char* out, int size);

// Writes "<dir>/<prefix>XXXXXX.<extension>" (to be made unique on creation).
// Returns 0, or 1 when the name does not fit.
int MEM_callBackStandardTempFileName(const char* prefix, const char* extension, char* out,
                                     int size);

// Creates the file named by path as a spill or result file (see
// MemTempNameFunc): replaces "XXXXXX" in path by the unique part. Returns the
// open descriptor (mode 0600, close-on-exec), or -1.
int MEM_createTempFile(char* path);
