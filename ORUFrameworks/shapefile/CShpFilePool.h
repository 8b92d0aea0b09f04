#pragma once

#include "COruUString.h"
#include "OruMutex.h"

class CShpFileReader;
class CShpSharedFile;

// Process-wide pool of read-only files shared by the feature classes, cursors
// and spatial indexes of the shapefile library: one open file per real file,
// whatever the number of readers. Files are matched by their path (the real
// path, links resolved, for checking readers and relative paths; else the
// absolute path as given, exact case) and by identity, so two different files
// never share an entry and a file replaced on disk gets a fresh one; a plain
// reader of a file another path already opened (a link, dots) shares that
// entry.
class CShpFilePool {
  public:
    CShpFilePool() = default;
    ~CShpFilePool();
    CShpFilePool(const CShpFilePool&) = delete;
    CShpFilePool& operator=(const CShpFilePool&) = delete;

    // A new reader, or null when the file cannot be opened. The mode is
    // accepted for form: pool files are always read-only.
    CShpFileReader* open(const COruUString& path, const char* mode, int checkChanges);
    CShpFileReader* open(const char* utf8Path, const char* mode, int checkChanges);
    // 0, or -1 for a null reader. The last reader of a file closes it.
    int close(CShpFileReader* reader);
    // Closes every shared file (readers still open keep their position but
    // read nothing more).
    void clear();

    int getLastOpenError() const { return m_lastOpenError; }
    // Number of shared files open (for tests and diagnostics).
    int sharedFileCount();

  private:
    friend class CShpFileReader;
    // Gives back one reference of a shared file (under the mutex); the last
    // one unlinks it and closes its file.
    void release(CShpSharedFile* shared);
    CShpSharedFile* m_head = nullptr;
    OruMutex m_mutex;
    int m_lastOpenError = 0;
};

extern CShpFilePool g_ShpFilePool;
