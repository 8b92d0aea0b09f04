#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerDef.h"
#include "TVxlObject.h"

class CVxlQueryImpl;

// LAYERDEF: a service layer by name or id (one required), type, visible,
// and the first query and the first feature renderer for this request.
class CVxlLayerDef : public TVxlObject<IVxlLayerDef, VXL_IID_LAYERDEF> {
  public:
    // The attributes in reading order.
    enum Attr { A_NAME, A_ID, A_TYPE, A_VISIBLE, A_COUNT };

    explicit CVxlLayerDef(CContext* parent);
    ~CVxlLayerDef() override;

    int read(xercesc::DOMElement* element);
    // Name and id are kept as received and escaped when written.
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlQuery* getQuery() override;
    IVxlRenderer* getRenderer() override;
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getID() override { return &m_attrs[A_ID]; }
    CVxlAttrImpl* getVisible() override { return &m_attrs[A_VISIBLE]; }

  private:
    CVxlQueryImpl* m_pQuery = nullptr;
    IVxlRenderer* m_pRenderer = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
