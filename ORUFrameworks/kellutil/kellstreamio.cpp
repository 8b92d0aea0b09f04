/*
 * Offers one set of stream calls over two kinds of stream: own records with buffer, lock and
 * descriptor, or C library FILE objects cast to the same pointer type. The kind for new streams is
 * settled once per process unless forced, and later calls tell the two apart by the marker at the
 * start of the record. Own streams are linked in a registry so that they can be flushed or closed
 * together. Reading and writing share one buffer, so a change of direction has to go through
 * veloru_fseek or veloru_rewind.
 */
#include "kellstreamio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "COruUString.h"
#include "OruMutex.h"
#include "kellfilertns.h"
#include "kellhandleio.h"
#include "kellutil.h"

// Own stream record. The marker must stay the first member: it tells an own
// stream from a stdio FILE.
struct OruFile {
    uint32_t marker;
    // The links belong to the registry and change under its mutex, not under the stream's own
    // lock.
    OruFile* prev;
    OruFile* next;
    int descriptor;
    // Set when the stream is opened and not changed later, which lets veloru_fgetc test it before
    // taking the lock.
    int mode;
    int state;
    // Direction of the current use. While it is OP_READ, writes are refused, and the reverse; a
    // successful seek sets it back to OP_NONE.
    int lastOp;
    // A single byte waiting to be read again, or -1 for none.
    int pushedBack;
    // Null means unbuffered: reads and writes then go straight to the descriptor.
    unsigned char* buffer;
    int bufferSize;
    // Next unread byte, between 0 and count while reading. It stays 0 while writing.
    int readIndex;
    int count; // bytes valid (reading) or waiting (writing)
    int buffering;
    // -1 after a failed seek marks the offset as unknown.
    long position; // file offset of the buffer's first byte
    OruMutex* lock;
};

