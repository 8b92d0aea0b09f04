#pragma once

#include <cstdint>

#include "CVxlObject.h"

class COruSpatialFilterImpl;
class CVxlBuffer;
class CVxlCoordSys;
class IVxlSpatialFilter;

// One filter of a spatial query (SPATIALFILTER): the filter geometry,
// projected into the query's filter coordinate system and buffered when the
// element asks for it, with its spatial relation, as a ready data-object
// spatial filter.
class CVxlSpatialFilter : public CVxlObject {
  public:
    // `targetCoordSys` (may be null) is the filter coordinate system of the
    // enclosing query; a reference is added. A map-units code of 0 is taken
    // as 1. The data-object filter starts with an empty polygon.
    CVxlSpatialFilter(CVxlCoordSys* targetCoordSys, int mapUnits);
    ~CVxlSpatialFilter() override;

    // False (with a message) for an unknown relation, a filter without a
    // geometry (also after projection) or a buffer that cannot be built.
    bool read(IVxlObject* element) override;
    // Appends the SPATIALFILTER element as received; nothing before read.
    void toString(COruUString& out) override;

    // The data-object filter with a reference added.
    COruSpatialFilterImpl* getOruSpatialFilter();
    // Densifies a polyline or polygon filter geometry in place; nothing for
    // a tolerance not above 0 or for other geometries.
    void densify(double tolerance);

    // The buffer node with a reference added, or null.
    CVxlBuffer* getBuffer();

    // A new node (one reference for the caller) with a data-object filter
    // of its own over a copy of the geometry: densifying or changing one of
    // the two leaves the other as it was. The parsed element, the buffer and
    // the target coordinate system, which nothing changes, are shared. Null
    // when memory runs out.
    CVxlSpatialFilter* copy();

  private:
    COruSpatialFilterImpl* m_filter = nullptr;
    CVxlBuffer* m_buffer = nullptr;
    int32_t m_mapUnits = 1;
    IVxlSpatialFilter* m_element = nullptr;
    CVxlCoordSys* m_targetCoordSys = nullptr;
};
