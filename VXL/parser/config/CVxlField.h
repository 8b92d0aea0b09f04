#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlField.h"
#include "TVxlObject.h"

// FIELD: name and type code (both required), precision and size. The name
// is qualified with the table name of an engine layer.
class CVxlField : public TVxlObject<IVxlField, VXL_IID_FIELD> {
  public:
    explicit CVxlField(CContext* parent);
    CVxlField(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    // Renames the field to "#SHAPE#" when its name equals `shapeField`
    // ignoring case.
    void fixShapeField(COruUString& shapeField);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getName() override { return &m_name; }
    CVxlAttrImpl* getType() override { return &m_type; }
    CVxlAttrImpl* getPrecision() override { return &m_precision; }
    CVxlAttrImpl* getSize() override { return &m_size; }

  private:
    CVxlAttrImpl m_name;
    CVxlAttrImpl m_type;
    CVxlAttrImpl m_precision;
    CVxlAttrImpl m_size;
    COruUString m_prefix;
};
