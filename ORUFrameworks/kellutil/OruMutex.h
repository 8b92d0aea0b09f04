#pragma once

#include <pthread.h>

#include "OruObjectImpl.h"

// Recursive mutex: the thread holding it may lock it again and unlocks it as
// often as it locked it.
class OruMutex : public COruAllocated {
  public:
    OruMutex();
    ~OruMutex();
    OruMutex(const OruMutex&) = delete;
    OruMutex& operator=(const OruMutex&) = delete;

    int lock();   // 0 on success, else the system's code
    int unlock(); // 0 on success, else the system's code

  private:
    pthread_mutex_t* m_pMutex;
    pthread_mutexattr_t* m_pAttr;
};

// Holds an OruMutex for the life of a scope.
class OruMutexLock {
  public:
    explicit OruMutexLock(OruMutex& m) : m_mutex(m) { m_mutex.lock(); }
    ~OruMutexLock() { m_mutex.unlock(); }
    OruMutexLock(const OruMutexLock&) = delete;
    OruMutexLock& operator=(const OruMutexLock&) = delete;

  private:
    OruMutex& m_mutex;
};
