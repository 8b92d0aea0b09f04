#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlDraw.h"
#include "TVxlObject.h"

class COruObjectList;

// DRAW: map (required) and every SEPARATELAYER child.
class CVxlDraw : public TVxlObject<IVxlDraw, VXL_IID_DRAW> {
  public:
    explicit CVxlDraw(CContext* parent);
    ~CVxlDraw() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getMap() override { return &m_map; }
    COruObjectList* getSeparateLayers() override;

  private:
    CVxlAttrImpl m_map;
    COruObjectList* m_pSeparateLayers = nullptr;
};
