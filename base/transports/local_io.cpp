// The byte pipe under every transport (exact reads and writes on a
// descriptor) and the start-up link of direct connect.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "zeltransport.h"
#include "zelwstr.h"

// Repeats the read because one call may deliver fewer bytes than asked. The end of input stops the
// loop and the short count is returned, so a caller must compare the answer with n: if 4 bytes are
// wanted and the input ends after 3, the answer is 3, which LO_read_long turns into -1.
long CH_readn(int fd, void* buf, size_t n) {
    size_t done = 0;
    char* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = read(fd, p + done, n - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r == 0)
            break;
        if (errno == EINTR)
            continue;
        // The error is saved because the prints may change errno, and is put back so that perror
        // names the error of the read. A peer that went away (EPIPE, ECONNRESET) is answered with
        // -1 and no message.
        int err = errno;
        if (err != EPIPE && err != ECONNRESET) {
            std::fprintf(stderr, "fdes = %d, addr = %p, bytes = %d\n", fd,
                         static_cast<void*>(p + done), static_cast<int>(n));
            std::fprintf(stderr, "remaining %d, read %d, errno = %d\n", static_cast<int>(n - done),
                         static_cast<int>(r), err);
            errno = err;
            std::perror("READ");
        }
        return -1;
    }
    return static_cast<long>(done);
}

// Starts with send, because MSG_NOSIGNAL can only be given there. The first ENOTSOCK switches to
// write for the rest of this call, which is how FIFOs are served. The switch is not kept between
// calls, so each non-empty call on a FIFO begins with one failing send.
long CH_writen(int fd, const void* buf, size_t n) {
    size_t done = 0;
    const char* p = static_cast<const char*>(buf);
    bool socket = true;
    while (done < n) {
        // A peer that went away must not end the process with SIGPIPE.
        ssize_t r = socket ? send(fd, p + done, n - done, MSG_NOSIGNAL) : -1;
        if (r < 0 && socket && errno == ENOTSOCK) {
            socket = false;
            continue;
        }
        if (!socket)
            r = write(fd, p + done, n - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r == 0)
            break;
        if (errno == EINTR)
            continue;
        int err = errno;
        if (err != EPIPE && err != ECONNRESET) {
            std::fprintf(stderr, "fdes = %d, addr = %p, bytes = %d\n", fd,
                         static_cast<const void*>(p + done), static_cast<int>(n));
            std::fprintf(stderr, "remaining %d, wrote %d, errno = %d\n", static_cast<int>(n - done),
                         static_cast<int>(r), err);
            errno = err;
            std::perror("WRITE");
        }
        return -1;
    }
    return static_cast<long>(done);
}

int LO_write_long(int fd, LONG value) {
    return CH_writen(fd, &value, 4) == 4 ? 0 : -1;
}

int LO_read_long(int fd, LONG* value) {
    if (value == nullptr)
        return -1;
    return CH_readn(fd, value, 4) == 4 ? 0 : -1;
}

int LO_write_short(int fd, SHORT value) {
    return CH_writen(fd, &value, 2) == 2 ? 0 : -1;
}

int LO_read_short(int fd, SHORT* value) {
    if (value == nullptr)
        return -1;
    return CH_readn(fd, value, 2) == 2 ? 0 : -1;
}

// A null text and an empty one both travel as the count 0 alone. "abc" travels as the count 4 and
// then four bytes, the terminator being the last.
int LO_write_string(int fd, const char* text) {
    size_t len = text == nullptr ? 0 : std::strlen(text);
    if (len == 0)
        return LO_write_long(fd, 0);
    LONG n = static_cast<LONG>(len + 1);
    if (LO_write_long(fd, n) != 0)
        return -1;
    return CH_writen(fd, text, static_cast<size_t>(n)) == n ? 0 : -1;
}

namespace {
// Reads and drops n bytes.
int loSkip(int fd, size_t n) {
    char scratch[256];
    // Works in pieces of the scratch size: 600 bytes go as 256, 256 and 88. An input that ends
    // early gives -1.
    while (n > 0) {
        size_t take = n < sizeof scratch ? n : sizeof scratch;
        if (CH_readn(fd, scratch, take) != static_cast<long>(take))
            return -1;
        n -= take;
    }
    return 0;
}
} // namespace

