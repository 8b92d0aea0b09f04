#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlCoordSys.h"
#include "TVxlObject.h"

// Every coordinate-system element (COORDSYS, FEATURECOORDSYS,
// FILTERCOORDSYS, FROMCOORDSYS, TOCOORDSYS): a text wins over an id.
class CVxlCoordSysImpl : public TVxlObject<IVxlCoordSys, VXL_IID_COORDSYS> {
  public:
    explicit CVxlCoordSysImpl(CContext* parent);

    int read(xercesc::DOMElement* element);
    // Written under the tag name read.
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getID() override { return &m_id; }
    CVxlAttrImpl* getString() override { return &m_string; }
    CVxlAttrImpl* getDatumID() override { return &m_datumId; }
    CVxlAttrImpl* getDatumString() override { return &m_datumString; }

  private:
    CVxlAttrImpl m_id;
    CVxlAttrImpl m_string;
    CVxlAttrImpl m_datumId;
    CVxlAttrImpl m_datumString;
    CVxlAttrImpl m_writtenString;
    CVxlAttrImpl m_writtenDatumString;
};
