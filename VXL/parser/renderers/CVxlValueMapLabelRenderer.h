#pragma once

#include "IVxlValueMapLabelRenderer.h"
#include "TVxlLabelRenderer.h"

// VALUEMAPLABELRENDERER: labels with the values of `labelfield`, the symbol
// chosen by the value of `lookupfield` through EXACT, RANGE and OTHER entries.
class CVxlValueMapLabelRenderer
    : public TVxlLabelRenderer<IVxlValueMapLabelRenderer, VXL_IID_VALUEMAPLABELRENDERER> {
  public:
    // The attributes in reading order.
    enum Attr { A_LOOKUPFIELD, A_LABELFIELD, A_COUNT };

    CVxlValueMapLabelRenderer(COruUString& prefix, CContext* parent);
    ~CVxlValueMapLabelRenderer() override;

    int read(xercesc::DOMElement* element);
    // Takes the prefix off lookupfield and labelfield only.
    void removePrefix() override;
    void toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) override;

    COruObjectList* getExacts() override;
    COruObjectList* getRanges() override;
    IVxlOther* getOther() override;
    CVxlAttrImpl* getLookupField() override { return &m_attrs[A_LOOKUPFIELD]; }
    CVxlAttrImpl* getLabelField() override { return &m_attrs[A_LABELFIELD]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    COruObjectList* m_pExacts;
    COruObjectList* m_pRanges;
    IVxlOther* m_pOther = nullptr;
};
