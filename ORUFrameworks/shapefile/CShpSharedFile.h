#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "CRefCnt.h"

// One open file of the shared pool: every reader of the same real file shares
// it, each holding one reference (the count starts at 1 for the first). Owned
// and linked by CShpFilePool; the count and all members are changed under the
// pool's mutex only.
class CShpSharedFile : public CRefCnt {
  public:
    CShpSharedFile() = default;
    ~CShpSharedFile() override;
    CShpSharedFile(const CShpSharedFile&) = delete;
    CShpSharedFile& operator=(const CShpSharedFile&) = delete;

    // Opens the file read-only; false when it cannot be opened or is not a
    // regular file.
    bool open(const std::string& realPath);

    // Reads up to `bytes` bytes at `offset` without moving anything shared;
    // the number of bytes read (short at the end of the file or on error).
    int64_t readAt(int64_t offset, void* buffer, int64_t bytes) const;

    int m_fd = -1;
    int64_t m_length = -1; // taken at open and at each later open of the file
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    CShpSharedFile* m_next = nullptr;
    CShpSharedFile* m_prev = nullptr;
    bool m_linked = false; // in the pool's list (false once cleared)
    std::string m_path;    // the real path, or the absolute path a reader gave
};
