/*
 * Packs a list of files into one new zip archive, streaming each through a single shared block
 * buffer. compress drives the work: for each file it gets the date from filetime and the stored
 * name from entryName, then copies the content between opening and closing the entry. A file that
 * fails does not end the loop; it only turns the final result to 0. The object holds no state, so
 * calls do not depend on one another.
 */
#include "ZipCompressorES.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <zip.h>

#include "COruString.h"
#include "COruUString.h"
#include "COruUStringArray.h"
#include "kellfilertns.h"
#include "kellstreamio.h"
#include "kellutil.h"

namespace {

constexpr unsigned kZipEsBuffer = 131072;

struct ZipEsBuffer {
    unsigned char* data = static_cast<unsigned char*>(oruMalloc(kZipEsBuffer));
    ~ZipEsBuffer() { oruDelete(data); }
};

} // namespace

int ZipCompressorES::filetime(const char* path, tm_zip* date, unsigned long* dos) {
    const long t = veloru_fileTime(path);
    if (t == -1)
        return 1;
    const time_t when = time_t(t);
    struct tm local;
    if (!localtime_r(&when, &local))
        return 1;
    if (date) {
        date->tm_sec = uInt(local.tm_sec);
        date->tm_min = uInt(local.tm_min);
        date->tm_hour = uInt(local.tm_hour);
        date->tm_mday = uInt(local.tm_mday);
        date->tm_mon = uInt(local.tm_mon);
        date->tm_year = uInt(local.tm_year);
    }
    // Packs the date as the DOS format has it, from year in the top bits down to seconds, which
    // are halved to fit five bits. For 2024-03-05 10:20:30 tm_year is 124, so the fields are 44,
    // 3, 5, 10, 20 and 15.
    if (dos) {
        // DOS dates start in 1980.
        const unsigned long years =
            local.tm_year >= 80 ? static_cast<unsigned long>(local.tm_year - 80) : 0;
        *dos = (years << 25) | (static_cast<unsigned long>(local.tm_mon + 1) << 21) |
               (static_cast<unsigned long>(local.tm_mday) << 16) |
               (static_cast<unsigned long>(local.tm_hour) << 11) |
               (static_cast<unsigned long>(local.tm_min) << 5) |
               static_cast<unsigned long>(local.tm_sec / 2);
    }
    return 0;
}

void ZipCompressorES::entryName(const char* path, char* out, unsigned size) {
    if (!out || size == 0)
        return;
    const char* base = path ? path : "";
    const char* slash = std::strrchr(base, '/');
    if (slash) {
        base = slash + 1;
    } else if (const char* back = std::strrchr(base, '\\')) {
        base = back + 1;
    }
    unsigned n = 0;
    // The bound n + 1 < size keeps the last place for the closing 0, so a long name is cut and not
    // overrun.
    for (const char* p = base; *p && n + 1 < size; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        char put = plain ? c : '_';
        // No hidden entry and no parent step.
        if (put == '.' && (n == 0 || out[n - 1] == '.' || out[n - 1] == '_'))
            put = '_';
        out[n++] = put;
    }
    out[n] = 0;
    // A base name of ".." has become "__" by now, and an empty one is still empty; both have no
    // real character left and are stored as "file".
    bool onlyMarks = true;
    for (unsigned i = 0; i < n; ++i)
        if (out[i] != '_' && out[i] != '.')
            onlyMarks = false;
    if (onlyMarks)
        std::snprintf(out, size, "file");
}

int ZipCompressorES::compress(COruUString&, COruUString& archive, COruUStringArray& files) {
    ZipEsBuffer buffer;
    if (!buffer.data)
        return 0;
    COruString narrow;
    narrow = archive;
    const char* archivePath = narrow;
    zipFile zf = archivePath && *archivePath ? zipOpen(archivePath, APPEND_STATUS_CREATE) : nullptr;
    if (!zf)
        return 0;
    bool ok = true;
    for (int i = 0; i < files.getCount(); ++i) {
        COruString file;
        file = files[i];
        const char* path = file;
        if (!path)
            path = "";
        zip_fileinfo info;
        // Cleared first because filetime leaves both dates untouched when it fails, and its result
        // is not looked at here: the entry then goes in with zero fields.
        std::memset(&info, 0, sizeof info);
        filetime(path, &info.tmz_date, &info.dosDate);
        char name[256];
        entryName(path, name, sizeof name);
        if (zipOpenNewFileInZip(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) != ZIP_OK) {
            ok = false;
            // No entry was opened, so the close further down must be skipped.
            continue;
        }
        bool entryOk = true;
        OruFile* in = veloru_fopen(path, "rb");
        if (!in) {
            entryOk = false;
        } else {
            for (;;) {
                const long n = veloru_fread(buffer.data, 1, kZipEsBuffer, in);
                if (n > 0 && zipWriteInFileInZip(zf, buffer.data, unsigned(n)) != ZIP_OK) {
                    entryOk = false;
                    break;
                }
                // A file of 300000 bytes comes as 131072, 131072 and 37856 bytes, and the short
                // third block ends the loop. A file whose size is an exact multiple ends with a
                // read of 0 bytes.
                if (n < long(kZipEsBuffer)) {
                    // A short block is the end only when the file says so.
                    if (!veloru_feof(in))
                        entryOk = false;
                    break;
                }
            }
            veloru_fclose(in);
        }
        // The entry is closed whatever happened, so that the archive stays
        // readable; its failure still counts.
        if (zipCloseFileInZip(zf) != ZIP_OK)
            entryOk = false;
        if (!entryOk)
            ok = false;
    }
    // Closing writes the archive's central directory, without which the entries cannot be listed,
    // so a failure here counts like a failed file.
    if (zipClose(zf, nullptr) != ZIP_OK)
        ok = false;
    return ok ? 1 : 0;
}
