#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "HostAuth.h"

// One request as it travels from a front end to a worker and back: the
// request text, the service it addresses, the response the component
// writes, and whether the host has abandoned it.
struct HostJob {
    using Clock = std::chrono::steady_clock;

    std::string body;        // the request text (UTF-8)
    std::string serviceName; // empty: none addressed
    HostCredentials user;    // not known: anonymous
    // The request may run until then (none: no limit).
    bool hasDeadline = false;
    Clock::time_point deadline;
    // Responses larger than this are cut off and reported as failed.
    std::size_t maxResponseBytes = 512u * 1024u * 1024u;

    // Set by the front end when the client went away or the time ran out.
    std::atomic<bool> interrupted{false};

    // Appends to the response; false once the worker returned or the
    // response grew too large. A component that answers several requests
    // of one document writes and finishes one response after another: the
    // job carries them all, in the order written.
    bool write(const char* bytes, std::size_t length);
    // The component finished a response (false after the worker returned).
    bool finish();
    // The worker returned from the component.
    void complete();
    // Waits until the worker returned or `until` passed; true when done.
    bool waitUntil(Clock::time_point until);
    bool isDone();
    // The response so far (copy taken under the lock).
    std::string response();
    // At least one response was finished.
    bool isFinished();
    bool overflowed();
    // True when the deadline has passed (or the job was interrupted).
    bool isInterrupted();

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_response;
    bool m_finished = false;
    bool m_overflow = false;
    bool m_done = false;
};
