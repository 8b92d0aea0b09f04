#pragma once

#include "VxlForward.h"

#include "IVxlEnvironment.h"
#include "TVxlObject.h"

class CVxlLocale;
class CVxlSeparators;
class CVxlCapabilities;
class CVxlUIFont;
class CVxlScreen;

// ENVIRONMENT: locale, UI font, separators, capabilities and screen of the
// client. After a successful read it always has separators.
class CVxlEnvironment : public TVxlObject<IVxlEnvironment, VXL_IID_ENVIRONMENT> {
  public:
    explicit CVxlEnvironment(CContext* parent);
    ~CVxlEnvironment() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlLocale* getLocale() override;
    IVxlUIFont* getUIFont() override;
    IVxlSeparators* getSeparators() override;
    IVxlCapabilities* getCapabilities() override;
    IVxlScreen* getScreen() override;
    // Each replaces what the previous call of the same operation added.
    void addCapabilities(const COruUString& forbidden, const COruUString& disabledtypes) override;
    void addImageLimit(long pixelcount) override;
    void addScreen(int dpi) override;

  private:
    CVxlLocale* m_pLocale = nullptr;
    CVxlUIFont* m_pUIFont = nullptr;
    CVxlSeparators* m_pSeparators = nullptr;
    CVxlCapabilities* m_pCapabilities = nullptr;
    CVxlScreen* m_pScreen = nullptr;
    COruUString m_extraText;
};
