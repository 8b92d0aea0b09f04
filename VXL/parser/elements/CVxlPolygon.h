#pragma once

#include "IVxlPolygon.h"
#include "TVxlObject.h"

class COruRingImpl;

// POLYGON: RING elements (exact name, any depth) with their HOLE children,
// points as COORDS text or POINT elements. Exterior rings are kept
// clockwise, holes counter-clockwise, each hole right after its ring.
class CVxlPolygon : public TVxlObject<IVxlPolygon, VXL_IID_GEOMETRY, VXL_IID_POLYGON> {
  public:
    explicit CVxlPolygon(CContext* parent);
    ~CVxlPolygon() override;

    void toString(COruUString& out, CFormatter* formatter) override;
    int read(xercesc::DOMElement* element) override;
    IOruGeometry* getGeometry() override;

    IOruGeometry* readPolygon(xercesc::DOMElement* element);
    COruRingImpl* readRing(xercesc::DOMElement* element);
    void invertRing(COruRingImpl* ring);
    void Polygon2String(IOruGeometry* geometry, COruUString& out, CFormatter* formatter);

  private:
    IOruGeometry* m_pGeometry = nullptr;
};
