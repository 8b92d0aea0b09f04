#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>

class CShpSharedFile;

// One reader of a pooled file (made by CShpFilePool::open): its own position
// over the shared file. Positions and offsets are 64-bit. A reader made with
// the check flag compares the file's change stamp with the one it saw at open
// before every read and fails the read with error -2 once the file changed
// or was replaced.
//
// Reads use positional I/O, so readers of one shared file never disturb each
// other and no seek is ever needed. One reader is used by one thread at a time.
class CShpFileReader {
  public:
    enum { ERR_CHANGED = -2 };

    // Whole items read (0 for a null reader, a change or a failed read); the
    // position grows by the bytes of those items.
    static int read(void* buffer, int itemSize, int count, CShpFileReader* reader);
    // whence 0: position = offset; 1: position += offset; 2: position = length
    // - offset. 0, or -1 for a null reader or a resulting negative position.
    static int seek(CShpFileReader* reader, int64_t offset, int whence);
    // File length in bytes (computed once per shared file); -1 for null.
    static int64_t getLength(CShpFileReader* reader);
    // The reader's error, or the pool's last open error for a null reader.
    static int getError(CShpFileReader* reader);
    // The file's last write time split in two 32-bit words (of a 64-bit count
    // of nanoseconds since 1970); false when it cannot be read.
    static bool getLastWriteTime(CShpFileReader* reader, uint32_t& low, uint32_t& high);
    // The same as one 64-bit value, -1 on failure.
    static int64_t getLastWriteTime(CShpFileReader* reader);

    // Reads exactly `bytes` bytes at `offset`, leaving the position alone.
    // False on a short read, a change (error -2) or bad arguments.
    bool readAt(int64_t offset, void* buffer, int64_t bytes);

    int64_t position() const { return m_shared ? m_position : -1; }
    int error() const { return m_error; }
    const char* path() const;
    // The status of the open file itself (not of whatever the path now
    // names); false without a file.
    bool fileStat(struct stat& st) const;

  private:
    friend class CShpFilePool;
    CShpFileReader() = default;
    ~CShpFileReader() = default;
    bool changed();

    // Small reads are served from a window read ahead of them: records
    // read in order cost one system call per window instead of one each.
    // The window grows while reads go forward through it and is kept small
    // for scattered reads.
    bool readThroughWindow(int64_t offset, void* buffer, int64_t bytes);
    std::unique_ptr<char[]> m_window;
    int64_t m_windowStart = 0;
    int64_t m_windowLength = 0;

    int64_t m_position = 0;
    CShpSharedFile* m_shared = nullptr;
    int64_t m_stampTime = 0; // change stamp taken at open (nanoseconds)
    uint64_t m_stampIno = 0;
    uint64_t m_stampDev = 0;
    int m_error = 0;
    int m_checkChanges = 0;
    // The file's length when this reader was opened (-1: unknown), which
    // bounds the read-ahead of its window.
    int64_t m_openLength = -1;
};
