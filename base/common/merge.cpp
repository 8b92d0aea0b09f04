// External merge sort of fixed-size records with a bounded memory budget.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelalloc.h"
#include "zelutil.h"

namespace {

// A temporary file in the directory, removed at once so that it disappears
// on every path (it lives until its descriptor is closed).
int zesSortTempFile(const char* directory) {
    std::string path = directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
    if (path.back() != '/')
        path += '/';
    path += "SORTXXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    unlink(name.data());
    return fd;
}

bool zesWriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool zesReadAt(int fd, void* data, size_t n, off_t at) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        ssize_t r = pread(fd, p, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
        at += r;
    }
    return true;
}

struct ZesSortFiles {
    int fd[2] = {-1, -1};
    ~ZesSortFiles() {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
};

// One run being merged: its remaining records on file and its buffer.
struct ZesSortRun {
    off_t next;  // file offset of the next record to load
    long left;   // records not yet loaded
    char* buf;   // loaded records
    long loaded; // records in buf
    long pos;    // index of the current record in buf
};

} // namespace

int ZES_MergeSort(ZES_SORT_COMPARE compare, const char* directory, void* input, ZES_SORT_READ read,
                  void* output, ZES_SORT_WRITE write, size_t record_size, long record_count,
                  size_t run_memory, size_t merge_memory, int fan_in) {
    if (compare == nullptr || read == nullptr || write == nullptr || record_size == 0)
        return -1;
    if (record_count <= 0)
        return 0;
    if (fan_in > 10)
        fan_in = 10;
    if (fan_in < 2)
        fan_in = 2;
    long run_length = static_cast<long>(run_memory / record_size);
    if (run_length < 1)
        run_length = 1;

    if (record_count <= run_length) {
        void* buf = ZES_malloc(record_size * static_cast<size_t>(record_count));
        if (buf == nullptr)
            return -2;
        long got = read(input, buf, record_count);
        if (got <= 0) {
            ZES_free(buf);
            return -3;
        }
        if (got > record_count)
            got = record_count;
        std::qsort(buf, static_cast<size_t>(got), record_size, compare);
        long w = write(output, buf, got);
        ZES_free(buf);
        return w < 0 ? static_cast<int>(w) : 0;
    }

    ZesSortFiles files;
    files.fd[0] = zesSortTempFile(directory);
    files.fd[1] = zesSortTempFile(directory);
    if (files.fd[0] < 0 || files.fd[1] < 0)
        return -1;

    // First phase: sorted runs of run_length records into the first file.
    long total = 0;
    {
        char* buf = static_cast<char*>(ZES_malloc(record_size * static_cast<size_t>(run_length)));
        if (buf == nullptr)
            return -2;
        while (total < record_count) {
            long want = record_count - total < run_length ? record_count - total : run_length;
            long got = read(input, buf, want);
            if (got <= 0) {
                if (total == 0) {
                    ZES_free(buf);
                    return -3;
                }
                break;
            }
            if (got > want)
                got = want;
            std::qsort(buf, static_cast<size_t>(got), record_size, compare);
            if (!zesWriteAll(files.fd[0], buf, record_size * static_cast<size_t>(got))) {
                std::perror("WRITE");
                ZES_free(buf);
                return -1;
            }
            total += got;
            if (got < want)
                break;
        }
        ZES_free(buf);
    }

    // Merge passes.
    int from = 0;
    for (;;) {
        long runs = (total + run_length - 1) / run_length;
        bool last_pass = runs <= fan_in;
        int k_max = static_cast<int>(runs < fan_in ? runs : fan_in);
        size_t share = merge_memory / static_cast<size_t>(k_max + 1);
        long per_buffer = static_cast<long>(share / record_size);
        if (per_buffer < 1)
            per_buffer = 1;
        size_t buf_bytes = record_size * static_cast<size_t>(per_buffer);
        std::vector<char*> buffers;
        bool have = true;
        for (int i = 0; i <= k_max; ++i) {
            char* b = static_cast<char*>(ZES_malloc(buf_bytes));
            if (b == nullptr) {
                have = false;
                break;
            }
            buffers.push_back(b);
        }
        auto free_buffers = [&]() {
            for (char* b : buffers)
                ZES_free(b);
        };
        if (!have) {
            free_buffers();
            return -2;
        }
        int to = 1 - from;
        if (!last_pass && ftruncate(files.fd[to], 0) != 0) {
            free_buffers();
            return -1;
        }
        if (!last_pass)
            lseek(files.fd[to], 0, SEEK_SET);
        char* out = buffers[static_cast<size_t>(k_max)];
        long out_count = 0;
        int result = 0;
        auto flush = [&]() -> bool {
            if (out_count == 0)
                return true;
            if (last_pass) {
                long w = write(output, out, out_count);
                if (w < 0) {
                    result = static_cast<int>(w);
                    return false;
                }
            } else if (!zesWriteAll(files.fd[to], out,
                                    record_size * static_cast<size_t>(out_count))) {
                result = -1;
                return false;
            }
            out_count = 0;
            return true;
        };
        for (long group = 0; group < runs && result == 0; group += fan_in) {
            int k = static_cast<int>(runs - group < fan_in ? runs - group : fan_in);
            ZesSortRun r[10];
            for (int i = 0; i < k; ++i) {
                long first = (group + i) * run_length;
                long len = total - first < run_length ? total - first : run_length;
                r[i] = {static_cast<off_t>(first) * static_cast<off_t>(record_size), len,
                        buffers[static_cast<size_t>(i)], 0, 0};
            }
            auto load = [&](ZesSortRun& run) -> bool {
                long take = run.left < per_buffer ? run.left : per_buffer;
                if (take > 0 && !zesReadAt(files.fd[from], run.buf,
                                           record_size * static_cast<size_t>(take), run.next))
                    return false;
                run.next += static_cast<off_t>(take) * static_cast<off_t>(record_size);
                run.left -= take;
                run.loaded = take;
                run.pos = 0;
                return true;
            };
            for (int i = 0; i < k; ++i)
                if (!load(r[i]))
                    result = -1;
            while (result == 0) {
                int best = -1;
                for (int i = 0; i < k; ++i) {
                    if (r[i].pos >= r[i].loaded)
                        continue;
                    if (best < 0 ||
                        compare(r[i].buf + record_size * static_cast<size_t>(r[i].pos),
                                r[best].buf + record_size * static_cast<size_t>(r[best].pos)) < 0)
                        best = i;
                }
                if (best < 0)
                    break;
                std::memcpy(out + record_size * static_cast<size_t>(out_count),
                            r[best].buf + record_size * static_cast<size_t>(r[best].pos),
                            record_size);
                ++out_count;
                ++r[best].pos;
                if (out_count == per_buffer && !flush())
                    break;
                if (r[best].pos >= r[best].loaded && r[best].left > 0 && !load(r[best]))
                    result = -1;
            }
        }
        if (result == 0)
            flush();
        free_buffers();
        if (result != 0)
            return result;
        if (last_pass)
            return 0;
        run_length *= fan_in;
        from = to;
    }
}
