#include "kellfilertns.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include "COruUString.h"

namespace {

// The file-system code page; set before threads start using paths.
char g_fsCodepage[128] = "";

bool codepageIsUtf8() {
    return g_fsCodepage[0] == 0 || std::strcmp(g_fsCodepage, "UTF-8") == 0;
}

const icu::UnicodeString& base(const COruUString& s) {
    return s;
}

// Converts a UTF-8 path; false (errno EILSEQ) when it is not valid UTF-8.
bool fromUtf8(const char* utf8, COruUString& out) {
    return veloru_pathFromUTF8(out, utf8) == 0;
}

// Builds the file-system form into a local buffer; `ok` is false (errno set)
// when it cannot be built.
struct FsPath {
    char text[ORU_FS_PATH_MAX];
    bool ok;
    explicit FsPath(const COruUString& path) { ok = veloru_getFileSystemPath(path, text) == 0; }
};

// Runs `op` on the file-system form of `path`; -1 when the path is empty or
// has no file-system form.
template <typename Op> int onFsPath(const COruUString& path, Op op) {
    if (path.isEmpty())
        return -1;
    FsPath fs(path);
    if (!fs.ok)
        return -1;
    return op(fs.text);
}

// Runs `op` on a path given in UTF-8; `fail` when it is empty or not UTF-8.
template <typename R, typename Op> R onUtf8Path(const char* utf8Path, R fail, Op op) {
    if (!utf8Path || !*utf8Path)
        return fail;
    COruUString path;
    if (!fromUtf8(utf8Path, path))
        return fail;
    return op(path);
}

// Removing something that is not there counts as done; errno is left as it
// was. `isRightKind` tells whether what is there may be removed. With
// `ownEntry` a symbolic link is looked at itself, not followed, so that a link
// whose target is gone is still an entry to remove.
template <typename Kind, typename Remove>
int removeIfPresent(const char* fsPath, bool ownEntry, Kind isRightKind, Remove remove) {
    struct stat st;
    int saved = errno;
    if ((ownEntry ? lstat(fsPath, &st) : stat(fsPath, &st)) != 0 || !isRightKind(st)) {
        errno = saved;
        return 0;
    }
    return remove(fsPath);
}

} // namespace

int veloru_setFileSystemCodepage(const char* name) {
    if (!name) {
        g_fsCodepage[0] = 0;
        return 0;
    }
    std::size_t n = std::strlen(name);
    if (n >= sizeof g_fsCodepage) {
        errno = EINVAL;
        return -1;
    }
    std::memcpy(g_fsCodepage, name, n + 1);
    return 0;
}

const char* veloru_getFileSystemCodepage() {
    return g_fsCodepage;
}

int veloru_getFileSystemPath(const COruUString& path, char* out) {
    if (!out) {
        errno = EINVAL;
        return -1;
    }
    out[0] = 0;
    const UChar* src = base(path).getBuffer();
    int32_t srcLen = base(path).length();
    if (!src || srcLen == 0)
        return 0;
    if (u_memchr(src, 0, srcLen)) {
        // A zero character would silently cut the path short.
        errno = EINVAL;
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    if (codepageIsUtf8()) {
        u_strToUTF8(out, ORU_FS_PATH_MAX, &len, src, srcLen, &status);
    } else {
        UConverter* cnv = ucnv_open(g_fsCodepage, &status);
        if (U_FAILURE(status)) {
            errno = EINVAL;
            return -1;
        }
        // A character the code page cannot hold must not become a
        // substitute byte: that would name another file.
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_SUCCESS(status))
            len = ucnv_fromUChars(cnv, out, ORU_FS_PATH_MAX, src, srcLen, &status);
        ucnv_close(cnv);
    }
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING ||
        (U_SUCCESS(status) && len >= ORU_FS_PATH_MAX)) {
        out[0] = 0;
        errno = ENAMETOOLONG;
        return -1;
    }
    if (U_FAILURE(status)) {
        out[0] = 0;
        errno = EILSEQ;
        return -1;
    }
    out[len] = 0;
    return 0;
}

