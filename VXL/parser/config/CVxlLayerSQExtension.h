#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerSQExtension.h"
#include "TVxlObject.h"

class COruObjectList;

// EXTENSION of type storedquery: every STOREDQUERY below its first
// STOREDQUERIES child (at least one).
class CVxlLayerSQExtension
    : public TVxlObject<IVxlLayerSQExtension, VXL_IID_LAYEREXTENSION, VXL_IID_LAYERSQEXTENSION> {
  public:
    // The attributes in reading order.
    enum Attr { A_TYPE, A_COUNT };

    explicit CVxlLayerSQExtension(CContext* parent);
    CVxlLayerSQExtension(COruUString& prefix, CContext* parent);
    ~CVxlLayerSQExtension() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    COruObjectList* getStoredQueries() override;
    void fixShapeField(COruUString& shapeField) override;

  private:
    COruObjectList* m_pQueries;
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};
