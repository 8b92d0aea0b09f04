/*
 * Hands out records from memory blocks and moves cold blocks to one temporary file when the buffer
 * limit is reached. The block array doubles as the recency list: MEM_moveTop puts a used entry at
 * the front, and MEM_writeDisk searches from the back for a buffer to take. MEM_put appends to the
 * open block or starts another, while MEM_get finds a block by its id range and reloads it if
 * needed. Both set the failed flag when they cannot get a buffer, after which only MEM_close does
 * useful work. Only the temporary directory is guarded by a mutex; a store itself takes no lock.
 */
#include "MemList.h"

#include "kellfilertns.h"
#include "kellutil.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_tempDirMutex;
std::string g_tempDir = "/var/tmp";

// Loops because pwrite may transfer fewer bytes than asked. An interrupted call is retried, and a
// transfer of zero bytes counts as failure, since retrying it could loop forever.
int plainWrite(void*, int fd, const void* data, int32_t size, int64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, p, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (n == 0)
            return 1;
        p += n;
        size -= static_cast<int32_t>(n);
        offset += n;
    }
    return 0;
}

int plainRead(void*, int fd, void* data, int32_t size, int64_t offset) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::pread(fd, p, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (n == 0)
            return 1; // short file
        p += n;
        size -= static_cast<int32_t>(n);
        offset += n;
    }
    return 0;
}

const MemIoHooks g_plainIo = {plainWrite, plainRead, nullptr};

} // namespace

void MEM_setTempDirectory(const char* dir) {
    std::lock_guard<std::mutex> lock(g_tempDirMutex);
    g_tempDir = (dir && *dir) ? dir : "/var/tmp";
}

int MEM_getTempDirectory(char* out, int size) {
    std::lock_guard<std::mutex> lock(g_tempDirMutex);
    // The terminator needs room too: the 8 characters of "/var/tmp" require a size of at least 9.
    if (!out || size <= 0 || g_tempDir.size() >= static_cast<size_t>(size))
        return 1;
    std::memcpy(out, g_tempDir.c_str(), g_tempDir.size() + 1);
    return 0;
}

int MEM_callBackStandardTempFileName(const char* prefix, const char* extension, char* out,
                                     int size) {
    if (!out || size <= 0)
        return 1;
    // Copied under the lock so that the formatting below works on a stable string without holding
    // the mutex.
    std::string dir;
    {
        std::lock_guard<std::mutex> lock(g_tempDirMutex);
        dir = g_tempDir;
    }
    int n = std::snprintf(out, static_cast<size_t>(size), "%s/%sXXXXXX.%s", dir.c_str(),
                          prefix ? prefix : "", extension ? extension : "");
    if (n < 0 || n >= size) {
        out[0] = '\0';
        return 1;
    }
    return 0;
}

int MEM_createTempFile(char* path) {
    if (!path || !*path)
        return -1;
    // The unique part is the last run of six X's.
    char* mark = nullptr;
    // Stepping by one character also finds overlapping runs, so of eight X's in a row the last six
    // are taken.
    for (char* p = std::strstr(path, "XXXXXX"); p; p = std::strstr(p + 1, "XXXXXX"))
        mark = p;
    int fd;
    if (mark) {
        // mkostemps wants the length of what follows the X's: 4 for "/var/tmp/listXXXXXX.mem". It
        // rewrites path in place, so the caller then holds the real name, which it needs for
        // deleting the file.
        int suffix = static_cast<int>(std::strlen(mark + 6));
        fd = ::mkostemps(path, suffix, O_CLOEXEC);
    } else {
        fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    }
    // Sets the mode explicitly, because the one given at creation is subject to the process umask.
    if (fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        ::unlink(path);
        return -1;
    }
    return fd;
}

