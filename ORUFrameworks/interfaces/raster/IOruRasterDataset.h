#pragma once

#include "IOruDataset.h"
#include "OruRasterIds.h"

class IOruCoordSys;
class IOruEnvelope;
class IOruPolygon;
class IOruRaster;
class IOruRasterColorMap;
class IOruRasterQuery;

// A raster dataset (interface ids 4 and 100). Its georeference gives the map
// position of a cell: x = a*column + b*row + c, y = d*column + e*row + f; a is
// the cell width, e the cell height (negative for north-up rasters), b and d
// rotation terms.
//
// Virtual operations in slot order, after those of IOruDataset
// (addDataListener, removeDataListener, getName).
class IOruRasterDataset : public IOruDataset {
  public:
    // Null in every source.
    virtual IOruObject* getRasterBands() = 0;
    // The raster's system with a reference added, or null.
    virtual IOruCoordSys* getCoordSys() = 0;
    // Null in every source.
    virtual IOruPolygon* getFootPrint() = 0;
    // The area the raster covers, cell edges included (reference added).
    virtual IOruEnvelope* getExtent() = 0;
    virtual int isGeoReferenced() = 0;
    // Cells of the full raster where the source knows them, else 0.
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual void getGeoReference(double& a, double& b, double& c, double& d, double& e,
                                 double& f) = 0;
    // The colour map with a reference added, or null.
    virtual IOruRasterColorMap* getColorMap() = 0;
    // The source sets `status` to 0 first. Null with status 0: nothing to
    // draw. A nonzero status: the source failed. The result holds one
    // reference for the caller.
    virtual IOruRaster* search(IOruRasterQuery* query, int& status) = 0;
};
