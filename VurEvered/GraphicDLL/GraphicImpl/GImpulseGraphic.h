#pragma once

#include <cstdint>
#include <vector>

#include "GExtent.h"
#include "GIGraphic.h"
#include "GPath.h"
#include "GView.h"

typedef struct _cairo_surface cairo_surface_t;
class GImpulseBuffer;
class GImpulsePen;
class GImpulseBrush;
class GImpulseFont;

// The drawing interface over cairo: converts coordinates to device space and
// hands shapes to the brush (fill), then the pen (outline), or the font.
class GImpulseGraphic : public GIGraphic {
  public:
    GImpulseGraphic();
    ~GImpulseGraphic() override;

    void setExtent(double e1, double e2, double e3, double e4) override;
    void getExtent(double* e1, double* e2, double* e3, double* e4) override;
    void setMappingMode(EMappingMode mode) override;
    EMappingMode getMappingMode() override;
    void Map2Buffer(GPoint* points, int n) override;
    void Map2Buffer(double& x, double& y) override;
    void Buffer2Map(GPoint* points, int n) override;
    void Buffer2Map(double& x, double& y) override;
    void Width_Buffer2Map(double& w) override;
    void Height_Buffer2Map(double& h) override;
    void Width_Map2Buffer(double& w) override;
    void Height_Map2Buffer(double& h) override;
    void setThickLinesMode(EThickLinesMode mode) override;
    GIBuffer* createBuffer(int width, int height, int depth) override;
    GIPen* createPen() override;
    GIBrush* createBrush() override;
    GIFont* createFont() override;
    GIBuffer* getBuffer() override;
    GIPen* getPen() override;
    GIBrush* getBrush() override;
    GIFont* getFont() override;
    bool setBuffer(GIBuffer* buffer) override;
    void setPen(GIPen* pen) override;
    void setBrush(GIBrush* brush) override;
    void setFont(GIFont* font) override;
    void setClipFull() override;
    void setClipRect(GRect& rect) override;
    void setClipEllipse(GRect& rect) override;
    void setClipPolygon(GPoint* points, int n) override;
    void setClipSpline(GPoint* points, int n) override;
    void Erase(GColor& color) override;
    void drawPoint(GPoint& p) override;
    void drawPoint(double x, double y) override;
    void drawLineSeg(GPoint& p1, GPoint& p2) override;
    void drawLineSeg(double x1, double y1, double x2, double y2) override;
    void drawLine(GPoint* points, int n) override;
    void drawRect(GRect& rect) override;
    void drawRect(GPoint& p1, GPoint& p2) override;
    void drawRect(double x1, double y1, double x2, double y2) override;
    void drawPolygon(GPoint* points, int n) override;
    void drawPolygon(GPolygon* polygon) override;
    void drawTriangle(GPoint& p1, GPoint& p2, GPoint& p3) override;
    void drawTriangle(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void drawEllipse(GRect& rect) override;
    void drawEllipse(GPoint& p1, GPoint& p2) override;
    void drawEllipse(double x1, double y1, double x2, double y2) override;
    void drawCircle(GPoint& centre, double r) override;
    void drawCircle(double x, double y, double r) override;
    void drawArc(GRect& rect, double a1, double a2) override;
    void drawArc(GPoint& p1, GPoint& p2, double a1, double a2) override;
    void drawArc(double x1, double y1, double x2, double y2, double a1, double a2) override;
    void drawPie(GRect& rect, double a1, double a2) override;
    void drawPie(GPoint& p1, GPoint& p2, double a1, double a2) override;
    void drawPie(double x1, double y1, double x2, double y2, double a1, double a2) override;
    void drawText(GPoint& p, const UChar* text, double angle) override;
    void drawText(double x, double y, const UChar* text, double angle) override;
    void drawTextCopies(const double* xy, int n, const UChar* text, double angle) override;
    void drawSpline(GPoint* points, int n) override;
    void drawSplineArea(GPoint* points, int n) override;
    void drawImage(GRect& rect, GImage* image, EImgAlignment alignment, bool antialias, bool filter,
                   bool opaque) override;

    double scaleX() const { return m_sx; }
    double scaleY() const { return m_sy; }

  private:
    // Caller's coordinates to device; false when the result is not finite.
    bool toDevice(double x, double y, double& dx, double& dy) const;
    bool devicePoints(const GPoint* points, int n);
    // The n points in device coordinates into xy (x, y pairs), the mapping
    // taken once; false when a point has no device position.
    bool toDeviceAll(const GPoint* points, int n, double* xy) const;
    // An elliptic arc of the device rectangle (kit angles), appended to `path`.
    bool arcPath(GPath& path, double x1, double y1, double x2, double y2, double start,
                 double sweep, bool moveFirst);
    void arcOrPie(double x1, double y1, double x2, double y2, double a1, double a2, bool pie);
    void bezierChain(GPath& path, const double* xy, int n) const;
    // Appends the ring of n points as a closed contour of device points;
    // false when a point has no device position.
    bool ringToPath(GPath& path, const GPoint* points, int n);
    // The mapping from the caller's coordinates to the device.
    GPath::Mapping mapping() const;
    GView view();
    void clipChanged();

    GImpulseBuffer* m_buffer = nullptr;
    GImpulseBrush* m_brush = nullptr;
    GImpulsePen* m_pen = nullptr;
    GImpulseFont* m_font = nullptr;
    GExtent m_extent;
    double m_sx = 1.0, m_sy = 1.0;
    EMappingMode m_mappingMode = MM_BUFFER;
    EThickLinesMode m_thickLinesMode = TL_PLAIN;

    // Clip region: none, a pixel box, or a path rasterised into a mask.
    enum ClipKind { CLIP_FULL, CLIP_RECT, CLIP_PATH } m_clipKind = CLIP_FULL;
    GBox m_clipBox;
    GPath m_clipPath;
    cairo_surface_t* m_clipMask = nullptr;
    bool m_clipDirty = true;

    // The sines and cosines of the last arc's angles, with the arc's start
    // and sweep (bit for bit) and its number of pieces n (0: none kept):
    // at the start, then at the start and the end of each piece.
    struct ArcAngles {
        static constexpr int kMax = 10;
        struct At {
            double sin, cos;
        };
        uint64_t start = 0, sweep = 0;
        int n = 0;
        double k = 0; // the control points' distance along the tangents
        At at[kMax];
    } m_arc;

    GPath m_path;                     // scratch shape
    GPath::Points m_xy;               // scratch device points (each written before use)
    std::vector<double> m_textPoints; // device points of text copies
};
