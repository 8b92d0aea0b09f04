#include "HostJob.h"

bool HostJob::write(const char* bytes, std::size_t length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A component may answer several requests of one document, each
    // response finished in turn: they follow one another until it returns.
    if (m_done || m_overflow)
        return false;
    if (length > maxResponseBytes || m_response.size() > maxResponseBytes - length) {
        m_overflow = true;
        return false;
    }
    m_response.append(bytes, length);
    return true;
}

bool HostJob::finish() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_done)
        return false;
    m_finished = true;
    return !m_overflow;
}

void HostJob::complete() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_cv.notify_all();
}

bool HostJob::waitUntil(Clock::time_point until) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_until(lock, until, [this] { return m_done; });
}

bool HostJob::isDone() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

std::string HostJob::response() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_response;
}

bool HostJob::isFinished() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

bool HostJob::overflowed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_overflow;
}

bool HostJob::isInterrupted() {
    if (interrupted.load())
        return true;
    if (hasDeadline && Clock::now() >= deadline) {
        interrupted.store(true);
        return true;
    }
    return false;
}
