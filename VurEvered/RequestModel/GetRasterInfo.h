#pragma once

// The answer to GET_RASTER_INFO: the value of every band of one image layer
// of a service under one map point, as a RASTER_INFO response.

#include <unicode/numfmt.h>

#include "COruUString.h"
#include "OruObjectImpl.h"

class GeoImageLayer;
class IOruCoordSys;
class IOruRasterDataset;
class IVxlGetRasterInfo;
class Request;

class GetRasterInfo : public TOruObject<IOruObject>, public COruAllocated {
  public:
    GetRasterInfo() = default;
    ~GetRasterInfo() override;
    GetRasterInfo(const GetRasterInfo&) = delete;
    GetRasterInfo& operator=(const GetRasterInfo&) = delete;

    // Finds the image layer the request names among the service's layers
    // (id compared ignoring case) and reads the point; 0 with the error text
    // set when there is no such layer.
    int init(IVxlGetRasterInfo* element, Request* service);
    // The whole answer into `out` (1), or 0 with the error text appended.
    int process(COruUString& out, icu::NumberFormat* format);
    const COruUString& getErrorText() const { return m_message; }

    // One value of a block's pixels (`length` bytes) at element `pos` by the
    // pixel code; 0 for codes without a value and positions outside.
    static double getRasterPixelAsDouble(const void* data, long length, long pos, long type);
    // The cell under (x, y) by the dataset's georeference; nothing is
    // written when the georeference cannot be inverted.
    static void convertToPixel(IOruRasterDataset* dataset, double x, double y, int& col, int& row);

  private:
    double m_x = 0, m_y = 0;
    IOruCoordSys* m_coordSys = nullptr;
    GeoImageLayer* m_layer = nullptr;
    COruUString m_message;
};
