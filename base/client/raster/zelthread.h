// The raster pipelines' locking and memory vocabulary: an owned byte area
// from the engine's buffer allocator, a mutex, a condition variable, a
// thread, the exception these raise, and the base of every buffer that a
// producer thread and a consumer thread share.
//
// Thread rules: every subclass of ZelThreadedBufferAccess changes its flags
// only with m_mutex held. A thread takes m_mutex, calls the wait operation
// for what it is about to do (which re-tests its predicate before the first
// wait and after every wake-up), changes the state, signals the condition
// of the opposite role and releases m_mutex.
//
// Failures: the POSIX calls raise ZelThreadError; an exhausted allocator
// raises the engine code -13 as an int.
#pragma once

#include <pthread.h>

class ZelMemBuffer {
  public:
    ZelMemBuffer() = default;
    ~ZelMemBuffer();
    ZelMemBuffer(const ZelMemBuffer&) = delete;
    ZelMemBuffer& operator=(const ZelMemBuffer&) = delete;

    // Fresh zeroed memory of n bytes (the old memory is released first,
    // whatever its size). Throws -13 and leaves the buffer empty when the
    // allocator gives nothing, also for 0 bytes.
    unsigned char* alloc(int n);
    unsigned char* data() const { return m_data; }
    int size() const { return m_size; }

  private:
    void release();

    unsigned char* m_data = nullptr;
    int m_size = 0;
};

class ZelThreadError {
  public:
    ZelThreadError(int code, const char* call);
    virtual ~ZelThreadError();

    int code() const { return m_code; }
    const char* text() const { return m_text; }

  private:
    int m_code;
    char m_text[1024];
};

class ZelMutex {
  public:
    ZelMutex();
    ~ZelMutex();
    ZelMutex(const ZelMutex&) = delete;
    ZelMutex& operator=(const ZelMutex&) = delete;
    int lock();
    int unlock();
    pthread_mutex_t* native() { return &m_mutex; }

  private:
    pthread_mutex_t m_mutex;
};

// Holds a ZelMutex for a scope.
class ZelLock {
  public:
    explicit ZelLock(ZelMutex& m) : m_mutex(m) { m_mutex.lock(); }
    ~ZelLock() {
        if (m_held)
            m_mutex.unlock();
    }
    ZelLock(const ZelLock&) = delete;
    ZelLock& operator=(const ZelLock&) = delete;
    // A wait that failed has released the mutex already.
    void released() { m_held = false; }

  private:
    ZelMutex& m_mutex;
    bool m_held = true;
};

class ZelCondition {
  public:
    ZelCondition();
    ~ZelCondition();
    ZelCondition(const ZelCondition&) = delete;
    ZelCondition& operator=(const ZelCondition&) = delete;
    // 0 with the mutex held; on an error the mutex is released first.
    int wait(ZelMutex& m);
    // 1 when woken before now + seconds (mutex held); 0 on the time-out
    // (mutex released).
    int timedwait(ZelMutex& m, int seconds);
    int signal();
    int broadcast();

  private:
    pthread_cond_t m_cond;
};

class ZelThread {
  public:
    ZelThread() = default;
    ZelThread(const ZelThread&) = delete;
    ZelThread& operator=(const ZelThread&) = delete;
    // The object must stay in place until the thread has ended.
    int create(void* (*fn)(void*), void* arg);
    int join();

    // The entry of every thread: calls the stored function with its argument.
    static void* threadmain(void* self);

  private:
    pthread_t m_id{};
    void* (*m_fn)(void*) = nullptr;
    void* m_arg = nullptr;
};

// Seam for tests: the call that starts threads (pthread_create by default).
using ZelThreadStartFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
void ZES_set_thread_start(ZelThreadStartFn fn);

class ZelThreadedBufferAccess {
  public:
    ZelThreadedBufferAccess() = default;
    virtual ~ZelThreadedBufferAccess();
    ZelThreadedBufferAccess(const ZelThreadedBufferAccess&) = delete;
    ZelThreadedBufferAccess& operator=(const ZelThreadedBufferAccess&) = delete;

    // Each is called with m_mutex held and returns with it held.
    virtual void waitToAddData() {}
    virtual void waitToSend() {}
    virtual void waitToReceive() {}
    virtual void waitToRemoveData() {}
    virtual void waitToFlush() {}
    virtual void waitToSendFlushed() {}

    ZelMutex m_mutex;
    ZelCondition m_sendCond;
    ZelCondition m_addDataCond;
    ZelCondition m_receiveCond;
    ZelCondition m_removeDataCond;
    ZelCondition m_flushCond;
    ZelCondition m_sendFlushedCond;

  protected:
    // Waits on c while pred() holds (tested before the first wait).
    template <class Pred> void waitWhile(ZelCondition& c, Pred pred) {
        while (pred())
            c.wait(m_mutex);
    }
};
