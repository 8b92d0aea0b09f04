// Concurrency policies of the in-memory tables.
#include "crtable.h"

#include "zelerror.h"

namespace {

// Keeps one lock record in step with the table's concurrency policy, which says whether a thread
// lock, a mutex or nothing guards the table. ZES_table_set_policy replaces the lock under the
// process-wide mutex, and callers pair ZES_table_lock with ZES_table_unlock. When a lock turns out
// to be unusable, locking destroys it, makes the table unprotected and still returns 0, so the
// caller goes on.
void crLockFallBack(ZesTableLock* l) {
    ZES_table_lock_destroy(l);
    l->policy = ZE_UNPROTECTED_POLICY;
}

} // namespace

void ZES_table_lock_destroy(ZesTableLock* l) {
    if (l->thread_lock != nullptr)
        ZES_ThreadLock_Destroy(l->thread_lock);
    // Cleared so that a second destroy, or a policy change after a fall-back, finds nothing to
    // destroy again.
    l->thread_lock = nullptr;
    if (l->mutex != nullptr)
        ZES_Mutex_Destroy(l->mutex);
    l->mutex = nullptr;
}

int ZES_table_lock(ZesTableLock* l, int locked_code, int busy_code, void (*reset)(void*),
                   void* context) {
    // The fall-back of a broken lock: unprotected first, then the caller's
    // reset (which finds the table unprotected and takes no lock).
    auto fallBack = [&] {
        crLockFallBack(l);
        if (reset != nullptr)
            reset(context);
    };
    switch (l->policy) {
    case ZE_ONE_THREAD_POLICY: {
        const int t = ZES_ThreadLock_Test(l->thread_lock);
        if (t == 1)
            return locked_code;
        if (t < 0)
            fallBack();
        return 0;
    }
    case ZE_TRYLOCK_POLICY: {
        const int rc = ZES_Mutex_TryLock(l->mutex);
        if (rc == ZES_MUTEX_BUSY)
            return busy_code;
        if (rc == ZES_MUTEX_UNUSABLE) {
            fallBack();
            return 0;
        }
        return rc;
    }
    case ZE_LOCK_POLICY: {
        const int rc = ZES_Mutex_Lock(l->mutex);
        if (rc == ZES_MUTEX_UNUSABLE) {
            fallBack();
            return 0;
        }
        return rc;
    }
    default:
        return 0;
    }
}

void ZES_table_unlock(ZesTableLock* l) {
    // The one-thread policy has nothing to release here, since locking only tests its thread lock.
    if ((l->policy == ZE_TRYLOCK_POLICY || l->policy == ZE_LOCK_POLICY) && l->mutex != nullptr)
        ZES_Mutex_UnLock(l->mutex);
}

int ZES_table_set_policy(ZesTableLock* l, LONG policy) {
    // The unsigned cast refuses negative policies too: -1 becomes a huge value, far above 3.
    if (static_cast<ULONG>(policy) >= 4)
        return ZE_INVALID_PARAM_VALUE;
    if (policy == l->policy)
        return 0;
    if (ZES_Mutex_Lock(ZES_Set_concurrency_mutex()) != 0)
        return ZE_FAILURE;
    ZES_table_lock_destroy(l);
    int created = 0;
    if (policy == ZE_ONE_THREAD_POLICY)
        created = ZES_ThreadLock_Create(&l->thread_lock);
    else if (policy == ZE_TRYLOCK_POLICY)
        created = ZES_Mutex_Create(3, 0, &l->mutex);
    else if (policy == ZE_LOCK_POLICY)
        created = ZES_Mutex_Create(2, 0, &l->mutex);
    l->policy = policy;
    ZES_Mutex_UnLock(ZES_Set_concurrency_mutex());
    return created;
}
