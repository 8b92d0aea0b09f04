/*
 * Implements an event as a flag guarded by a mutex, with a condition variable for waking threads;
 * since the flag holds the state, a set that comes before the wait still lets the waiter through.
 */
#include "OruEvent.h"

#include <cstdio>
#include <cstdlib>

OruEvent::OruEvent(int manualReset)
    : m_pMutex(static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)))),
      m_pCond(static_cast<pthread_cond_t*>(std::malloc(sizeof(pthread_cond_t)))),
      m_manualReset(manualReset) {
    if (!m_pMutex || !m_pCond) {
        // An event without its lock cannot synchronise anything.
        std::fputs("OruEvent: out of memory\n", stderr);
        std::abort();
    }
    pthread_mutex_init(m_pMutex, nullptr);
    pthread_cond_init(m_pCond, nullptr);
}

OruEvent::~OruEvent() {
    pthread_cond_destroy(m_pCond);
    pthread_mutex_destroy(m_pMutex);
    std::free(m_pCond);
    std::free(m_pMutex);
}

void OruEvent::setEvent() {
    pthread_mutex_lock(m_pMutex);
    m_signalled = 1;
    if (m_manualReset)
        pthread_cond_broadcast(m_pCond);
    else
        pthread_cond_signal(m_pCond);
    pthread_mutex_unlock(m_pMutex);
}

void OruEvent::waitEvent() {
    pthread_mutex_lock(m_pMutex);
    // The flag is tested again after each wake-up, because a wait may end spuriously or another
    // waiter may already have cleared an auto-reset event.
    while (m_signalled != 1)
        pthread_cond_wait(m_pCond, m_pMutex);
    if (!m_manualReset)
        m_signalled = 0;
    pthread_mutex_unlock(m_pMutex);
}

void OruEvent::resetEvent() {
    pthread_mutex_lock(m_pMutex);
    m_signalled = 0;
    pthread_mutex_unlock(m_pMutex);
}

void OruEvent::waitForMultipleEvents(OruEvent** events, int count) {
    if (!events || count < 1)
        return;
    // Events are awaited in turn, so an auto-reset one is cleared before the next wait begins;
    // null entries are skipped.
    for (int i = 0; i < count; ++i) {
        if (events[i])
            events[i]->waitEvent();
    }
}
