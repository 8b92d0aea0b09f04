#pragma once

// A symbol the map draws with: formats values in a locale, follows the
// map's scale factor and may report the size it takes.
//
// Virtual table after the IOruSymbol operations: setLocale, setScale,
// getSize(double&, double&, double&, double&).

#include <unicode/uversion.h>

#include "IOruSymbol.h"

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

class IOruMapperSymbol : public IOruSymbol {
  public:
    // The locale attribute values are formatted in; ignored by default.
    virtual void setLocale(const icu::Locale& locale) {}
    // The symbol's scale factor (the first value); the second value is
    // not used by the map's symbols.
    virtual void setScale(double factor, double second) = 0;
    // Extents the symbol takes around its anchor. By default all four are
    // 0.0 and the result is 0 (no size known).
    virtual int getSize(double& a, double& b, double& c, double& d) {
        a = b = c = d = 0.0;
        return 0;
    }
};
