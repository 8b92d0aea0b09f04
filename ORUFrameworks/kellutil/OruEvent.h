#pragma once

#include <pthread.h>

#include <cstdint>

#include "OruObjectImpl.h"

// A condition-variable event. A manual-reset event stays set once set and
// wakes every waiter; an auto-reset event wakes one waiter and is clear again
// when that wait ends.
class OruEvent : public COruAllocated {
  public:
    explicit OruEvent(int manualReset);
    ~OruEvent();
    OruEvent(const OruEvent&) = delete;
    OruEvent& operator=(const OruEvent&) = delete;

    void setEvent();
    void waitEvent();
    // Clears the event: later waiters block until the next setEvent.
    void resetEvent();

    // Waits for every event of the array in order; nothing for a null array
    // or a count below 1.
    static void waitForMultipleEvents(OruEvent** events, int count);

  private:
    int32_t m_signalled = 0;
    pthread_mutex_t* m_pMutex;
    pthread_cond_t* m_pCond;
    int32_t m_manualReset;
};
