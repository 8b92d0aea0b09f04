#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlOutputField.h"
#include "TVxlObject.h"

// OUTPUTFIELD: alias and name, both required; the name is qualified with
// the field prefix of an engine layer.
class CVxlOutputField : public TVxlObject<IVxlOutputField, VXL_IID_OUTPUTFIELD> {
  public:
    // The attributes in reading order.
    enum Attr { A_ALIAS, A_NAME, A_COUNT };

    explicit CVxlOutputField(CContext* parent);
    CVxlOutputField(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getAlias() override { return &m_attrs[A_ALIAS]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};
