#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlCoordSys.h"
#include "TVxlObject.h"

// Every coordinate-system element (COORDSYS, FEATURECOORDSYS,
// FILTERCOORDSYS, FROMCOORDSYS, TOCOORDSYS): a text wins over an id.
class CVxlCoordSysImpl : public TVxlObject<IVxlCoordSys, VXL_IID_COORDSYS> {
  public:
    // The attributes in reading order.
    enum Attr {
        A_STRING,
        A_STRING_ESCAPED,
        A_ID,
        A_DATUMSTRING,
        A_DATUMSTRING_ESCAPED,
        A_DATUMID,
        A_COUNT
    };

    explicit CVxlCoordSysImpl(CContext* parent);

    int read(xercesc::DOMElement* element);
    // Written under the tag name read.
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getID() override { return &m_attrs[A_ID]; }
    CVxlAttrImpl* getString() override { return &m_attrs[A_STRING]; }
    CVxlAttrImpl* getDatumID() override { return &m_attrs[A_DATUMID]; }
    CVxlAttrImpl* getDatumString() override { return &m_attrs[A_DATUMSTRING]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
