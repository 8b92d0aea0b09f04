#pragma once

#include "VxlForward.h"

#include "IVxlSimpleRenderer.h"
#include "TVxlRenderer.h"

// SIMPLERENDERER: every feature drawn with the one symbol below it.
class CVxlSimpleRenderer : public TVxlRenderer<IVxlSimpleRenderer, VXL_IID_SIMPLERENDERER> {
  public:
    CVxlSimpleRenderer(COruUString& prefix, CContext* parent);
    ~CVxlSimpleRenderer() override;

    // The first child element is the symbol; later ones are ignored.
    int read(xercesc::DOMElement* element);
    void removePrefix() override;
    void toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) override;
    IVxlSymbol* getSymbol() override;

  private:
    IVxlSymbol* m_pSymbol = nullptr;
};