namespace {

enum : int {
    MODE_READ = 1,
    MODE_WRITE = 2,
    MODE_APPEND = 4,
    MODE_BINARY = 8,
    MODE_CREATE = 16,
    MODE_TRUNCATE = 32,
};

// STATE_OWNBUF records that the buffer came from oruMalloc and is released with the stream. A
// buffer supplied by the caller is left to the caller.
enum : int { STATE_ERROR = 1, STATE_EOF = 2, STATE_OWNBUF = 4 };
enum : int { OP_READ = 1, OP_WRITE = 2, OP_NONE = 3 };
// The values equal _IOFBF, _IOLBF and _IONBF of the GNU C library, so veloru_setvbuf can take one
// mode argument for both kinds of stream.
enum : int { BUF_FULL = 0, BUF_LINE = 1, BUF_NONE = 2 };
enum : int { DEFAULT_BUFFER_SIZE = 1024 };

// Stream kind: -1 undecided, 0 stdio, 1 own.
std::atomic<int> g_selection{-1};
// Used when neither environment variable settles the kind.
std::atomic<int> g_defaultKind{0};

// Registry of open own streams. The mutex itself is static; the flag records
// whether the layer was started (explicitly or by a first registration).
pthread_mutex_t g_registryMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
bool g_registryStarted = false;
bool g_atexitRegistered = false;
OruFile* g_head = nullptr;
OruFile* g_tail = nullptr;
// Highest descriptor number registered since the last start-up; it is not a count of streams.
int g_maxDescriptor = 0;

// One thread may hold this several times over: veloru_fcloseall keeps it while ownClose
// unregisters each stream. That is why the mutex has to be recursive.
struct RegistryLock {
    RegistryLock() { pthread_mutex_lock(&g_registryMutex); }
    ~RegistryLock() { pthread_mutex_unlock(&g_registryMutex); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

OruReadFn g_read = ::read;
OruWriteFn g_write = ::write;

FILE* asFile(OruFile* f) {
    return reinterpret_cast<FILE*>(f);
}

bool isOwn(const OruFile* f) {
    if (!f)
        return false;
    uint32_t m;
    // Copied as raw bytes because the object may really be a FILE, so no OruFile member may be
    // used before this test.
    std::memcpy(&m, f, sizeof m);
    return m == ORU_FILE_MARKER;
}

int decideSelection() {
    int sel = g_selection.load();
    if (sel >= 0)
        return sel;
    int want;
    // The presence of a variable is enough, its value is not looked at, and ORU_USE_ORUFILES wins
    // when both are set.
    if (std::getenv("ORU_USE_ORUFILES"))
        want = 1;
    else if (std::getenv("ORU_USE_STDFILES"))
        want = 0;
    else
        want = g_defaultKind.load();
    // If two threads decide at once, the first store wins; the failed exchange leaves the winner's
    // value in expected, so both return the same kind.
    int expected = -1;
    if (g_selection.compare_exchange_strong(expected, want))
        return want;
    return expected;
}

// Parses a mode string into mode bits; false when it is invalid.
bool parseMode(const char* mode, int& bits) {
    if (!mode || !*mode)
        return false;
    switch (mode[0]) {
    case 'r':
        bits = MODE_READ;
        break;
    case 'w':
        bits = MODE_WRITE | MODE_CREATE | MODE_TRUNCATE;
        break;
    case 'a':
        bits = MODE_WRITE | MODE_CREATE | MODE_APPEND;
        break;
    default:
        return false;
    }
    for (const char* p = mode + 1; *p; ++p) {
        switch (*p) {
        case 'b':
            bits |= MODE_BINARY;
            break;
        case 't':
            break;
        case '+':
            // Adds the missing direction and keeps the rest: "w+" still creates and truncates,
            // while "r+" does neither.
            bits |= MODE_READ | MODE_WRITE;
            break;
        default:
            return false;
        }
    }
    return true;
}

int openFlags(int bits) {
    int flags;
    if ((bits & MODE_READ) && (bits & MODE_WRITE))
        flags = O_RDWR;
    else if (bits & MODE_WRITE)
        flags = O_WRONLY;
    else
        flags = O_RDONLY;
    if (bits & MODE_TRUNCATE)
        flags |= O_TRUNC;
    if (bits & MODE_CREATE)
        flags |= O_CREAT;
    return flags;
}

void registerStream(OruFile* f) {
    RegistryLock lock;
    g_registryStarted = true;
    // New streams go to the tail, so flushing or closing all streams proceeds in the order of
    // opening.
    f->prev = g_tail;
    f->next = nullptr;
    if (g_tail)
        g_tail->next = f;
    else
        g_head = f;
    g_tail = f;
    if (f->descriptor > g_maxDescriptor)
        g_maxDescriptor = f->descriptor;
}

void unregisterStream(OruFile* f) {
    RegistryLock lock;
    if (f->prev)
        f->prev->next = f->next;
    else if (g_head == f)
        g_head = f->next;
    if (f->next)
        f->next->prev = f->prev;
    else if (g_tail == f)
        g_tail = f->prev;
    f->prev = f->next = nullptr;
}

// Keeps a pointer to the mutex and unlocks it on leaving the scope, so the scope has to end before
// the stream's lock is deleted.
struct StreamLock {
    explicit StreamLock(OruFile* f) : m(f->lock) { m->lock(); }
    ~StreamLock() { m->unlock(); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;
    OruMutex* m;
};

ssize_t sysRead(int fd, void* p, size_t n) {
    ssize_t r;
    // A read interrupted by a signal is repeated, so callers do not see EINTR.
    do
        r = g_read(fd, p, n);
    while (r < 0 && errno == EINTR);
    return r;
}

// Writes up to n bytes, continuing after short writes; returns the bytes
// written and sets `failed` when a call failed or made no progress.
size_t sysWriteAll(int fd, const unsigned char* p, size_t n, bool& failed) {
    size_t done = 0;
    failed = false;
    while (done < n) {
        ssize_t w = g_write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (w == 0) {
            // A result of 0 sets no errno, and repeating the call could go on forever, so it is
            // turned into an I/O error.
            errno = EIO;
            failed = true;
            break;
        }
        done += static_cast<size_t>(w);
    }
    return done;
}

// Writes the waiting bytes. On failure the bytes that did reach the
// descriptor leave the buffer, so a later flush never writes them twice.
int writeOut(OruFile* f) {
    if (f->count <= 0)
        return 0;
    bool failed;
    size_t done = sysWriteAll(f->descriptor, f->buffer, static_cast<size_t>(f->count), failed);
    // With 100 bytes waiting and 40 written before a failure, position grows by 40 and the last 60
    // bytes move to the front of the buffer.
    f->position += static_cast<long>(done);
    if (failed) {
        int left = f->count - static_cast<int>(done);
        if (done > 0)
            std::memmove(f->buffer, f->buffer + done, static_cast<size_t>(left));
        f->count = left;
        f->state |= STATE_ERROR;
        return -1;
    }
    f->count = 0;
    return 0;
}

// The descriptor's offset, or the recorded position when it has none (pipes).
long currentOffset(OruFile* f) {
    off_t off = lseek(f->descriptor, 0, SEEK_CUR);
    return off < 0 ? f->position : static_cast<long>(off);
}

int flushLocked(OruFile* f) {
    if (f->buffer) {
        f->pushedBack = -1;
        if (f->lastOp != OP_READ) {
            if (writeOut(f) != 0)
                return -1;
        } else if (f->readIndex < f->count) {
            // Unread bytes: put the descriptor back where the reader stands,
            // so the next read continues there. Without a seekable
            // descriptor they stay buffered.
            long logical = f->position + f->readIndex;
            // With position 100 and readIndex 30 the descriptor is set to 130. When the seek fails
            // the call still reports success and leaves buffer and indexes as they are.
            if (f->position < 0 || lseek(f->descriptor, logical, SEEK_SET) < 0)
                return 0;
        }
        f->count = 0;
        f->readIndex = 0;
    }
    // Asked anew because the buffer is empty now, so its first byte will come from where the
    // descriptor stands.
    f->position = currentOffset(f);
    return 0;
}

// Refills the buffer; >0 bytes, 0 end of file, -1 error.
int fillBuffer(OruFile* f) {
    // The old bytes are used up, so the new buffer starts count bytes further on: position 0 with
    // 1024 bytes read becomes 1024. An unknown position is asked from the descriptor instead.
    if (f->position < 0)
        f->position = currentOffset(f);
    else
        f->position += f->count;
    f->count = 0;
    f->readIndex = 0;
    ssize_t r = sysRead(f->descriptor, f->buffer, static_cast<size_t>(f->bufferSize));
    if (r < 0) {
        f->state |= STATE_ERROR;
        return -1;
    }
    if (r == 0) {
        f->state |= STATE_EOF;
        return 0;
    }
    f->state &= ~(STATE_ERROR | STATE_EOF);
    f->count = static_cast<int>(r);
    return f->count;
}

bool canRead(OruFile* f) {
    // After a write the buffer may hold waiting bytes, and a read would overwrite them. Flushing
    // alone does not lift the refusal; veloru_fseek does, as it flushes and resets lastOp.
    if (!(f->mode & MODE_READ) || f->lastOp == OP_WRITE) {
        errno = EINVAL;
        return false;
    }
    return true;
}

bool canWrite(OruFile* f) {
    if (!(f->mode & MODE_WRITE) || f->lastOp == OP_READ) {
        errno = EINVAL;
        return false;
    }
    return true;
}

// On success the stream owns the descriptor and closes it with itself. On failure the descriptor
// stays open and remains the caller's.
OruFile* ownFdopen(int descriptor, const char* mode) {
    int bits = 0;
    if (descriptor < 0) {
        errno = EBADF;
        return nullptr;
    }
    if (!parseMode(mode, bits)) {
        errno = EINVAL;
        return nullptr;
    }
    // A harmless query that fails when the descriptor is not open.
    if (fcntl(descriptor, F_GETFD) < 0) {
        errno = EBADF;
        return nullptr;
    }
    OruFile* f = static_cast<OruFile*>(oruMalloc(sizeof(OruFile)));
    if (!f) {
        errno = ENOMEM;
        return nullptr;
    }
    std::memset(f, 0, sizeof *f);
    f->marker = ORU_FILE_MARKER;
    f->descriptor = descriptor;
    f->mode = bits;
    f->lastOp = OP_NONE;
    f->pushedBack = -1;
    f->buffer = static_cast<unsigned char*>(oruMalloc(DEFAULT_BUFFER_SIZE));
    // Running out of memory here is not fatal: the buffer stays null and the stream works
    // unbuffered.
    if (f->buffer) {
        f->bufferSize = DEFAULT_BUFFER_SIZE;
        f->state = STATE_OWNBUF;
    }
    // On a terminal, output should appear at the end of a line and not wait for a full buffer.
    f->buffering = isatty(descriptor) ? BUF_LINE : BUF_FULL;
    f->lock = new OruMutex();
    if (!f->lock) {
        oruDelete(f->buffer);
        oruDelete(f);
        errno = ENOMEM;
        return nullptr;
    }
    off_t start =
        (bits & MODE_APPEND) ? lseek(descriptor, 0, SEEK_END) : lseek(descriptor, 0, SEEK_CUR);
    // Pipes have no offset, so their position starts at 0 and counts the bytes moved.
    f->position = start < 0 ? 0 : static_cast<long>(start);
    registerStream(f);
    return f;
}

OruFile* ownFopen(const COruUString& path, const char* mode) {
    int bits = 0;
    if (path.isEmpty()) {
        errno = EBADF;
        return nullptr;
    }
    if (!parseMode(mode, bits)) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = veloru_open(path, openFlags(bits));
    if (fd < 0)
        return nullptr;
    OruFile* f = ownFdopen(fd, mode);
    if (!f) {
        // close can change errno, so the reason for the failure is kept across it.
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return f;
}

OruFile* stdFopen(const COruUString& path, const char* mode) {
    if (path.isEmpty()) {
        errno = EBADF;
        return nullptr;
    }
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    char fs[ORU_FS_PATH_MAX];
    if (veloru_getFileSystemPath(path, fs) != 0)
        return nullptr;
    // The result is a FILE behind an OruFile pointer. It must not be dereferenced as an OruFile;
    // the public calls test it with isOwn and cast it back.
    return reinterpret_cast<OruFile*>(std::fopen(fs, mode));
}

int ownClose(OruFile* f) {
    int flushResult = 0;
    int flushErrno = 0;
    {
        StreamLock lock(f);
        if (f->mode & MODE_WRITE) {
            flushResult = flushLocked(f);
            // Saved at once, because closing the descriptor and freeing memory can overwrite it
            // before it is reported.
            flushErrno = errno;
        }
        // Taken out of the registry before anything is released, so veloru_fflushall cannot come
        // across a half-freed record.
        unregisterStream(f);
    }
    // The guard's block has ended, so the stream's mutex is unlocked by the time it is deleted
    // below.
    int r = close(f->descriptor);
    if (f->state & STATE_OWNBUF)
        oruDelete(f->buffer);
    delete f->lock;
    // Wiped before the memory is given back, so a FILE allocated there later does not start with a
    // leftover marker.
    f->marker = 0;
    oruDelete(f);
    if (flushResult != 0) {
        // Bytes were lost: closing must say so.
        errno = flushErrno;
        return -1;
    }
    return r;
}

int ownFlush(OruFile* f) {
    StreamLock lock(f);
    return flushLocked(f);
}

void closeAllAtExit() {
    veloru_fcloseall();
}

// Raises the soft limit of open files towards 65536 (halving down to 1024
// on failure), raising the hard limit only where needed; neither limit is
// ever lowered.
int raiseOpenFileLimit() {
    struct rlimit cur;
    if (getrlimit(RLIMIT_NOFILE, &cur) == 0) {
        // With a soft limit of 1024, a hard limit of 4096 and no right to raise the latter, 65536
        // down to 8192 fail and 4096 succeeds. A soft limit that already reaches v ends the loop
        // untouched.
        for (rlim_t v = 65536; v >= 1024; v /= 2) {
            if (cur.rlim_cur >= v)
                break;
            struct rlimit want = cur;
            want.rlim_cur = v;
            if (want.rlim_max < v)
                want.rlim_max = v;
            if (setrlimit(RLIMIT_NOFILE, &want) == 0)
                break;
        }
    }
    struct rlimit now;
    if (getrlimit(RLIMIT_NOFILE, &now) != 0)
        return -1;
    rlim_t limit = std::min(now.rlim_cur, now.rlim_max);
    // An unlimited setting exceeds the int range and is reported as INT_MAX.
    return limit > static_cast<rlim_t>(INT_MAX) ? INT_MAX : static_cast<int>(limit);
}

// True, with errno EBADF, when there is no stream to work on.
bool noStream(const OruFile* stream) {
    if (stream)
        return false;
    errno = EBADF;
    return true;
}

// 1 when the stream has the state `bit`, else 0; -1 without a stream. A C
// library stream answers through `foreignTest`.
int hasState(OruFile* stream, int (*foreignTest)(FILE*), int bit) {
    if (noStream(stream))
        return -1;
    if (!isOwn(stream))
        return foreignTest(asFile(stream)) ? 1 : 0;
    StreamLock lock(stream);
    return (stream->state & bit) ? 1 : 0;
}

} // namespace

bool veloru_isOrufile(const OruFile* stream) {
    return isOwn(stream);
}

void veloru_setStreamSysCalls(OruReadFn readFn, OruWriteFn writeFn) {
    // Null puts the system call back. The pointers are plain globals shared by the own streams, so
    // change them while no stream is in use.
    g_read = readFn ? readFn : ::read;
    g_write = writeFn ? writeFn : ::write;
}

// Without force this sets just the default, which has no effect once the kind is settled, and the
// call itself settles it. With force the kind switches at once; streams already open keep working
// because they are told apart by their marker.
int veloru_useOrufileRtns(int useOwn, int force) {
    if (force)
        g_selection.store(useOwn ? 1 : 0);
    else
        g_defaultKind.store(useOwn ? 1 : 0);
    return decideSelection() == 1 ? 1 : 0;
}

int veloru_streamioInit() {
    RegistryLock lock;
    // Registering a stream sets the flag too, so -1 also comes back when an own stream was opened
    // before start-up.
    if (g_registryStarted)
        return -1;
    g_registryStarted = true;
    // Kept apart from the started flag, because start-up can run again after veloru_streamioFree
    // while the exit handler must be registered once.
    if (!g_atexitRegistered) {
        std::atexit(closeAllAtExit);
        g_atexitRegistered = true;
    }
    g_maxDescriptor = 0;
    return raiseOpenFileLimit();
}

void veloru_streamioFree() {
    RegistryLock lock;
    // Resets the flag and nothing else: open streams stay registered and usable, and the next
    // start-up runs in full.
    g_registryStarted = false;
}

void veloru_dumpOutstandingStreams() {
    int maxFd;
    {
        RegistryLock lock;
        // Copied under the lock so that the message is printed without holding it.
        maxFd = g_maxDescriptor;
    }
    printFmt(ORU_LEVEL_INFO1, "ORUFILE: max streams opened = %d", maxFd);
}

OruFile* veloru_fopen(const char* utf8Path, const char* mode) {
    if (!utf8Path || !*utf8Path) {
        errno = ENOENT;
        return nullptr;
    }
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    COruUString path;
    if (veloru_pathFromUTF8(path, utf8Path) != 0)
        return nullptr;
    return veloru_fopen(path, mode);
}

OruFile* veloru_fopen(const COruUString& path, const char* mode) {
    return decideSelection() == 1 ? ownFopen(path, mode) : stdFopen(path, mode);
}

OruFile* veloru_fdopen(int descriptor, const char* mode) {
    if (decideSelection() == 1)
        return ownFdopen(descriptor, mode);
    if (descriptor < 0) {
        errno = EBADF;
        return nullptr;
    }
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    return reinterpret_cast<OruFile*>(fdopen(descriptor, mode));
}

int veloru_fclose(OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (isOwn(stream))
        return ownClose(stream);
    return std::fclose(asFile(stream));
}

int veloru_fflush(OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (isOwn(stream))
        return ownFlush(stream);
    return std::fflush(asFile(stream));
}

int veloru_fseek(OruFile* stream, long offset, int whence) {
    if (noStream(stream))
        return -1;
    if (!isOwn(stream))
        return std::fseek(asFile(stream), offset, whence);
    OruFile* f = stream;
    StreamLock lock(f);
    // Waiting bytes must reach the file before the buffer is given up.
    if ((f->mode & MODE_WRITE) && flushLocked(f) != 0)
        return -1;
    off_t r;
    if (whence == SEEK_CUR) {
        if (f->buffer) {
            if (f->position < 0) {
                errno = ESPIPE;
                r = -1;
            } else {
                // Counts from where the reader stands, not from the descriptor, which is already
                // at the end of the buffered bytes: position 1024, readIndex 10 and offset 5 lead
                // to 1039.
                r = lseek(f->descriptor, f->position + f->readIndex + offset, SEEK_SET);
            }
        } else {
            r = lseek(f->descriptor, offset, SEEK_CUR);
        }
    } else {
        r = lseek(f->descriptor, offset, whence);
    }
    if (r < 0) {
        // Nothing else is reset, but the offset is no longer trusted: veloru_ftell fails with
        // ESPIPE until a later seek or refill establishes it again.
        f->position = -1;
        return -1;
    }
    f->position = static_cast<long>(r);
    // Allows either direction next, which makes this the way to switch between reading and
    // writing. The error state is kept, unlike in veloru_rewind.
    f->lastOp = OP_NONE;
    f->state &= ~STATE_EOF;
    f->pushedBack = -1;
    f->count = 0;
    f->readIndex = 0;
    return 0;
}

long veloru_ftell(OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (!isOwn(stream))
        return std::ftell(asFile(stream));
    OruFile* f = stream;
    StreamLock lock(f);
    if (!f->buffer)
        return static_cast<long>(lseek(f->descriptor, 0, SEEK_CUR));
    if (f->position < 0) {
        errno = ESPIPE;
        return -1;
    }
    // position belongs to the buffer's first byte, so the bytes consumed or waiting are added:
    // position 2048 with 10 bytes waiting gives 2058.
    if (f->lastOp == OP_READ)
        return f->position + f->readIndex;
    if (f->lastOp == OP_WRITE)
        return f->position + f->count;
    return f->position;
}

void veloru_rewind(OruFile* stream) {
    if (noStream(stream))
        return;
    if (!isOwn(stream)) {
        std::rewind(asFile(stream));
        return;
    }
    OruFile* f = stream;
    StreamLock lock(f);
    // veloru_fseek takes the same lock again in this thread, so the stream's OruMutex has to allow
    // nested locking.
    veloru_fseek(f, 0, SEEK_SET);
    f->state &= ~(STATE_ERROR | STATE_EOF);
}

long veloru_fread(void* buffer, size_t size, size_t count, OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (!buffer) {
        errno = EINVAL;
        return -1;
    }
    if (size == 0 || count == 0)
        return 0;
    // Guarantees that size * count does not overflow and that the result fits a long.
    if (count > static_cast<size_t>(LONG_MAX) / size) {
        errno = EOVERFLOW;
        return -1;
    }
    if (!isOwn(stream))
        return static_cast<long>(std::fread(buffer, size, count, asFile(stream)));

    OruFile* f = stream;
    StreamLock lock(f);
    if (!canRead(f))
        return 0;
    // Both states stick: reads return 0 until veloru_clearerr or veloru_rewind clears them, or a
    // seek clears the end-of-file state.
    if (f->state & (STATE_ERROR | STATE_EOF))
        return 0;
    f->lastOp = OP_READ;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const size_t total = size * count;
    size_t got = 0;
    // The pushed-back byte comes before the buffered ones and counts towards the request.
    if (f->pushedBack >= 0) {
        out[got++] = static_cast<unsigned char>(f->pushedBack);
        f->pushedBack = -1;
    }
    if (f->buffer) {
        while (got < total) {
            if (f->readIndex < f->count) {
                size_t n = std::min(static_cast<size_t>(f->count - f->readIndex), total - got);
                std::memcpy(out + got, f->buffer + f->readIndex, n);
                f->readIndex += static_cast<int>(n);
                got += n;
                continue;
            }
            // With an empty 1024-byte buffer, a request for 3000 bytes is read straight into the
            // caller's memory, while one for 500 goes through fillBuffer. The position has to be
            // known because it is advanced here by hand.
            if (total - got >= static_cast<size_t>(f->bufferSize) && f->position >= 0) {
                // Large requests bypass the buffer.
                f->position += f->count;
                f->count = 0;
                f->readIndex = 0;
                ssize_t r = sysRead(f->descriptor, out + got, total - got);
                if (r < 0) {
                    f->state |= STATE_ERROR;
                    break;
                }
                if (r == 0) {
                    f->state |= STATE_EOF;
                    break;
                }
                f->state &= ~(STATE_ERROR | STATE_EOF);
                f->position += static_cast<long>(r);
                got += static_cast<size_t>(r);
                continue;
            }
            // At end of file or on an error the loop stops, and the bytes gathered so far still
            // count in the result.
            if (fillBuffer(f) <= 0)
                break;
        }
    } else if (got < total) {
        // A single call without a loop, so a pipe may deliver fewer items than asked for. position
        // is not updated, as veloru_ftell asks the descriptor when there is no buffer.
        ssize_t r = sysRead(f->descriptor, out + got, total - got);
        if (r < 0) {
            f->state |= STATE_ERROR;
            return -1;
        }
        if (r == 0)
            f->state |= STATE_EOF;
        got += static_cast<size_t>(r);
    }
    // Reports whole items: 20 bytes of 8-byte items give 2, although the remaining 4 bytes have
    // been consumed and stored too.
    return static_cast<long>(got / size);
}

namespace {

// Stores bytes into an own stream; returns the bytes stored, or -1 when an
// unbuffered write failed before anything was written.
long ownWrite(OruFile* f, const unsigned char* src, size_t total) {
    f->lastOp = OP_WRITE;
    f->pushedBack = -1;
    if (!f->buffer) {
        bool failed;
        size_t done = sysWriteAll(f->descriptor, src, total, failed);
        if (failed)
            f->state |= STATE_ERROR;
        f->position += static_cast<long>(done);
        if (failed && done == 0)
            return -1;
        return static_cast<long>(done);
    }
    size_t stored = 0;
    while (stored < total) {
        // The buffer can be full on entry when an earlier flush failed, so that flush is tried
        // again before new bytes are taken.
        if (f->count == f->bufferSize && writeOut(f) != 0)
            break;
        // The buffer must be empty, or the new bytes would overtake the waiting ones. With 1000 of
        // 1024 bytes waiting and 2000 more to store, 24 fill the buffer, it is written, and the
        // other 1976 go out directly.
        if (f->count == 0 && f->buffering == BUF_FULL &&
            total - stored >= static_cast<size_t>(f->bufferSize)) {
            // Large requests bypass the buffer.
            bool failed;
            size_t done = sysWriteAll(f->descriptor, src + stored, total - stored, failed);
            f->position += static_cast<long>(done);
            stored += done;
            if (failed) {
                f->state |= STATE_ERROR;
                break;
            }
            continue;
        }
        size_t n = std::min(static_cast<size_t>(f->bufferSize - f->count), total - stored);
        bool lineEnd = false;
        if (f->buffering == BUF_LINE) {
            // Takes the text up to and including the line end: "ab\ncd" writes "ab\n" and leaves
            // "cd" waiting.
            const void* lf = std::memchr(src + stored, '\n', n);
            if (lf) {
                n = static_cast<size_t>(static_cast<const unsigned char*>(lf) - (src + stored)) + 1;
                lineEnd = true;
            }
        }
        std::memcpy(f->buffer + f->count, src + stored, n);
        f->count += static_cast<int>(n);
        stored += n;
        if ((lineEnd || f->count == f->bufferSize) && writeOut(f) != 0)
            break;
    }
    // Counts the bytes accepted, whether they were written or still wait in the buffer.
    return static_cast<long>(stored);
}

} // namespace

long veloru_fwrite(const void* buffer, size_t size, size_t count, OruFile* stream) {
    if (noStream(stream))
        return -1;
    bool own = isOwn(stream);
    if (!buffer) {
        errno = EINVAL;
        // A bad argument gives 0 items on an own stream and -1 on a C library stream, with errno
        // set in both cases.
        return own ? 0 : -1;
    }
    if (size == 0 || count == 0)
        return 0;
    if (count > static_cast<size_t>(LONG_MAX) / size) {
        errno = EOVERFLOW;
        return own ? 0 : -1;
    }
    if (!own)
        return static_cast<long>(std::fwrite(buffer, size, count, asFile(stream)));
    OruFile* f = stream;
    StreamLock lock(f);
    if (!canWrite(f))
        return 0;
    long stored = ownWrite(f, static_cast<const unsigned char*>(buffer), size * count);
    if (stored < 0)
        return -1;
    return static_cast<long>(static_cast<size_t>(stored) / size);
}

char* veloru_fgets(char* buffer, int size, OruFile* stream) {
    if (noStream(stream))
        return nullptr;
    if (!buffer) {
        errno = EINVAL;
        return nullptr;
    }
    if (size < 1)
        return nullptr;
    if (!isOwn(stream))
        return std::fgets(buffer, size, asFile(stream));
    OruFile* f = stream;
    StreamLock lock(f);
    if (!canRead(f))
        return nullptr;
    if (f->state & (STATE_ERROR | STATE_EOF))
        return nullptr;
    f->lastOp = OP_READ;
    // One byte is kept for the terminating null. With size 1 nothing is read, the buffer becomes
    // an empty string and the result is null.
    const int max = size - 1;
    int stored = 0;
    bool done = false;
    if (stored < max && f->pushedBack >= 0) {
        buffer[stored++] = static_cast<char>(f->pushedBack);
        done = f->pushedBack == '\n';
        f->pushedBack = -1;
    }
    if (f->buffer) {
        while (!done && stored < max) {
            // A failed refill ends the line early; text already stored is still returned, so a
            // last line without a line end is not lost.
            if (f->readIndex >= f->count && fillBuffer(f) <= 0)
                break;
            int n = std::min(f->count - f->readIndex, max - stored);
            const unsigned char* src = f->buffer + f->readIndex;
            const void* lf = std::memchr(src, '\n', static_cast<size_t>(n));
            if (lf) {
                n = static_cast<int>(static_cast<const unsigned char*>(lf) - src) + 1;
                done = true;
            }
            std::memcpy(buffer + stored, src, static_cast<size_t>(n));
            stored += n;
            f->readIndex += n;
        }
    } else {
        while (!done && stored < max) {
            char c;
            // Read byte by byte, because without a buffer there is nowhere to keep what lies
            // beyond the line end.
            ssize_t r = sysRead(f->descriptor, &c, 1);
            if (r < 0) {
                f->state |= STATE_ERROR;
                break;
            }
            if (r == 0) {
                f->state |= STATE_EOF;
                break;
            }
            buffer[stored++] = c;
            done = c == '\n';
        }
    }
    buffer[stored] = 0;
    return stored > 0 ? buffer : nullptr;
}

int veloru_fgetc(OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (!isOwn(stream))
        return std::fgetc(asFile(stream));
    OruFile* f = stream;
    if (!(f->mode & MODE_READ)) {
        errno = EINVAL;
        return -1;
    }
    StreamLock lock(f);
    if (!canRead(f))
        return -1;
    if (f->state & (STATE_ERROR | STATE_EOF))
        return -1;
    f->lastOp = OP_READ;
    if (f->pushedBack >= 0) {
        int c = f->pushedBack;
        f->pushedBack = -1;
        return c;
    }
    if (f->buffer) {
        if (f->readIndex >= f->count && fillBuffer(f) <= 0)
            return -1;
        // The buffer holds unsigned bytes, so byte 255 comes back as 255 and cannot be mistaken
        // for -1.
        return f->buffer[f->readIndex++];
    }
    unsigned char c;
    ssize_t r = sysRead(f->descriptor, &c, 1);
    if (r < 0) {
        f->state |= STATE_ERROR;
        return -1;
    }
    if (r == 0) {
        f->state |= STATE_EOF;
        return -1;
    }
    return c;
}

int veloru_fputc(int c, OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (!isOwn(stream))
        return std::fputc(c, asFile(stream));
    OruFile* f = stream;
    StreamLock lock(f);
    if (!canWrite(f))
        return -1;
    unsigned char b = static_cast<unsigned char>(c);
    if (!f->buffer) {
        return ownWrite(f, &b, 1) == 1 ? b : -1;
    }
    f->lastOp = OP_WRITE;
    f->pushedBack = -1;
    // A full buffer left by a failed flush has to be emptied first, or the byte would be stored
    // past its end.
    if (f->count == f->bufferSize && writeOut(f) != 0)
        return -1;
    f->buffer[f->count++] = b;
    // Writes out as soon as the buffer is full or a line ends. On failure -1 is returned although
    // the byte may still wait in the buffer.
    if ((f->count == f->bufferSize || (f->buffering == BUF_LINE && b == '\n')) && writeOut(f) != 0)
        return -1;
    return b;
}

int veloru_fputs(const char* text, OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (!text)
        return 0;
    if (!isOwn(stream))
        return std::fputs(text, asFile(stream));
    if (!*text)
        return 0;
    OruFile* f = stream;
    StreamLock lock(f);
    if (!canWrite(f))
        return -1;
    long n = ownWrite(f, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    // The count of bytes stored is the result, capped at INT_MAX; -1 from a failed unbuffered
    // write passes through.
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int veloru_ungetc(int c, OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (!isOwn(stream))
        return std::ungetc(c, asFile(stream));
    if (c == -1) {
        errno = EINVAL;
        return -1;
    }
    OruFile* f = stream;
    StreamLock lock(f);
    // There is one slot, so a second call replaces the first byte. A later seek or write discards
    // it.
    f->pushedBack = static_cast<unsigned char>(c);
    return f->pushedBack;
}

int veloru_feof(OruFile* stream) {
    return hasState(stream, std::feof, STATE_EOF);
}

int veloru_ferror(OruFile* stream) {
    return hasState(stream, std::ferror, STATE_ERROR);
}

void veloru_clearerr(OruFile* stream) {
    if (noStream(stream))
        return;
    if (!isOwn(stream)) {
        std::clearerr(asFile(stream));
        return;
    }
    StreamLock lock(stream);
    stream->state &= ~(STATE_ERROR | STATE_EOF);
}

int veloru_setvbuf(OruFile* stream, char* buffer, int mode, size_t size) {
    if (noStream(stream))
        return -1;
    if (!isOwn(stream))
        return std::setvbuf(asFile(stream), buffer, mode, size);
    OruFile* f = stream;
    StreamLock lock(f);
    // Buffered bytes would be lost by the exchange, so it is refused while count is not 0; the
    // usual moment is right after opening.
    if ((mode != BUF_FULL && mode != BUF_LINE && mode != BUF_NONE) || f->count != 0) {
        errno = EINVAL;
        return -1;
    }
    if (f->state & STATE_OWNBUF)
        oruDelete(f->buffer);
    f->buffer = nullptr;
    f->bufferSize = 0;
    f->state &= ~STATE_OWNBUF;
    f->readIndex = 0;
    f->count = 0;
    if (mode != BUF_NONE) {
        // Sizes are rounded down to even: 1001 becomes 1000, and 1 becomes 0, which selects the
        // default size below.
        size_t even = std::min(size, static_cast<size_t>(INT_MAX)) & ~static_cast<size_t>(1);
        if (buffer && even >= 2) {
            // The stream uses the caller's memory from here on, so it has to stay valid until the
            // stream is closed or given another buffer.
            f->buffer = reinterpret_cast<unsigned char*>(buffer);
            f->bufferSize = static_cast<int>(even);
        } else {
            size_t want = even < 2 ? static_cast<size_t>(DEFAULT_BUFFER_SIZE) : even;
            f->buffer = static_cast<unsigned char*>(oruMalloc(want));
            // If the allocation fails the buffer stays null, the stream works unbuffered and the
            // call still returns 0.
            if (f->buffer) {
                f->bufferSize = static_cast<int>(want);
                f->state |= STATE_OWNBUF;
            }
        }
    }
    f->buffering = mode;
    // Unbuffered streams do not track the offset; buffered ones do.
    f->position = currentOffset(f);
    return 0;
}

int veloru_setbuf(OruFile* stream, char* buffer) {
    // A buffer passed here has to hold at least 8192 bytes, as no size is handed over. Null turns
    // buffering off.
    return veloru_setvbuf(stream, buffer, buffer ? BUF_FULL : BUF_NONE, buffer ? 8192 : 0);
}

int veloru_fileno(OruFile* stream) {
    if (noStream(stream))
        return -1;
    if (!isOwn(stream))
        return fileno(asFile(stream));
    // Read without the lock, since the descriptor is set at opening and not changed afterwards.
    return stream->descriptor;
}

int veloru_fcloseall() {
    RegistryLock lock;
    int last = 0;
    OruFile* f = g_head;
    while (f) {
        OruFile* next = f->next; // closing frees the record
        int r = ownClose(f);
        // A failure does not stop the loop; the remaining streams are still closed and the last
        // nonzero result is reported.
        if (r != 0)
            last = r;
        f = next;
    }
    return last;
}

int veloru_fflushall() {
    RegistryLock lock;
    int last = 0;
    // The registry lock is held throughout, so no stream can leave the list while it is being
    // walked.
    for (OruFile* f = g_head; f; f = f->next) {
        int r = ownFlush(f);
        if (r != 0)
            last = r;
    }
    return last;
}

void veloru_printUStr(const COruUString& text) {
    if (text.isEmpty())
        return;
    // The returned array belongs to this function, which has to release it with delete[].
    char* narrow = text.getCharBuffer_internal(nullptr, 0);
    if (!narrow)
        return;
    std::fputs(narrow, stdout);
    delete[] narrow;
}

int veloru_fprintStr(OruFile* stream, const COruUString& text) {
    if (noStream(stream))
        return -1;
    if (text.isEmpty())
        return 0;
    char* narrow = text.getCharBuffer_internal(nullptr, 0);
    if (!narrow)
        return 0;
    int r = veloru_fputs(narrow, stream);
    delete[] narrow;
    return r;
}

int veloru_fprintStr(OruFile* stream, const char* text) {
    if (noStream(stream))
        return -1;
    if (!text || !*text)
        return 0;
    return veloru_fputs(text, stream);
}

int veloru_vfprintf(OruFile* stream, const char* format, va_list args) {
    if (noStream(stream))
        return -1;
    if (!format || !*format)
        return 0;
    char text[4096];
    int n = std::vsnprintf(text, sizeof text, format, args);
    // A formatting error or an empty result is returned as it is, without touching the stream.
    if (n < 1)
        return n;
    return veloru_fputs(text, stream);
}

int veloru_fprintf(OruFile* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // veloru_vfprintf uses up args but does not end it, so va_end stays here.
    int r = veloru_vfprintf(stream, format, args);
    va_end(args);
    return r;
}

long veloru_streamSize(OruFile* stream) {
    if (noStream(stream))
        return -1;
    // Bytes still waiting in a stream's buffer are unknown to the descriptor; flush first when the
    // size has to include them.
    return veloru_handleSize(veloru_fileno(stream));
}

long veloru_streamTime(OruFile* stream) {
    if (noStream(stream))
        return -1;
    return veloru_handleTime(veloru_fileno(stream));
}
