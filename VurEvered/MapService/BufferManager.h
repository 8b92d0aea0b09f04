#pragma once

class GIGraphic;
class IMapBuffer;

// The display's buffers by index (0 the map, 1 the legend, 2 and up the
// separate layer images), made by its graphic. Not reference counted.
class BufferManager {
  public:
    // Holds one reference to the graphic.
    explicit BufferManager(GIGraphic* graphic);
    ~BufferManager();
    // A copy shares the graphic and the buffers (references added).
    BufferManager(const BufferManager& other);
    BufferManager& operator=(const BufferManager& other);

    // Makes buffer `index` of that size and depth, or keeps the slot's
    // buffer when it already has that size and depth (its pixels are kept).
    // The buffer with a reference for the caller; null (and the slot
    // emptied) when the graphic cannot make it, or for a negative index.
    IMapBuffer* createBufferAt(int index, int width, int height, int depth);
    // Null when `index` is not below the count; else the slot's buffer
    // (possibly null) with a reference added.
    IMapBuffer* getBufferAt(int index);
    void destroyBufferAt(int index);
    // Destroys the slots from count - 1 down to `from` (0 when negative).
    void clear(int from);
    int getCount() const { return m_count; }
    int getCapacity() const { return m_capacity; }

  private:
    bool grow(int index);
    void copyFrom(const BufferManager& other);
    void releaseAll();

    IMapBuffer** m_slots = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    GIGraphic* m_graphic;
};
