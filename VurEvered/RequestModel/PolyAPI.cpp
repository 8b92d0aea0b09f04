/*
 * Warps a raster by working backwards, from destination pixels to source pixels. The edges of the
 * source extent are projected to find the destination window they cover, a grid over the whole
 * destination is carried through both projections to give control points, and the fitted
 * polynomial then picks a source pixel for each pixel of the window. The method returns without
 * drawing when a projection is missing, an image is empty, the window misses the destination or
 * the fit fails.
 */
#include "PolyAPI.h"

#include <algorithm>
#include <cmath>

#include "COruPtArray.h"
#include "CoordinateConversionImpl.h"
#include "IImage.h"
#include "PolyTransform.h"

namespace {

double polyClampPixel(double v, int n, int mode) {
    if (std::isnan(v))
        return 0;
    // For n = 100, a value of 40 stays 40 in mode 1 and becomes 41.001 in mode 2; the small excess
    // keeps a later cast to int from falling one short.
    if (mode == 2)
        v += 1.001;
    v = std::max(v, 0.0);
    if (v > n)
        v = n + 0.001;
    return v;
}

// A pixel index of a double that is a finite whole-pixel position, or -1
// (outside every image) for anything else.
int polyIndex(double v) {
    // The negated test also catches a value that is not a number, and it keeps the cast below
    // within the range of int.
    if (!(v > -1e9 && v < 1e9))
        return -1;
    return static_cast<int>(v);
}

} // namespace

double calcXPixel(double x, const xExtent& ext, int n, int mode) {
    return polyClampPixel(std::trunc((x - ext.min.x) * n / (ext.max.x - ext.min.x)), n, mode);
}

double calcYPixel(double y, const xExtent& ext, int n, int mode) {
    return polyClampPixel(std::trunc(n - (y - ext.min.y) * n / (ext.max.y - ext.min.y)), n, mode);
}

// The y scale runs downward: ext.max.y gives 0 and ext.min.y gives h. The result is neither
// rounded nor clamped.
void convertToPixel(const COruPt& p, const xExtent& ext, int w, int h, COruPt& out) {
    out.x = (p.x - ext.min.x) * w / (ext.max.x - ext.min.x);
    out.y = (p.y - ext.max.y) * h / (ext.min.y - ext.max.y);
}

void projectImageOnly(IImage& src, const xExtent& srcExt, IImage& dst, const xExtent& dstExt,
                      ICoordinateConversion& conv) {
    IProjection* srcProj = conv.getSourceProjection();
    IProjection* dstProj = conv.getTargetProjection();
    if (!srcProj || !dstProj)
        return;
    const int srcW = src.getWidth(), srcH = src.getHeight();
    const int dstW = dst.getWidth(), dstH = dst.getHeight();
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1)
        return;
    COruPt dstCM, dstNE;
    dstProj->centerCM(dstCM);
    dstProj->centerNE(dstNE);

    xExtent maxExt;
    ProjectionMaximumExtent(*srcProj, maxExt);
    // The source extent is cut to the maximum extent of its projection before its four edges are
    // projected into one shared box.
    const xExtent clip(std::max(srcExt.min.x, maxExt.min.x), std::max(srcExt.min.y, maxExt.min.y),
                       std::min(srcExt.max.x, maxExt.max.x), std::min(srcExt.max.y, maxExt.max.y));
    xExtent bbox;
    projectVerticalLine(clip.min.x, clip.min.y, clip.max.y, conv, bbox.min, bbox.max, true);
    projectHorizontalLine(clip.min.y, clip.min.x, clip.max.x, conv, bbox.min, bbox.max, true);
    projectHorizontalLine(clip.max.y, clip.min.x, clip.max.x, conv, bbox.min, bbox.max, true);
    projectVerticalLine(clip.max.x, clip.max.y, clip.min.y, conv, bbox.min, bbox.max, true);
    // Comparisons written so that a box of NaN overlaps nothing.
    if (!(bbox.min.x < dstExt.max.x) || !(bbox.min.y < dstExt.max.y) ||
        !(bbox.max.x > dstExt.min.x) || !(bbox.max.y > dstExt.min.y))
        return;
    bbox.min.x = std::max(bbox.min.x, dstExt.min.x);
    bbox.min.y = std::max(bbox.min.y, dstExt.min.y);
    bbox.max.x = std::min(bbox.max.x, dstExt.max.x);
    bbox.max.y = std::min(bbox.max.y, dstExt.max.y);

    const double col0 = calcXPixel(bbox.min.x, dstExt, dstW, 1);
    const double col1 = calcXPixel(bbox.max.x, dstExt, dstW, 2);
    // Rows count down from the top, so the box's upper edge gives the first row and its lower edge
    // the last.
    const double row0 = calcYPixel(bbox.max.y, dstExt, dstH, 1);
    const double row1 = calcYPixel(bbox.min.y, dstExt, dstH, 2);

    COruPtArray from(144, 0), to(144, 0);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            // Twelve points make eleven steps, so i = 11 falls exactly on the right edge.
            const COruPt q(dstExt.min.x + i * (dstExt.max.x - dstExt.min.x) / 11,
                           dstExt.max.y - j * (dstExt.max.y - dstExt.min.y) / 11);
            COruPt ll;
            dstProj->toLatLon(q, ll);
            // Keeps longitudes continuous across the 180 degree line. With a centre at 170, a
            // point to its right that comes back as -175 becomes 185, on the same side of the
            // centre as in the map.
            if (q.x < dstNE.x && ll.x > dstCM.x)
                ll.x -= 360;
            else if (q.x > dstNE.x && ll.x < dstCM.x)
                ll.x += 360;
            COruPt s;
            srcProj->fromLatLon(ll, s);
            // Grid points that the source does not cover are left out, so the fit rests on fewer
            // than 144 pairs when the overlap is partial.
            if (!std::isfinite(s.x) || !std::isfinite(s.y) || !srcExt.intersects(s))
                continue;
            COruPt pixel;
            convertToPixel(s, srcExt, srcW, srcH, pixel);
            // Destination pixel first, source pixel second: the polynomial maps backwards, which
            // gives each window pixel a value and leaves no holes.
            from.append(COruPt(double(i) * dstW / 11, double(j) * dstH / 11));
            to.append(pixel);
        }
    PolynomialTransformation poly;
    // Too few control points, or a system without a solution: nothing is
    // drawn rather than pixels from a guessed mapping.
    if (!poly.setup(from, to, 5))
        return;
    const int r0 = static_cast<int>(row0), r1 = static_cast<int>(row1);
    const int c0 = static_cast<int>(col0), c1 = static_cast<int>(col1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            COruPt s;
            poly.transform(c, r, s);
            // Adding 0.5 before the truncation picks the nearest pixel for positions from 0 up.
            const int row = polyIndex(s.y + 0.5), col = polyIndex(s.x + 0.5);
            dst.setPixel(r, c, src.getPixel(row, col));
        }
}
