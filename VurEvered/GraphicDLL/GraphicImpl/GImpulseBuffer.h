#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GColor.h"
#include "GColorTable.h"
#include "GIBuffer.h"
#include "GView.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
class GKitColorTable;
class GRaster;
class GStroke;
class GStrokeCells;

// A raster buffer and the device the pens, brushes and fonts draw into.
//
// Shapes are rasterised by cairo into a coverage mask (one byte a pixel) and
// composited onto the pixels by the buffer itself, so that 32-bit pixels keep
// straight (not premultiplied) alpha in the byte order red, green, blue,
// alpha, and 8- and 4-bit pixels stay indexes. Masks are kept cleared outside
// the box of the operation in progress, so an operation costs its own size.
class GImpulseBuffer : public GIBuffer {
  public:
    // Depth 4 (even widths), 8 or 32. A depth, size or allocation the buffer
    // cannot honour leaves it without pixels (isValid() false).
    GImpulseBuffer(int width, int height, int depth);
    ~GImpulseBuffer() override;
    GImpulseBuffer(const GImpulseBuffer&) = delete;
    GImpulseBuffer& operator=(const GImpulseBuffer&) = delete;

    bool isValid() const { return m_pixels != nullptr; }

    int getWidth() override { return m_width; }
    int getHeight() override { return m_height; }
    int getSize() override { return m_height * m_bytesPerRow; }
    int getBytesPerRow() override { return m_bytesPerRow; }
    int getColorDepth() override { return m_depth; }
    unsigned char* getPixels() override { return m_pixels; }
    GColorTable* getColorTable() override;
    GIColorTable* getColorTable2() override;
    GImage* getImage(int x1, int y1, int x2, int y2) override;

    // Segment clipping against [0, width] x [0, height], device coordinates.
    bool isIntersect(double x1, double y1, double x2, double y2) const;
    bool GetIntersection(double x1, double y1, double x2, double y2, double* cx1, double* cy1,
                         double* cx2, double* cy2) const;

    // Every pixel becomes the colour with alpha 0 (32-bit) or its index.
    void erase(const GColor& color);

    // --- the device -------------------------------------------------------
    // The whole buffer as a view (no clipping).
    GView fullView() const;

    // A context on the coverage mask: identity matrix, empty path, source
    // opaque, antialiasing as asked. Draw into it, report the touched box
    // with addCoverageBox, then blendCoverage.
    cairo_t* coverage(bool antialias);
    // The coverage bytes for writing directly; call coverageWritten after.
    uint8_t* coverageData();
    void coverageWritten();
    int coverageStride() const;
    void addCoverageBox(const GBox& box);
    // Composites `color` through the coverage of the pending box, the view's
    // clip and (when given) the region mask; clears the coverage.
    void blendCoverage(const GColor& color, const GView& view, bool withRegion = false);
    // Drops pending coverage without drawing.
    void clearCoverage();

    // A context drawing straight into the pixels, for a shape of one opaque
    // colour drawn without antialiasing: its pixels are on or off, so they
    // take the colour as blendCoverage would, without the mask in between.
    // Source the colour, antialiasing off, identity matrix. `shape` holds
    // every pixel the shape may touch. Null where that does not hold (not
    // 32 bits, the view has a mask or does not hold the shape's part in the
    // buffer, coverage is pending, the colour is not opaque): use coverage().
    // directDone() after drawing.
    cairo_t* direct(const GColor& color, const GView& view, const GBox& shape);
    void directDone();

    // The region mask (for patterned fills): a context like coverage().
    cairo_t* region();
    uint8_t* regionData();
    void setRegionBox(const GBox& box) {
        m_regionBox = box;
        m_regionBox.intersect(0, 0, m_width, m_height);
    }
    const GBox& regionBox() const { return m_regionBox; }
    void clearRegion();

    // A premultiplied 32-bit layer: paint into it, then blendLayer.
    cairo_t* layer(bool antialias);
    void addLayerBox(const GBox& box);
    void blendLayer(const GView& view, bool withRegion);

    // Composites one colour at one pixel with a coverage (0-255).
    void blendPixel(int x, int y, const GColor& color, unsigned coverage);
    // Composites one colour over row y's pixels [x0, x1) with the coverage
    // cov (cov[0] is pixel x0's), inside the view; as blendCoverage over a
    // coverage holding only this run, for views without a mask.
    void blendSpan(int y, int x0, int x1, const uint8_t* cov, const GColor& color,
                   const GView& view);
    // Finishes the shape in raster() (non-zero rule) by blending `color`
    // through its coverage row by row as it is scan-converted, when that is
    // what blendCoverage would give: the view has no mask and nothing else
    // is in the coverage. False (the shape left in the raster) otherwise.
    bool blendRaster(const GColor& color, const GView& view);
    // The same of a stroke's own cells (its box inside the buffer, the view
    // without a mask): blended as swept when the box lies inside the view.
    // False (the cells kept) otherwise.
    bool blendStroke(GStrokeCells& cells, const GColor& color, const GView& view);

