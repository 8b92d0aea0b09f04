#pragma once

#include "IVxlObject.h"

class IVxlLocale;
class IVxlUIFont;
class IVxlSeparators;
class IVxlCapabilities;
class IVxlScreen;

// The client's environment of a request, command or configuration
// (ENVIRONMENT). Child getters add a reference for the caller.
class IVxlEnvironment : public IVxlObject {
  public:
    virtual IVxlLocale* getLocale() = 0;
    virtual IVxlUIFont* getUIFont() = 0;
    virtual IVxlSeparators* getSeparators() = 0;
    virtual IVxlCapabilities* getCapabilities() = 0;
    virtual IVxlScreen* getScreen() = 0;
    virtual void addCapabilities(const COruUString& forbidden,
                                 const COruUString& disabledtypes) = 0;
    virtual void addImageLimit(long pixelcount) = 0;
    virtual void addScreen(int dpi) = 0;
};