_MemHandleRec* MEM_open(int blockSize, int memLimit, MemTempNameFunc tempName) {
    if (blockSize <= 0 || memLimit <= 0)
        return nullptr;
    if (!tempName)
        tempName = MEM_callBackStandardTempFileName;
    _MemHandleRec* h = static_cast<_MemHandleRec*>(oruCalloc(1, sizeof(_MemHandleRec)));
    if (!h)
        return nullptr;
    // Must precede any MEM_close on this handle: a zeroed fd would make it close descriptor 0.
    h->fd = -1;
    h->blocks = static_cast<MemBlockEntry*>(oruCalloc(memLimit, sizeof(MemBlockEntry)));
    if (!h->blocks) {
        oruDelete(h);
        return nullptr;
    }
    h->capacity = memLimit;
    h->memLimit = memLimit;
    h->blockSize = blockSize;
    h->current = -1;
    h->io = g_plainIo;
    char name[256];
    name[0] = '\0';
    // A callback that reports success must also have terminated the name within the buffer,
    // otherwise the strlen below would run past it.
    if (tempName("list", "mem", name, sizeof name) != 0 || !std::memchr(name, '\0', sizeof name)) {
        MEM_close(h);
        return nullptr;
    }
    std::memcpy(h->fileName, name, std::strlen(name) + 1);
    h->fd = MEM_createTempFile(h->fileName);
    if (h->fd < 0) {
        h->fileName[0] = '\0'; // nothing was created: nothing to delete
        MEM_close(h);
        return nullptr;
    }
    return h;
}

void MEM_setIoHooks(_MemHandleRec* h, const MemIoHooks* hooks) {
    if (!h)
        return;
    // The hooks are copied, but ctx stays the caller's and must live as long as the store uses it.
    // A set lacking either function is replaced as a whole.
    h->io = (hooks && hooks->write && hooks->read) ? *hooks : g_plainIo;
}

// The entry must lie inside the block array. Moving C in [A, B, C] gives [C, A, B], so afterwards
// the caller's pointer refers to B; callers therefore continue with blocks[0].
void MEM_moveTop(_MemHandleRec* h, MemBlockEntry* entry) {
    if (entry == h->blocks)
        return;
    MemBlockEntry e = *entry;
    std::memmove(h->blocks + 1, h->blocks,
                 static_cast<size_t>(entry - h->blocks) * sizeof(MemBlockEntry));
    h->blocks[0] = e;
}

char* MEM_writeDisk(_MemHandleRec* h, int* size) {
    MemBlockEntry* e = nullptr;
    for (int32_t i = h->count - 1; i >= 0; --i) {
        if (h->blocks[i].buffer) {
            e = &h->blocks[i];
            break;
        }
    }
    if (!e)
        return nullptr;
    if (e->fileOffset < 0) {
        // Written once: a written block takes no further records.
        if (e->start == h->current)
            h->current = -1;
        int32_t used = e->end - e->start;
        // File offsets are kept in 32 bits, so the end of the spill file may not pass INT32_MAX.
        if (h->fileEnd > INT32_MAX - static_cast<int64_t>(used))
            return nullptr;
        if (used > 0 && h->io.write(h->io.ctx, h->fd, e->buffer, used, h->fileEnd) != 0)
            return nullptr;
        // From now on the block is never written again: a later eviction just drops its buffer,
        // along with any change made after reloading. Records must be complete before their block
        // is first spilled.
        e->fileOffset = static_cast<int32_t>(h->fileEnd);
        h->fileEnd += used;
    }
    char* buffer = e->buffer;
    // A buffer too small for the request is freed and replaced, which is harmless to its block as
    // the contents are already on file. inMemory drops first and rises only on success, so it
    // stays right if the allocation fails.
    if (e->bufferSize < *size) {
        oruDelete(buffer);
        e->buffer = nullptr;
        e->bufferSize = 0;
        --h->inMemory;
        buffer = static_cast<char*>(oruCalloc(1, static_cast<size_t>(*size)));
        if (!buffer)
            return nullptr;
        ++h->inMemory;
    } else {
        *size = e->bufferSize;
    }
    e->buffer = nullptr;
    e->bufferSize = 0;
    return buffer;
}

