#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlOutputField.h"
#include "TVxlObject.h"

// OUTPUTFIELD: alias and name, both required; the name is qualified with
// the field prefix of an engine layer.
class CVxlOutputField : public TVxlObject<IVxlOutputField, VXL_IID_OUTPUTFIELD> {
  public:
    explicit CVxlOutputField(CContext* parent);
    CVxlOutputField(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getName() override { return &m_name; }
    CVxlAttrImpl* getAlias() override { return &m_alias; }

  private:
    CVxlAttrImpl m_name;
    CVxlAttrImpl m_alias;
    COruUString m_prefix;
};
