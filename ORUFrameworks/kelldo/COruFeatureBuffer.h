#pragma once

#include "COruObjectList.h"
#include "OruDataIds.h"
#include "OruObjectImpl.h"

class IOruFeatureGeometry;
class IOruPolygon;

// Builds one polygon around the geometries of a search: every geometry is
// buffered by the distance and the buffers are united. A smoothing value
// above 0 then weeds the outline onto a grid of that step (vertices closer
// than the step merge), as long as a polygon remains.
class COruFeatureBuffer : public TOruObject<IOruObject>, public COruAllocated {
  public:
    // Distance and smoothing in map units.
    COruFeatureBuffer(OruFeatureType type, double distance, double smoothEdges);
    ~COruFeatureBuffer() override;
    COruFeatureBuffer(const COruFeatureBuffer&) = delete;
    COruFeatureBuffer& operator=(const COruFeatureBuffer&) = delete;

    // Keeps the geometry (a reference added; the caller keeps its own).
    // Null is ignored.
    void addFeature(IOruFeatureGeometry* geometry);
    // The buffer polygon (one reference for the caller), or null: nothing
    // added, a distance that is not a finite number, or nothing could be
    // buffered.
    IOruPolygon* buildBuffer();

    OruFeatureType getFeatureType() const { return m_nType; }
    int getFeatureCount() const { return m_pGeometries ? m_pGeometries->getCount() : 0; }

  private:
    OruFeatureType m_nType;
    double m_dDistance;
    double m_dSmoothEdges;
    COruObjectList* m_pGeometries;
};
