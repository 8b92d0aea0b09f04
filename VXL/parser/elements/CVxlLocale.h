#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLocale.h"
#include "TVxlObject.h"

// LOCALE: language (required), country and variant of the client.
class CVxlLocale : public TVxlObject<IVxlLocale, VXL_IID_LOCALE> {
  public:
    // The attributes in reading order.
    enum Attr { A_LANGUAGE, A_COUNTRY, A_VARIANT, A_COUNT };

    explicit CVxlLocale(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getLanguage() override { return &m_attrs[A_LANGUAGE]; }
    CVxlAttrImpl* getCountry() override { return &m_attrs[A_COUNTRY]; }
    CVxlAttrImpl* getVariant() override { return &m_attrs[A_VARIANT]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
