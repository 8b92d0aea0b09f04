#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlLocale.h"
#include "TVxlObject.h"

// LOCALE: language (required), country and variant of the client.
class CVxlLocale : public TVxlObject<IVxlLocale, VXL_IID_LOCALE> {
  public:
    explicit CVxlLocale(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getLanguage() override { return &m_language; }
    CVxlAttrImpl* getCountry() override { return &m_country; }
    CVxlAttrImpl* getVariant() override { return &m_variant; }

  private:
    CVxlAttrImpl m_language;
    CVxlAttrImpl m_country;
    CVxlAttrImpl m_variant;
};
