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
    explicit CVxlLayerDef(CContext* parent);
    ~CVxlLayerDef() override;

    int read(xercesc::DOMElement* element);
    // Name and id are kept as received and escaped when written.
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlQuery* getQuery() override;
    IVxlRenderer* getRenderer() override;
    CVxlAttrImpl* getName() override { return &m_name; }
    CVxlAttrImpl* getType() override { return &m_type; }
    CVxlAttrImpl* getID() override { return &m_id; }
    CVxlAttrImpl* getVisible() override { return &m_visible; }

  private:
    CVxlQueryImpl* m_pQuery = nullptr;
    IVxlRenderer* m_pRenderer = nullptr;
    CVxlAttrImpl m_name;
    CVxlAttrImpl m_type;
    CVxlAttrImpl m_id;
    CVxlAttrImpl m_visible;
};
