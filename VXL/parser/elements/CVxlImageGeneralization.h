#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlImageGeneralization.h"
#include "TVxlObject.h"

// IMAGEGENERALIZATION: a mode word, written under the tag name read.
class CVxlImageGeneralization
    : public TVxlObject<IVxlImageGeneralization, VXL_IID_IMAGEGENERALIZATION> {
  public:
    // The attributes in reading order.
    enum Attr { A_MODE, A_COUNT };

    explicit CVxlImageGeneralization(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getMode() override { return &m_attrs[A_MODE]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
