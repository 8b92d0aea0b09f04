#pragma once

#include <unicode/numfmt.h>

#include "COruUString.h"
#include "OruObjectImpl.h"

class IVxlGetRasterInfo;
class Request;

// The answer to GET_RASTER_INFO: the values of a service's raster layer at
// one point. Raster layers are read by the image layers of the layer model;
// a service without them answers that it has no raster layer.
class GetRasterInfo : public TOruObject<IOruObject>, public COruAllocated {
  public:
    // 0 with the error text set when the request cannot be answered.
    int init(IVxlGetRasterInfo* element, Request* service);
    // The whole answer into `out` (1), or 0 with the error text appended.
    int process(COruUString& out, icu::NumberFormat* format);
    const COruUString& getErrorText() const { return m_error; }

  private:
    COruUString m_error;
};
