#pragma once

#include <cstdint>

#include "COruUString.h"
#include "CVxlObject.h"

class CVxlSpatialQuery;
class IOruPolygon;
class IOruSpatialQuery;
class IVxlLayer;

// A BUFFER element: a buffer distance and edge smoothing in given units, the
// project switch and, for a buffer query of a request, the target layer that
// is searched with the buffer polygon, with that layer's own query.
class CVxlBuffer : public CVxlObject {
  public:
    // Distance 0, project switch true, no target layer and no query. A
    // map-units code of 0 is taken as 1.
    explicit CVxlBuffer(int mapUnits);
    ~CVxlBuffer() override;

    // True for a buffer element; false only when `element` is no buffer.
    bool read(IVxlObject* element) override;
    // Appends the element text as read.
    void toString(COruUString& out) override;

    void setMapUnits(int mapUnits) { m_mapUnits = mapUnits; }
    // The values in map units when buffer units were given, else as read.
    double getDistance();
    double getSmoothEdges();
    int getBufferUnits() const { return m_bufferUnits; }
    COruUString* getTargetLayerName() { return &m_targetLayerName; }
    COruUString* getTargetLayerID() { return &m_targetLayerId; }
    COruUString* getTargetLayerUniqueID() { return &m_targetLayerUniqueId; }
    // The TARGETLAYER element with a reference added, or null.
    IVxlLayer* getVxlTargetLayer();
    // The target layer's query node with a reference added, or null.
    CVxlSpatialQuery* getQuery();
    bool getDoProject() const { return m_project; }
    // A new data-object spatial query (one reference for the caller) that
    // selects by area intersection with `polygon`: the target layer's query
    // when there is one, else every field without condition. Null for a
    // null polygon or when no query can be made.
    IOruSpatialQuery* getOruSpatialQuery(IOruPolygon* polygon);

  private:
    double inMapUnits(double value) const;

    double m_distance = 0.0;
    double m_smoothEdges = 0.0;
    int32_t m_bufferUnits = 0;
    int32_t m_mapUnits = 1;
    COruUString m_targetLayerName;
    COruUString m_targetLayerId;
    COruUString m_targetLayerUniqueId;
    IVxlLayer* m_targetLayer = nullptr;
    CVxlSpatialQuery* m_query = nullptr;
    bool m_project = true;
    COruUString m_text;
};
