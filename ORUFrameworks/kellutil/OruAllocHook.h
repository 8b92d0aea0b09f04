#pragma once

// Test seam of the utility allocator: makes the nth call of oruMalloc,
// oruCalloc or oruRealloc (counted from the moment the seam is set) fail as an
// exhausted heap would: the call reports "msg_UTIL_E_NOTENOUGHMEMORY" and
// answers null (a failed oruRealloc keeps the old block). It lets a test walk
// the out-of-memory branches of a routine:
//
//   for (long n = 1;; ++n) {
//       COruAllocFailure fail(n);
//       bool ok = runTheRoutine();
//       if (!fail.fired()) { EXPECT_TRUE(ok); break; } // every allocation served
//       EXPECT_FALSE(ok);                               // a clean failure
//   }
//
// The seam is process-wide and counts the allocations of every thread.

// Arms the seam: the nth allocator call from now (1 = the next one) fails; with
// `andLater` every call after it fails too. 0 (or less) disarms it.
void oruSetAllocFailure(long nth, bool andLater = false);
// Allocator calls counted since the seam was last armed (0 while disarmed).
long oruAllocCalls();
// Allocator calls that the seam made fail since it was last armed.
long oruAllocFailures();

// Arms the seam for the life of a scope.
class COruAllocFailure {
  public:
    explicit COruAllocFailure(long nth, bool andLater = false) {
        oruSetAllocFailure(nth, andLater);
    }
    ~COruAllocFailure() { oruSetAllocFailure(0); }
    COruAllocFailure(const COruAllocFailure&) = delete;
    COruAllocFailure& operator=(const COruAllocFailure&) = delete;
    // Whether the seam made at least one allocation fail.
    bool fired() const { return oruAllocFailures() > 0; }
    long calls() const { return oruAllocCalls(); }
};
