#include "kellhandleio.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "COruUString.h"
#include "kellfilertns.h"

namespace {

// True, with errno EBADF, when the descriptor cannot be one.
bool badDescriptor(int descriptor) {
    if (descriptor >= 0)
        return false;
    errno = EBADF;
    return true;
}

// The checks shared by reading and writing, then one transfer of at most
// INT_MAX bytes (the result must fit the return type).
template <class Buffer, class Transfer>
int transfer(int descriptor, Buffer buffer, unsigned length, Transfer op) {
    if (badDescriptor(descriptor))
        return -1;
    if (!buffer) {
        errno = EINVAL;
        return -1;
    }
    if (length == 0)
        return 0;
    if (length > INT_MAX)
        length = INT_MAX;
    return static_cast<int>(op(descriptor, buffer, length));
}

} // namespace

int veloru_open(const COruUString& path, int flags) {
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    char fs[ORU_FS_PATH_MAX];
    if (veloru_getFileSystemPath(path, fs) != 0)
        return -1;
    return open(fs, flags, 0664);
}

int veloru_open(const char* utf8Path, int flags) {
    if (!utf8Path || !*utf8Path) {
        errno = ENOENT;
        return -1;
    }
    COruUString path;
    if (veloru_pathFromUTF8(path, utf8Path) != 0)
        return -1;
    return veloru_open(path, flags);
}

int veloru_close(int descriptor) {
    if (badDescriptor(descriptor))
        return -1;
    return close(descriptor);
}

int veloru_read(int descriptor, void* buffer, unsigned length) {
    return transfer(descriptor, buffer, length,
                    [](int d, void* b, unsigned n) { return read(d, b, n); });
}

int veloru_write(int descriptor, const void* buffer, unsigned length) {
    return transfer(descriptor, buffer, length,
                    [](int d, const void* b, unsigned n) { return write(d, b, n); });
}

long veloru_tell(int descriptor) {
    if (badDescriptor(descriptor))
        return -1;
    return static_cast<long>(lseek(descriptor, 0, SEEK_CUR));
}

long veloru_lseek(int descriptor, long offset, int whence) {
    if (badDescriptor(descriptor))
        return -1;
    return static_cast<long>(lseek(descriptor, offset, whence));
}

int veloru_writeStr(int descriptor, const char* text) {
    if (badDescriptor(descriptor))
        return -1;
    if (!text || !*text)
        return 0;
    std::size_t n = std::strlen(text);
    return veloru_write(descriptor, text, n > UINT_MAX ? UINT_MAX : static_cast<unsigned>(n));
}

int veloru_writeStr(int descriptor, const COruUString& text) {
    if (badDescriptor(descriptor))
        return -1;
    if (text.isEmpty())
        return 0;
    char* narrow = text.getCharBuffer_internal(nullptr, 0);
    if (!narrow)
        return 0;
    int result = veloru_writeStr(descriptor, narrow);
    delete[] narrow;
    return result;
}

long veloru_handleSize(int descriptor) {
    struct stat st;
    if (descriptor < 0 || fstat(descriptor, &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

long veloru_handleTime(int descriptor) {
    struct stat st;
    if (descriptor < 0 || fstat(descriptor, &st) != 0)
        return -1;
    return static_cast<long>(st.st_mtime);
}
