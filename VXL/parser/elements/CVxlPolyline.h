#pragma once

#include "IVxlPolyline.h"
#include "TVxlObject.h"

class COruPathImpl;

// POLYLINE: PATH elements (exact name, any depth), points as COORDS text or
// POINT elements. Written with the context's number format.
class CVxlPolyline : public TVxlObject<IVxlPolyline, VXL_IID_GEOMETRY, VXL_IID_POLYLINE> {
  public:
    explicit CVxlPolyline(CContext* parent);
    ~CVxlPolyline() override;

    void toString(COruUString& out, CFormatter* formatter) override;
    int read(xercesc::DOMElement* element) override;
    IOruGeometry* getGeometry() override;

    IOruGeometry* readPolyline(xercesc::DOMElement* element);
    COruPathImpl* readPath(xercesc::DOMElement* element);
    void Polyline2String(IOruGeometry* geometry, COruUString& out);

  private:
    IOruGeometry* m_pGeometry = nullptr;
};