    // A context on a scratch mask covering `box` (device coordinates as for
    // coverage(); cleared, antialiased): draw one shape into it, then
    // mergeSharp. For shapes drawn without antialiasing that must keep thin
    // strokes (text).
    cairo_t* scratch(const GBox& box);
    // The same scratch mask, cleared over `box` cut to the buffer, without
    // a context: for a shape scan-converted by raster(). Gives the mask's
    // first byte (the cut box's corner) and its stride; null when the cut
    // box is empty. The cut box is scratchBox().
    uint8_t* scratchMask(const GBox& box, int& stride);
    const GBox& scratchBox() const { return m_scratchBox; }
    // Makes the scratch mask two-level (on from half coverage) with dropout
    // control: a run of partly covered pixels across a row or a column that
    // no pixel of it or of the neighbouring rows or columns turns on (a
    // stroke thinner than a pixel) keeps its most covered pixel. Merges the
    // result into the coverage and adds the box. Given `ink` (device
    // coordinates), the box of the mask's covered pixels, only that part is
    // read and added (the rest holds nothing and turns nothing on).
    void mergeSharp(const GBox* ink = nullptr);

    // Grows a mask box around a blur: box blur of `radius` pixels, three passes.
    void blurCoverage(int radius);
    const GBox& coverageBox() const { return m_coverBox; }
    // The buffer's own scan converter for antialiased fills (its scratch
    // rows kept from shape to shape).
    GRaster& raster();
    // And its stroke outliner for antialiased lines (its scratch points
    // kept from line to line, whichever pen draws them).
    GStroke& stroke();

    GKitColorTable* kitTable() const { return m_kitTable; }

  private:
    void rowAhead(int y, int x0, int x1);
    cairo_t* contextFor(cairo_surface_t*& surface, cairo_t*& cr, int format);
    // Blends the shape in raster() (or a stroke's own cells) as it is swept
    // (depth 32, its box inside the buffer and the view).
    template <class Cells> void blendSwept(Cells& cells, const GColor& color);
    // blendBox for a coverage mask alone over a 32-bit buffer.
    void blendMask(const GBox& box, const uint8_t* cov, int covStride, const GColor& color);
    void blendBox(const GBox& box, const uint8_t* cov, int covStride, const uint32_t* layerData,
                  int layerStride, const GColor& color, const GView& view, bool withRegion);
    // Inlined into every blending loop (one pixel each call).
    [[gnu::always_inline]] inline void compose(uint8_t* row, int x, unsigned r, unsigned g,
                                               unsigned b, unsigned a);

    int m_width = 0, m_height = 0, m_depth = 0, m_bytesPerRow = 0;
    unsigned char* m_pixels = nullptr;
    GKitColorTable* m_kitTable = nullptr;
    GColorTable m_table;

    cairo_surface_t* m_coverSurface = nullptr;
    cairo_t* m_coverCr = nullptr;
    GBox m_coverBox;
    std::unique_ptr<GRaster> m_raster;
    std::unique_ptr<GStroke> m_stroke;
    cairo_surface_t* m_regionSurface = nullptr;
    cairo_t* m_regionCr = nullptr;
    GBox m_regionBox;
    cairo_surface_t* m_scratchSurface = nullptr;
    cairo_t* m_scratchCr = nullptr;
    GBox m_scratchBox;
    int m_scratchW = 0, m_scratchH = 0;
    std::vector<uint8_t> m_sharp;
    cairo_surface_t* m_layerSurface = nullptr;
    cairo_t* m_layerCr = nullptr;
    // cairo's view of the pixels themselves (direct()).
    cairo_surface_t* m_directSurface = nullptr;
    cairo_t* m_directCr = nullptr;
    int32_t m_directColor = -1; // the source it holds, 0xRRGGBB
    GBox m_layerBox;

  public:
    // The pixels the last mergeSharp turned on, over the box it merged, row
    // by row (nonzero where on): a caller may keep a shape's two-level
    // pixels to merge them again.
    const std::vector<uint8_t>& sharpPixels() const { return m_sharp; }
};
