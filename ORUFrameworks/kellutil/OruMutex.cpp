/*
 * Wraps a heap-allocated pthread mutex, created recursive and freed with its attributes by the
 * destructor, and passes the system's lock and unlock codes on to the caller.
 */
#include "OruMutex.h"

#include <cstdio>
#include <cstdlib>

#include "kellutil.h"

OruMutex::OruMutex()
    : m_pMutex(static_cast<pthread_mutex_t*>(oruMalloc(sizeof(pthread_mutex_t)))),
      m_pAttr(static_cast<pthread_mutexattr_t*>(oruMalloc(sizeof(pthread_mutexattr_t)))) {
    if (!m_pMutex || !m_pAttr) {
        // A process that cannot allocate a mutex cannot lock its shared state.
        std::fputs("OruMutex: out of memory\n", stderr);
        std::abort();
    }
    pthread_mutexattr_init(m_pAttr);
    // Must come before the mutex is initialised, which takes its type from the attributes; with a
    // non-recursive type a nested lock by the holder could deadlock.
    pthread_mutexattr_settype(m_pAttr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m_pMutex, m_pAttr);
}

OruMutex::~OruMutex() {
    pthread_mutexattr_destroy(m_pAttr);
    pthread_mutex_destroy(m_pMutex);
    oruDelete(m_pMutex);
    oruDelete(m_pAttr);
}

int OruMutex::lock() {
    return pthread_mutex_lock(m_pMutex);
}

int OruMutex::unlock() {
    return pthread_mutex_unlock(m_pMutex);
}