int veloru_pathFromUTF8(COruUString& path, const char* utf8) {
    icu::UnicodeString& target = path;
    target.remove();
    if (!utf8 || !*utf8)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strFromUTF8(nullptr, 0, &len, utf8, -1, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        errno = EILSEQ;
        return -1;
    }
    status = U_ZERO_ERROR;
    UChar* buf = target.getBuffer(len + 1);
    if (!buf) {
        errno = ENOMEM;
        return -1;
    }
    u_strFromUTF8(buf, len + 1, &len, utf8, -1, &status);
    target.releaseBuffer(U_SUCCESS(status) ? len : 0);
    if (U_FAILURE(status)) {
        errno = EILSEQ;
        return -1;
    }
    return 0;
}

void veloru_setFileSystemPath(COruUString& path, const char* native) {
    icu::UnicodeString& target = path;
    if (!native) {
        target.remove();
        return;
    }
    if (codepageIsUtf8()) {
        target = icu::UnicodeString::fromUTF8(native);
    } else {
        // Read back in the same code page the names were written in, so a
        // name found on disk opens again.
        target = icu::UnicodeString(native, g_fsCodepage);
        if (target.isBogus())
            target.remove(); // no converter: no name (and a usable string)
    }
}

int veloru_deleteFile(const COruUString& path) {
    return onFsPath(path, [](const char* fsPath) {
        return removeIfPresent(
            fsPath, true, [](const struct stat&) { return true; },
            [](const char* p) { return std::remove(p); });
    });
}

namespace {
std::atomic<bool> g_relayMode{false};
} // namespace

bool veloru_getRelayMode() {
    return g_relayMode.load();
}

void veloru_setRelayMode(bool on) {
    g_relayMode.store(on);
}

int veloru_deleteFile(const char* utf8Path) {
    return onUtf8Path(utf8Path, -1,
                      [](const COruUString& path) { return veloru_deleteFile(path); });
}

int veloru_renameFile(const COruUString& from, const COruUString& to) {
    if (from.isEmpty() || to.isEmpty())
        return -1;
    FsPath f(from);
    FsPath t(to);
    if (!f.ok || !t.ok)
        return -1;
    return std::rename(f.text, t.text);
}

int veloru_renameFile(const char* from, const char* to) {
    if (!from || !*from || !to || !*to)
        return -1;
    COruUString f, t;
    if (!fromUtf8(from, f) || !fromUtf8(to, t))
        return -1;
    return veloru_renameFile(f, t);
}

namespace {

bool statPath(const COruUString& path, struct stat& st) {
    if (path.isEmpty())
        return false;
    FsPath fs(path);
    return fs.ok && stat(fs.text, &st) == 0;
}

} // namespace

long veloru_fileSize(const COruUString& path) {
    struct stat st;
    return statPath(path, st) ? static_cast<long>(st.st_size) : -1;
}

long veloru_fileSize(const char* utf8Path) {
    return onUtf8Path(utf8Path, -1L, [](const COruUString& path) { return veloru_fileSize(path); });
}

long veloru_fileTime(const COruUString& path) {
    struct stat st;
    return statPath(path, st) ? static_cast<long>(st.st_mtime) : -1;
}

long veloru_fileTime(const char* utf8Path) {
    return onUtf8Path(utf8Path, -1L, [](const COruUString& path) { return veloru_fileTime(path); });
}

int veloru_accessFile(const COruUString& path, int mode) {
    return onFsPath(path, [mode](const char* fsPath) { return access(fsPath, mode); });
}

int veloru_accessFile(const char* utf8Path, int mode) {
    return onUtf8Path(utf8Path, -1,
                      [mode](const COruUString& path) { return veloru_accessFile(path, mode); });
}

bool veloru_fileExists(const COruUString& path) {
    struct stat st;
    return statPath(path, st);
}

