#pragma once

#include "IVxlMultipoint.h"
#include "TVxlObject.h"

// MULTIPOINT: points as COORDS text or POINT elements. Written with the
// context's number format.
class CVxlMultipoint : public TVxlObject<IVxlMultipoint, VXL_IID_GEOMETRY, VXL_IID_MULTIPOINT> {
  public:
    explicit CVxlMultipoint(CContext* parent);
    ~CVxlMultipoint() override;

    void toString(COruUString& out, CFormatter* formatter) override;
    int read(xercesc::DOMElement* element) override;
    IOruGeometry* getGeometry() override;

    IOruGeometry* readMultiPoint(xercesc::DOMElement* element);
    void MultiPoint2String(IOruGeometry* geometry, COruUString& out);

  private:
    IOruGeometry* m_pGeometry = nullptr;
};
