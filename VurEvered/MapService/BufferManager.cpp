/*
 * Keeps a growable array of reference-counted map buffers, addressed by index, and makes them on
 * demand through a graphic it holds a reference to. Each filled slot owns one reference;
 * createBufferAt() and getBufferAt() add another that the caller has to release, so a buffer
 * outlives its slot while someone uses it. The count never exceeds the capacity, and slots below
 * the count may be empty. Copies of a manager share the buffers, not just their sizes.
 */
#include "BufferManager.h"

#include <climits>

#include "GIGraphic.h"
#include "MapBuffer.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

BufferManager::BufferManager(GIGraphic* graphic) : m_graphic(graphic) {
    if (m_graphic)
        m_graphic->addRef();
}

BufferManager::~BufferManager() {
    releaseAll();
    if (m_graphic)
        m_graphic->release();
}

void BufferManager::releaseAll() {
    // Slots at or above the count hold no reference, so the walk can stop there.
    for (int i = 0; i < m_count; ++i)
        if (m_slots[i])
            m_slots[i]->release();
    oruDelete(m_slots);
    m_slots = nullptr;
    m_count = 0;
    m_capacity = 0;
}

// Expects an empty manager, since the array pointer is overwritten without releasing anything. If
// the allocation fails the copy simply stays empty.
void BufferManager::copyFrom(const BufferManager& other) {
    if (other.m_capacity > 0) {
        m_slots = static_cast<IMapBuffer**>(
            oruRealloc(nullptr, sizeof(IMapBuffer*) * static_cast<size_t>(other.m_capacity)));
        if (!m_slots)
            return;
        m_capacity = other.m_capacity;
        for (int i = 0; i < m_capacity; ++i) {
            m_slots[i] = i < other.m_count ? other.m_slots[i] : nullptr;
            if (m_slots[i])
                m_slots[i]->addRef();
        }
        m_count = other.m_count;
    }
}

BufferManager::BufferManager(const BufferManager& other) : m_graphic(other.m_graphic) {
    if (m_graphic)
        m_graphic->addRef();
    copyFrom(other);
}

BufferManager& BufferManager::operator=(const BufferManager& other) {
    if (this == &other)
        return *this;
    releaseAll();
    if (other.m_graphic)
        other.m_graphic->addRef();
    if (m_graphic)
        m_graphic->release();
    m_graphic = other.m_graphic;
    copyFrom(other);
    return *this;
}

// Doubles from 4 until the index fits: index 9 goes 4, 8, 16. On overflow or failed allocation it
// returns false and leaves pointer and capacity unchanged.
bool BufferManager::grow(int index) {
    if (index < m_capacity)
        return true;
    int capacity = m_capacity == 0 ? 4 : m_capacity;
    while (capacity <= index) {
        if (capacity > INT_MAX / 2)
            return false;
        capacity *= 2;
    }
    auto* slots = static_cast<IMapBuffer**>(
        oruRealloc(m_slots, sizeof(IMapBuffer*) * static_cast<size_t>(capacity)));
    if (!slots)
        return false;
    for (int i = m_count; i < capacity; ++i)
        slots[i] = nullptr;
    m_slots = slots;
    m_capacity = capacity;
    return true;
}

// A buffer of the same width, height and depth is reused with its contents; otherwise it is
// replaced. Returns null for a negative index, without a graphic, or when nothing could be made.
IMapBuffer* BufferManager::createBufferAt(int index, int width, int height, int depth) {
    if (index < 0 || !m_graphic || !grow(index))
        return nullptr;
    // Slots between the count and the index hold nothing yet.
    for (int i = m_count; i < index; ++i)
        m_slots[i] = nullptr;
    IMapBuffer* buffer = index < m_count ? m_slots[index] : nullptr;
    if (!buffer || buffer->getWidth() != width || buffer->getHeight() != height ||
        buffer->getColorDepth() != depth) {
        if (buffer)
            buffer->release();
        buffer = nullptr;
        // Emptied before the new buffer is made, so a failure cannot leave a released pointer in
        // the slot.
        m_slots[index] = nullptr;
        TOruRef<GIBuffer> made(
            width > 0 && height > 0 ? m_graphic->createBuffer(width, height, depth) : nullptr);
        if (made)
            buffer = new MapBuffer(made.get());
        // The count rises even on failure: with count 2 and index 5 it becomes 6, with slots 2 to
        // 5 empty.
        if (index >= m_count)
            m_count = index + 1;
        if (!buffer)
            return nullptr;
        m_slots[index] = buffer;
    }
    if (index >= m_count)
        m_count = index + 1;
    // The slot keeps the reference from creation; this one is the caller's.
    buffer->addRef();
    return buffer;
}

IMapBuffer* BufferManager::getBufferAt(int index) {
    if (index < 0 || index >= m_count)
        return nullptr;
    IMapBuffer* buffer = m_slots[index];
    if (buffer)
        buffer->addRef();
    return buffer;
}

void BufferManager::destroyBufferAt(int index) {
    if (index < 0 || index >= m_count || !m_slots[index])
        return;
    m_slots[index]->release();
    m_slots[index] = nullptr;
    // Only removing the last slot lowers the count, and by one; empty slots below it still count.
    if (index == m_count - 1) {
        m_count = index;
        // Shrinks by half: at capacity 16, a count falling from 8 to 7 gives 8. If that fails the
        // larger array stays in use.
        if (m_count < m_capacity / 2 && m_capacity > 4) {
            int capacity = m_capacity / 2;
            auto* slots = static_cast<IMapBuffer**>(
                oruRealloc(m_slots, sizeof(IMapBuffer*) * static_cast<size_t>(capacity)));
            if (slots) {
                m_slots = slots;
                m_capacity = capacity;
            }
        }
    }
}

void BufferManager::clear(int from) {
    if (from < 0)
        from = 0;
    // Going downwards makes each buffer the last one when it is removed, so count and capacity can
    // shrink along the way. An empty slot on top interrupts that, which is why the count is
    // trimmed afterwards.
    for (int i = m_count - 1; i >= from; --i)
        destroyBufferAt(i);
    // Empty slots at the end do not count.
    while (m_count > from && m_count > 0 && !m_slots[m_count - 1])
        --m_count;
}
