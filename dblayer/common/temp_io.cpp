// Temporary files: see temp_io.h.
#include "temp_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cpgcnv.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

constexpr int kTempIoError = -59; // temporary file I/O error
constexpr size_t kPathCapacity = 1024;

// Tmppath: the private directory; Ext_ecode: the caller's extended code.
std::mutex g_tmpMutex;
// An empty string means that there is no private directory; open_temporary_file then fails with
// ENOENT.
char g_tmppath[kPathCapacity] = "";
// The link that names the private directory for the process's listener
// (empty when none was made).
char g_record[kPathCapacity] = "";
// Kept after initialize_temporary_files returns and written by later failures, so the variable it
// points to must outlive every use of these functions. Null is allowed and drops the code.
LONG* g_extEcode = nullptr;
bool g_atexitSet = false;

void setExtended(int err) {
    if (g_extEcode != nullptr)
        *g_extEcode = static_cast<LONG>(err);
}

// The caller holds g_tmpMutex, which is not recursive. The link goes before the directory it
// names. Both names are forgotten even when rmdir fails because files remain, so a second call
// does nothing.
void removePrivateDirLocked() {
    if (g_record[0] != '\0')
        unlink(g_record);
    g_record[0] = '\0';
    if (g_tmppath[0] != '\0')
        rmdir(g_tmppath); // only when empty: a file still owned stays intact
    g_tmppath[0] = '\0';
}

void atExitCleanup() {
    std::lock_guard<std::mutex> lock(g_tmpMutex);
    removePrivateDirLocked();
}

} // namespace

int initialize_temporary_files(const WCHAR* directory, LONG* extended_error_code) {
    std::lock_guard<std::mutex> lock(g_tmpMutex);
    g_extEcode = extended_error_code;
    if (directory == nullptr) {
        setExtended(EINVAL);
        return kTempIoError;
    }
    char base[kPathCapacity];
    if (ZES_fromWChars(base, directory, nullptr, static_cast<int>(sizeof base), nullptr) != 0 ||
        base[0] == '\0') {
        setExtended(EINVAL);
        return kTempIoError;
    }
    char made[kPathCapacity];
    std::snprintf(made, sizeof made, "%s", base);
    // The name carries the process id, by which the listener that reaps a
    // killed server finds what it left (record_temporary_files_directory).
    char name[64];
    // For process 4711 the template is "zeltmp4711_XXXXXX"; mkdtemp replaces the six X in place,
    // so made then holds the real name.
    std::snprintf(name, sizeof name, "zeltmp%ld_XXXXXX", static_cast<long>(getpid()));
    if (ZES_pathcat_n(made, sizeof made, name) == nullptr) {
        setExtended(ENAMETOOLONG);
        return kTempIoError;
    }
    if (mkdtemp(made) == nullptr) { // a new directory, mode 0700
        setExtended(errno);
        return kTempIoError;
    }
    // The former directory is dropped only once the new one exists, so a failed second
    // initialisation leaves the former one in use.
    removePrivateDirLocked();
    std::snprintf(g_tmppath, sizeof g_tmppath, "%s", made);
    // One registration is enough: the handler removes whichever directory is current at exit.
    if (!g_atexitSet) {
        std::atexit(atExitCleanup);
        g_atexitSet = true;
    }
    return 0;
}

int open_temporary_file(char** path_out, int* fd_out) {
    if (path_out != nullptr)
        *path_out = nullptr;
    if (fd_out != nullptr)
        *fd_out = -1;
    if (path_out == nullptr || fd_out == nullptr) {
        setExtended(EINVAL);
        return kTempIoError;
    }
    char pattern[kPathCapacity];
    {
        // The lock covers only the copy of the directory name; the file itself is created outside
        // it, so threads do not wait for each other's disk work.
        std::lock_guard<std::mutex> lock(g_tmpMutex);
        if (g_tmppath[0] == '\0') {
            setExtended(ENOENT);
            return kTempIoError;
        }
        std::snprintf(pattern, sizeof pattern, "%s", g_tmppath);
    }
    if (ZES_pathcat_n(pattern, sizeof pattern, "zelXXXXXX") == nullptr) {
        setExtended(ENAMETOOLONG);
        return kTempIoError;
    }
    // mkostemp writes the final name into its argument, and the caller keeps that string until
    // cleanup_temporary_file frees it, hence a heap copy.
    char* path = strdup(pattern);
    if (path == nullptr) {
        setExtended(ENOMEM);
        return kTempIoError;
    }
    // One step names, creates (O_CREAT | O_EXCL, mode 0600) and opens the file.
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since the calls below may change errno.
        int err = errno;
        setExtended(err);
        std::fprintf(stderr, "OPEN: %s\n", std::strerror(err));
        std::free(path);
        return kTempIoError;
    }
    *path_out = path;
    *fd_out = fd;
    return 0;
}

void cleanup_temporary_file(char* path, int fd) {
    if (fd >= 0)
        close(fd);
    if (path != nullptr) {
        unlink(path);
        std::free(path);
    }
}

int record_temporary_files_directory(const char* records) {
    std::lock_guard<std::mutex> lock(g_tmpMutex);
    if (records == nullptr || records[0] == '\0' || g_tmppath[0] == '\0') {
        setExtended(EINVAL);
        return kTempIoError;
    }
    // A folder that exists already is accepted here and examined below.
    if (mkdir(records, 0700) != 0 && errno != EEXIST) {
        setExtended(errno);
        return kTempIoError;
    }
    struct stat st;
    // lstat does not follow links, so a symbolic link in place of the folder is refused, as is a
    // folder of another user.
    if (lstat(records, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        setExtended(EPERM);
        return kTempIoError;
    }
    char link[kPathCapacity];
    const int n =
        std::snprintf(link, sizeof link, "%s/zeltmp.%ld", records, static_cast<long>(getpid()));
    // snprintf returns the length it needed, so a result of 1024 or more means the name was cut
    // short and could carry a wrong process id.
    if (n < 0 || static_cast<size_t>(n) >= sizeof link) {
        setExtended(ENAMETOOLONG);
        return kTempIoError;
    }
    unlink(link); // an earlier process of the same id left it
    if (symlink(g_tmppath, link) != 0) {
        setExtended(errno);
        return kTempIoError;
    }
    // Noted only after symlink succeeded, so that cleanup removes a link this process made.
    std::snprintf(g_record, sizeof g_record, "%s", link);
    return 0;
}

void finish_temporary_files() {
    std::lock_guard<std::mutex> lock(g_tmpMutex);
    removePrivateDirLocked();
}

const char* temporary_files_directory() {
    // This is the live buffer, not a copy: its text changes when the directory is replaced or
    // removed.
    return g_tmppath;
}
