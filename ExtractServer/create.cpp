/*
 * Creates the .shp and .shx pair and gives both a provisional 100-byte header, which ShapeClose
 * later writes again with final values. The other sources lean on the helpers here for error
 * reports, file names and buffered streams. Both headers are built in the handle's record buffer,
 * first for .shp and then adjusted for .shx, so the order of those calls matters.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "kellfilertns.h"
#include "kellhandleio.h"
#include "kellstreamio.h"
#include "kellutil.h"
#include "shplib.h"

// Creating a shapefile set, and the helpers every file of the library
// shares: reports, file names, files opened with their buffers, the main
// header.

namespace {

constexpr int kShapeLibBuffer = 32768;
constexpr unsigned kShapeLibNameSize = ORU_FS_PATH_MAX + 16;

} // namespace

// Leaves errno as it found it, since fprintf may change it and callers may still look at it.
void ShapeLibReport(const char* message) {
    const int saved = errno;
    std::fprintf(stderr, "%s: %s\n", message, std::strerror(saved));
    errno = saved;
}

// With onlyWhenMissing, "a.dbf" stays "a.dbf"; without it, "a.shp" becomes "a.shp.shp". A name
// that is nothing but the extension counts as having none.
bool SetExt(const char* name, const char* extension, bool onlyWhenMissing, char* out,
            unsigned outSize) {
    if (!name || !out || outSize == 0)
        return false;
    const size_t n = std::strlen(name);
    const size_t e = std::strlen(extension);
    const bool has = n > e && std::strcmp(name + n - e, extension) == 0;
    const size_t total = n + ((onlyWhenMissing && has) ? 0 : e);
    // The extra byte is the terminator; a name that does not fit is refused, not cut short.
    if (total + 1 > outSize) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, name, n);
    if (!(onlyWhenMissing && has))
        std::memcpy(out + n, extension, e);
    out[total] = 0;
    return true;
}

OruFile* ShapeLibCreateFile(const char* path, const char* what) {
    // Created exclusively: a file of that name is never replaced.
    int fd = veloru_open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
    if (fd < 0) {
        ShapeLibReport(path);
        return nullptr;
    }
    OruFile* f = veloru_fdopen(fd, "wb");
    if (!f) {
        // Reported before the close, which could change errno. Until fdopen succeeds the
        // descriptor is still ours to close.
        ShapeLibReport(path);
        veloru_close(fd);
        return nullptr;
    }
    // Buffering has to be set before the first transfer. A failure is only reported, because the
    // stream works without the larger buffer.
    if (veloru_setvbuf(f, nullptr, _IOFBF, kShapeLibBuffer) != 0)
        ShapeLibReport(what);
    return f;
}

OruFile* ShapeLibOpenFile(const char* path, const char* what, long* size) {
    OruFile* f = veloru_fopen(path, "rb");
    if (!f) {
        ShapeLibReport(path);
        return nullptr;
    }
    if (veloru_setvbuf(f, nullptr, _IOFBF, kShapeLibBuffer) != 0)
        ShapeLibReport(what);
    long bytes = -1;
    if (veloru_fseek(f, 0, SEEK_END) == 0)
        bytes = veloru_ftell(f);
    if (bytes < 0 || veloru_fseek(f, 0, SEEK_SET) != 0) {
        ShapeLibReport(path);
        veloru_fclose(f);
        return nullptr;
    }
    if (size)
        *size = bytes;
    return f;
}

// Needs at least 100 bytes in the record buffer and does not grow it. The code and the length are
// big-endian, the rest little-endian.
void SetMainHdr(ShapeFile* h) {
    unsigned char* b = h->record.data;
    std::memset(b, 0, 100);
    SetBigInt4(b, 9994);
    SetBigInt4(b + 24, h->mainLength);
    SetLittleInt4(b + 28, 1000);
    SetLittleInt4(b + 32, h->type);
    SetBBox(b + 36, &h->box);
}

// Replaces only the length, so SetMainHdr must have filled the buffer just before.
void SetMainHdrIdx(ShapeFile* h) {
    SetBigInt4(h->record.data + 24, h->indexLength);
}

// Wipes the handle without releasing anything, so it must not own files or buffers. After a
// failure, whatever was opened or allocated stays in the handle for ShapeClose to release.
int ShapeCreate(ShapeFile* h, const char* name) {
    std::memset(h, 0, sizeof *h);
    char path[kShapeLibNameSize];
    if (!SetExt(name, ".shp", false, path, sizeof path)) {
        ShapeLibReport(name ? name : "ShapeCreate");
        return -1;
    }
    h->shp = ShapeLibCreateFile(path, "ShapeCreate::setvbuf");
    if (!h->shp)
        return -1;
    if (!SetExt(name, ".shx", false, path, sizeof path)) {
        ShapeLibReport(name);
        return -1;
    }
    h->shx = ShapeLibCreateFile(path, "ShapeCreate::setvbuf");
    if (!h->shx)
        return -1;
    if (BlobMalloc(&h->record, 1024) != 0 || PartMalloc(&h->parts, 128) != 0)
        return -1;
    h->write = 1;
    h->nextRecord = 1;
    // Lengths count 16-bit words: 50 words are the 100 bytes of the header alone.
    h->mainLength = 50;
    h->indexLength = 50;
    h->type = SHP_NULL;
    BBoxInit(&h->box);
    SetMainHdr(h);
    if (veloru_fwrite(h->record.data, 1, 100, h->shp) != 100) {
        ShapeLibReport("ShapeCreate::fwrite (shp)");
        return -1;
    }
    SetMainHdrIdx(h);
    if (veloru_fwrite(h->record.data, 1, 100, h->shx) != 100) {
        ShapeLibReport("ShapeCreate::fwrite (shx)");
        return -1;
    }
    return 0;
}