bool veloru_fileExists(const char* utf8Path) {
    return onUtf8Path(utf8Path, false,
                      [](const COruUString& path) { return veloru_fileExists(path); });
}

bool veloru_dirExists(const COruUString& path) {
    struct stat st;
    return statPath(path, st) && (st.st_mode & 0040000) != 0;
}

bool veloru_dirExists(const char* utf8Path) {
    return onUtf8Path(utf8Path, false,
                      [](const COruUString& path) { return veloru_dirExists(path); });
}

int veloru_makeDir(const COruUString& path) {
    return onFsPath(path, [](const char* fsPath) { return mkdir(fsPath, 0774); });
}

int veloru_makeDir(const char* utf8Path) {
    return onUtf8Path(utf8Path, -1, [](const COruUString& path) { return veloru_makeDir(path); });
}

int veloru_deleteDir(const COruUString& path) {
    return onFsPath(path, [](const char* fsPath) {
        return removeIfPresent(
            fsPath, false, [](const struct stat& st) { return S_ISDIR(st.st_mode); },
            [](const char* p) { return rmdir(p); });
    });
}

int veloru_deleteDir(const char* utf8Path) {
    return onUtf8Path(utf8Path, -1, [](const COruUString& path) { return veloru_deleteDir(path); });
}

int veloru_setCWD(const COruUString& path) {
    return onFsPath(path, [](const char* fsPath) { return chdir(fsPath); });
}

int veloru_setCWD(const char* utf8Path) {
    return onUtf8Path(utf8Path, -1, [](const COruUString& path) { return veloru_setCWD(path); });
}

bool veloru_isPathAbsolute(const COruUString& path) {
    return !path.isEmpty() && path.charAt(0) == u'/';
}

bool veloru_isPathAbsolute(const char* utf8Path) {
    return utf8Path && utf8Path[0] == '/';
}

void veloru_getCWD(COruUString& path) {
    char buf[ORU_FS_PATH_MAX];
    icu::UnicodeString& target = path;
    if (!getcwd(buf, sizeof buf)) {
        target.remove();
        return;
    }
    // A name from the file system, read in the file-system code page like
    // every other (so that joining it with a name found on disk gives a path
    // that opens again).
    veloru_setFileSystemPath(path, buf);
}

namespace {

// Index of the "." that starts the extension, or -1.
int32_t extensionDot(const icu::UnicodeString& path) {
    int32_t slash = path.lastIndexOf(u'/');
    int32_t dot = path.lastIndexOf(u'.');
    if (dot <= 0 || dot < slash)
        return -1;
    return dot;
}

} // namespace

void veloru_getFilenameExtension(const COruUString& path, COruUString& extension) {
    icu::UnicodeString& out = extension;
    int32_t dot = extensionDot(path);
    if (dot < 0)
        out.remove();
    else
        out = base(path).tempSubString(dot + 1);
}

void veloru_setFilenameExtension(COruUString& path, const COruUString& extension) {
    if (extension.isEmpty())
        return;
    icu::UnicodeString& p = path;
    p.append(u'.').append(base(extension));
}

void veloru_setFilenameExtension(COruUString& path, const char* extension) {
    if (!extension || !*extension)
        return;
    icu::UnicodeString& p = path;
    p.append(u'.').append(icu::UnicodeString::fromUTF8(extension));
}

void veloru_clrFilenameExtension(COruUString& path) {
    int32_t dot = extensionDot(path);
    if (dot >= 0)
        static_cast<icu::UnicodeString&>(path).truncate(dot);
}

int veloru_readSecretFileLine(const char* path, std::string& line) {
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ORU_SECRET_CANNOT_OPEN;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        ::close(fd);
        return ORU_SECRET_NOT_PRIVATE;
    }
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n < 0)
        return ORU_SECRET_CANNOT_READ;
    std::string text(buffer, static_cast<size_t>(n));
    const size_t end = text.find_first_of("\r\n");
    line = end == std::string::npos ? text : text.substr(0, end);
    return 0;
}
