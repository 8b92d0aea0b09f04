#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlDrawSeparateLayer.h"
#include "TVxlObject.h"

// SEPARATELAYER of DRAW: id, width and height, all required.
class CVxlDrawSeparateLayer : public TVxlObject<IVxlDrawSeparateLayer, VXL_IID_DRAWSEPARATELAYER> {
  public:
    explicit CVxlDrawSeparateLayer(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getId() override { return &m_id; }
    CVxlAttrImpl* getWidth() override { return &m_width; }
    CVxlAttrImpl* getHeight() override { return &m_height; }

  private:
    CVxlAttrImpl m_id;
    CVxlAttrImpl m_width;
    CVxlAttrImpl m_height;
};
