// The call trace's state and switches: on by a call or from the
// environment, off, the numbered trace file (created anew, private to its
// user), the mode letters, the call header, the Return and time lines, and
// the UTF-16 conversion the printers use.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "cltrace.h"
#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelintercept.h"
#include "zelsys.h"
#include "zelwstr.h"

// Switches one process-wide call trace on and off and formats its lines, all through this state. A
// mode of 0 means off. Switching runs under the data mutex and takes trace_lock inside it to
// change file, path and mode; a wrapper brackets its writing with ZES_trace_enter and
// ZES_trace_leave, which use trace_lock alone. Keep that order: taking the data mutex while
// holding trace_lock could deadlock against a switch. The converter and ansi_buffer serve
// ZES_trace_toansi and are dropped at the switch-off.
ZES_TRACE_STATE ZES_Trace = {nullptr, {0}, nullptr, "EMPTY", nullptr, 0, nullptr};

namespace {

enum {
    TR_ALREADY_ON = -215,
    TR_ALREADY_OFF = -216,
    TR_VARIABLE_EMPTY = -182,
    TR_FILE_IO = -79,
    TR_LOCATION_ROOM = 512,
    TR_LETTERS_ROOM = 10,
};

const char kConversionError[] = "ERROR converting string from UTF16 to ansi";

// The data mutex exists once a connection has been made; the trace may be
// switched before that, so it is made here too (once, with the others).
ZES_MUTEX trDataMutex() {
    S_InitConnections();
    return ZES_Trc_data_mutex();
}

// trace_lock: made at the first switch-on, kept for the life of the
// process, so a wrapper that read the mode just before a switch-off still
// takes a lock that exists (and finds the mode 0 under it).
std::once_flag g_trLockOnce;
// Written once inside the call_once and returned to later switch-ons too, so a failed creation is
// reported again rather than retried.
int g_trLockResult = 0;

// A child of a fork gets the trace lock afresh: a thread of the parent may
// have held it, and that thread is not in the child.
void trAfterForkChild() {
    ZES_Mutex_ReinitAfterFork(ZES_Trace.trace_lock);
}

int trEnsureLock() {
    std::call_once(g_trLockOnce, [] {
        ZES_MUTEX m = nullptr;
        g_trLockResult = ZES_Mutex_Create(2, 0, &m);
        if (g_trLockResult == 0) {
            ZES_Trace.trace_lock = m;
            // Registered inside the once block because handlers add up: a registration at each
            // switch-on would reinitialise the lock several times in a child.
            pthread_atfork(nullptr, nullptr, trAfterForkChild);
        }
    });
    return g_trLockResult;
}

// Pointer and size are reset together: ZES_trace_toansi looks at the size alone to decide whether
// the buffer is large enough, so a size left behind would send it to freed memory.
void trDropConverter() {
    if (ZES_Trace.converter != nullptr) {
        ZES_cpgcnv_close(ZES_Trace.converter);
        ZES_free(ZES_Trace.converter);
        ZES_Trace.converter = nullptr;
    }
    ZES_free(ZES_Trace.ansi_buffer);
    ZES_Trace.ansi_buffer = nullptr;
    ZES_Trace.ansi_buffer_size = 0;
}

// A fresh converter: 0, -13 or the converter's code.
int trNewConverter(ZES_CPGCNV** out) {
    *out = nullptr;
    ZES_CPGCNV* c = static_cast<ZES_CPGCNV*>(ZES_malloc(sizeof(ZES_CPGCNV)));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_cpgcnv_initialize(c);
    // A converter that fails to open is freed without a close; trDropConverter closes those that
    // did open.
    int rc = ZES_cpgcnv_open(c);
    if (rc != 0) {
        ZES_free(c);
        return rc;
    }
    *out = c;
    return 0;
}

// Opens the trace file: created here, never an existing file or a link,
// readable and writable by its user alone.
FILE* trOpenFile(const char* path) {
    // O_EXCL makes a name that is already taken fail with EEXIST, which trOn answers by asking for
    // the next number. O_CLOEXEC keeps the descriptor out of programs the process starts with
    // exec.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "w");
    if (f == nullptr)
        ::close(fd);
    return f;
}

int trFileName(const char* location, char* path, size_t room) {
    int rc = ZES_trace_file_for(location, path, room);
    if (rc != 0) {
        std::fprintf(stderr, "Unable to create trace file name, error = %d\n", rc);
        return -1;
    }
    return 0;
}

// Switches the trace on in an order that leaves it off on failure: name, data mutex, mode check,
// trace_lock, converter and buffer, file, and the mode last. An empty location passes the naming
// step with an empty path, then fails to open and returns -79.
int trOn(const char* location, const char* letters) {
    char path[ZES_TRACE_PATH_LEN];
    int rc = trFileName(location, path, sizeof path);
    if (rc != 0)
        return rc;
    ZES_MUTEX data = trDataMutex();
    rc = ZES_Mutex_Lock(data);
    if (rc != 0) {
        std::fprintf(stderr, "Unable to lock ZES_Trc_data_mutex, error = %d\n", rc);
        return -1;
    }
    // Releases the data mutex on all the returns below. It is declared before the trace_lock
    // guard, so trace_lock is released first.
    struct Unlock {
        ZES_MUTEX m;
        ~Unlock() { ZES_Mutex_UnLock(m); }
    } unlock{data};
    if (ZES_Trace.mode.load() != 0)
        return TR_ALREADY_ON;
    rc = trEnsureLock();
    if (rc != 0) {
        std::fprintf(stderr, "Unable to create trace_lock mutex, error = %d\n", rc);
        return -1;
    }
    // A converter may already be here: ZE_trace_onW leaves the one it converted its arguments
    // with.
    if (ZES_Trace.converter == nullptr) {
        rc = trNewConverter(&ZES_Trace.converter);
        if (rc != 0)
            return rc;
    }
    if (ZES_Trace.ansi_buffer == nullptr) {
        ZES_Trace.ansi_buffer = static_cast<char*>(ZES_malloc(1024));
        if (ZES_Trace.ansi_buffer == nullptr) {
            trDropConverter();
            return ZE_OUT_OF_CLMEM;
        }
        ZES_Trace.ansi_buffer_size = 1024;
    }
    // Another process may take the same number first: the next one then.
    FILE* f = trOpenFile(path);
    // Up to eight further names are tried, and only while the failure is EEXIST; a missing
    // permission, for example, ends the loop at once.
    for (int tries = 0; f == nullptr && errno == EEXIST && tries < 8; ++tries)
        if (trFileName(location, path, sizeof path) == 0)
            f = trOpenFile(path);
    if (f == nullptr) {
        trDropConverter();
        return TR_FILE_IO;
    }
    // File, path and mode change as one step for whoever holds trace_lock, so a wrapper that finds
    // a non-zero mode under the lock also finds the open file.
    ZesMutexGuard writing(ZES_Trace.trace_lock);
    ZES_Trace.file = f;
    std::strcpy(ZES_Trace.path, path);
    ZES_Trace.mode.store(ZES_trace_mode_of(letters));
    return 0;
}

// Converts a UTF-16 argument of the wide switch-on into room bytes.
int trNarrow(ZES_CPGCNV* cnv, const WCHAR* text, char* out, int room) {
    out[0] = 0;
    if (text == nullptr || text[0] == 0)
        return 0;
    return ZES_cpgcnv_fromWChars(cnv, out, room, text, -1, nullptr);
}

} // namespace

