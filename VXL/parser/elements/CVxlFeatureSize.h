#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlFeatureSize.h"
#include "TVxlObject.h"

// FEATURESIZE: width, height and resolution of a feature request; all optional.
class CVxlFeatureSize : public TVxlObject<IVxlFeatureSize, VXL_IID_FEATURESIZE> {
  public:
    // The attributes in reading order.
    enum Attr { A_HEIGHT, A_WIDTH, A_DPI, A_COUNT };

    explicit CVxlFeatureSize(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getDPI() override { return &m_attrs[A_DPI]; }
    CVxlAttrImpl* getHeight() override { return &m_attrs[A_HEIGHT]; }
    CVxlAttrImpl* getWidth() override { return &m_attrs[A_WIDTH]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
