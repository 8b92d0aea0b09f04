/*
 * Opens, reads, places and replaces files for the geocoding indexes, with gcOpenNoFollow under the
 * engine's callback, gcReadFile and gcCommitFile alike. New content is completed under a temporary
 * name in the target's directory, flushed, and then renamed over the target, so readers see either
 * the old file or the whole new one. Failures come back as false, null or an empty string, and
 * errno must survive until the caller has turned it into a message.
 */
#include "gcfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MtchLib.h"

namespace {

// Opens `path` with `flags` (plus no-follow and close-on-exec); for a file
// that must exist, only a regular file is accepted, and the open never waits
// on a pipe.
int gcOpenNoFollow(const char* path, int flags, bool mustExist) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe; the type check
    // below then refuses it. The 0644 matters only when flags contain O_CREAT.
    int fd = ::open(path, flags | O_NOFOLLOW | O_CLOEXEC | (mustExist ? O_NONBLOCK : 0), 0644);
    if (fd < 0)
        return -1;
    struct stat st;
    // The check is made on the open descriptor, not on the path, so it describes the very file
    // that will be used.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which could change errno; gcReadFile builds its message from this
        // value.
        errno = EINVAL;
        return -1;
    }
    if (mustExist) {
        // The flag was needed for the open only, so callers get a descriptor with ordinary
        // blocking reads and writes.
        int fl = fcntl(fd, F_GETFL);
        if (fl >= 0)
            fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return fd;
}

} // namespace

void* gcFopenNoFollow(_mtchHandle*, const char* path, const char* mode) {
    if (!path || !*path || !mode || !*mode)
        return nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    bool mustExist = false;
    // Creation, truncation and appending must be in the open flags, because fdopen neither creates
    // nor truncates. For example "r+b" gives O_RDWR on an existing file, and "wb" gives O_WRONLY
    // with O_CREAT and O_TRUNC.
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        mustExist = true;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return nullptr;
    }
    int fd = gcOpenNoFollow(path, flags, mustExist);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    FILE* f = fdopen(fd, mode);
    if (!f)
        ::close(fd);
    return f;
}

void gcInstallNoFollowOpen(_mtchHandle* library) {
    if (library)
        MTCH_cbSet(library, MTCH_CB_FOPEN, reinterpret_cast<MTCH_Callback>(&gcFopenNoFollow));
}

bool gcReadFile(const std::string& path, std::size_t limit, std::string& text, std::string& error) {
    text.clear();
    int fd = gcOpenNoFollow(path.c_str(), O_RDONLY, true);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // Tested before appending, so text never exceeds the limit: a file of exactly limit bytes
        // is accepted, one byte more is refused. After a failure text may hold the part read so
        // far.
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            error = "the file is larger than " + std::to_string(limit) + " bytes";
            ::close(fd);
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// "/a/b" gives "/a", "/b" gives "/" and "b" gives "", which callers that open or create something
// turn into ".".
std::string gcDirName(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A path ending in "/" gives an empty name, which gcResolveIndexFile refuses.
std::string gcBaseName(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string gcTrimDir(const std::string& directory) {
    std::string d = directory;
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    return d;
}

bool gcResolveIndexFile(const std::string& indexDirectory, const std::string& named,
                        std::string& resolved) {
    std::string name = gcBaseName(named);
    if (name.empty() || name == "." || name == "..")
        return false;
    // The directories are compared as text, apart from trailing slashes. With the index directory
    // "/d/idx/", the name "/d/idx/a" is accepted, but "/d/idx/../idx/a" is refused although it
    // leads to the same place.
    if (named.find('/') != std::string::npos) {
        // A path: its directory must be the index directory as written.
        std::string dir = gcTrimDir(gcDirName(named));
        if (dir != gcTrimDir(indexDirectory))
            return false;
    }
    // An empty directory must not put a "/" in front, which would make the bare name absolute, and
    // the root must not get a second one.
    std::string d = gcTrimDir(indexDirectory);
    if (d.empty())
        resolved = name;
    else if (d == "/")
        resolved = "/" + name;
    else
        resolved = d + "/" + name;
    return true;
}

std::string gcMakeBuildDir(const std::string& path) {
    std::string dir = gcDirName(path);
    std::string pattern = (dir.empty() ? std::string(".") : dir) + "/.kellins-build-XXXXXX";
    std::string buffer = pattern;
    // mkdtemp replaces the X characters in place, so it needs a writable buffer. Being in the same
    // directory as path, the result allows a later rename over it without crossing file systems.
    if (!mkdtemp(&buffer[0]))
        return std::string();
    return buffer;
}

void gcRemoveBuildDir(const std::string& directory) {
    if (directory.empty())
        return;
    // unlink does not remove subdirectories, so if there is one, rmdir fails and the directory
    // stays.
    if (DIR* d = opendir(directory.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            ::unlink((directory + "/" + name).c_str());
        }
        closedir(d);
    }
    ::rmdir(directory.c_str());
}

bool gcCommitFile(const std::string& path, const std::string& target) {
    int fd = gcOpenNoFollow(path.c_str(), O_RDONLY, true);
    if (fd < 0)
        return false;
    // Flushed before the rename, so that after a crash the target's name cannot point to content
    // that never reached the disk.
    bool ok = fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(path.c_str(), target.c_str()) != 0)
        return false;
    // The rename is a change to the directory, so that is flushed through a descriptor of its own.
    std::string dir = gcDirName(target);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool gcWriteFileAtomically(const std::string& target, const std::string& text, std::string& error) {
    std::string dir = gcDirName(target);
    // For the target "/d/a.xrf" the pattern is "/d/.a.xrf.XXXXXX": hidden, and in the same
    // directory as the rename needs.
    std::string temp =
        (dir.empty() ? std::string(".") : dir) + "/." + gcBaseName(target) + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the definition is readable by all,
    // as the index file is.
    fchmod(fd, 0644);
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than offered, so the loop goes on from done until the whole
        // text is out.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a write error only at close, so it is checked before the target is
    // touched.
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (!gcCommitFile(temp, target)) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
