#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class IOruGeometry;

// A filter geometry and a spatial relation (interface id 38).
class IOruSpatialFilter : public IOruObject {
  public:
    // The geometry with a reference added.
    virtual IOruGeometry* getGeometry() const = 0;
    // ORU_SPATIALREL_ENVELOPE_INTERSECTION or ORU_SPATIALREL_AREA_INTERSECTION.
    virtual int getRelation() const = 0;
    // Null is ignored; otherwise the old geometry is released and the new
    // one held with a reference added.
    virtual void setGeometry(IOruGeometry* geometry) = 0;
    virtual void setRelation(int relation) = 0;
    // 1 on the filters built from the map extent.
    virtual void setExtentFlag(int flag) = 0;
    virtual int getExtentFlag() const = 0;
    // 1: the returned shapes are cut to the filter.
    virtual void setClip(int clip) = 0;
    virtual int getClip() const = 0;

    // 1 selects by the geometry's area, 0 by its envelope.
    void setAreaIntersection(int area) {
        setRelation(area ? ORU_SPATIALREL_AREA_INTERSECTION : ORU_SPATIALREL_ENVELOPE_INTERSECTION);
    }
};