// No letters give calls, flush, hours and values. Otherwise the letters add up in any order and
// case, and unknown ones are skipped: "CV" gives calls and values, with no time lines and no
// flush.
ULONG ZES_trace_mode_of(const char* letters) {
    if (letters == nullptr || letters[0] == 0)
        return ZES_TRACE_CALLS | ZES_TRACE_FLUSH | ZES_TRACE_HOURS | ZES_TRACE_VALUES;
    ULONG mode = 0;
    for (const char* c = letters; *c != 0; ++c) {
        switch (*c) {
        case 'A':
        case 'a':
            mode |= ZES_TRACE_CALLS | ZES_TRACE_A;
            break;
        case 'B':
        case 'b':
            mode |= ZES_TRACE_B;
            break;
        case 'C':
        case 'c':
            mode |= ZES_TRACE_CALLS;
            break;
        case 'F':
        case 'f':
            mode |= ZES_TRACE_FLUSH;
            break;
        case 'H':
        case 'h':
            mode |= ZES_TRACE_HOURS;
            break;
        case 'M':
        case 'm':
            mode |= ZES_TRACE_MINUTES;
            break;
        case 'V':
        case 'v':
            mode |= ZES_TRACE_VALUES;
            break;
        default:
            break;
        }
    }
    // Calls are added whatever the letters were, so that a text such as "x" does not yield 0,
    // which would mean the trace is off.
    return mode | ZES_TRACE_CALLS;
}

