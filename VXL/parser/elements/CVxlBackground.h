/*
 * Holds the two colours of a BACKGROUND in one array that the Attr enum indexes.
 */
#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlBackground.h"
#include "TVxlObject.h"

// BACKGROUND: map colour (required) and transparent colour.
class CVxlBackground : public TVxlObject<IVxlBackground, VXL_IID_BACKGROUND> {
  public:
    // The attributes in reading order.
    enum Attr { A_COLOR, A_TRANSCOLOR, A_COUNT };

    explicit CVxlBackground(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getTransColor() override { return &m_attrs[A_TRANSCOLOR]; }

  private:
    // A new attribute goes before A_COUNT, which sizes this array, and needs its row in the
    // reading table.
    CVxlAttrImpl m_attrs[A_COUNT];
};
