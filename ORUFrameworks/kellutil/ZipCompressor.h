#pragma once

class COruUString;
class COruUStringArray;
struct tm_zip_s;

// Packs a list of files into a new zip archive: one deflated entry per file,
// named by the file's base name and dated with its modification time.
class ZipCompressor {
  public:
    ZipCompressor() = default;
    ~ZipCompressor() = default;

    // Creates the archive (replacing a file of that name) with every file of
    // the list in order. True only when every file was read completely and
    // every archive step succeeded; a file that cannot be opened or read
    // makes the result false.
    bool compress(const COruUString& archivePath, const COruUStringArray& files);

    // Fills an entry's date from the file's modification time (local time);
    // both stay zero when the time cannot be read.
    static void filetime(const char* utf8Path, struct tm_zip_s* date, unsigned long* dosDate);
};
