#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlValueMapRenderer.h"
#include "TVxlRenderer.h"

// VALUEMAPRENDERER: a symbol per class of the lookup field's value, the
// classes being its EXACT, RANGE and OTHER entries.
class CVxlValueMapRenderer : public TVxlRenderer<IVxlValueMapRenderer, VXL_IID_VALUEMAPRENDERER> {
  public:
    // The attributes in reading order.
    enum Attr { A_LOOKUPFIELD, A_COUNT };

    CVxlValueMapRenderer(COruUString& prefix, CContext* parent);
    ~CVxlValueMapRenderer() override;

    int read(xercesc::DOMElement* element);
    // Takes the prefix off lookupfield only; the entries keep theirs.
    void removePrefix() override;
    void toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) override;

    COruObjectList* getExacts() override;
    COruObjectList* getRanges() override;
    IVxlOther* getOther() override;
    CVxlAttrImpl* getLookupField() override { return &m_attrs[A_LOOKUPFIELD]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    COruObjectList* m_pExacts;
    COruObjectList* m_pRanges;
    IVxlOther* m_pOther = nullptr;
};