// Splits the location at its last '/' and appends a number: with 1 as the next number,
// "/tmp/calls" gives "/tmp/calls.001", "calls" gives "./calls.001" and "/tmp/" gives
// "/tmp/ze_trace.001". The directory must exist already. The name is not reserved here; that
// happens when trOpenFile creates the file. An empty location returns 0 with an empty path, so
// callers can't take 0 as proof of a name.
int ZES_trace_file_for(const char* location, char* path, size_t room) {
    if (room > 0)
        path[0] = 0;
    if (location == nullptr)
        return ZE_INVALID_POINTER;
    if (location[0] == 0) {
        std::fprintf(stderr, "Trace file not set/provided.\n");
        return 0;
    }
    char directory[512];
    char base[128];
    const char* slash = std::strrchr(location, '/');
    if (slash == nullptr) {
        std::strcpy(directory, "./");
        if (std::strlen(location) >= sizeof base)
            return -1;
        std::strcpy(base, location);
    } else {
        // The length leaves out the '/' itself, except where dropping it would change the
        // directory: "/calls" keeps "/", and "C:/calls" keeps "C:/" (length 2 raised to 3).
        size_t dlen = static_cast<size_t>(slash - location);
        if (dlen == 0)
            dlen = 1; // the root
        else if (location[dlen - 1] == ':')
            ++dlen; // keeps the '/' after a drive or host mark
        if (dlen >= sizeof directory)
            return -1;
        std::memcpy(directory, location, dlen);
        directory[dlen] = 0;
        const char* name = slash + 1;
        if (std::strlen(name) >= sizeof base)
            return -1;
        std::strcpy(base, name[0] == 0 ? "ze_trace" : name);
    }
    struct stat st;
    if (::stat(directory, &st) != 0) {
        std::fprintf(stderr, "%s not found.\n", directory);
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s is not a directory.\n", directory);
        return -1;
    }
    int number = ZES_get_next_id(directory, base);
    if (number < 0) {
        std::fprintf(stderr, "Error in getting next trace file extension.\n");
        return -1;
    }
    size_t dlen = std::strlen(directory);
    int n = std::snprintf(path, room, "%s%s%s.%.3d", directory,
                          dlen > 0 && directory[dlen - 1] == '/' ? "" : "/", base, number);
    // snprintf returns the length the whole name needs, so a result of room or more means it was
    // cut; a cut name is refused, as it would point to another file.
    if (n < 0 || static_cast<size_t>(n) >= room || n >= 512) {
        path[0] = 0;
        return -1;
    }
    return 0;
}

int ZE_trace_on(const CHAR* location, const CHAR* letters) {
    return trOn(location, letters);
}

// Converts both arguments under the data mutex, then releases it before trOn, which locks it
// again. If another thread switches the trace on in between, trOn's own mode check returns -215.
int ZE_trace_onW(const WCHAR* location, const WCHAR* letters) {
    ZES_MUTEX data = trDataMutex();
    int rc = ZES_Mutex_Lock(data);
    if (rc != 0) {
        std::fprintf(stderr, "Unable to lock ZES_Trc_data_mutex, error = %d\n", rc);
        return -1;
    }
    // Checked before the converter is replaced, since a running trace is using the present one.
    if (ZES_Trace.mode.load() != 0) {
        ZES_Mutex_UnLock(data);
        return TR_ALREADY_ON;
    }
    ZES_CPGCNV* cnv = nullptr;
    rc = trNewConverter(&cnv);
    char where[TR_LOCATION_ROOM];
    char mode[TR_LETTERS_ROOM];
    if (rc == 0) {
        trDropConverter();
        ZES_Trace.converter = cnv;
        rc = trNarrow(cnv, location, where, sizeof where);
        if (rc == 0)
            rc = trNarrow(cnv, letters, mode, sizeof mode);
    }
    ZES_Mutex_UnLock(data);
    if (rc == 0)
        rc = trOn(where, mode);
    // Code -999 from the conversion comes out as ZE_OUT_OF_CLMEM; other codes pass through
    // unchanged.
    return rc == -999 ? ZE_OUT_OF_CLMEM : rc;
}

