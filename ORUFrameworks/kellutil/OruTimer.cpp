#include "OruTimer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

OruTimer::OruTimer() {
    std::snprintf(m_text, sizeof m_text, "0.0s");
    m_start.tv_sec = m_start.tv_usec = 0;
    m_stop = m_start;
}

void OruTimer::start() {
    gettimeofday(&m_start, nullptr);
}

void OruTimer::stop() {
    gettimeofday(&m_stop, nullptr);
}

double OruTimer::getElapsedSeconds() const {
    return (static_cast<double>(m_stop.tv_sec) + m_stop.tv_usec * 0.000001) -
           (static_cast<double>(m_start.tv_sec) + m_start.tv_usec * 0.000001);
}

const char* OruTimer::getElapsedTime() {
    // snprintf: a huge value (stop without start) must not overrun the text.
    std::snprintf(m_text, sizeof m_text, "%fs", getElapsedSeconds());
    return m_text;
}

void OruTimer::sleep(int milliseconds) {
    if (milliseconds <= 0)
        return;
    struct timespec rest;
    rest.tv_sec = milliseconds / 1000;
    rest.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // Resume after a signal until the whole pause has passed.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}
