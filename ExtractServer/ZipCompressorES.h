#pragma once

class COruUString;
class COruUStringArray;
struct tm_zip_s;

// The extract service's own archive writer over zlib's zip interface: one
// deflated entry per listed file, named by the file's base name made plain
// (so that no entry can name a place outside where the archive is
// unpacked), dated with the file's modification time. The archive output
// uses the utility library's ZipCompressor; this one is kept beside it.
class ZipCompressorES {
  public:
    ZipCompressorES() = default;
    ZipCompressorES(const ZipCompressorES&) {}
    ZipCompressorES& operator=(const ZipCompressorES&) { return *this; }

    // Writes `archive` (a new file, replacing one of that name) from the
    // files in order; the first string is not read. 1 when every file went
    // in whole, 0 when any failed (the entries of the others are still
    // written).
    int compress(COruUString& ignored, COruUString& archive, COruUStringArray& files);
    // The file's modification time as local time and as a DOS date; 1 (both
    // left as they are) when the time cannot be had, else 0.
    static int filetime(const char* path, tm_zip_s* date, unsigned long* dos);
    // The entry name of a path: the part after the last '/' (or '\\'), with
    // every character other than letters, digits, '_', '.' and '-' made '_'
    // and no leading dot; "file" when nothing is left.
    static void entryName(const char* path, char* out, unsigned size);
};
