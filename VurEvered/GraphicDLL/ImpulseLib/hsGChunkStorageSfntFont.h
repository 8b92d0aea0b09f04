#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "hsGSfntFont.h"

// A face that can hand out chunks of its data in memory it owns: chunks read
// without a destination go into a pool of 4096-byte blocks, which is emptied
// by ReleaseSelf (when no name-table access is under way). Failures are kept
// in an error record (LastError / LastOSError) as well as returned.
class hsGChunkStorageSfntFont : public hsGSfntFont {
  public:
    static const size_t kBlockSize = 4096;

    // Error codes of the record.
    enum Error {
        kNoError = 0,
        kBadOffsetLength = 1, // the chunk lies outside the data
        kOSError = 5,         // seeking, telling or reading the file failed
    };

    hsGChunkStorageSfntFont();
    ~hsGChunkStorageSfntFont() override;

    // `length` bytes at `offset` read into pool memory owned by the face;
    // valid until the next ReleaseSelf. Null when the chunk is not there or
    // cannot be read (nothing is allocated for a chunk past the data).
    const uint8_t* ReadChunk(uint32_t offset, uint32_t length);

    void ReleaseSelf() override;

    // Blocks held by the pool (one empty block is kept for reuse after
    // ReleaseSelf) and bytes handed out since the last ReleaseSelf.
    size_t PoolBlockCount() const { return m_blocks.size(); }
    size_t PoolBytesInUse() const;

    // The last failure: kNoError, kBadOffsetLength or kOSError; for
    // kOSError the system's error value, or -1 when there is none (a short
    // read at the end of the file).
    int LastError() const { return m_error; }
    int LastOSError() const { return m_osError; }
    void ClearError() {
        m_error = kNoError;
        m_osError = 0;
    }

  protected:
    void SetError(int code, int osError = 0) {
        m_error = code;
        m_osError = osError;
    }

  private:
    struct Block {
        std::unique_ptr<uint8_t[]> mem;
        size_t size = 0;
        size_t used = 0;
    };
    uint8_t* PoolAlloc(size_t n);

    std::vector<Block> m_blocks;
    int m_error = kNoError;
    int m_osError = 0;
};
