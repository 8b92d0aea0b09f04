// The engine's mutex facility: five functions over an opaque handle.
//
// Kinds: 0 an error-checking mutex (process data, error logs, the blocking
// connection lock), 1 an error-checking mutex that callers try-lock, 2 and 3
// recursive mutexes (connection list, environment, working directory, the
// default code-page converter). Results: 0 success; ZES_MUTEX_UNUSABLE when
// the handle is null or no longer usable; ZES_MUTEX_BUSY from TryLock when
// another thread holds it; any other value is the pthread error number.
#pragma once

struct ZesMutexRecord;
typedef ZesMutexRecord* ZES_MUTEX;

enum { ZES_MUTEX_UNUSABLE = 100, ZES_MUTEX_BUSY = 101 };

int ZES_Mutex_Create(int kind, int attribute, ZES_MUTEX* handle);
int ZES_Mutex_Lock(ZES_MUTEX handle);
int ZES_Mutex_TryLock(ZES_MUTEX handle);
int ZES_Mutex_UnLock(ZES_MUTEX handle);
int ZES_Mutex_Destroy(ZES_MUTEX handle);
// In the child of a fork: the mutex afresh and unlocked (a mutex the parent
// held across the fork cannot be unlocked by the child's thread).
int ZES_Mutex_ReinitAfterFork(ZES_MUTEX handle);

// Holds a mutex for a scope; ok() tells whether the lock was taken.
class ZesMutexGuard {
  public:
    explicit ZesMutexGuard(ZES_MUTEX m) : m_(m), rc_(ZES_Mutex_Lock(m)) {}
    ~ZesMutexGuard() {
        if (rc_ == 0)
            ZES_Mutex_UnLock(m_);
    }
    ZesMutexGuard(const ZesMutexGuard&) = delete;
    ZesMutexGuard& operator=(const ZesMutexGuard&) = delete;
    bool ok() const { return rc_ == 0; }
    int code() const { return rc_; }

  private:
    ZES_MUTEX m_;
    int rc_;
};
