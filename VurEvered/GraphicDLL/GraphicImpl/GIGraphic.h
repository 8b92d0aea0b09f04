/*
 * Declares the full set of operations on a drawing target: the mapping between map and buffer
 * coordinates, the current buffer, pen, brush and font, the clip, and the shapes, text and images
 * drawn with them. The tools are separate reference-counted objects, made by the create calls and
 * put to use by the set calls, so one graphic can switch between several. Many shapes come in more
 * than one form, taking a rectangle object, points or plain numbers. All methods are pure virtual
 * except drawTextCopies, which works through drawText unless it is overridden.
 */
#pragma once

#include <unicode/umachine.h>

#include "CRefCnt.h"
#include "GColor.h"
#include "GraphicEnums.h"

class GIBuffer;
class GIPen;
class GIBrush;
class GIFont;
class GImage;
class GPoint;
class GRect;
struct GPolygon;

// The drawing interface. Slot order is fixed: renderers and plug-ins built
// apart from this library call through it.
class GIGraphic : public CRefCnt {
  public:
    // Overloads take a slot each. A method inserted among these, or moved, shifts the slots after
    // it, and callers that were built against the old order would then reach the wrong method.
    virtual void setExtent(double e1, double e2, double e3, double e4) = 0;
    virtual void getExtent(double* e1, double* e2, double* e3, double* e4) = 0;
    virtual void setMappingMode(EMappingMode mode) = 0;
    virtual EMappingMode getMappingMode() = 0;
    // The mapping calls return nothing: results replace the caller's points or numbers in place,
    // so keep a copy where the original coordinates are still needed.
    virtual void Map2Buffer(GPoint* points, int n) = 0;
    virtual void Map2Buffer(double& x, double& y) = 0;
    virtual void Buffer2Map(GPoint* points, int n) = 0;
    virtual void Buffer2Map(double& x, double& y) = 0;
    // A width or height is a distance and not a position, so it has its own conversions: the
    // origin of the map window must not be added to it or taken from it.
    virtual void Width_Buffer2Map(double& w) = 0;
    virtual void Height_Buffer2Map(double& h) = 0;
    virtual void Width_Map2Buffer(double& w) = 0;
    virtual void Height_Map2Buffer(double& h) = 0;
    virtual void setThickLinesMode(EThickLinesMode mode) = 0;
    virtual GIBuffer* createBuffer(int width, int height, int depth) = 0;
    virtual GIPen* createPen() = 0;
    virtual GIBrush* createBrush() = 0;
    virtual GIFont* createFont() = 0;
    virtual GIBuffer* getBuffer() = 0;
    virtual GIPen* getPen() = 0;
    virtual GIBrush* getBrush() = 0;
    virtual GIFont* getFont() = 0;
    // Refuses null (false; the current buffer stays).
    virtual bool setBuffer(GIBuffer* buffer) = 0;
    virtual void setPen(GIPen* pen) = 0;
    virtual void setBrush(GIBrush* brush) = 0;
    virtual void setFont(GIFont* font) = 0;
    virtual void setClipFull() = 0;
    virtual void setClipRect(GRect& rect) = 0;
    virtual void setClipEllipse(GRect& rect) = 0;
    virtual void setClipPolygon(GPoint* points, int n) = 0;
    virtual void setClipSpline(GPoint* points, int n) = 0;
    virtual void Erase(GColor& color) = 0;
    virtual void drawPoint(GPoint& p) = 0;
    virtual void drawPoint(double x, double y) = 0;
    virtual void drawLineSeg(GPoint& p1, GPoint& p2) = 0;
    virtual void drawLineSeg(double x1, double y1, double x2, double y2) = 0;
    virtual void drawLine(GPoint* points, int n) = 0;
    virtual void drawRect(GRect& rect) = 0;
    virtual void drawRect(GPoint& p1, GPoint& p2) = 0;
    virtual void drawRect(double x1, double y1, double x2, double y2) = 0;
    virtual void drawPolygon(GPoint* points, int n) = 0;
    virtual void drawPolygon(GPolygon* polygon) = 0;
    virtual void drawTriangle(GPoint& p1, GPoint& p2, GPoint& p3) = 0;
    virtual void drawTriangle(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void drawEllipse(GRect& rect) = 0;
    virtual void drawEllipse(GPoint& p1, GPoint& p2) = 0;
    virtual void drawEllipse(double x1, double y1, double x2, double y2) = 0;
    virtual void drawCircle(GPoint& centre, double r) = 0;
    virtual void drawCircle(double x, double y, double r) = 0;
    virtual void drawArc(GRect& rect, double a1, double a2) = 0;
    virtual void drawArc(GPoint& p1, GPoint& p2, double a1, double a2) = 0;
    virtual void drawArc(double x1, double y1, double x2, double y2, double a1, double a2) = 0;
    virtual void drawPie(GRect& rect, double a1, double a2) = 0;
    virtual void drawPie(GPoint& p1, GPoint& p2, double a1, double a2) = 0;
    virtual void drawPie(double x1, double y1, double x2, double y2, double a1, double a2) = 0;
    virtual void drawText(GPoint& p, const UChar* text, double angle) = 0;
    virtual void drawText(double x, double y, const UChar* text, double angle) = 0;
    // The same text at n points (x, y pairs, as drawText takes them), as n
    // calls of drawText; a graphic may draw the copies in one pass where
    // that gives the same pixels (halos of opaque text).
    virtual void drawTextCopies(const double* xy, int n, const UChar* text, double angle) {
        // The array must hold 2 * n numbers: with n = 2 the copies go to (xy[0], xy[1]) and
        // (xy[2], xy[3]). A null array, or n of 0 or less, draws nothing.
        for (int i = 0; xy && i < n; ++i)
            drawText(xy[2 * i], xy[2 * i + 1], text, angle);
    }
    virtual void drawSpline(GPoint* points, int n) = 0;
    virtual void drawSplineArea(GPoint* points, int n) = 0;
    virtual void drawImage(GRect& rect, GImage* image, EImgAlignment alignment, bool antialias,
                           bool filter, bool opaque) = 0;
};

extern "C" {
// A new graphic, count 1.
__attribute__((visibility("default"))) GIGraphic* CreateGraphic();
}
