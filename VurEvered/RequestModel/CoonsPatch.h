#pragma once

// Raster reprojection for images that span a whole-world domain: two grids
// of 128 x 128 nodes, one from destination pixels to longitude and latitude,
// one from longitude and latitude to source pixels, and two bilinear
// interpolations per destination pixel. Images over part of a domain go to
// the polynomial method.

#include <vector>

#include "COruPt.h"
#include "CoordinateConversionImpl.h"

class IImage;

class CoonsPatch {
  public:
    // A rows x cols grid over `domain`; `empty` marks a missing node and is
    // what reads outside the grid give.
    CoonsPatch(int rows, int cols, const xExtent& domain, double empty);

    void getValue(int r, int c, COruPt& out) const;
    void setValue(int r, int c, const COruPt& v);
    const COruPt* getPoints(int& n) const {
        n = static_cast<int>(m_nodes.size());
        return m_nodes.data();
    }
    // Bilinear interpolation in the cell under p; false when there is no
    // such cell or one of its corners is missing.
    bool transform(const COruPt& p, COruPt& out) const;
    bool transform(double x, double y, COruPt& out) const { return transform(COruPt(x, y), out); }
    bool transform(int x, int y, COruPt& out) const { return transform(double(x), double(y), out); }

    // Node values are longitudes and latitudes: cells across the
    // antimeridian or around a pole are made continuous.
    void setWrapLongitude(bool on) { m_wrapLongitude = on ? 1 : 0; }
    // The number of poles of the system whose longitudes the nodes hold.
    void setPoleMode(int mode) { m_poleMode = mode; }
    int getRows() const { return m_rows; }
    int getCols() const { return m_cols; }

  private:
    std::vector<COruPt> m_nodes;
    COruPt m_min, m_max;
    int m_rows, m_cols, m_lastRow, m_lastCol;
    double m_dx, m_dy, m_invDx, m_invDy;
    double m_empty;
    unsigned char m_wrapLongitude = 0;
    int m_poleMode = 0;
};

// Diagnostic character map of a grid of at most 32 columns.
void dumpCoonsGrids(CoonsPatch& grid);

// The one entry of raster reprojection: `src` over srcExt (the conversion's
// source system) into `dst` over dstExt (its target system).
void projectImageCoonsPatch(IImage& src, const xExtent& srcExt, IImage& dst, const xExtent& dstExt,
                            ICoordinateConversion& conv);
