// Walks the allocations of a reader: runs it with the first allocation
// failing, then the second, and so on, until a run in which no allocation
// failed. A run with a failure must end in a failure status or a result
// the run itself checks as right; the run without one must succeed. Leaks
// of any run show up in the sanitizer's report.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "zelalloc.h"

// One run with the nth allocation failing: the status and whether the seam
// made an allocation fail. The run sets up its state first and arms the
// seam (ZesAllocFailure) only around the reader.
struct ZelAllocRun {
    int rc;
    bool fired;
};

// The number of allocations the reader made in its successful run.
inline long zelWalkAllocations(const std::function<ZelAllocRun(long nth)>& run) {
    for (long n = 1; n <= 100000; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        ZelAllocRun r = run(n);
        if (!r.fired) {
            EXPECT_EQ(r.rc, 0);
            return n - 1;
        }
        if (testing::Test::HasFatalFailure())
            return n;
    }
    ADD_FAILURE() << "the reader never finished";
    return -1;
}
