#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlMapUnits.h"
#include "TVxlObject.h"

// MAPUNITS: units (required); sets the map units shared by the document.
class CVxlMapUnits : public TVxlObject<IVxlMapUnits, VXL_IID_MAPUNITS> {
  public:
    // The attributes in reading order.
    enum Attr { A_UNITS, A_COUNT };

    explicit CVxlMapUnits(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getUnits() override { return &m_attrs[A_UNITS]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
