#pragma once

// The utility allocator, declared alone for headers that need nothing else
// of the utility library: the system allocator with a report of an
// exhausted heap (a failed call answers null after the report).

#include <cstddef>

void* oruMalloc(std::size_t size);
void* oruCalloc(std::size_t count, std::size_t size);
void* oruRealloc(void* p, std::size_t size);
void oruDelete(void* p);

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
