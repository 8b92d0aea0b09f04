#pragma once

#include "IOruRefCnt.h"

class COruUString;
class IInternalRStream;
class IInternalRStreamCollection;
class IOruRasterColorMap;

// One MrSID or JPEG 2000 image. Virtual operations in slot order, after
// those of IOruRefCnt.
class IInternalImage : public IOruRefCnt {
  public:
    virtual IInternalImage* clone() const = 0;
    virtual int getType() = 0;
    virtual long getWidth() = 0;
    virtual long getHeight() = 0;
    virtual int getPixelDepth(long band) = 0;
    virtual int getBandCount() = 0;
    virtual COruUString* getName() = 0;
    virtual COruUString* getBandName(long band) = 0;
    virtual int isGeoReferenced() = 0;
    virtual COruUString* getProjectionParameters() = 0;
    // x = a*column + b*row + c, y = d*column + e*row + f for the centre of
    // the cell at (column, row).
    virtual void getGeoReference(double* a, double* b, double* c, double* d, double* e,
                                 double* f) = 0;
    virtual int hasStatistic() = 0;
    virtual void* getStatistic(long band) = 0;
    virtual void setClipRect(long x, long y, long width, long height) = 0;
    virtual void getResultRect(long* x, long* y, long* width, long* height) = 0;
    virtual int canBeScaled() = 0;
    virtual void setScale(double scale) = 0;
    virtual double getScale() = 0;
    virtual IInternalRStream* getRGBStream() = 0;
    virtual IInternalRStreamCollection* getStreams(int* bands, int count) = 0;
    virtual IOruRasterColorMap* getColorMap() = 0;
};
