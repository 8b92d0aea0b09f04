#pragma once

#include <sys/time.h>

#include "OruObjectImpl.h"

// Elapsed wall-clock time between start() and stop(). One thread at a time.
class OruTimer : public COruAllocated {
  public:
    OruTimer();

    void start();
    void stop();
    // stop - start in seconds (microsecond resolution).
    double getElapsedSeconds() const;
    // The elapsed seconds printed with "%fs" into the timer's own text, valid
    // until the next call or the timer's end; "0.0s" before the first call.
    const char* getElapsedTime();
    // The text of the last getElapsedTime ("0.0s" before the first).
    const char* getText() const { return m_text; }
    // Waits the given number of milliseconds; 0 or less returns at once.
    static void sleep(int milliseconds);

  private:
    char m_text[64];
    struct timeval m_start;
    struct timeval m_stop;
};
