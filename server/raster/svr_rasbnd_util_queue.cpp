// The tile queue between the threads of a raster operation. See
// svr_rasbnd_util_opbase.h.
#include <cstdlib>
#include <cstring>
#include <new>

#include "svr_rasbnd_util_opbase.h"

// Holds a fixed set of nodes on two lists, one of free nodes and one of filled tiles in arrival
// order. After initialize has given each node its pixel slot, putTile copies a tile into a free
// node and getTile hands out the oldest. The wait methods block either side until its list has a
// node or an error, or for the reader the end, is flagged.
RasterTileBuffer::~RasterTileBuffer() {
    delete[] m_nodes;
}

void RasterTileBuffer::initialize(int slot_size, int capacity) {
    if (slot_size <= 0 || capacity <= 0)
        throw int(ZEL_RAS_BAD_VALUE);
    try {
        m_slots.alloc(slot_size * capacity);
    } catch (int) {
        throw int(ZEL_RAS_NO_MEMORY);
    }
    delete[] m_nodes;
    m_nodes = new (std::nothrow) Node[static_cast<size_t>(capacity)];
    if (m_nodes == nullptr)
        throw int(ZEL_RAS_NO_MEMORY);
    m_capacity = capacity;
    m_slotSize = slot_size;
    m_first = m_last = nullptr;
    m_free = nullptr;
    // Counting down leaves node 0 at the head of the free list; node i keeps the slot at i *
    // slot_size.
    for (int i = capacity - 1; i >= 0; --i) {
        std::memset(&m_nodes[i].tile, 0, sizeof m_nodes[i].tile);
        m_nodes[i].tile.pixels = m_slots.data() + static_cast<size_t>(i) * slot_size;
        m_nodes[i].next = m_free;
        m_free = &m_nodes[i];
    }
}

void RasterTileBuffer::putTile(const ZE_RASTILEINFO* tile) {
    Node* n = m_free;
    if (n == nullptr)
        throw int(ZEL_RAS_BAD_VALUE);
    if (tile->length > m_slotSize)
        throw int(ZEL_RAS_INVALID_DATA);
    m_free = n->next;
    void* own = n->tile.pixels;
    // The struct copy overwrites the node's pixel pointer with the caller's, so the node's own
    // slot is saved before and put back after.
    n->tile = *tile;
    if (tile->length > 0)
        std::memcpy(own, tile->pixels, static_cast<size_t>(tile->length));
    n->tile.pixels = own;
    n->next = nullptr;
    if (m_last != nullptr)
        m_last->next = n;
    else
        m_first = n;
    m_last = n;
}

RasterTileBuffer::Node* RasterTileBuffer::getTile() {
    Node* n = m_first;
    if (n == nullptr)
        return nullptr;
    m_first = n->next;
    if (m_first == nullptr)
        m_last = nullptr;
    // The node is free again before the caller has read it, and the next putTile takes this very
    // node, so the tile must be used before then.
    n->next = m_free;
    m_free = n;
    return n;
}

void RasterTileBuffer::waitToAddData() {
    waitWhile(m_addDataCond, [this] { return m_free == nullptr && m_error == 0; });
}

void RasterTileBuffer::waitToRemoveData() {
    // Waking does not promise a tile: at the end or on an error getTile can return null.
    waitWhile(m_removeDataCond, [this] { return m_first == nullptr && !m_end && m_error == 0; });
}
