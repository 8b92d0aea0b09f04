/*
 * Holds one read-only descriptor and serves positioned reads from it, so readers sharing the
 * object do not disturb each other's file position.
 */
#include "CShpSharedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CShpSharedFile::~CShpSharedFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CShpSharedFile::open(const std::string& realPath) {
    int fd = ::open(realPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Members are set only after both checks pass, so a failed open leaves the object as it was.
    m_fd = fd;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_length = int64_t(st.st_size);
    m_path = realPath;
    return true;
}

int64_t CShpSharedFile::readAt(int64_t offset, void* buffer, int64_t bytes) const {
    if (m_fd < 0 || offset < 0 || bytes <= 0)
        return 0;
    char* dst = static_cast<char*>(buffer);
    int64_t done = 0;
    // pread may deliver fewer bytes than asked, so each round continues at offset + done.
    while (done < bytes) {
        ssize_t n = ::pread(m_fd, dst + done, static_cast<size_t>(bytes - done),
                            static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}
