// Process-wide temporary files for large values.
//
// initialize_temporary_files names the configured directory; the files are made
// in a private directory (mode 0700, a fresh unique name "zeltmp<pid>_XXXXXX"
// with the process id) inside it, so no other user can see, replace or
// pre-create them. Each file is
// created exclusively with a unique name starting with "zel" and mode 0600, and
// is removed by cleanup_temporary_file. The private directory is removed by
// finish_temporary_files (and at process exit) when it is empty.
//
// A server started by the listener names its private directory in the
// listener's folder of records, <home>/tmp, by the link "zeltmp.<pid>"
// (record_temporary_files_directory). A server killed outright cannot remove
// its directory; the listener that reaps it follows the link of the reaped id
// and removes the directory and the files left in it.
//
// Threads: initialise once before any use; open/cleanup may then run on any
// thread.
#pragma once

#include "zeldb_access.h"

#include "zeltypes.h"

// Creates and opens a new empty file read-write: *path_out (freed by
// cleanup_temporary_file) and *fd_out. 0, or -59 with errno in the extended
// error code, *path_out null and *fd_out -1; nothing is left on disk.
int open_temporary_file(char** path_out, int* fd_out);
// Closes fd (when >= 0) and, when path is given, removes the file and frees
// the path.
void cleanup_temporary_file(char* path, int fd);
// Removes the private directory when it is empty and forgets it.
void finish_temporary_files();
// The private directory in use (empty when none); for diagnostics and tests.
const char* temporary_files_directory();

// Owns one temporary file: cleaned up on every path out of its scope.
class DbTempFile {
  public:
    DbTempFile() = default;
    ~DbTempFile() { reset(); }
    DbTempFile(const DbTempFile&) = delete;
    DbTempFile& operator=(const DbTempFile&) = delete;
    int open() {
        reset();
        return open_temporary_file(&path_, &fd_);
    }
    void reset() {
        if (path_ != nullptr || fd_ >= 0)
            cleanup_temporary_file(path_, fd_);
        path_ = nullptr;
        fd_ = -1;
    }
    int fd() const { return fd_; }
    const char* path() const { return path_; }

  private:
    char* path_ = nullptr;
    int fd_ = -1;
};
