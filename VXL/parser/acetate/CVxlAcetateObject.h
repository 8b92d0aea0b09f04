#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlAcetateObject.h"
#include "TVxlObject.h"

class CVxlCoordSysImpl;

// OBJECT of an acetate layer: units (required), lower, upper, alignment, an
// optional COORDSYS and the first drawable child (POINT, MULTIPOINT, LINE,
// POLYLINE, POLYGON, ENVELOPE, TEXT, SCALEBAR or NORTHARROW).
class CVxlAcetateObject : public TVxlObject<IVxlAcetateObject, VXL_IID_ACETATEOBJECT> {
  public:
    // The attributes in reading order.
    enum Attr { A_UNITS, A_LOWER, A_UPPER, A_ALIGNMENT, A_COUNT };

    explicit CVxlAcetateObject(CContext* parent);
    ~CVxlAcetateObject() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    IVxlObject* getObject() override;
    int getObjectType() override { return m_nObjectType; }
    IVxlCoordSys* getCoordSys() override;
    CVxlAttrImpl* getUnits() override { return &m_attrs[A_UNITS]; }
    CVxlAttrImpl* getLower() override { return &m_attrs[A_LOWER]; }
    CVxlAttrImpl* getUpper() override { return &m_attrs[A_UPPER]; }
    CVxlAttrImpl* getAlignment() override { return &m_attrs[A_ALIGNMENT]; }

  private:
    // Makes and reads the drawable child for `child` when its tag is one;
    // false (nothing done) otherwise.
    bool readDrawable(xercesc::DOMElement* object, xercesc::DOMElement* child, int& status);

    IVxlObject* m_pObject = nullptr;
    int32_t m_nObjectType = -1;
    CVxlCoordSysImpl* m_pCoordSys = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
