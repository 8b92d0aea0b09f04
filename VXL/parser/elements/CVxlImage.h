#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlImage.h"
#include "TVxlObject.h"

// IMAGE of a service: url and path (required), type and pixel count.
class CVxlImage : public TVxlObject<IVxlImage, VXL_IID_IMAGE> {
  public:
    // The attributes in reading order.
    enum Attr { A_URL, A_PATH, A_TYPE, A_PIXELCOUNT, A_COUNT };

    explicit CVxlImage(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getURL() override { return &m_attrs[A_URL]; }
    CVxlAttrImpl* getPath() override { return &m_attrs[A_PATH]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getPixelCount() override { return &m_attrs[A_PIXELCOUNT]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