int ZE_trace_off() {
    ZES_MUTEX data = trDataMutex();
    int rc = ZES_Mutex_Lock(data);
    if (rc != 0) {
        std::fprintf(stderr, "Unable to lock ZES_Trc_data_mutex, error = %d\n", rc);
        return -1;
    }
    if (ZES_Trace.mode.load() == 0) {
        ZES_Mutex_UnLock(data);
        return TR_ALREADY_OFF;
    }
    {
        // Under the lock the wrappers write with: no wrapper is writing, and
        // each finds the mode 0 when it next takes the lock.
        ZesMutexGuard writing(ZES_Trace.trace_lock);
        ZES_Trace.mode.store(0);
        // Closing also writes out lines still buffered when the trace ran without the flush mode.
        if (ZES_Trace.file != nullptr)
            std::fclose(ZES_Trace.file);
        ZES_Trace.file = nullptr;
        trDropConverter();
        ZES_Trace.path[0] = 0;
    }
    ZES_Mutex_UnLock(data);
    return 0;
}

// An unset location variable is no error and leaves the trace off, so 0 does not tell whether it
// was switched on. An unset mode variable reaches trOn as null and gives the default mode.
int ZES_trace_on_by_variable() {
    const char* location = std::getenv("ZELTRACELOC");
    if (location == nullptr)
        return 0;
    if (location[0] == 0)
        return TR_VARIABLE_EMPTY;
    return trOn(location, std::getenv("ZELTRACEMODE"));
}

int ZES_traceinfo_get_filename(char** path) {
    if (path == nullptr || *path == nullptr)
        return ZE_INVALID_POINTER;
    // Copies the whole array whatever the length of the name, so the caller's buffer must be at
    // least as large as ZES_Trace.path.
    std::memcpy(*path, ZES_Trace.path, sizeof ZES_Trace.path);
    return 0;
}

int ZES_traceinfo_get_trace_info(ZES_TRACE_INFO* info) {
    if (info == nullptr)
        return ZE_INVALID_POINTER;
    // The file and lock are lent, not handed over: ZE_trace_off closes this file, after which the
    // pointer in info must not be used.
    info->file = ZES_Trace.file;
    info->mode = ZES_Trace.mode.load();
    info->trace_lock = ZES_Trace.trace_lock;
    std::memcpy(info->path, ZES_Trace.path, sizeof info->path);
    return 0;
}

// The result lies in the shared buffer: the next call overwrites it and the switch-off frees it,
// so use it while holding trace_lock and before converting another text.
const char* ZES_trace_toansi(const WCHAR* text) {
    // Four bytes per UTF-16 unit plus four for the end: 255 units need exactly the initial 1024
    // bytes, while 256 need 1028 and make the buffer grow.
    const size_t need = ZES_wstrlen(text) * 4 + 4;
    if (ZES_Trace.ansi_buffer_size < need) {
        char* grown = static_cast<char*>(ZES_realloc(ZES_Trace.ansi_buffer, need));
        if (grown == nullptr) {
            // The old buffer stays allocated (freed at the switch-off) but is
            // no longer used until a larger one can be had.
            ZES_free(ZES_Trace.ansi_buffer);
            ZES_Trace.ansi_buffer = nullptr;
            ZES_Trace.ansi_buffer_size = 0;
            return kConversionError;
        }
        ZES_Trace.ansi_buffer = grown;
        ZES_Trace.ansi_buffer_size = need;
    }
    if (ZES_Trace.converter == nullptr ||
        ZES_cpgcnv_fromWChars(ZES_Trace.converter, ZES_Trace.ansi_buffer,
                              static_cast<int>(ZES_Trace.ansi_buffer_size), text, -1, nullptr) != 0)
        std::strcpy(ZES_Trace.ansi_buffer, kConversionError);
    return ZES_Trace.ansi_buffer;
}

