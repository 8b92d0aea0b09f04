#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlDrawSeparateLayer.h"
#include "TVxlObject.h"

// SEPARATELAYER of DRAW: id, width and height, all required.
class CVxlDrawSeparateLayer : public TVxlObject<IVxlDrawSeparateLayer, VXL_IID_DRAWSEPARATELAYER> {
  public:
    // The attributes in reading order.
    enum Attr { A_ID, A_WIDTH, A_HEIGHT, A_COUNT };

    explicit CVxlDrawSeparateLayer(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getId() override { return &m_attrs[A_ID]; }
    CVxlAttrImpl* getWidth() override { return &m_attrs[A_WIDTH]; }
    CVxlAttrImpl* getHeight() override { return &m_attrs[A_HEIGHT]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
