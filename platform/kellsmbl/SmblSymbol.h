#pragma once

// The common part of the map symbols: reference counting, the graphic the
// symbol draws with, the settings every symbol shares (transparency as
// opacity from 0 to 1, antialiasing, overlap, the map's scale factor) and
// the two faces a symbol shows: the map symbol the image service keeps
// (IOruMapperSymbol) and the feature-drawing interface the renderer library
// draws features through (IOruFeatureSymbol).

#include <vector>

#include "GColor.h"
#include "GIBrush.h"
#include "GIPen.h"
#include "GPoint.h"
#include "GraphicEnums.h"
#include "IOruFeatureSymbol.h"
#include "IOruMapperSymbol.h"
#include "OruObjectImpl.h"

class GIGraphic;
class IOruFeature;
class IOruFeatureGeometry;

// Interface id answered by every symbol of this library for its own class.
enum { SMBL_IID_SYMBOL = 5011 };

// The parts of a feature geometry in map units: single points (of a
// multipoint), paths (of a polyline) and rings (of a polygon, outer and
// holes as they come).
struct SmblParts {
    std::vector<GPoint> points;
    std::vector<std::vector<GPoint>> paths;
    std::vector<std::vector<GPoint>> rings;
    bool empty() const { return points.empty() && paths.empty() && rings.empty(); }
    // The middle of the parts' bounding box; false when there are none.
    bool centre(GPoint& out) const;

    // Empties the parts, keeping the storage of their point lists for the
    // parts of the next geometry read into them (lists past a bound are
    // given back).
    void clear();
    // An empty point list, made from the storage kept when there is some,
    // and a list given back to that storage.
    std::vector<GPoint> takeList();
    void keepList(std::vector<GPoint>&& list);

  private:
    std::vector<std::vector<GPoint>> m_spare; // emptied lists kept for their storage
};

// Reads the geometry's parts; false when it has none.
__attribute__((visibility("default"))) bool smblReadParts(IOruFeatureGeometry* geometry,
                                                          SmblParts& out);

class __attribute__((visibility("default"))) SmblSymbol : public TOruRefCounted<IOruMapperSymbol>,
                                                          public IOruFeatureSymbol,
                                                          public COruAllocated {
  public:
    SmblSymbol() = default;
    ~SmblSymbol() override;
    SmblSymbol(const SmblSymbol&) = delete;
    SmblSymbol& operator=(const SmblSymbol&) = delete;

    // IOruObject (one count for both faces).
    void addRef() override { TOruRefCounted::addRef(); }
    void release() override { TOruRefCounted::release(); }
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }

    // IOruSymbol
    void init(GIGraphic* graphic) override;
    void drawLegendMark(double x, double y, GIBuffer* buffer) override;
    void setLegendMarkSize(double width, double height) override {
        m_legendWidth = width;
        m_legendHeight = height;
    }
    void getPreferedLegendMarkSize(double& width, double& height) override {
        width = height = -1.0;
    }
    // IOruMapperSymbol
    void setScale(double factor, double second) override { m_scale = factor > 0.0 ? factor : 1.0; }
    // IOruFeatureSymbol
    int drawFeature(IOruFeature* feature, int type) override;

    // Opacity from 0 (invisible) to 1 (opaque); values outside are clamped.
    void setTransparency(double t);
    double getTransparency() const { return m_transparency; }
    void setAntialiasing(bool on) { m_antialiasing = on; }
    bool getAntialiasing() const { return m_antialiasing; }
    void setOverlap(bool on) { m_overlap = on; }
    bool getOverlap() const { return m_overlap; }
    // Markers of lines and areas stand at the middle of the geometry.
    void setUseCentroid(int on) { m_useCentroid = on; }
    // Multipoints are drawn as their first point only (acetate texts).
    void setIgnoreMultiPoint(bool on) { m_ignoreMultiPoint = on; }
    GIGraphic* getGraphic() const { return m_graphic; }
    double getScaleFactor() const { return m_scale; }

  protected:
    // Draws the parts (map units; the graphic is in map mapping). Nonzero
    // when something was drawn.
    virtual int drawParts(const SmblParts& parts, int type) = 0;
    // A colour with the symbol's opacity applied to its alpha.
    GColor withOpacity(const GColor& c) const;
    // The points markers stand on: the multipoint's points (only the first
    // when multipoints are ignored), else the middle of the line or area.
    std::vector<GPoint> markerPoints(const SmblParts& parts) const;
    // A point of the current mapping in buffer pixels.
    void toBuffer(double& x, double& y) const;
    // The kind of sample a legend shows: 1 point, 2 line, 3 area.
    virtual int legendKind() const { return 1; }
    // Called after init with the new graphic (null when it was dropped).
    virtual void graphicChanged() {}
    // A pen and a brush of the graphic kept from feature to feature (made at
    // first use; null when they cannot be had), each with antialiasing off,
    // as a new one is: the caller sets every other attribute it draws with.
    // Dropped when the graphic changes or a drawing fails.
    GIPen* keptPen();
    GIBrush* keptBrush();

    GIGraphic* m_graphic = nullptr;
    double m_transparency = 1.0;
    bool m_antialiasing = true;
    bool m_overlap = true;
    int m_useCentroid = 1;
    bool m_ignoreMultiPoint = false;
    double m_scale = 1.0;
    double m_legendWidth = 20.0, m_legendHeight = 14.0;

  private:
    TOruRef<GIPen> m_keptPen;
    TOruRef<GIBrush> m_keptBrush;
};

// Draws every ring as one shape (holes left open) with the graphic's pen
// and brush; the paths each as a line with its pen.
__attribute__((visibility("default"))) void
smblDrawRings(GIGraphic* graphic, const std::vector<std::vector<GPoint>>& rings);
__attribute__((visibility("default"))) void
smblDrawPaths(GIGraphic* graphic, const std::vector<std::vector<GPoint>>& paths);
// Line type (solid 0 ... dash-dot-dot-dot 5) as the graphic's pen type.
EPenType smblPenType(int type);
// The brush hatch of a fill type (1 ... 9; solid 0 has none).
EBrushHType smblHatch(int fillType);
