// Large-file streams: 64-bit offsets and one process-wide error number.
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "zelutil.h"

namespace {

std::atomic<int> g_zesLfError{0};

void zesLfNote(bool failed) {
    if (failed || errno != 0)
        g_zesLfError.store(errno);
}

} // namespace

FILE* ZES_lfopen(const char* path, const char* mode) {
    errno = 0;
    FILE* f = (path != nullptr && mode != nullptr) ? fopen64(path, mode) : nullptr;
    if (path == nullptr || mode == nullptr)
        errno = EINVAL;
    zesLfNote(f == nullptr);
    return f;
}

int ZES_lfclose(FILE* f) {
    if (f == nullptr)
        return EOF;
    errno = 0;
    int rc = std::fclose(f);
    zesLfNote(rc != 0);
    return rc;
}

int ZES_lfflush(FILE* f) {
    errno = 0;
    int rc = std::fflush(f);
    zesLfNote(rc != 0);
    return rc;
}

int ZES_lfileno(FILE* f) {
    errno = 0;
    int rc = f != nullptr ? fileno(f) : -1;
    zesLfNote(rc < 0);
    return rc;
}

void ZES_lfclearerr(FILE* f) {
    if (f != nullptr)
        std::clearerr(f);
}

int ZES_lfeof(FILE* f) {
    return f != nullptr ? std::feof(f) : 1;
}

int ZES_lferror(FILE* f) {
    return f != nullptr ? std::ferror(f) : 1;
}

int ZES_lfputc(int c, FILE* f) {
    return f != nullptr ? std::fputc(c, f) : EOF;
}

int ZES_lfgetc(FILE* f) {
    return f != nullptr ? std::fgetc(f) : EOF;
}

void ZES_lfrewind(FILE* f) {
    if (f == nullptr)
        return;
    errno = 0;
    std::rewind(f);
    zesLfNote(false);
}

size_t ZES_lfread(void* buffer, size_t size, size_t count, FILE* f) {
    if (size == 0 || count == 0 || buffer == nullptr || f == nullptr)
        return 0;
    errno = 0;
    size_t n = std::fread(buffer, size, count, f);
    zesLfNote(n == 0 && std::ferror(f));
    return n;
}

size_t ZES_lfwrite(const void* data, size_t size, size_t count, FILE* f) {
    if (size == 0 || count == 0 || data == nullptr || f == nullptr)
        return 0;
    errno = 0;
    size_t n = std::fwrite(data, size, count, f);
    zesLfNote(n == 0);
    return n;
}

int ZES_lfgetpos(FILE* f, int64_t* position) {
    if (f == nullptr || position == nullptr)
        return -1;
    errno = 0;
    off64_t at = ftello64(f);
    zesLfNote(at < 0);
    if (at < 0)
        return -1;
    *position = static_cast<int64_t>(at);
    return 0;
}

int ZES_lfsetpos(FILE* f, const int64_t* position) {
    if (f == nullptr || position == nullptr)
        return -1;
    errno = 0;
    int rc = fseeko64(f, static_cast<off64_t>(*position), SEEK_SET);
    zesLfNote(rc != 0);
    return rc;
}

int ZES_lfstat(const char* path, struct stat* info) {
    errno = 0;
    if (path == nullptr || info == nullptr)
        return -1;
    int rc = stat(path, info);
    zesLfNote(rc != 0);
    return rc;
}

int ZES_lfunlink(const char* path) {
    errno = 0;
    if (path == nullptr)
        return -1;
    int rc = unlink(path);
    zesLfNote(rc != 0);
    return rc;
}

int ZES_lfgetLastError() {
    int e = errno;
    g_zesLfError.store(e);
    return e;
}

void ZES_lfenv_dump(FILE* file) {
    if (file == nullptr)
        return;
    std::fprintf(file, " _LARGEFILE_IO_ is defined\n");
    std::fprintf(file, "\n Platform: LINUX \n");
    std::fprintf(file, "  _FILE_OFFSET_BITS   = %d\n", 64);
    std::fprintf(file, "  _LARGEFILE64_SOURCE not defined \n");
    std::fprintf(file, "  __USE_FILE_OFFSET64 = %d\n", 1);
    std::fprintf(file, "  __USE_LARGEFILE64 not defined \n");
}

int ZES_lftest(FILE* file, uint32_t position_low, uint32_t position_high) {
    if (file == nullptr)
        return -1;
    ZES_lfenv_dump(file);
    std::fprintf(file, " ENOSYS: %s\n", std::strerror(ENOSYS));
    const int64_t position =
        static_cast<int64_t>((static_cast<uint64_t>(position_high) << 32) | position_low);
    const char* names[2] = {"./lfile64.test", "./lfile.test"};
    for (int k = 0; k < 2; ++k) {
        FILE* f = ZES_lfopen(names[k], "w+");
        if (f == nullptr) {
            std::fprintf(file,
                         k == 0 ? "Unable to write 64bit file \"%s\"\n"
                                : "Unable to write large file \"%s\"\n",
                         names[k]);
            return -1;
        }
        int rc = ZES_lfsetpos(f, &position);
        std::fprintf(file, " setpos rc = %d, error = %d\n", rc, ZES_lfgetLastError());
        rc = std::fprintf(f, "%d\n", 4711);
        std::fprintf(file, " write rc = %d\n", rc);
        ZES_lfflush(f);
        int64_t at = 0;
        rc = ZES_lfgetpos(f, &at);
        std::fprintf(file, " getpos rc = %d, position = %lld\n", rc, static_cast<long long>(at));
        ZES_lfclose(f);
        f = ZES_lfopen(names[k], "r");
        if (f == nullptr) {
            std::fprintf(file, "Unable to read large file \"%s\"\n", names[k]);
            return -1;
        }
        ZES_lfsetpos(f, &position);
        int value = 0;
        rc = std::fscanf(f, "%d", &value);
        std::fprintf(file, " read rc = %d, value = %d\n", rc, value);
        ZES_lfclose(f);
        struct stat st;
        if (ZES_lfstat(names[k], &st) == 0) {
            double bytes = static_cast<double>(st.st_size);
            std::fprintf(file, " size = %lld bytes, %.3f MB, %.6f GB\n",
                         static_cast<long long>(st.st_size), bytes / 1048576.0,
                         bytes / 1073741824.0);
        }
        ZES_lfunlink(names[k]);
    }
    return 0;
}
