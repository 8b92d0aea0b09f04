#pragma once

#include "COruString.h"
#include "IOruObject.h"

class COruUString;

// The configured parameters of one component, as the host read them from its
// configuration.
//
// Virtual operations in slot order after those of IOruObject: getValue,
// getName.
class IOruServerComponentParameters : public IOruObject {
  public:
    // The value of the parameter `key` (the key compared ignoring case): 1
    // when the parameter is configured, else 0 with `value` left unchanged.
    virtual int getValue(const char* key, COruUString& value) = 0;
    // The component's configured name.
    virtual COruString getName() = 0;
};
