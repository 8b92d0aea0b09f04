#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "HostAuth.h"

// Room for answers kept from one answer to the next. An answer is written
// where an earlier one was, on pages already mapped, and is handed to the
// network from there; when it has been sent, its room comes back here. At
// most `kept` buffers (one a worker) of at most kHostKeptAnswerBytes each are
// kept: a larger one, or one more, goes back to the system.
class HostAnswerRoom {
  public:
    static constexpr std::size_t kHostKeptAnswerBytes = 16u * 1024u * 1024u;
    // Smaller rooms are not worth keeping.
    static constexpr std::size_t kHostSmallestKeptBytes = 64u * 1024u;

    // An empty string, with the room of an earlier answer when one is kept.
    static std::string take();
    // Takes the room of `room` back (its bytes are dropped).
    static void give(std::string room);
    // The number of buffers kept at most (the host's workers).
    static void setKept(std::size_t buffers);
    // The buffers kept now and the bytes they hold.
    static std::size_t keptBuffers();
    static std::size_t keptBytes();
};

// One request as it travels from a front end to a worker and back: the
// request text, the service it addresses, the response the component
// writes, and whether the host has abandoned it.
struct HostJob {
    using Clock = std::chrono::steady_clock;

    HostJob() = default;
    HostJob(const HostJob&) = delete;
    HostJob& operator=(const HostJob&) = delete;
    // A response never taken gives its room back.
    ~HostJob();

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
    // The response, moved out of the job (for the answer of a job done).
    std::string takeResponse();
    // At least one response was finished.
    bool isFinished();
    bool overflowed();
    // True when the deadline has passed (or the job was interrupted).
    bool isInterrupted();

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_response;
    bool m_roomTaken = false;
    bool m_finished = false;
    bool m_overflow = false;
    bool m_done = false;
};
