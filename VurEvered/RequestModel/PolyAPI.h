#pragma once

// Raster reprojection by one polynomial: a 12 x 12 grid of control points is
// carried through the exact conversion, a polynomial of degree 5 is fitted
// to them, and every destination pixel of the affected window takes the
// nearest source pixel under the polynomial. Also the extent-to-pixel
// helpers both reprojection methods use.

#include "COruPt.h"

class ICoordinateConversion;
class IImage;
struct xExtent;

// The pixel column of x over n columns of `ext`, truncated toward zero;
// mode 2 adds 1.001 (an inclusive last column); then held to 0 .. n + 0.001.
// A value that is not a number gives 0.
double calcXPixel(double x, const xExtent& ext, int n, int mode);
// The same for rows, counted down from the top (ext.max.y is row 0).
double calcYPixel(double y, const xExtent& ext, int n, int mode);
// The exact pixel position of p in an image of w x h pixels over `ext`.
void convertToPixel(const COruPt& p, const xExtent& ext, int w, int h, COruPt& out);

// Reprojects `src` (over srcExt in the conversion's source system) into the
// window of `dst` (over dstExt in its target system) that the source covers;
// pixels outside the window stay as they were.
void projectImageOnly(IImage& src, const xExtent& srcExt, IImage& dst, const xExtent& dstExt,
                      ICoordinateConversion& conv);
