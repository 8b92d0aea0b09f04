/*
 * Writes and reads tables of fixed-width records through a DbFile. For writing, dbCreate puts down
 * an empty header and the descriptors, dbWrite turns the current field values into one record, and
 * dbClose goes back to fill in the header. For reading, dbOpen loads header and descriptors, and
 * dbRead or dbReadByRecno set the field values from a record. The write flag decides which of the
 * two a table allows.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kellfilertns.h"
#include "kellstreamio.h"
#include "kellutil.h"
#include "shplib.h"

// dBASE III tables: created with their field descriptors, appended record by
// record, closed with the final header; opened and read back record by
// record.

namespace {

constexpr unsigned kDbNameSize = ORU_FS_PATH_MAX + 16;

// Width 8 with 2 decimals gives "%8.2f".
void dbFieldFormat(DbField* f) {
    std::snprintf(f->format, sizeof f->format, "%%%d.%df", int(f->width), int(f->decimals));
}

// A number in its field: right-aligned with the field's decimals. A number
// that needs more room gives up decimals until it fits; one that does not
// fit even without decimals is written as asterisks (the form readers take
// for a value too wide), a value that is no number as blanks (no value).
void dbPutNumber(unsigned char* out, const DbField* f) {
    double v;
    // For numeric fields the value array holds the bytes of a double, not text; ParseFields stores
    // it the same way.
    std::memcpy(&v, f->value, sizeof v);
    const int width = f->width;
    if (std::isnan(v)) {
        std::memset(out, ' ', size_t(width));
        return;
    }
    if (!std::isinf(v)) {
        char text[400];
        for (int decimals = f->decimals; decimals >= 0; --decimals) {
            // snprintf returns the length the full text needs, even when it was cut. For width 5
            // and 2 decimals, 1234.56 needs 7 characters, then 6 with one decimal, and fits as "
            // 1235" with none.
            const int n = std::snprintf(text, sizeof text, "%*.*f", width, decimals, v);
            if (n >= 0 && n <= width) {
                std::memcpy(out, text, size_t(n));
                return;
            }
        }
    }
    std::memset(out, '*', size_t(width));
}

} // namespace

// Starts at 1 for the deletion flag. A text field of width 10 and a date give 1 + 10 + 8 = 19. It
// also forces the widths of the fixed-size types, so it must run before the descriptors are
// written.
long SetRecLen(DbFile* t) {
    long length = 1;
    for (int i = 0; i < t->fieldCount; ++i) {
        DbField* f = &t->fields[i];
        if (f->type == 'D')
            f->width = 8;
        else if (f->type == 'L')
            f->width = 1;
        else if (f->type == 'M')
            f->width = 10;
        length += f->width;
    }
    return length;
}

// Expects the stream to stand just behind the 32-byte main header.
int WriteHdrs(DbFile* t) {
    unsigned char d[32];
    for (int i = 0; i < t->fieldCount; ++i) {
        DbField* f = &t->fields[i];
        std::memset(d, 0, sizeof d);
        size_t n = strnlen(f->name, 11);
        std::memcpy(d, f->name, n);
        d[11] = static_cast<unsigned char>(f->type);
        d[16] = f->width;
        d[17] = f->decimals;
        if (veloru_fwrite(d, 1, 32, t->stream) != 32) {
            ShapeLibReport("fwrite");
            return -1;
        }
        // An 'F' field keeps a format the caller has already set; an 'N' field gets a new one.
        if (f->type == 'N' || (f->type == 'F' && !f->format[0]))
            dbFieldFormat(f);
    }
    const unsigned char end = 0x0D;
    if (veloru_fwrite(&end, 1, 1, t->stream) != 1) {
        ShapeLibReport("fwrite");
        return -1;
    }
    return 0;
}

int WriteFldHdr(DbFile* t) {
    const long length = SetRecLen(t);
    // 32 bytes of main header, 32 for each field and 1 terminator: three fields give 129. dbOpen
    // turns this sum around to find the field count.
    const long header = 32L * t->fieldCount + 33;
    // Both lengths are 16-bit fields of the header.
    if (length > 65535 || header > 65535) {
        errno = EFBIG;
        ShapeLibReport("WriteFldHdr");
        return -1;
    }
    t->recordLength = uint16_t(length);
    t->record = static_cast<unsigned char*>(oruCalloc(size_t(length) + 1, 1));
    if (!t->record) {
        ShapeLibReport("_CALLOC");
        return -1;
    }
    t->headerLength = uint16_t(header);
    return WriteHdrs(t);
}

// The caller fills in fields and fieldCount beforehand, which is why the struct is not cleared
// here as it is in dbOpen.
int dbCreate(DbFile* t, const char* name) {
    if (!t || t->fieldCount < 0 || (t->fieldCount > 0 && !t->fields)) {
        errno = EINVAL;
        ShapeLibReport("dbCreate");
        return -1;
    }
    t->stream = nullptr;
    t->record = nullptr;
    // The field array is the caller's from the start: a table whose creation
    // fails half way is closed without freeing it.
    t->write = 1;
    char path[kDbNameSize];
    if (!SetExt(name, ".dbf", true, path, sizeof path)) {
        ShapeLibReport(name ? name : "dbCreate");
        return -1;
    }
    t->stream = ShapeLibCreateFile(path, "dbCreate: setvbuf");
    if (!t->stream)
        return -1;
    t->version = 3;
    t->recordCount = 0;
    t->headerLength = 0;
    t->recordLength = 0;
    // Holds the place of the main header, whose record count is not known until dbClose has
    // UpdateMainHdr write it.
    const unsigned char zeros[32] = {0};
    if (veloru_fwrite(zeros, 1, 32, t->stream) != 32) {
        ShapeLibReport("fwrite");
        return -1;
    }
    return WriteFldHdr(t);
}

// Lays the fields out one after another behind the deletion flag, where a blank marks a live
// record. The position advances by the full width even for a type that writes nothing, so later
// fields keep their place.
void FillBuf(DbFile* t) {
    unsigned char* r = t->record;
    r[0] = ' ';
    int at = 1;
    for (int i = 0; i < t->fieldCount; ++i) {
        const DbField* f = &t->fields[i];
        const int width = f->width;
        unsigned char* out = r + at;
        switch (f->type) {
        case 'C': {
            size_t n = strnlen(f->value, sizeof f->value);
            if (n > size_t(width))
                n = size_t(width);
            // Text longer than the field is cut, shorter text is padded with blanks; no terminator
            // is stored.
            std::memcpy(out, f->value, n);
            std::memset(out + n, ' ', size_t(width) - n);
            break;
        }
        case 'N':
        case 'F':
            dbPutNumber(out, f);
            break;
        case 'D': {
            size_t n = strnlen(f->value, 8);
            if (n > size_t(width))
                n = size_t(width);
            std::memcpy(out, f->value, n);
            break;
        }
        case 'L':
            if (width > 0)
                out[0] = static_cast<unsigned char>(f->value[0]);
            break;
        default:
            break;
        }
        at += width;
    }
}

int dbWrite(DbFile* t) {
    if (!t || !t->stream || !t->write || !t->record)
        return -1;
    // FillBuf leaves some bytes alone, such as those of unknown types or the tail of a short date.
    // Without this they would carry over from the record before.
    std::memset(t->record, 0, size_t(t->recordLength) + 1);
    FillBuf(t);
    if (veloru_fwrite(t->record, 1, t->recordLength, t->stream) != long(t->recordLength)) {
        ShapeLibReport("dbWrite");
        return -1;
    }
    // Counted only after a complete write, as this number ends up in the header.
    ++t->recordCount;
    return 0;
}

int UpdateMainHdr(DbFile* t) {
    unsigned char h[32] = {0};
    std::time_t now = std::time(nullptr);
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&now, &local);
    h[0] = 3;
    // tm_year counts from 1900, so 2024 is stored as 124; tm_mon counts from 0, hence the 1 added
    // below.
    h[1] = static_cast<unsigned char>(local.tm_year);
    h[2] = static_cast<unsigned char>(local.tm_mon + 1);
    h[3] = static_cast<unsigned char>(local.tm_mday);
    SetLittleInt4(h + 4, t->recordCount);
    SetLittleInt2(h + 8, t->headerLength);
    SetLittleInt2(h + 10, t->recordLength);
    t->year = h[1];
    t->month = h[2];
    t->day = h[3];
    // Leaves the stream just behind the main header, so a record written after this would land on
    // the descriptors. dbClose calls it as its last write.
    if (veloru_fseek(t->stream, 0, SEEK_SET) != 0 || veloru_fwrite(h, 1, 32, t->stream) != 32) {
        ShapeLibReport("UpdateMainHdr");
        return -1;
    }
    return 0;
}

// Also cleans up after a failed dbCreate or dbOpen. Pointers are cleared once released, so a
// second call finds nothing left to do.
int dbClose(DbFile* t) {
    if (!t)
        return 0;
    int result = 0;
    if (t->stream) {
        // The record buffer exists only once the record length is known; without it there are no
        // lengths worth putting in a header.
        if (t->write && t->record && UpdateMainHdr(t) != 0)
            result = -1;
        if (veloru_fclose(t->stream) != 0) {
            ShapeLibReport("dbClose");
            result = -1;
        }
    }
    t->stream = nullptr;
    if (t->record)
        oruDelete(t->record);
    t->record = nullptr;
    // Only dbOpen allocates the array itself and sets this flag.
    if (t->ownsFields && t->fields) {
        oruDelete(t->fields);
        t->fields = nullptr;
        t->fieldCount = 0;
    }
    t->ownsFields = 0;
    return result;
}

int ReadFields(DbFile* t) {
    unsigned char d[32];
    for (int i = 0; i < t->fieldCount; ++i) {
        if (veloru_fread(d, 1, 32, t->stream) != 32) {
            ShapeLibReport("ReadFields: fread 1");
            return -1;
        }
        // A header longer than its descriptors (padding after them) ends at
        // the terminator.
        if (d[0] == 0x0D) {
            // Lowers the count to the descriptors really found, so that later loops skip the
            // unused entries of the array.
            t->fieldCount = i;
            return 0;
        }
        DbField* f = &t->fields[i];
        std::memcpy(f->name, d, 11);
        // The 11 bytes in the file may be filled to the end, so the terminator goes into a
        // twelfth.
        f->name[11] = 0;
        f->type = static_cast<char>(d[11]);
        f->address = GetLittleInt4(d, 12);
        f->width = d[16];
        f->decimals = d[17];
        dbFieldFormat(f);
    }
    // With all descriptors read, the terminator is still in the stream. It must be present, but
    // its value is not compared.
    unsigned char end = 0;
    if (veloru_fread(&end, 1, 1, t->stream) != 1) {
        ShapeLibReport("ReadFields: fread 2");
        return -1;
    }
    return 0;
}

// Clears the struct without releasing anything, so it must not hold an open table. After a failure
// dbClose releases what was acquired.
int dbOpen(DbFile* t, const char* name) {
    std::memset(t, 0, sizeof *t);
    char path[kDbNameSize];
    if (!SetExt(name, ".dbf", true, path, sizeof path)) {
        ShapeLibReport(name ? name : "dbOpen");
        return -1;
    }
    t->stream = ShapeLibOpenFile(path, "dbOpen: setvbuf", &t->fileSize);
    if (!t->stream)
        return -1;
    t->write = 0;
    unsigned char h[32];
    if (t->fileSize < 32 || veloru_fread(h, 1, 32, t->stream) != 32) {
        // A file that is too short is no system error and sets no errno, so the report is given a
        // reason here.
        errno = t->fileSize < 32 ? EINVAL : errno;
        ShapeLibReport("dbOpen: fread");
        return -1;
    }
    t->version = h[0];
    t->year = h[1];
    t->month = h[2];
    t->day = h[3];
    t->recordCount = GetLittleInt4(h, 4);
    t->headerLength = uint16_t(GetLittleInt2(h, 8));
    t->recordLength = uint16_t(GetLittleInt2(h, 10));
    // The header must hold its own 32 bytes and the terminator, and lie in
    // the file; a record holds at least its deletion flag.
    if (t->headerLength < 33 || long(t->headerLength) > t->fileSize || t->recordLength < 1) {
        errno = EINVAL;
        ShapeLibReport("dbOpen: fread");
        return -1;
    }
    // A header of 129 bytes gives 128 / 32 - 1 = 3 fields, the smallest one of 33 gives 0. Padding
    // can make this too high, which ReadFields corrects.
    t->fieldCount = (t->headerLength - 1) / 32 - 1;
    t->record = static_cast<unsigned char*>(oruCalloc(size_t(t->recordLength) + 1, 1));
    t->fields = static_cast<DbField*>(
        oruCalloc(size_t(t->fieldCount > 0 ? t->fieldCount : 1), sizeof(DbField)));
    t->ownsFields = t->fields ? 1 : 0;
    if (!t->record || !t->fields) {
        ShapeLibReport("dbOpen: _CALLOC");
        return -1;
    }
    if (ReadFields(t) != 0)
        return -1;
    long widths = 1;
    for (int i = 0; i < t->fieldCount; ++i)
        widths += t->fields[i].width;
    // The fields must fit the record they are parsed from.
    if (widths > t->recordLength) {
        errno = EINVAL;
        ShapeLibReport("ReadFields: fread 1");
        return -1;
    }
    // ReadFields may have stopped before the end of a padded header, so the first record is
    // reached by the stated length.
    if (veloru_fseek(t->stream, t->headerLength, SEEK_SET) != 0) {
        ShapeLibReport("dbOpen: fread");
        return -1;
    }
    return 0;
}

// Walks the record with the same running offset as FillBuf. Fields of other types keep their old
// value.
void ParseFields(DbFile* t) {
    const unsigned char* r = t->record;
    int at = 1;
    for (int i = 0; i < t->fieldCount; ++i) {
        DbField* f = &t->fields[i];
        const int width = f->width;
        switch (f->type) {
        case 'C':
        case 'D':
            std::memcpy(f->value, r + at, size_t(width));
            f->value[width] = 0;
            break;
        case 'F':
        case 'N': {
            // Fields touch each other without a separator, so strtod on the record itself could
            // run on into the digits of the next one. A field of blanks or asterisks comes out as
            // 0.
            char scratch[256];
            std::memcpy(scratch, r + at, size_t(width));
            scratch[width] = 0;
            const double v = std::strtod(scratch, nullptr);
            std::memcpy(f->value, &v, sizeof v);
            break;
        }
        case 'L':
            f->value[0] = static_cast<char>(width > 0 ? r[at] : ' ');
            f->value[1] = 0;
            break;
        default:
            break;
        }
        at += width;
    }
}

// Returns 0 for a record, 1 at the end of the table and -1 on an error. The field values are
// overwritten by the next successful read.
int dbRead(DbFile* t) {
    if (!t || !t->stream || t->write || !t->record)
        return -1;
    const long got = veloru_fread(t->record, 1, t->recordLength, t->stream);
    // Nothing left, or only the end-of-file mark that many writers add.
    if (got == 0 || (got == 1 && t->record[0] == 0x1A))
        return 1;
    if (got != long(t->recordLength)) {
        errno = EINVAL;
        ShapeLibReport("dbRead");
        return -1;
    }
    ParseFields(t);
    ++t->recordsRead;
    return 0;
}

// Numbers start at 0: with a header of 129 bytes and records of 20, record 2 begins at 129 + 40 =
// 169. Later dbRead calls go on from there.
int dbReadByRecno(DbFile* t, int n) {
    if (!t || !t->stream || n < 0)
        return -1;
    const long long offset = (long long)t->headerLength + (long long)n * t->recordLength;
    if (offset > t->fileSize || veloru_fseek(t->stream, long(offset), SEEK_SET) != 0) {
        ShapeLibReport("dbReadByRecno");
        return -1;
    }
    return dbRead(t);
}
