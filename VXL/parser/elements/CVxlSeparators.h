#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlSeparators.h"
#include "TVxlObject.h"

// SEPARATORS: the coordinate (cs) and tuple (ts) separators, both optional.
class CVxlSeparators : public TVxlObject<IVxlSeparators, VXL_IID_SEPARATORS> {
  public:
    explicit CVxlSeparators(CContext* parent);

    int read(xercesc::DOMElement* element);
    // Tag name "SEPARATORS", cs and ts from the separators of the context.
    void create();
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getCS() override { return &m_cs; }
    CVxlAttrImpl* getTS() override { return &m_ts; }

  private:
    CVxlAttrImpl m_cs;
    CVxlAttrImpl m_ts;
};
