#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlSeparators.h"
#include "TVxlObject.h"

// SEPARATORS: the coordinate (cs) and tuple (ts) separators, both optional.
class CVxlSeparators : public TVxlObject<IVxlSeparators, VXL_IID_SEPARATORS> {
  public:
    // The attributes in reading order.
    enum Attr { A_CS, A_TS, A_COUNT };

    explicit CVxlSeparators(CContext* parent);

    int read(xercesc::DOMElement* element);
    // Tag name "SEPARATORS", cs and ts from the separators of the context.
    void create();
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getCS() override { return &m_attrs[A_CS]; }
    CVxlAttrImpl* getTS() override { return &m_attrs[A_TS]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
