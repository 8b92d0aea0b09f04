/*
 * Writes a zip archive through minizip, one deflated entry per listed file. For each file compress
 * opens an entry dated by filetime, has copyFile stream the bytes through one shared heap buffer,
 * and closes the entry. The first failure ends the loop, but the archive is still closed; what was
 * written so far stays on disk and the result is false.
 */
#include "ZipCompressor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include "COruUString.h"
#include "COruUStringArray.h"
#include "kellfilertns.h"
#include "kellhandleio.h"
#include "kellutil.h"

namespace {

constexpr unsigned kChunk = 131072;

// The UTF-8 form of a string, owned.
struct Utf8 {
    std::string text;
    explicit Utf8(const COruUString& s) {
        static_cast<const icu::UnicodeString&>(s).toUTF8String(text);
    }
};

bool isAscii(const char* s) {
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    return true;
}

// Freed on each way out of compress, which must test p before use.
struct Buffer {
    unsigned char* p = static_cast<unsigned char*>(oruMalloc(kChunk));
    ~Buffer() { oruDelete(p); }
};

// Copies one file into the open entry; false when the file could not be
// opened or read, or the archive refused a chunk.
bool copyFile(zipFile zf, const char* utf8Path, unsigned char* buf) {
    int fd = veloru_open(utf8Path, O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = true;
    for (;;) {
        int n = veloru_read(fd, buf, kChunk);
        if (n < 0) {
            // A read interrupted by a signal is tried again, not counted as a failure.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (zipWriteInFileInZip(zf, buf, static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    veloru_close(fd);
    return ok;
}

} // namespace

void ZipCompressor::filetime(const char* utf8Path, tm_zip* date, unsigned long* dosDate) {
    long t = veloru_fileTime(utf8Path);
    // An early return writes neither output, which is why compress clears info beforehand.
    if (t == -1)
        return;
    time_t tt = static_cast<time_t>(t);
    struct tm lt;
    if (!localtime_r(&tt, &lt))
        return;
    if (date) {
        date->tm_sec = static_cast<uInt>(lt.tm_sec);
        date->tm_min = static_cast<uInt>(lt.tm_min);
        date->tm_hour = static_cast<uInt>(lt.tm_hour);
        date->tm_mday = static_cast<uInt>(lt.tm_mday);
        date->tm_mon = static_cast<uInt>(lt.tm_mon);
        date->tm_year = static_cast<uInt>(lt.tm_year);
    }
    if (dosDate) {
        // DOS years count from 1980 and seconds in steps of two. 2004-03-01 12:30:15 gives 24, 3,
        // 1, 12, 30 and 7, packed as 0x306163C7; years before 1980 become 0.
        unsigned long year = lt.tm_year >= 80 ? static_cast<unsigned long>(lt.tm_year - 80) : 0;
        *dosDate = (year << 25) | (static_cast<unsigned long>(lt.tm_mon + 1) << 21) |
                   (static_cast<unsigned long>(lt.tm_mday) << 16) |
                   (static_cast<unsigned long>(lt.tm_hour) << 11) |
                   (static_cast<unsigned long>(lt.tm_min) << 5) |
                   static_cast<unsigned long>(lt.tm_sec / 2);
    }
}

bool ZipCompressor::compress(const COruUString& archivePath, const COruUStringArray& files) {
    Buffer buf;
    if (!buf.p)
        return false;
    char fsArchive[ORU_FS_PATH_MAX];
    if (archivePath.isEmpty() || veloru_getFileSystemPath(archivePath, fsArchive) != 0)
        return false;
    zipFile zf = zipOpen64(fsArchive, APPEND_STATUS_CREATE);
    if (!zf)
        return false;

    bool ok = true;
    const int n = files.getCount();
    for (int i = 0; i < n && ok; ++i) {
        Utf8 path(files[i]);
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        filetime(path.text.c_str(), &info.tmz_date, &info.dosDate);
        const char* slash = std::strrchr(path.text.c_str(), '/');
        const char* name = slash ? slash + 1 : path.text.c_str();
        long size = veloru_fileSize(path.text.c_str());
        // 0xFFFFFFFF in a 32-bit size field marks a zip64 entry, so files of that size or more
        // need the larger fields, and the choice comes before the data is written.
        const int zip64 = size >= 0xFFFFFFFFL ? 1 : 0;
        // Bit 11 marks a name in UTF-8.
        const uLong flags = isAscii(name) ? 0 : (1u << 11);
        // Negative window bits ask for raw deflate, without the zlib header, as zip entries need.
        // Names carry no directory, so files with equal base names give entries of equal name.
        if (zipOpenNewFileInZip4_64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, zip64) != ZIP_OK) {
            ok = false;
            break;
        }
        // A file that cannot be read must not pass as an empty entry.
        if (!copyFile(zf, path.text.c_str(), buf.p))
            ok = false;
        // The entry is closed even after a failed copy, before zipClose ends the archive.
        if (zipCloseFileInZip(zf) != ZIP_OK)
            ok = false;
    }
    // zipClose writes the central directory and frees zf, so it runs after failures too.
    if (zipClose(zf, nullptr) != ZIP_OK)
        ok = false;
    return ok;
}
