#pragma once

// The utility allocator, declared alone for headers that need nothing else
// of the utility library: the system allocator with a report of an
// exhausted heap (a failed call answers null after the report).

#include <cstddef>

void* oruMalloc(std::size_t size);
void* oruCalloc(std::size_t count, std::size_t size);
void* oruRealloc(void* p, std::size_t size);
void oruDelete(void* p);

// Blocks for objects made and let go by the thousand (the rows a search
// hands out, their values and texts): a map holds all of its rows until its
// labels are placed and then lets them go together, and the next map's rows
// take the same blocks again instead of the heap's. Blocks of up to 256
// bytes, in sizes of 16, are kept on the thread that freed them, at most
// 4,096 of a size; the rest go back to the heap, as do a thread's kept
// blocks when it ends. A kept block taken again counts as an allocator call
// for the failure seam (OruAllocHook.h) and its report, as oruMalloc does.
// Null when no block can be had (reported).
void* oruTakeBlock(std::size_t size) noexcept;
// Gives back a block of oruTakeBlock(size) (null: nothing).
void oruGiveBlock(void* block, std::size_t size) noexcept;

// Failed calls of oruMalloc, oruCalloc and oruRealloc on the calling thread
// so far (each reported as it failed). A routine that must not hand out a
// result built around a failed allocation compares the count before and
// after, or keeps a COruAllocWatch.
long oruThreadAllocFailures();

// Whether an allocation of this thread failed since the watch was made: the
// objects made meanwhile may lack a part (a text, a point array, an entry of
// a list), whichever class made them.
class COruAllocWatch {
  public:
    COruAllocWatch() : m_nStart(oruThreadAllocFailures()) {}
    bool failed() const { return oruThreadAllocFailures() != m_nStart; }
    // Watches again from now.
    void restart() { m_nStart = oruThreadAllocFailures(); }

  private:
    long m_nStart;
};
