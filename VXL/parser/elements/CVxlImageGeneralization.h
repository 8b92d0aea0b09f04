#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlImageGeneralization.h"
#include "TVxlObject.h"

// IMAGEGENERALIZATION: a mode word, written under the tag name read.
class CVxlImageGeneralization
    : public TVxlObject<IVxlImageGeneralization, VXL_IID_IMAGEGENERALIZATION> {
  public:
    explicit CVxlImageGeneralization(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getMode() override { return &m_mode; }

  private:
    CVxlAttrImpl m_mode;
};
