// The engine's heap: every allocation of the engine goes through these
// calls, which behave as malloc, calloc, realloc, strdup and free, and carry
// the test seam that makes the nth allocation fail as an exhausted heap
// would (the call answers null; a failed ZES_realloc keeps the old block).
// A test walks the out-of-memory branches of a reader with it:
//
//   for (long n = 1;; ++n) {
//       ZesAllocFailure fail(n);
//       int rc = readTheRecord();
//       if (!fail.fired()) { EXPECT_EQ(rc, 0); break; } // every allocation served
//       EXPECT_NE(rc, 0);                                // a clean failure
//   }
//
// Memory from these calls may be given back with free, and memory from
// malloc with ZES_free. The seam is process-wide and counts the allocations
// of every thread.
#pragma once

#include <cstddef>

void* ZES_malloc(size_t size);
void* ZES_calloc(size_t count, size_t size);
void* ZES_realloc(void* block, size_t size);
char* ZES_strdup(const char* text);
void ZES_free(void* block);

// Arms the seam: the nth allocation from now (1 = the next one) fails; with
// and_later every allocation after it fails too. 0 (or less) disarms it.
void ZES_set_alloc_failure(long nth, bool and_later = false);
// Allocations counted since the seam was last armed (0 while disarmed).
long ZES_alloc_calls();
// Allocations the seam made fail since it was last armed.
long ZES_alloc_failures();

// Arms the seam for the life of a scope.
class ZesAllocFailure {
  public:
    explicit ZesAllocFailure(long nth, bool and_later = false) {
        ZES_set_alloc_failure(nth, and_later);
    }
    ~ZesAllocFailure() { ZES_set_alloc_failure(0); }
    ZesAllocFailure(const ZesAllocFailure&) = delete;
    ZesAllocFailure& operator=(const ZesAllocFailure&) = delete;
    // Whether the seam made at least one allocation fail.
    bool fired() const { return ZES_alloc_failures() > 0; }
    long calls() const { return ZES_alloc_calls(); }
};
