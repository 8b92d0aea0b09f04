/*
 * Runs OruEvent against real threads. An event built with 1 stays set until resetEvent, while one
 * built with 0 lets a single wait through for a set and then clears itself. Where a test expects a
 * thread to block, it sleeps 50 ms, checks that a counter or flag has not moved, then sets the
 * event so that the join can return.
 */
#include "OruEvent.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Waits until pred holds or a generous limit passes.
template <class Pred> bool eventually(Pred pred) {
    // Up to 1000 polls 5 ms apart give the threads about five seconds; pred is asked once more on
    // return.
    for (int i = 0; i < 1000 && !pred(); ++i)
        std::this_thread::sleep_for(5ms);
    return pred();
}

TEST(OruEvent, ManualResetReleasesEveryCurrentAndLaterWaiter) {
    OruEvent event(1);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.waitEvent();
            ++released;
        });
    event.setEvent();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 3);
    event.waitEvent(); // stays set: returns at once
    event.waitEvent();
}

TEST(OruEvent, AutoResetReleasesOneWaiterAndClears) {
    OruEvent event(0);
    std::atomic<int> released{0};
    std::thread a([&] {
        event.waitEvent();
        ++released;
    });
    std::thread b([&] {
        event.waitEvent();
        ++released;
    });
    event.setEvent();
    // Either thread may get through first, so only the number released is checked.
    EXPECT_TRUE(eventually([&] { return released == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(released, 1); // the second waiter is still blocked
    // Set again only after the first release was counted, so that each set frees one thread and
    // both joins return.
    event.setEvent();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}

TEST(OruEvent, AutoResetSetBeforeTheWaitIsConsumedOnce) {
    OruEvent event(0);
    event.setEvent();
    event.waitEvent(); // returns at once and clears
    std::atomic<bool> done{false};
    std::thread t([&] {
        event.waitEvent();
        done = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done);
    event.setEvent();
    t.join();
    EXPECT_TRUE(done);
}

TEST(OruEvent, ResetEventClearsAManualEvent) {
    OruEvent event(1);
    event.setEvent();
    event.resetEvent();
    std::atomic<bool> done{false};
    std::thread t([&] {
        event.waitEvent();
        done = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done); // reset: the waiter blocks
    event.setEvent();
    t.join();
    EXPECT_TRUE(done);
}

TEST(OruEvent, WaitForMultipleEventsWaitsForAll) {
    // A null array or a count of 0 has to return at once: no other thread exists yet to set
    // anything, so blocking here would hang the test.
    OruEvent::waitForMultipleEvents(nullptr, 2); // nothing to wait for
    OruEvent autoEvent(0), manualEvent(1);
    OruEvent* events[] = {&autoEvent, &manualEvent};
    OruEvent::waitForMultipleEvents(events, 0);
    autoEvent.setEvent();
    std::atomic<bool> done{false};
    std::thread t([&] {
        OruEvent::waitForMultipleEvents(events, 2);
        done = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done); // still waiting for the manual event
    manualEvent.setEvent();
    t.join();
    EXPECT_TRUE(done);
}

} // namespace
