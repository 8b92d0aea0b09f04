// The error log, its formatter, the tools' banner and the assertion handler.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "cpgcnv.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace {

// A UTF-16 text for the log (UTF-8) or for standard error (process code
// page); an empty text when it cannot be converted.
std::string zesLogText(const WCHAR* s, int units, bool to_stderr) {
    if (s == nullptr || units == 0)
        return std::string();
    std::u16string part(s, s + units);
    std::string out(4 * static_cast<size_t>(units) + 4, '\0');
    int n = 0;
    int rc = to_stderr
                 ? ZES_fromWChars(&out[0], part.c_str(), nullptr, static_cast<int>(out.size()), &n)
                 : ZES_wstrtoUTF8(&out[0], static_cast<int>(out.size()), part.c_str(), -1, &n);
    if (rc != 0)
        return std::string();
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Opens a log file in a directory others may write to (the temporary
// directory) with the fopen mode: a new file is created exclusively and
// readable by its owner only; an existing one is taken only when it is a
// regular file of this user with no other name, never through a symbolic
// link. *created tells whether the file was made here.
FILE* zesOpenSharedDirFile(const std::string& path, const char* mode, bool* created) {
    *created = false;
    bool plus = std::strchr(mode, '+') != nullptr;
    int access = plus ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    int flags = access | O_NOFOLLOW | O_CLOEXEC | (mode[0] == 'a' ? O_APPEND : 0);
    int fd = -1;
    if (mode[0] != 'r') {
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
        *created = fd >= 0;
    }
    if (fd < 0 && (mode[0] == 'r' || errno == EEXIST)) {
        fd = open(path.c_str(), flags);
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
                        st.st_nlink != 1)) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0 && mode[0] == 'w' && ftruncate(fd, 0) != 0) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, mode);
    if (f == nullptr)
        close(fd);
    return f;
}

// Opens a log in the engine's own directory with the fopen mode: readable
// by its owner only (an older one open to others is closed), never through
// a symbolic link.
FILE* zesOpenLogFile(const std::string& path, const char* mode) {
    bool plus = std::strchr(mode, '+') != nullptr;
    int access = plus ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    int flags = access | O_NOFOLLOW | O_CLOEXEC;
    if (mode[0] == 'a')
        flags |= O_APPEND | O_CREAT;
    else if (mode[0] == 'w')
        flags |= O_TRUNC | O_CREAT;
    int fd = open(path.c_str(), flags, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) != 0)
        fchmod(fd, 0600);
    FILE* f = fdopen(fd, mode);
    if (f == nullptr)
        close(fd);
    return f;
}

bool zesIsFlagChar(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'L' || c == 'l' ||
           c == 'h' || c == '-' || c == '+' || c == '#' || c == ' ';
}

// Prints one conversion with its piece of the format and up to two widths
// taken from the arguments.
template <typename T>
void zesPrintPiece(FILE* f, const std::string& piece, const int* stars, int nstars, T value) {
    if (nstars == 0)
        std::fprintf(f, piece.c_str(), value);
    else if (nstars == 1)
        std::fprintf(f, piece.c_str(), stars[0], value);
    else
        std::fprintf(f, piece.c_str(), stars[0], stars[1], value);
}

bool zesTimestampPrefix(char* out, size_t capacity) {
    time_t now = std::time(nullptr);
    char text[64];
    if (ctime_r(&now, text) == nullptr)
        return false;
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == '\n')
        text[n - 1] = '\0';
    std::snprintf(out, capacity, "%s", text);
    return true;
}

} // namespace

int ZES_verbose_requested() {
    const char* v = ZES_getenv("ZELVERBOSE");
    return v != nullptr && v[0] != '\0' ? 1 : 0;
}

