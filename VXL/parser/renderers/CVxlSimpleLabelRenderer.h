#pragma once

#include "IVxlSimpleLabelRenderer.h"
#include "TVxlLabelRenderer.h"

// SIMPLELABELRENDERER: every feature labelled with the values of `field`,
// drawn with the one symbol below it.
class CVxlSimpleLabelRenderer
    : public TVxlLabelRenderer<IVxlSimpleLabelRenderer, VXL_IID_SIMPLELABELRENDERER> {
  public:
    // The attributes in reading order.
    enum Attr { A_FIELD, A_COUNT };

    CVxlSimpleLabelRenderer(COruUString& prefix, CContext* parent);
    ~CVxlSimpleLabelRenderer() override;

    int read(xercesc::DOMElement* element);
    // Takes the prefix off `field`, then passes on to the symbol.
    void removePrefix() override;
    void toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) override;
    IVxlSymbol* getSymbol() override;
    CVxlAttrImpl* getField() override { return &m_attrs[A_FIELD]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    IVxlSymbol* m_pSymbol = nullptr;
};
