#include "hsGChunkStorageSfntFont.h"

#include <new>

hsGChunkStorageSfntFont::hsGChunkStorageSfntFont() = default;

hsGChunkStorageSfntFont::~hsGChunkStorageSfntFont() = default;

size_t hsGChunkStorageSfntFont::PoolBytesInUse() const {
    size_t n = 0;
    for (const Block& b : m_blocks)
        n += b.used;
    return n;
}

uint8_t* hsGChunkStorageSfntFont::PoolAlloc(size_t n) {
    if (n == 0)
        n = 1; // a distinct, valid pointer for an empty chunk
    if (n <= kBlockSize) {
        // Small chunks share blocks: the last block that has room.
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it) {
            if (it->size == kBlockSize && it->size - it->used >= n) {
                uint8_t* p = it->mem.get() + it->used;
                it->used += n;
                return p;
            }
        }
    }
    Block b;
    b.size = n < kBlockSize ? kBlockSize : n; // larger chunks get a block of their own
    b.mem.reset(new (std::nothrow) uint8_t[b.size]);
    if (!b.mem)
        return nullptr;
    b.used = n;
    m_blocks.push_back(std::move(b));
    return m_blocks.back().mem.get();
}

const uint8_t* hsGChunkStorageSfntFont::ReadChunk(uint32_t offset, uint32_t length) {
    const long total = GetDataLength();
    if (total < 0)
        return nullptr; // the error is recorded by GetDataLength
    if (uint64_t(offset) + length > uint64_t(total)) {
        SetError(kBadOffsetLength);
        return nullptr;
    }
    uint8_t* p = PoolAlloc(length);
    if (!p)
        return nullptr;
    if (length != 0 && !GetChunk(offset, length, p)) {
        // Give the space back when it was the last piece handed out.
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (it->mem.get() + it->used == p + length) {
                if (it->size == kBlockSize)
                    it->used -= length;
                else
                    m_blocks.erase(it);
                break;
            }
        }
        return nullptr;
    }
    return p;
}

void hsGChunkStorageSfntFont::ReleaseSelf() {
    // Keep one standard block, emptied, so that the next name lookup does
    // not allocate again.
    Block keep;
    for (Block& b : m_blocks) {
        if (b.size == kBlockSize) {
            keep = std::move(b);
            break;
        }
    }
    m_blocks.clear();
    if (keep.mem) {
        keep.used = 0;
        m_blocks.push_back(std::move(keep));
    }
}
