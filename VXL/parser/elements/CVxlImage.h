#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlImage.h"
#include "TVxlObject.h"

// IMAGE of a service: url and path (required), type and pixel count.
class CVxlImage : public TVxlObject<IVxlImage, VXL_IID_IMAGE> {
  public:
    explicit CVxlImage(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getURL() override { return &m_url; }
    CVxlAttrImpl* getPath() override { return &m_path; }
    CVxlAttrImpl* getType() override { return &m_type; }
    CVxlAttrImpl* getPixelCount() override { return &m_pixelCount; }

  private:
    CVxlAttrImpl m_url;
    CVxlAttrImpl m_path;
    CVxlAttrImpl m_type;
    CVxlAttrImpl m_pixelCount;
};
