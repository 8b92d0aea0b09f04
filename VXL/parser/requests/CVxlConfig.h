#pragma once

#include "IVxlConfig.h"
#include "TVxlConfigDocument.h"

// CONFIG: a service configuration read from the CONFIG element itself.
// A failing ENVIRONMENT is not kept.
class CVxlConfig : public TVxlConfigDocument<IVxlConfig> {
  public:
    explicit CVxlConfig(CContext* parent) : TVxlConfigDocument(parent) {}

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
};
