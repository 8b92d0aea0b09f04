#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "OruMutex.h"

namespace {

TEST(OruMutex, OwnerLocksTwiceAndOthersWaitForBothUnlocks) {
    OruMutex m;
    ASSERT_EQ(m.lock(), 0);
    ASSERT_EQ(m.lock(), 0); // recursive

    std::atomic<bool> acquired{false};
    std::thread other([&] {
        m.lock();
        acquired = true;
        m.unlock();
    });
    // The other thread cannot get in while we hold the mutex at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);
    ASSERT_EQ(m.unlock(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired); // still held once
    ASSERT_EQ(m.unlock(), 0);
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(OruMutex, SerialisesAPlainCounter) {
    OruMutex m;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            OruMutexLock lock(m);
            OruMutexLock again(m);
            ++counter;
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 30000);
}

TEST(OruMutex, UnlockByNonOwnerIsRefused) {
    OruMutex m;
    ASSERT_EQ(m.lock(), 0);
    int rc = 0;
    std::thread other([&] { rc = m.unlock(); });
    other.join();
    EXPECT_NE(rc, 0); // the system's code (EPERM), not a silent success
    EXPECT_EQ(m.unlock(), 0);
}

} // namespace
