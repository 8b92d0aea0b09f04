#pragma once

#include "GColor.h"
#include "IDisplay.h"
#include "OruObjectImpl.h"

class BufferManager;
class GIGraphic;
class ILabelEngine;
class IOruRenderer;
class Output;

// The drawing surface of one image service component: one graphic drawing
// into one of several map buffers (0 the map, 1 the legend, 2 and up the
// separate layer images), the renderer library's renderer and one label
// engine. Used by one request at a time; nothing is locked.
class Display : public TOruObject<IDisplay, ORU_IID_DISPLAY>, public COruAllocated {
  public:
    // Makes the renderer, the label engine and the graphic, and buffer 0 of
    // 400 x 300 pixels at 8 bits as the graphic's current buffer; keeps the
    // output (reference added).
    explicit Display(Output* output);
    ~Display() override;
    Display(const Display& other);
    Display& operator=(const Display& other);

    int setLegendBuffer(int width, int height) override {
        return setBufferForIndex(1, width, height);
    }
    IMapBuffer* getLegendBuffer() override { return getBufferForIndex(1); }
    int outputLegendBuffer() override;
    GIGraphic* getGraphic() override;

    // Each with a reference added (null when the library gave none).
    IOruRenderer* getRenderer();
    ILabelEngine* getLabelEngine();
    Output* getOutput();
    // Replace the renderer or the label engine (reference held; null drops
    // it): tests draw through renderers and engines of their own.
    void setRenderer(IOruRenderer* renderer);
    void setLabelEngine(ILabelEngine* engine);

    // Makes (or reuses) buffer `index` at the output's depth and makes it
    // the graphic's current buffer; 0 when it cannot be made.
    int setBufferForIndex(int index, int width, int height);
    int setBuffer(int width, int height) { return setBufferForIndex(0, width, height); }
    IMapBuffer* getBufferForIndex(int index);
    // Hand buffer 0, or buffer `index` under the output's name entry
    // `nameIndex`, to the output; 0 when the buffer is missing or the write
    // fails.
    int outputBuffer();
    int outputBufferForIndex(int index, int nameIndex);
    // Destroys the buffers from `from` on.
    void resetBuffers(int from);
    // The transparent colour of buffer 0 (nothing when it does not exist).
    void setMapTransColor(GColor& color);
    void clearMapTransparency();
    // Lays buffer `index` over `background`: every pixel that the drawing
    // left partly or not at all covered gets that colour beneath it and
    // becomes opaque. For images that do not keep the buffer's coverage,
    // whose writers would otherwise have to guess the colour beneath.
    void layBufferOver(int index, const GColor& background);
    // The number of buffer slots in use (for tests).
    int getBufferCount() const;

  private:
    IOruRenderer* m_renderer = nullptr;
    ILabelEngine* m_labelEngine = nullptr;
    GIGraphic* m_graphic = nullptr;
    BufferManager* m_buffers = nullptr;
    Output* m_output = nullptr;
};
