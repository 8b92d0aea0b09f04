// The raster pipelines' thread primitives.
#include "zelthread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "zel_errors.h"
#include "zelerrlog.h"

namespace {

std::atomic<ZelThreadStartFn> g_start{&pthread_create};

} // namespace

void ZES_set_thread_start(ZelThreadStartFn fn) {
    g_start = fn != nullptr ? fn : &pthread_create;
}

// ---- ZelMemBuffer ---------------------------------------------------------

ZelMemBuffer::~ZelMemBuffer() {
    release();
}

void ZelMemBuffer::release() {
    if (m_size > 0)
        ZES_buffer_free(m_data, static_cast<size_t>(m_size));
    m_data = nullptr;
    m_size = 0;
}

unsigned char* ZelMemBuffer::alloc(int n) {
    release();
    void* p = n > 0 ? ZES_buffer_alloc(static_cast<size_t>(n)) : nullptr;
    if (p == nullptr)
        throw static_cast<int>(ZE_OUT_OF_CLMEM);
    m_data = static_cast<unsigned char*>(p);
    m_size = n;
    return m_data;
}

// ---- ZelThreadError -------------------------------------------------------

ZelThreadError::ZelThreadError(int code, const char* call) : m_code(code) {
    std::snprintf(m_text, sizeof m_text, "%s", call != nullptr ? call : "");
}

ZelThreadError::~ZelThreadError() = default;

// ---- ZelMutex -------------------------------------------------------------

ZelMutex::ZelMutex() {
    const int rc = pthread_mutex_init(&m_mutex, nullptr);
    if (rc != 0)
        throw ZelThreadError(rc, "pthread_mutex_init");
}

ZelMutex::~ZelMutex() {
    pthread_mutex_destroy(&m_mutex);
}

int ZelMutex::lock() {
    const int rc = pthread_mutex_lock(&m_mutex);
    if (rc != 0)
        throw ZelThreadError(rc, "pthread_mutex_lock");
    return 0;
}

int ZelMutex::unlock() {
    const int rc = pthread_mutex_unlock(&m_mutex);
    if (rc != 0)
        throw ZelThreadError(rc, "pthread_mutex_unlock");
    return 0;
}

// ---- ZelCondition ---------------------------------------------------------

ZelCondition::ZelCondition() {
    const int rc = pthread_cond_init(&m_cond, nullptr);
    if (rc != 0)
        throw ZelThreadError(rc, "pthread_cond_init");
}

ZelCondition::~ZelCondition() {
    pthread_cond_destroy(&m_cond);
}

int ZelCondition::wait(ZelMutex& m) {
    const int rc = pthread_cond_wait(&m_cond, m.native());
    if (rc != 0) {
        pthread_mutex_unlock(m.native());
        throw ZelThreadError(rc, "pthread_cond_wait");
    }
    return 0;
}

int ZelCondition::timedwait(ZelMutex& m, int seconds) {
    struct timespec deadline;
    deadline.tv_sec = std::time(nullptr) + seconds;
    deadline.tv_nsec = 0;
    const int rc = pthread_cond_timedwait(&m_cond, m.native(), &deadline);
    if (rc == 0)
        return 1;
    pthread_mutex_unlock(m.native());
    if (rc == ETIMEDOUT)
        return 0;
    throw ZelThreadError(rc, "pthread_cond_timedwait");
}

int ZelCondition::signal() {
    const int rc = pthread_cond_signal(&m_cond);
    if (rc != 0)
        throw ZelThreadError(rc, "pthread_cond_signal");
    return 0;
}

int ZelCondition::broadcast() {
    const int rc = pthread_cond_broadcast(&m_cond);
    if (rc != 0)
        throw ZelThreadError(rc, "pthread_cond_broadcast");
    return 0;
}

// ---- ZelThread ------------------------------------------------------------

void* ZelThread::threadmain(void* self) {
    ZelThread* t = static_cast<ZelThread*>(self);
    return t->m_fn(t->m_arg);
}

int ZelThread::create(void* (*fn)(void*), void* arg) {
    m_fn = fn;
    m_arg = arg;
    const int rc = g_start.load()(&m_id, nullptr, &ZelThread::threadmain, this);
    if (rc != 0)
        throw ZelThreadError(rc, "pthread_create");
    return 0;
}

int ZelThread::join() {
    const int rc = pthread_join(m_id, nullptr);
    if (rc != 0)
        throw ZelThreadError(rc, "pthread_join");
    return 0;
}

// ---- ZelThreadedBufferAccess ----------------------------------------------

// The members are built in order and, when one throws, those already built
// are destroyed in reverse order by the language.
ZelThreadedBufferAccess::~ZelThreadedBufferAccess() = default;
