/*
 * Checks locking, try-locking and relocking for the mutex kinds 0 to 3, and the result for a null
 * mutex.
 */
#include <gtest/gtest.h>

#include <thread>

#include "zelmutex.h"

TEST(ZelMutex, KindsLockTryLockAndUnusable) {
    for (int kind = 0; kind <= 3; ++kind) {
        ZES_MUTEX m = nullptr;
        ASSERT_EQ(ZES_Mutex_Create(kind, 0, &m), 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ZES_Mutex_Lock(m), 0);
        int other = -1;
        // The attempt comes from a second thread, because a recursive mutex would let its own
        // holder in again and never report busy.
        std::thread t([&] { other = ZES_Mutex_TryLock(m); });
        t.join();
        EXPECT_EQ(other, ZES_MUTEX_BUSY);
        EXPECT_EQ(ZES_Mutex_UnLock(m), 0);
        // Whoever takes the mutex must release it, so this thread unlocks before it ends;
        // otherwise the mutex would be destroyed while held.
        std::thread t2([&] {
            other = ZES_Mutex_TryLock(m);
            if (other == 0)
                ZES_Mutex_UnLock(m);
        });
        t2.join();
        EXPECT_EQ(other, 0);
        EXPECT_EQ(ZES_Mutex_Destroy(m), 0);
    }
    EXPECT_EQ(ZES_Mutex_Lock(nullptr), ZES_MUTEX_UNUSABLE);
    EXPECT_EQ(ZES_Mutex_TryLock(nullptr), ZES_MUTEX_UNUSABLE);
}

TEST(ZelMutex, RecursiveKindsRelock) {
    ZES_MUTEX m = nullptr;
    ASSERT_EQ(ZES_Mutex_Create(2, 0, &m), 0);
    EXPECT_EQ(ZES_Mutex_Lock(m), 0);
    EXPECT_EQ(ZES_Mutex_Lock(m), 0);
    // Two locks need two unlocks; after the first one the mutex is still held.
    EXPECT_EQ(ZES_Mutex_UnLock(m), 0);
    EXPECT_EQ(ZES_Mutex_UnLock(m), 0);
    EXPECT_EQ(ZES_Mutex_Destroy(m), 0);
    // An error-checking mutex refuses to be taken twice by its owner.
    ASSERT_EQ(ZES_Mutex_Create(0, 0, &m), 0);
    EXPECT_EQ(ZES_Mutex_Lock(m), 0);
    EXPECT_NE(ZES_Mutex_Lock(m), 0);
    EXPECT_EQ(ZES_Mutex_UnLock(m), 0);
    EXPECT_EQ(ZES_Mutex_Destroy(m), 0);
}