int LO_read_string(int fd, char* text, size_t capacity) {
    LONG n = 0;
    if (text == nullptr || capacity == 0 || LO_read_long(fd, &n) != 0)
        return -1;
    text[0] = '\0';
    if (n == 0)
        return 0;
    if (n < 0)
        return -1;
    // A text that does not fit is still consumed, so that the next read on fd starts at the
    // following value and not inside this text.
    if (static_cast<size_t>(n) > capacity) {
        loSkip(fd, static_cast<size_t>(n));
        return -1;
    }
    if (CH_readn(fd, text, static_cast<size_t>(n)) != n)
        return -1;
    // n is at least 1 here. Overwriting the last byte keeps text terminated whatever the sender
    // put there.
    text[n - 1] = '\0';
    return 0;
}

// The count is in units while the bytes are twice as many: a text of 2 units goes as the count 3
// and then 6 bytes.
int LO_write_nstring(int fd, const WCHAR* text) {
    LONG n = (text == nullptr || text[0] == 0) ? 0 : static_cast<LONG>(ZES_wstrlen(text) + 1);
    if (LO_write_long(fd, n) != 0)
        return -1;
    if (n == 0)
        return 0;
    return CH_writen(fd, text, 2 * static_cast<size_t>(n)) == 2 * n ? 0 : -1;
}

int LO_read_nstring(int fd, WCHAR* text, size_t capacity) {
    LONG n = 0;
    if (text == nullptr || capacity == 0 || LO_read_long(fd, &n) != 0)
        return -1;
    text[0] = 0;
    if (n == 0)
        return 0;
    if (n < 0)
        return -1;
    // Both n and capacity are in units here, so the skip doubles the count to get bytes.
    if (static_cast<size_t>(n) > capacity) {
        loSkip(fd, 2 * static_cast<size_t>(n));
        return -1;
    }
    if (CH_readn(fd, text, 2 * static_cast<size_t>(n)) != 2 * n)
        return -1;
    text[n - 1] = 0;
    return 0;
}

int LO_open_client(const char* write_path, const char* read_path, int* write_fd, int* read_fd) {
    if (write_path == nullptr || read_path == nullptr || write_fd == nullptr || read_fd == nullptr)
        return -1;
    // Opening a FIFO for reading without O_NONBLOCK waits until a writer opens it, so the other
    // process must open its ends in the matching order, or both would wait for each other.
    int rd = open(read_path, O_RDONLY | O_CLOEXEC);
    if (rd < 0)
        return -1;
    int wr = open(write_path, O_WRONLY | O_CLOEXEC);
    if (wr < 0) {
        // The outputs are stored only once both opens worked, so a failure here must close the
        // read end itself.
        close(rd);
        return -1;
    }
    *read_fd = rd;
    *write_fd = wr;
    return 0;
}

int LO_open_server() {
    // The client opens its own ends before the server starts.
    return 0;
}

// Waits with poll and measures the time spent anew on each turn, so interruptions do not lengthen
// the wait: with 5 seconds and an interruption after 2, the next poll gets 3000 ms. The monotonic
// clock keeps a change of the system time out of the sum. kill with signal 0 sends nothing and
// only tests that the process can be signalled; a pid of 0 or less leaves that test out.
int LO_wait_for_client(int fd, int seconds, int pid) {
    if (fd < 0)
        return 0;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Negative seconds count as 0, which makes a single poll that does not wait.
    const long long limit_ms = static_cast<long long>(seconds < 0 ? 0 : seconds) * 1000;
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long spent =
            (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        long long left = limit_ms - spent;
        if (left < 0)
            left = 0;
        struct pollfd p = {fd, POLLIN, 0};
        // poll takes its time as an int, hence the cap. A positive answer also covers a hang-up or
        // an error on fd, which the caller's next read will then report.
        int r = poll(&p, 1, static_cast<int>(left > INT32_MAX ? INT32_MAX : left));
        if (r > 0)
            return 1;
        // Interrupted: wait again for the time left while the process lives.
        if (r < 0 && errno == EINTR && (pid <= 0 || kill(pid, 0) == 0))
            continue;
        return 0;
    }
}

// The poll has a zero timeout, so the drain never waits for more bytes: it ends as soon as nothing
// is readable, at the end of input or on an error.
void LO_disconnect(int fd) {
    if (fd < 0)
        return;
    char scratch[256];
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0)
            break;
        if (read(fd, scratch, sizeof scratch) <= 0)
            break;
    }
    close(fd);
}

int LO_close(int fd) {
    return fd >= 0 ? close(fd) : -1;
}
