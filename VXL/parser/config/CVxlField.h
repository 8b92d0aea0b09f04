#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlField.h"
#include "TVxlObject.h"

// FIELD: name and type code (both required), precision and size. The name
// is qualified with the table name of an engine layer.
class CVxlField : public TVxlObject<IVxlField, VXL_IID_FIELD> {
  public:
    // The attributes in reading order.
    enum Attr { A_NAME, A_TYPE, A_PRECISION, A_SIZE, A_COUNT };

    explicit CVxlField(CContext* parent);
    CVxlField(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    // Renames the field to "#SHAPE#" when its name equals `shapeField`
    // ignoring case.
    void fixShapeField(COruUString& shapeField);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getPrecision() override { return &m_attrs[A_PRECISION]; }
    CVxlAttrImpl* getSize() override { return &m_attrs[A_SIZE]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};
