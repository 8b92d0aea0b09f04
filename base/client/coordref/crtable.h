// What the point snapping table and the shape search table share: the lock
// of their concurrency policy.
#pragma once

#include "zelconn.h"
#include "zelmutex.h"
#include "zeltypes.h"

struct ZesTableLock {
    LONG policy;                 // ZE_UNPROTECTED_POLICY .. ZE_LOCK_POLICY
    ZES_THREADLOCK* thread_lock; // policy 1
    ZES_MUTEX mutex;             // policies 2 (try-lock) and 3 (lock), recursive
};

// Takes the lock of the policy: 0, locked_code (the one-thread lock is held
// by another living thread), busy_code (try-lock found it taken) or the
// mutex facility's code. A lock that can no longer be used makes the table
// fall back to the unprotected policy; reset(context), when given, is then
// called (the table's public policy call with policy 0, so that the reset
// shows in the call trace).
int ZES_table_lock(ZesTableLock* lock, int locked_code, int busy_code,
                   void (*reset)(void*) = nullptr, void* context = nullptr);
void ZES_table_unlock(ZesTableLock* lock);
// Changes the policy under the process-wide concurrency mutex: 0, -66 for a
// policy outside 0..3, -1 when that mutex cannot be taken, or the result of
// making the new lock (the policy is recorded even then).
int ZES_table_set_policy(ZesTableLock* lock, LONG policy);
// Destroys the lock of the present policy.
void ZES_table_lock_destroy(ZesTableLock* lock);
