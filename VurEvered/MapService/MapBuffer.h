/*
 * Keeps a transparent colour and a mark beside a wrapped graphics buffer and forwards the size,
 * pixel and colour table calls to it, so both show the same pixels.
 */
#pragma once

#include "IMapBuffer.h"

// A graphics buffer with a transparent colour added; every other operation
// is the wrapped buffer's.
class MapBuffer : public IMapBuffer {
  public:
    // Holds one reference to `buffer`.
    explicit MapBuffer(GIBuffer* buffer);
    ~MapBuffer() override;
    // Copying is barred because m_buffer stands for one counted reference, which a memberwise copy
    // would release twice.
    MapBuffer(const MapBuffer&) = delete;
    MapBuffer& operator=(const MapBuffer&) = delete;

    int getWidth() override { return m_buffer->getWidth(); }
    int getHeight() override { return m_buffer->getHeight(); }
    int getSize() override { return m_buffer->getSize(); }
    int getBytesPerRow() override { return m_buffer->getBytesPerRow(); }
    int getColorDepth() override { return m_buffer->getColorDepth(); }
    unsigned char* getPixels() override { return m_buffer->getPixels(); }
    GColorTable* getColorTable() override { return m_buffer->getColorTable(); }
    GIColorTable* getColorTable2() override { return m_buffer->getColorTable2(); }
    GImage* getImage(int x1, int y1, int x2, int y2) override {
        return m_buffer->getImage(x1, y1, x2, y2);
    }

    void setTransColor(GColor& color) override;
    GColor getTransColor() override { return m_transColor; }
    void clearTransparency() override { m_transparent = 0; }
    int hasTransparency() override { return m_transparent; }
    GIBuffer* getInternalBuffer() override;

  private:
    // Must not be null: the constructor and the forwarding methods use it without a check.
    GIBuffer* m_buffer;
    // Zero until a colour is set; m_transColor counts only while this is 1.
    int m_transparent = 0;
    GColor m_transColor;
};
