#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlDraw.h"
#include "TVxlObject.h"

class COruObjectList;

// DRAW: map (required) and every SEPARATELAYER child.
class CVxlDraw : public TVxlObject<IVxlDraw, VXL_IID_DRAW> {
  public:
    // The attributes in reading order.
    enum Attr { A_MAP, A_COUNT };

    explicit CVxlDraw(CContext* parent);
    ~CVxlDraw() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getMap() override { return &m_attrs[A_MAP]; }
    COruObjectList* getSeparateLayers() override;

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    COruObjectList* m_pSeparateLayers = nullptr;
};
