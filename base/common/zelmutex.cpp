// The engine's mutex facility over pthread mutexes.
#include "zelmutex.h"

#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <new>

struct ZesMutexRecord {
    uint32_t magic;
    int kind;
    pthread_mutex_t mutex;
};

namespace {

int zesMutexInit(ZesMutexRecord* m, int kind) {
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0)
        return rc;
    int type = (kind == 2 || kind == 3) ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK;
    rc = pthread_mutexattr_settype(&attr, type);
    if (rc == 0)
        rc = pthread_mutex_init(&m->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return rc;
}

const uint32_t kZesMutexMagic = 0x5a4d5458u; // "ZMTX"
const uint32_t kZesMutexDead = 0xdeadbeefu;

bool zesMutexUsable(ZES_MUTEX m) {
    return m != nullptr && m->magic == kZesMutexMagic;
}
} // namespace

int ZES_Mutex_Create(int kind, int /*attribute*/, ZES_MUTEX* handle) {
    if (handle == nullptr)
        return EINVAL;
    *handle = nullptr;
    ZesMutexRecord* m = new (std::nothrow) ZesMutexRecord;
    if (m == nullptr)
        return ENOMEM;
    int rc = zesMutexInit(m, kind);
    if (rc != 0) {
        delete m;
        return rc;
    }
    m->kind = kind;
    m->magic = kZesMutexMagic;
    *handle = m;
    return 0;
}

int ZES_Mutex_Lock(ZES_MUTEX handle) {
    if (!zesMutexUsable(handle))
        return ZES_MUTEX_UNUSABLE;
    int rc = pthread_mutex_lock(&handle->mutex);
    if (rc == EINVAL)
        return ZES_MUTEX_UNUSABLE;
    return rc;
}

int ZES_Mutex_TryLock(ZES_MUTEX handle) {
    if (!zesMutexUsable(handle))
        return ZES_MUTEX_UNUSABLE;
    int rc = pthread_mutex_trylock(&handle->mutex);
    if (rc == EBUSY)
        return ZES_MUTEX_BUSY;
    if (rc == EINVAL)
        return ZES_MUTEX_UNUSABLE;
    return rc;
}

int ZES_Mutex_UnLock(ZES_MUTEX handle) {
    if (!zesMutexUsable(handle))
        return ZES_MUTEX_UNUSABLE;
    return pthread_mutex_unlock(&handle->mutex);
}

int ZES_Mutex_Destroy(ZES_MUTEX handle) {
    if (!zesMutexUsable(handle))
        return ZES_MUTEX_UNUSABLE;
    int rc = pthread_mutex_destroy(&handle->mutex);
    if (rc != 0)
        return rc;
    handle->magic = kZesMutexDead;
    delete handle;
    return 0;
}

int ZES_Mutex_ReinitAfterFork(ZES_MUTEX handle) {
    if (!zesMutexUsable(handle))
        return ZES_MUTEX_UNUSABLE;
    // The child's only thread is not the owner the parent's lock recorded:
    // the mutex starts afresh, unlocked.
    return zesMutexInit(handle, handle->kind);
}
