/*
 * Gives callers the language, country and variant of a locale as attribute objects.
 */
#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
// The client's locale (LOCALE).
class IVxlLocale : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getLanguage() = 0;
    virtual CVxlAttrImpl* getCountry() = 0;
    virtual CVxlAttrImpl* getVariant() = 0;
};
