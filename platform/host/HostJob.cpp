/*
 * Carries one request's response from the worker that writes it to the thread that waits for it,
 * and recycles large answer buffers. The first accepted write takes a buffer from a process-wide
 * store, later ones append to it, takeResponse moves it out, and the destructor hands back what
 * was not taken. A job's mutex guards its response and its done, finished and overflow flags,
 * while the store has a mutex of its own.
 */
#include "HostJob.h"

namespace {

struct HostAnswerRooms {
    std::mutex mutex;
    std::vector<std::string> rooms;
    std::size_t kept = 8;
};

HostAnswerRooms& hostAnswerRooms() {
    // Never destroyed: answers may still be sent while the process ends.
    static HostAnswerRooms* rooms = new HostAnswerRooms;
    return *rooms;
}

} // namespace

std::string HostAnswerRoom::take() {
    HostAnswerRooms& all = hostAnswerRooms();
    std::string room;
    std::lock_guard<std::mutex> lock(all.mutex);
    if (!all.rooms.empty()) {
        room.swap(all.rooms.back());
        all.rooms.pop_back();
    }
    return room;
}

void HostAnswerRoom::give(std::string room) {
    const std::size_t capacity = room.capacity();
    // Rooms from 64 KiB to 16 MiB, both ends included, are kept; others are freed with the
    // parameter.
    if (capacity < kHostSmallestKeptBytes || capacity > kHostKeptAnswerBytes)
        return;
    room.clear();
    HostAnswerRooms& all = hostAnswerRooms();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (all.rooms.size() >= all.kept)
        return;
    all.rooms.emplace_back();
    all.rooms.back().swap(room);
}

void HostAnswerRoom::setKept(std::size_t buffers) {
    HostAnswerRooms& all = hostAnswerRooms();
    // Declared before the lock, so the surplus buffers are freed only after the mutex is released.
    std::vector<std::string> dropped;
    std::lock_guard<std::mutex> lock(all.mutex);
    all.kept = buffers;
    while (all.rooms.size() > buffers) {
        dropped.push_back(std::move(all.rooms.back()));
        all.rooms.pop_back();
    }
}

std::size_t HostAnswerRoom::keptBuffers() {
    HostAnswerRooms& all = hostAnswerRooms();
    std::lock_guard<std::mutex> lock(all.mutex);
    return all.rooms.size();
}

std::size_t HostAnswerRoom::keptBytes() {
    HostAnswerRooms& all = hostAnswerRooms();
    std::lock_guard<std::mutex> lock(all.mutex);
    std::size_t bytes = 0;
    for (const std::string& room : all.rooms)
        bytes += room.capacity();
    return bytes;
}

HostJob::~HostJob() {
    HostAnswerRoom::give(std::move(m_response));
}

bool HostJob::write(const char* bytes, std::size_t length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A component may answer several requests of one document, each
    // response finished in turn: they follow one another until it returns.
    if (m_done || m_overflow)
        return false;
    // Written as a subtraction so that a huge length cannot wrap the sum: with a limit of 100 and
    // 90 bytes held, 10 more fit (90 > 90 is false) and 11 do not (90 > 89). A refused piece is
    // not appended in part, and the flag then refuses even small later ones.
    if (length > maxResponseBytes || m_response.size() > maxResponseBytes - length) {
        m_overflow = true;
        return false;
    }
    if (!m_roomTaken) {
        // The first bytes of the answer: in the room of an earlier one.
        m_roomTaken = true;
        std::string room = HostAnswerRoom::take();
        room.append(m_response);
        m_response.swap(room);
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
    // The predicate covers a job completed before the wait began as well as spurious wake-ups.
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

std::string HostJob::takeResponse() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string taken;
    taken.swap(m_response);
    return taken;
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
        // Latches the expiry, so code that reads only the flag sees it too.
        interrupted.store(true);
        return true;
    }
    return false;
}