void ZES_apitrace_time() {
    FILE* f = ZES_Trace.file;
    if (f == nullptr)
        return;
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    // Cut to whole milliseconds, not rounded, so that both lines show the same fraction: 123999
    // microseconds print as .123 in each.
    const long ms = static_cast<long>(tv.tv_usec / 1000);
    std::fprintf(f, "\n~~Time in Sec:%.3f\n", static_cast<double>(tv.tv_sec) + ms / 1000.0);
    struct tm local;
    if (ZES_localtime(tv.tv_sec, &local) == nullptr)
        std::memset(&local, 0, sizeof local);
    const ULONG mode = ZES_Trace.mode.load(std::memory_order_relaxed);
    // The seconds and their fraction read as one number ("30.123").
    if (mode & ZES_TRACE_HOURS)
        std::fprintf(f, "\n[%d:%d:%d.%03ld]\n", local.tm_hour, local.tm_min, local.tm_sec, ms);
    else if (mode & ZES_TRACE_MINUTES)
        std::fprintf(f, "\n[%d:%d.%03ld]\n", local.tm_min, local.tm_sec, ms);
}

void ZES_apitrace_call(const char* name) {
    FILE* f = ZES_Trace.file;
    if (f == nullptr)
        return;
    // The leading newline puts the header at the start of a line even after unfinished output;
    // ZES_tracefile_read recognises headers and time lines only there.
    std::fprintf(f, "\n~~Function: %s\n", name == nullptr ? "NULL" : name);
    if (ZES_Trace.mode.load(std::memory_order_relaxed) & (ZES_TRACE_MINUTES | ZES_TRACE_HOURS))
        ZES_apitrace_time();
}

void ZES_apitrace_return(long long result) {
    if (ZES_Trace.file != nullptr)
        std::fprintf(ZES_Trace.file, "Return:                 %lld \n", result);
}

int ZES_trace_enter() {
    return ZES_Mutex_Lock(ZES_Trace.trace_lock);
}

// Takes the result of ZES_trace_enter, so a failed lock is not followed by an unlock of a mutex
// this thread does not hold.
void ZES_trace_leave(int lock_result) {
    if (lock_result == 0)
        ZES_Mutex_UnLock(ZES_Trace.trace_lock);
}

// Goes by the mode the caller passes in, not by the current one.
void ZES_trace_flush_if_asked(ULONG mode) {
    if ((mode & ZES_TRACE_FLUSH) && ZES_Trace.file != nullptr)
        std::fflush(ZES_Trace.file);
}

// Letters before the first '/' describe the entry side, those after it the return side: "AV/v"
// gives input address and input value, or output value alone when after is set. Case matters here.
// Without a '/' there is nothing for the return side, and codes beyond room are dropped.
int ZES_trace_row_codes(const char* letters, bool after, int* codes, int room) {
    const char* c = letters;
    if (after) {
        c = std::strchr(letters, '/');
        if (c == nullptr)
            return 0;
        ++c;
    }
    int n = 0;
    for (; *c != 0 && *c != '/' && n < room; ++c) {
        switch (*c) {
        case 'A':
            codes[n++] = ZES_IO_INPUT_ADDRESS;
            break;
        case 'V':
            codes[n++] = ZES_IO_INPUT_VALUE;
            break;
        case 'a':
            codes[n++] = ZES_IO_OUTPUT_ADDRESS;
            break;
        case 'v':
            codes[n++] = ZES_IO_OUTPUT_VALUE;
            break;
        default:
            break;
        }
    }
    return n;
}

// The pattern is used as a printf format and must take a single int: "key[%d]" with index 2 gives
// "key[2]".
const char* ZES_trace_element_label(char* room, size_t size, const char* pattern, LONG index) {
    std::snprintf(room, size, pattern, static_cast<int>(index));
    return room;
}

const char* ZES_trace_rowlock_text(LONG row_id, const WCHAR* user) {
    // Each thread has its own text, overwritten by its next call. With a user, row 5 and "joe"
    // give 5, "joe"; the name passes through the shared conversion buffer, so that case needs
    // trace_lock as well.
    thread_local char text[160];
    if (user == nullptr)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(row_id));
    else
        std::snprintf(text, sizeof text, "%d, \"%s\"", static_cast<int>(row_id),
                      ZES_trace_toansi(user));
    return text;
}