int S_puterr(FILE* f, const char* format, va_list ap_in, int to_stderr) {
    if (f == nullptr || format == nullptr)
        return 0;
    va_list ap;
    va_copy(ap, ap_in);
    int result = 0;
    try {
        const std::string fmt(format);
        const size_t n = fmt.size();
        std::string text;
        size_t i = 0;
        while (i < n) {
            char c = fmt[i];
            if (c == '\\' && i + 1 < n) {
                text += c;
                text += fmt[i + 1];
                i += 2;
                continue;
            }
            if (c != '%') {
                text += c;
                ++i;
                continue;
            }
            if (i + 1 < n && fmt[i + 1] == '%') {
                text += '%';
                i += 2;
                continue;
            }
            std::fputs(text.c_str(), f);
            text.clear();
            const size_t start = i;
            // The conversion: flags, width, precision and length, then its letter.
            std::string piece = "%";
            int stars[2] = {0, 0};
            int nstars = 0;
            int longs = 0;
            bool long_double = false;
            ++i;
            while (i < n) {
                char d = fmt[i];
                if (d == '*') {
                    int w = va_arg(ap, int);
                    if (nstars < 2)
                        stars[nstars++] = w;
                    piece += d;
                    ++i;
                } else if (d == 'I' && fmt.compare(i, 3, "I64") == 0) {
                    longs = 2;
                    i += 3;
                } else if (zesIsFlagChar(d)) {
                    if (d == 'l')
                        ++longs;
                    else if (d == 'L')
                        long_double = true;
                    else if (d != 'h')
                        piece += d;
                    ++i;
                } else {
                    break;
                }
            }
            if (i >= n) {
                text += fmt.substr(start);
                break;
            }
            char conv = fmt[i++];
            switch (conv) {
            case 's': {
                const char* s = va_arg(ap, const char*);
                zesPrintPiece(f, piece + 's', stars, nstars, s != nullptr ? s : "");
                break;
            }
            case 'c':
                zesPrintPiece(f, piece + 'c', stars, nstars, va_arg(ap, int));
                break;
            case 'd':
            case 'i':
                if (longs >= 2)
                    zesPrintPiece(f, piece + "ll" + conv, stars, nstars, va_arg(ap, long long));
                else if (longs == 1)
                    zesPrintPiece(f, piece + 'l' + conv, stars, nstars, va_arg(ap, long));
                else
                    zesPrintPiece(f, piece + conv, stars, nstars, va_arg(ap, int));
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                if (longs >= 2)
                    zesPrintPiece(f, piece + "ll" + conv, stars, nstars,
                                  va_arg(ap, unsigned long long));
                else if (longs == 1)
                    zesPrintPiece(f, piece + 'l' + conv, stars, nstars, va_arg(ap, unsigned long));
                else
                    zesPrintPiece(f, piece + conv, stars, nstars, va_arg(ap, unsigned));
                break;
            case 'e':
            case 'f':
            case 'g':
            case 'E':
            case 'G':
                if (long_double)
                    zesPrintPiece(f, piece + 'L' + conv, stars, nstars, va_arg(ap, long double));
                else
                    zesPrintPiece(f, piece + conv, stars, nstars, va_arg(ap, double));
                break;
            case 'p':
                zesPrintPiece(f, piece + 'p', stars, nstars, va_arg(ap, void*));
                break;
            case 'U':
            case 'K': {
                const WCHAR* w = va_arg(ap, const WCHAR*);
                int units = 0;
                if (w != nullptr && w[0] != 0) {
                    if (conv == 'U')
                        units = static_cast<int>(ZES_wstrlen(w));
                    else
                        units = (w[0] >= 0xD800 && w[0] < 0xDC00 && w[1] != 0) ? 2 : 1;
                }
                std::string t = zesLogText(w, units, to_stderr != 0);
                zesPrintPiece(f, piece + 's', stars, nstars, t.c_str());
                break;
            }
            default:
                // Not a conversion of the formatter (also "%n"): printed as it stands.
                text += fmt.substr(start, i - start);
                break;
            }
        }
        std::fputs(text.c_str(), f);
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    va_end(ap);
    return result;
}

int ZES_errlog_open_io(ZE_ERRLOG* log, const char* path, const char* name, const char* mode) {
    if (log == nullptr)
        return 0;
    log->file = nullptr;
    std::string dir = path != nullptr ? path : "";
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    dir += "etc";
    std::string file_name = name != nullptr ? name : "";
    std::string full = dir + "/" + file_name;

    int rc = ZES_Mutex_Create(0, 0, &log->mutex);
    if (rc != 0) {
        log->mutex = nullptr;
        std::fprintf(stderr, "Unable to create error log data mutex, error = %d\n", rc);
    }
    int locked = log->mutex != nullptr ? ZES_Mutex_Lock(log->mutex) : -1;
    if (log->mutex != nullptr && locked != 0)
        std::fprintf(stderr, "Unable to lock error log data mutex, error = %d\n", locked);

    const char* m = mode != nullptr ? mode : "a+";
    bool appending = m[0] == 'a';
    struct stat st;
    // A log past its size goes to name.1 (one kept), so that it does not
    // grow without bound: ZELLOGMAXBYTES bytes (0: no bound), 16 MiB
    // unless set.
    long long most = 16ll * 1024 * 1024;
    if (const char* text = ZES_getenv("ZELLOGMAXBYTES"))
        most = std::atoll(text);
    if (appending && most > 0 && lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > most)
        std::rename(full.c_str(), (full + ".1").c_str());
    bool is_new = appending && stat(full.c_str(), &st) != 0;
    log->file = zesOpenLogFile(full, m);
    if (log->file == nullptr) {
        const char* temp = ZES_getenv("TEMP");
        full = std::string(temp != nullptr && temp[0] != '\0' ? temp : "/tmp") + "/" + file_name;
        log->file = zesOpenSharedDirFile(full, m, &is_new);
        is_new = is_new && appending;
        if (log->file == nullptr)
            std::fprintf(stderr, "Unable to open error log file %s \n", full.c_str());
    }
    if (log->file != nullptr && (m[0] == 'w' || is_new)) {
        std::fputs("\xEF\xBB\xBF\n", log->file);
        std::fflush(log->file);
    }
    log->verbose = ZES_verbose_requested();
    log->timestamps = 1;
    if (locked == 0) {
        rc = ZES_Mutex_UnLock(log->mutex);
        if (rc != 0)
            std::fprintf(stderr, "Unable to unlock error log data mutex, error = %d\n", rc);
    }
    return 0;
}

void ZES_errlog_close(ZE_ERRLOG* log) {
    if (log == nullptr)
        return;
    log->process_id = 0;
    log->name[0] = '\0';
    if (log->file != nullptr) {
        std::fclose(log->file);
        log->file = nullptr;
    }
    if (log->mutex != nullptr) {
        ZES_Mutex_Destroy(log->mutex);
        log->mutex = nullptr;
    }
}

void ZES_disable_zelerr_timestamp(ZE_ERRLOG* log) {
    if (log != nullptr)
        log->timestamps = 0;
}

void ZES_enable_zelerr_timestamp(ZE_ERRLOG* log) {
    if (log != nullptr)
        log->timestamps = 1;
}

int ZES_vprint_zelerr(ZE_ERRLOG* log, int verbose_only, const char* format, va_list ap) {
    if (verbose_only) {
        bool verbose = log != nullptr ? log->verbose != 0 : ZES_verbose_requested() != 0;
        if (!verbose)
            return 0;
    }
    std::fflush(stderr);
    if (log != nullptr && log->file != nullptr) {
        if (format == nullptr) {
            std::fputs("Invalid error log parameters.\n", stderr);
        } else {
            int locked = ZES_Mutex_Lock(log->mutex);
            if (locked != 0)
                std::fprintf(log->file, "Unable to lock error log data mutex, error = %d\n",
                             locked);
            std::fseek(log->file, 0, SEEK_END);
            if (log->timestamps) {
                char when[64];
                if ((log->prefix_flags & ZE_ERRLOG_PREFIX_TIME) &&
                    zesTimestampPrefix(when, sizeof when))
                    std::fprintf(log->file, "[%s] ", when);
                if (log->prefix_flags & ZE_ERRLOG_PREFIX_PID)
                    std::fprintf(log->file, "[%d] ", static_cast<int>(log->process_id));
                if ((log->prefix_flags & ZE_ERRLOG_PREFIX_NAME) && log->name[0] != '\0')
                    std::fprintf(log->file, "[%.*s] ", ZE_ERRLOG_NAME_LEN, log->name);
            }
            S_puterr(log->file, format, ap, 0);
            std::fflush(log->file);
            if (locked == 0) {
                int rc = ZES_Mutex_UnLock(log->mutex);
                if (rc != 0)
                    std::fprintf(log->file, "Unable to unlock error log data mutex, error = %d\n",
                                 rc);
            }
            std::fflush(log->file);
        }
    } else if (format == nullptr) {
        std::fputs("Invalid error log parameters.\n", stderr);
    } else {
        S_puterr(stderr, format, ap, 1);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    return 0;
}

int ZES_print_zelerr(ZE_ERRLOG* log, int verbose_only, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int rc = ZES_vprint_zelerr(log, verbose_only, format, ap);
    va_end(ap);
    return rc;
}

void ZES_print_banner(FILE* file, const char* text2, const char* text) {
    if (file == nullptr)
        return;
    std::fputc('\n', file);
    if (text2 != nullptr)
        std::fprintf(file, "VelZEL %s %s\n", "9.2", text2);
    else
        std::fprintf(file, "VelZEL %s \n", "9.2");
    std::fprintf(file, "%s \t Administration Utility\n", text != nullptr ? text : "");
    std::fprintf(file, "%s\n", std::string(53, '-').c_str());
    std::fflush(file);
}

void _ZE_Assert(const char* expression, unsigned line) {
    std::fflush(nullptr);
    std::fprintf(stderr, "\n\nAssertion failed: %s line: %u\n\n",
                 expression != nullptr ? expression : "", line);
    std::fflush(stderr);
    std::abort();
}