void* MEM_put(_MemHandleRec* h, int size, int* id) {
    if (!h || h->failed || size <= 0 || h->total > INT32_MAX - size)
        return nullptr;
    int32_t newId = h->total;
    MemBlockEntry* e = nullptr;
    if (h->current >= 0) {
        // The open block, most often at the front.
        for (int32_t i = 0; i < h->count; ++i) {
            // The open block is looked up by its first id, since its index changes whenever
            // entries move.
            if (h->blocks[i].start == h->current) {
                e = &h->blocks[i];
                break;
            }
        }
        // With 100-byte blocks, a 60-byte record gets id 0; a 50-byte one would need 110, so it
        // opens a new block at id 60. Ids stay contiguous, as unused space in a block takes none.
        if (e && (e->end - e->start) + static_cast<int64_t>(size) <= h->blockSize) {
            e->end += size;
        } else {
            e = nullptr;
            h->current = -1;
        }
    }
    if (!e) {
        if (h->count == h->capacity) {
            if (h->capacity > INT32_MAX / 2) {
                h->failed = true;
                return nullptr;
            }
            int32_t cap = h->capacity * 2;
            MemBlockEntry* grown = static_cast<MemBlockEntry*>(
                oruRealloc(h->blocks, static_cast<size_t>(cap) * sizeof(MemBlockEntry)));
            if (!grown) {
                h->failed = true;
                return nullptr;
            }
            h->blocks = grown;
            h->capacity = cap;
        }
        // A record larger than a block gets a block of its own, sized to fit.
        int bufSize = size > h->blockSize ? size : h->blockSize;
        char* buffer;
        if (h->inMemory < h->memLimit) {
            buffer = static_cast<char*>(oruCalloc(1, static_cast<size_t>(bufSize)));
            if (buffer)
                ++h->inMemory;
        } else {
            buffer = MEM_writeDisk(h, &bufSize);
        }
        if (!buffer) {
            h->failed = true;
            return nullptr;
        }
        e = &h->blocks[h->count++];
        e->start = newId;
        e->end = newId + size;
        e->bufferSize = bufSize;
        e->buffer = buffer;
        e->fileOffset = -1;
        h->current = newId;
    }
    h->total = newId + size;
    char* record = e->buffer + (newId - e->start);
    // A block with space left moves to the front. A full one is closed and keeps its place, so a
    // block filled by its first record stays at the back, first in line for eviction.
    if (e->end - e->start < h->blockSize) {
        MEM_moveTop(h, e);
        record = h->blocks[0].buffer + (newId - h->blocks[0].start);
    } else {
        h->current = -1;
    }
    *id = newId;
    return record;
}

void* MEM_get(_MemHandleRec* h, int id) {
    if (!h || h->failed || id < 0 || id >= h->total)
        return nullptr;
    MemBlockEntry* e = nullptr;
    for (int32_t i = 0; i < h->count; ++i) {
        const MemBlockEntry& b = h->blocks[i];
        if (b.start <= id && id < b.end) {
            e = &h->blocks[i];
            break;
        }
    }
    if (!e)
        return nullptr;
    // Done before the reload. If the entry has no buffer, MEM_writeDisk skips it and takes one
    // from another block, even when the limit is a single buffer.
    MEM_moveTop(h, e);
    e = &h->blocks[0];
    if (!e->buffer) {
        int want = e->end - e->start;
        char* buffer = MEM_writeDisk(h, &want);
        if (!buffer) {
            h->failed = true;
            return nullptr;
        }
        // Attached before the read so that MEM_close frees the buffer if the read fails.
        e->buffer = buffer;
        e->bufferSize = want;
        if (h->io.read(h->io.ctx, h->fd, buffer, e->end - e->start, e->fileOffset) != 0) {
            h->failed = true;
            return nullptr;
        }
    }
    return e->buffer + (id - e->start);
}

int MEM_close(_MemHandleRec* h) {
    if (!h)
        return 0;
    // The store's figure counts its records as the record format gives them
    // (a 20-byte block entry, a 296-byte handle), whatever this build's
    // structures take, so that the figure is the same on every platform.
    int64_t bytes = int64_t(kMemEntryFigure) * h->capacity + kMemHandleFigure;
    // Spilled blocks add only their entry figure. With a limit of 4 and 1000-byte blocks, an empty
    // store gives 4 * 20 + 296 = 376, and 1376 after its first small record.
    for (int32_t i = 0; i < h->count; ++i) {
        if (h->blocks[i].buffer) {
            bytes += h->blocks[i].bufferSize;
            oruDelete(h->blocks[i].buffer);
        }
    }
    if (h->fd >= 0)
        ::close(h->fd);
    if (h->fileName[0])
        veloru_deleteFile(h->fileName);
    oruDelete(h->blocks);
    oruDelete(h);
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}
